#include "app/mainwindow.h"

#include "instructor/bridgetab.h"
#include "instructor/targetpanel.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"

// Runs last in connectSignals. The map's and the ATC panel's handlers of a lost agent are
// connected before the target reset below, so they still see the target the agent had.
void MainWindow::connectAgentSignals()
{
    // Picking an aircraft on the remote-control page only refreshes the target list.
    QObject::connect(m_bridgeTab, &BridgeTab::aircraftSelected, m_targetPanel,
                     [this](const QString&) { m_targetPanel->refreshList(); });

    connectMapAgentSignals();
    QObject::connect(m_bridgeServer, &BridgeServer::agentDisconnected, this, &MainWindow::onAgentGoneFromTarget);
}

// An operation meant for an agent that is gone would be sent nowhere and reported nowhere, so
// the next one goes to this computer's simulator instead. Stopping the server reports every
// agent through here as well; ~MainWindow stops it before any of the window's parts go.
void MainWindow::onAgentGoneFromTarget(const QString& agentId)
{
    if (m_dispatcher && !agentId.isEmpty() && m_dispatcher->target() == agentId)
        m_dispatcher->setTarget(QString());
}
