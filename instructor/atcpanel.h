#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class BridgeServer;
class QAbstractSpinBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The collapsible bar below the pages from which the instructor gives ATC-style instructions to
// one connected agent. It only reports what was asked, with the chosen agent's id; the main
// window turns each signal into an operation and a log entry. Entries of the target box are
// found by the agent id held as their user-role data, never by their text; this machine's entry
// holds a null id, and nothing is sent while it (or no entry) is chosen. Each instruction ends
// with a line on the panel: the time it went out and to whom, or why it did not (an agent the
// server no longer holds, a direct-to without a waypoint). GUI thread only.
class AtcPanel : public QWidget
{
    Q_OBJECT
public:
    explicit AtcPanel(QWidget* parent = nullptr);

    // Not owned; asked only whether the chosen agent is still connected. Without one the agent
    // list alone decides.
    void setBridgeServer(BridgeServer* server);
    // Refills the target box, keeping the chosen agent while it is listed. Never emits.
    void refreshAgentList(const QStringList& agentIds, const QMap<QString, QString>& callsigns);
    // Chooses the entry of `agentId` as a user would; the text is not used.
    void setTarget(const QString& agentId, const QString& text);
    // The choice made elsewhere (the target list), shown in the target box; emits nothing.
    void showTarget(const QString& agentId);

    bool isExpanded() const { return m_expanded; }
    // What became of the last instruction, as shown on the panel.
    QString lastResult() const;

Q_SIGNALS:
    void atcHeadingSent(const QString& agentId, double heading);
    void atcAltitudeSent(const QString& agentId, double altitude, const QString& mode);
    void atcSpeedSent(const QString& agentId, double speed);
    void atcDirectSent(const QString& agentId, const QString& waypoint);
    // `code` is the transponder code's four digits read as a decimal number (7700 for 7700).
    void atcSquawkSent(const QString& agentId, int code);
    void targetChanged(const QString& agentId);

public Q_SLOTS:
    void sendHeading();
    void sendAltitude();
    void sendSpeed();
    void sendDirect();
    void togglePanel();

protected:
    void changeEvent(QEvent* event) override;

private:
    void sendSquawk();
    // Emits through `send` when the chosen agent can take `instruction`, and says on the panel
    // what happened.
    template <typename Send>
    void instruct(const QString& instruction, Send&& send);
    bool refuseUnset(const QAbstractSpinBox* box, double value, const QPushButton* button);
    void showResult(const QString& text, bool sent);
    void retranslateUi();
    void fillModes();
    QString headerText() const;
    QString chosenAgent() const;
    void showWhetherATargetIsChosen();

    BridgeServer* m_server = nullptr;
    QPushButton* m_headerButton = nullptr;
    QWidget* m_content = nullptr;
    bool m_expanded = false;
    QComboBox* m_targetBox = nullptr;
    QLabel* m_targetHint = nullptr;
    QDoubleSpinBox* m_headingBox = nullptr;
    QPushButton* m_headingButton = nullptr;
    QDoubleSpinBox* m_altitudeBox = nullptr;
    QComboBox* m_modeBox = nullptr;
    QPushButton* m_altitudeButton = nullptr;
    QDoubleSpinBox* m_speedBox = nullptr;
    QPushButton* m_speedButton = nullptr;
    QLineEdit* m_waypointEdit = nullptr;
    QPushButton* m_directButton = nullptr;
    QSpinBox* m_squawkBox = nullptr;
    QPushButton* m_squawkButton = nullptr;
    QLabel* m_resultLabel = nullptr;
    QMap<QString, QString> m_callsigns;
};
