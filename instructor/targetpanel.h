#pragma once

#include "simtypes/agentconnection.h"
#include "simtypes/remoteaircraft.h"

#include <QHash>
#include <QString>
#include <QWidget>

class BridgeServer;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The collapsible strip beside the pages that picks where operations go: this machine (row 0) or
// one of the connected agents. A click reports the chosen agent id (empty for this machine);
// rows are found by the agent id held as their user-role data, never by their text. The list follows
// the server's arrivals and departures once per delivery of them, however many there are.
// GUI thread only.
class TargetPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CollapsedWidth = 28;
    static constexpr int ExpandedWidth = 228;

    explicit TargetPanel(QWidget* parent = nullptr);

    // Not owned; connects the server's agent signals when not null. Called once.
    void setBridgeServer(BridgeServer* server);

    void refreshList();
    QString currentTarget() const { return m_currentTarget; }
    bool isLocal() const { return m_currentTarget.isEmpty(); }

Q_SIGNALS:
    void targetChanged(const QString& agentId);

public Q_SLOTS:
    // The choice made elsewhere (the ATC bar), shown as this list's own; reports nothing.
    void showTarget(const QString& agentId);
    void onItemClicked(QListWidgetItem* item);
    void onAgentRegistered(const AgentConnection& connection);
    void onAgentDisconnected(const QString& agentId);
    void onAircraftUpdated(const RemoteAircraft& aircraft);
    void togglePanel();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void applyExpandedState();
    // Row 0: this machine, with the empty id.
    void addLocalRow();
    // The server's disconnection signal: the target goes at once, the row with the next rebuild.
    void forgetTarget(const QString& agentId);

    BridgeServer* m_server = nullptr;
    QPushButton* m_toggleButton = nullptr;
    QLabel* m_headerLabel = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_content = nullptr;
    bool m_expanded = false;
    QString m_currentTarget;
    // Each agent's row, by agent id.
    QHash<QString, QListWidgetItem*> m_rows;
    // The server's agents changed since the list was last rebuilt.
    bool m_listBehind = false;
};
