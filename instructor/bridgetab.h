#pragma once

#include "simtypes/agentconnection.h"
#include "simtypes/remoteaircraft.h"
#include "simtypes/trafficregistry.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class BridgeServer;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The remote-control page: starts and stops the agent server, lists the registered agents with
// their aircraft and sets each agent's instruction mode. Its rows are the agents the server
// announces through its signals; their altitude and speed are read from the traffic registry. A row
// belongs to the agent whose id is the user-role data of its column 0. The tree follows the
// server's arrivals and departures once per delivery of them, however many there are.
// GUI thread only.
class BridgeTab : public QWidget
{
    Q_OBJECT
public:
    enum Column {
        IdColumn = 0,
        CallsignColumn,
        SimColumn,
        HostColumn,
        StateColumn,
        AltitudeColumn,
        SpeedColumn,
        ModeColumn,
        ColumnCount
    };

    explicit BridgeTab(QWidget* parent = nullptr);

    // Not owned; connects the server's agent signals and reads its traffic registry when not
    // null. Called once.
    void setBridgeServer(BridgeServer* server);
    // Not owned; the registry whose records fill the rows' aircraft columns.
    void setTrafficRegistry(const TrafficRegistry* traffic);

    void updateConnectionTree();
    void retranslateUi();

Q_SIGNALS:
    void rangeChanged(double nm);
    void aircraftSelected(const QString& agentId);

public Q_SLOTS:
    void onAddAgent();
    void onRemoveAgent();
    void onStartServer();
    void onStopServer();
    void onAgentRegistered(const AgentConnection& connection);
    void onAgentRejected(const QString& agentId, const QString& reason);
    void onAgentDisconnected(const QString& agentId);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    // The server's signals: the records change at once, the tree at the end of the delivery.
    void noteRegistered(const AgentConnection& connection);
    void noteDisconnected(const QString& agentId);
    void setHeaderLabels();
    void setServerControls(bool running);
    void onModeChosen(const QString& agentId, int index);
    void onRangeIndexChanged(int index);
    void onSelectionChanged();
    QTreeWidgetItem* rowOf(const QString& agentId) const { return m_rows.value(agentId); }
    // The aircraft columns of these agents' rows, from their records.
    void showAircraft(const QStringList& agentIds);
    void showAircraft(QTreeWidgetItem* row, const QString& agentId);
    QComboBox* modeBoxOf(QTreeWidgetItem* row, const QString& agentId);
    // A row's box shows the mode of its agent's record; the index is set with the box's signals
    // blocked, so only the user's changes are reported.
    static void showMode(QComboBox* box, const QString& instructionMode);
    // The next rows still without a box get theirs, a few in each turn of the event loop: a
    // thousand boxes made at once would hold the window for as long.
    void makeWaitingModeBoxes();

    BridgeServer* m_server = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QSpinBox* m_portSpin = nullptr;
    QLabel* m_statusLabel = nullptr;
    QComboBox* m_rangeCombo = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QMap<QString, AgentConnection> m_agents;
    QPointer<const TrafficRegistry> m_traffic;
    QHash<QString, QTreeWidgetItem*> m_rows;
    // The port this page started the server on, while it runs; the language change shows it again.
    bool m_running = false;
    int m_runningPort = 0;
    // The records changed since the tree was last rebuilt.
    bool m_treeBehind = false;
    // Agents whose rows are listed but have no mode box yet, in the order of their rows; the timer
    // makes the next few of them in the next turn.
    QList<QString> m_waitingForBox;
    QTimer* m_boxTimer = nullptr;
};
