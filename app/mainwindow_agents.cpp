#include "app/mainwindow.h"

#include "instructor/alertengine.h"
#include "instructor/atcinstructionlog.h"
#include "instructor/atcpanel.h"
#include "instructor/bridgetab.h"
#include "instructor/targetpanel.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "sim/simroad.h"

// Runs last in connectSignals. The map's and the ATC panel's handlers of a lost agent are
// connected before the target reset below, so they still see the target the agent had.
void MainWindow::connectAgentSignals()
{
    // Picking an aircraft on the remote-control page only refreshes the target list.
    if (m_bridgeTab)
        QObject::connect(m_bridgeTab, &BridgeTab::aircraftSelected, m_targetPanel,
                         [this](const QString&) { m_targetPanel->refreshList(); });

    connectMapAgentSignals();
    QObject::connect(m_atcPanel, &AtcPanel::atcHeadingSent, this, &MainWindow::onAtcHeading);
    QObject::connect(m_atcPanel, &AtcPanel::atcAltitudeSent, this, &MainWindow::onAtcAltitude);
    QObject::connect(m_atcPanel, &AtcPanel::atcSpeedSent, this, &MainWindow::onAtcSpeed);
    QObject::connect(m_atcPanel, &AtcPanel::atcDirectSent, this, &MainWindow::onAtcDirect);
    QObject::connect(m_atcPanel, &AtcPanel::atcSquawkSent, this, &MainWindow::onAtcSquawk);
    QObject::connect(m_atcPanel, &AtcPanel::targetChanged, m_dispatcher, &SimOperationDispatcher::setTarget);
    QObject::connect(m_dispatcher, &SimOperationDispatcher::targetChanged, m_atcPanel, &AtcPanel::showTarget);
    // Once per delivery of arrivals and departures, however many agents came or went.
    QObject::connect(m_bridgeServer, &BridgeServer::agentsChanged, this, &MainWindow::refreshAtcAgents);

    QObject::connect(m_bridgeServer, &BridgeServer::agentDisconnected, this, &MainWindow::onAgentGoneFromTarget);
}

// An operation meant for an agent that is gone would be sent nowhere and reported nowhere, so
// the next one goes to this computer's simulator instead. Stopping the server reports every
// agent through here as well; ~MainWindow stops it before any of the window's parts go.
void MainWindow::onAgentGoneFromTarget(const QString& agentId)
{
    if (m_dispatcher)
        m_dispatcher->dropTarget(agentId);
}

// An instruction goes along its own agent's road, whatever the station has chosen; it chooses
// nothing itself.
std::shared_ptr<SimRoad> MainWindow::instructionRoad(const QString& agentId) const
{
    return m_dispatcher && !agentId.isEmpty() ? m_dispatcher->agentRoad(agentId) : nullptr;
}

// The instruction has been sent already: a log that cannot write never holds it back.
void MainWindow::logInstruction(const QString& agentId, const QString& type, const QString& value)
{
    if (m_atcLog)
        m_atcLog->logInstruction(agentId, m_bridgeServer->aircraft(agentId).callsign, type, value,
                                 QStringLiteral("auto"));
}

void MainWindow::onAtcHeading(const QString& agentId, double heading)
{
    const std::shared_ptr<SimRoad> road = instructionRoad(agentId);
    if (!road)
        return;
    road->perform(SimOperation::atc(SimOperation::target(SimOperation::TargetHeading, heading)));
    logInstruction(agentId, QStringLiteral("heading"), QString::number(heading, 'g', 6));
}

void MainWindow::onAtcAltitude(const QString& agentId, double altitude, const QString& mode)
{
    const std::shared_ptr<SimRoad> road = instructionRoad(agentId);
    if (!road)
        return;
    road->perform(SimOperation::atc(SimOperation::target(SimOperation::TargetAltitude, altitude)));
    logInstruction(agentId, QStringLiteral("altitude"),
                   QStringLiteral("%1 %2").arg(QString::number(altitude, 'g', 6), mode));
    // The cleared altitude the agent is now held to.
    m_alertEngine->setTargetAltitude(agentId, altitude);
}

void MainWindow::onAtcSpeed(const QString& agentId, double speed)
{
    const std::shared_ptr<SimRoad> road = instructionRoad(agentId);
    if (!road)
        return;
    road->perform(SimOperation::atc(SimOperation::target(SimOperation::TargetSpeed, speed)));
    logInstruction(agentId, QStringLiteral("speed"), QString::number(speed, 'g', 6));
}

// A direct-to exists only as an agent command; there is no local write to fall back to.
void MainWindow::onAtcDirect(const QString& agentId, const QString& waypoint)
{
    const std::shared_ptr<SimRoad> road = instructionRoad(agentId);
    if (!road)
        return;
    road->directTo(waypoint);
    logInstruction(agentId, QStringLiteral("direct"), waypoint);
}

// The code's digits as a decimal number, as the aircraft page sends it; the log shows the code.
void MainWindow::onAtcSquawk(const QString& agentId, int code)
{
    const std::shared_ptr<SimRoad> road = instructionRoad(agentId);
    if (!road)
        return;
    road->perform(SimOperation::atc(SimOperation::transponder(code)));
    logInstruction(agentId, QStringLiteral("squawk"), QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0')));
}

void MainWindow::refreshAtcAgents()
{
    QStringList agentIds;
    QMap<QString, QString> callsigns;
    for (const AgentConnection& agent : m_bridgeServer->connections()) {
        agentIds << agent.agentId;
        callsigns.insert(agent.agentId, agent.callsign);
    }
    m_atcPanel->refreshAgentList(agentIds, callsigns);
    m_atcPanel->showTarget(m_dispatcher->road()->agentId());
}
