/*
 * Deletes a MainWindow while two agents are connected over TLS and checks that both disconnections
 * are still reported. Certificates and the expected CA fingerprint are set up first, then the
 * server starts and the agents register one after the other. A slot of the window and an outside
 * spy both listen while the window is destroyed.
 */
#include "core/appsettings.h"
#include "app/mainwindow.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "support/certificatefactory.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/tlsagentclient.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Milliseconds allowed for each single wait, not for the whole test.
constexpr int Timeout = 5000;

} // namespace

// Closing the window while agents are registered: stopping the agent server reports each agent,
// and those reports must reach a window that is still whole.
class tst_MainWindowShutdown : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // The fingerprint is set through a static function and would outlast the test; cleanup
        // also runs when a check has ended the test early.
        BridgeServer::setExpectedCaFingerprint(QString());
    }

    void closingWithRegisteredAgents()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        const AgentServerTlsFiles tls = AgentServerTlsFiles::create(env.appDir());
        QVERIFY(tls.ca.isValid() && tls.server.isValid());
        BridgeServer::setExpectedCaFingerprint(tls.caFingerprint);
        const TestCertificate seat = CertificateFactory::createIssued(tls.ca, QStringLiteral("seat"));
        QVERIFY(seat.isValid());
        appSettings().setValue(QStringLiteral("autoConnect"), false);

        auto* window = new MainWindow;
        QPointer<BridgeServer> server = window->bridgeServer();
        // Port 0 lets the system pick a free port, which the agents read back from port().
        QVERIFY(server->start(0));

        std::vector<std::unique_ptr<TlsAgentClient>> agents;
        for (const QString& agentId : {QStringLiteral("A1"), QStringLiteral("A2")}) {
            auto agent = std::make_unique<TlsAgentClient>();
            agent->setServerCa(tls.ca.certificatePem);
            agent->setClientCertificate(seat);
            agent->connectToServer(quint16(server->port()));
            QTRY_VERIFY_WITH_TIMEOUT(agent->isEncrypted(), Timeout);
            agent->sendRegister(agentId, QStringLiteral("CS-") + agentId, QStringLiteral("msfs"));
            // Waiting for the acknowledgement finishes A1's registration before A2 connects, which
            // fixes the order compared at the end.
            QTRY_COMPARE_WITH_TIMEOUT(agent->count("heartbeat_ack"), 1, Timeout);
            agents.push_back(std::move(agent));
        }
        QCOMPARE(server->connections().size(), 2);

        // A handler of the window itself, as the window's own wiring would connect one, and an
        // observer outside the window.
        QObject::connect(server, &BridgeServer::agentDisconnected, window,
                         &MainWindow::updateNavCycleLabel);
        QSignalSpy reported(server, &BridgeServer::agentDisconnected);

        // Children left to the base class destructor would be deleted after MainWindow's own
        // members are gone, too late for its slot to run. The server must therefore stop earlier.
        delete window;
        QVERIFY(server.isNull());
        QCOMPARE(reported.count(), 2);
        QCOMPARE(reported.at(0).at(0).toString(), QStringLiteral("A1"));
        QCOMPARE(reported.at(1).at(0).toString(), QStringLiteral("A2"));
        // The agents learn of the closed connection through their sockets, so the event loop has
        // to run before they report it.
        for (const auto& agent : agents)
            QTRY_VERIFY_WITH_TIMEOUT(agent->isClosed(), Timeout);
    }
};

QTEST_MAIN(tst_MainWindowShutdown)
#include "tst_mainwindow_shutdown.moc"
