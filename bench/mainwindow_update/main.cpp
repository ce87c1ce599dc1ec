// Main window update benchmark, run by hand.
//
// The window is built offscreen and never shown, so nothing is painted. Its back-end manager links
// to an X-Plane peer on loopback UDP; its agent server takes 0, 10 and then 50 TLS agents on
// loopback, each reporting a full status. For each count the manager's aircraft signal is emitted
// with the X-Plane back-end's own record, moved a little each time, and the GUI-thread time of
// the whole emission (the window's five aircraft handlers) is taken. Beside it, in the same run,
// the same signal emitted by a manager nobody listens to.
//
//   bench_mainwindow_update [--updates 2000]
#include "benchfigures.h"
#include "loadagents.h"

#include "app/mainwindow.h"
#include "platform/appdir.h"
#include "platform/processlist.h"
#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "support/certificatefactory.h"
#include "support/tlsagentclient.h"
#include "support/xplanepeer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Each emission's time in milliseconds; the record moves north a little every time, so the map's
// own track and the agents' tracks grow as in flight.
std::vector<double> emitUpdates(SimBackendManager& manager, AircraftData data, int updates)
{
    std::vector<double> samples;
    samples.reserve(size_t(updates));
    QElapsedTimer timer;
    for (int i = 0; i < updates; ++i) {
        data.latitude += 0.0001;
        timer.start();
        emit manager.aircraftDataChanged(data);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return samples;
}

QString ms(double value)
{
    return QString::number(value, 'f', 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"updates", "Aircraft updates per agent count.", "n", "2000"});
    parser.process(app);
    const int updates = parser.value("updates").toInt();
    QTextStream out(stdout);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "cannot create a temporary folder" << Qt::endl;
        return 1;
    }
    platform::setApplicationDirectoryOverride(dir.path());
    QDir::setCurrent(dir.path());
    const AgentServerTlsFiles tls = AgentServerTlsFiles::create(dir.path());
    const TestCertificate clientCert = CertificateFactory::createIssued(tls.ca, "load-agent");
    BridgeServer::setExpectedCaFingerprint(tls.caFingerprint);

    // The X-Plane link stays up for the whole run: its silence limit is far beyond it.
    platform::setProcessListSource([] { return QStringList(); });
    SimBackendManager::setBackendFactory(
        [](SimType type, QObject* parent) { return fastXPlaneBackend(type, parent, 3600000); });
    XPlanePeer peer;
    peer.writeLinkSettings();

    MainWindow window;
    // The run stays on loopback: the update check of every start is not made.
    if (auto* firstCheck = window.findChild<QTimer*>(QStringLiteral("updateCheckTimer")))
        firstCheck->stop();
    SimBackendManager* manager = window.backendManager();
    manager->connectTo(XPlane12);
    const bool linked = QTest::qWaitFor([&] { return !peer.datagramsTagged("RREF").isEmpty(); }, 5000);
    if (linked)
        peer.sendReply({{0, 31.14f}, {1, 121.8f}, {2, 376.3f}});
    if (!linked || !QTest::qWaitFor([&] { return manager->isConnected(); }, 5000)) {
        out << "the X-Plane peer did not link" << Qt::endl;
        return 1;
    }
    const AircraftData own = manager->backend()->aircraftData();

    BridgeServer* server = window.bridgeServer();
    if (!server->start(0)) {
        out << "agent server did not start" << Qt::endl;
        return 1;
    }
    SimBackendManager silent;

    out << "updates per count: " << updates << ", milliseconds per update (median / p99 / worst)" << Qt::endl;
    std::vector<std::unique_ptr<TlsAgentClient>> agents;
    for (int count : {0, 10, 50}) {
        for (int i = int(agents.size()); i < count; ++i) {
            agents.push_back(std::make_unique<TlsAgentClient>());
            LoadAgents::connect(*agents.back(), tls, clientCert, quint16(server->port()), i);
        }
        const bool registered = QTest::qWaitFor([&] {
            for (const auto& a : agents) {
                if (a->count(QStringLiteral("heartbeat_ack")) < 1)
                    return false;
            }
            return true;
        }, 60000);
        for (int i = 0; registered && i < count; ++i)
            agents[size_t(i)]->send(LoadAgents::status(LoadAgents::id(i), i));
        if (!registered
            || !QTest::qWaitFor([&] { return server->aircraftList().size() == count; }, 30000)) {
            out << "not every agent registered and reported" << Qt::endl;
            return 1;
        }

        std::vector<double> wired = emitUpdates(*manager, own, updates);
        std::vector<double> bare = emitUpdates(silent, own, updates);
        const Figures w = figures(wired);
        const Figures b = figures(bare);
        out << count << " agents: window " << ms(w.median) << " / " << ms(w.p99) << " / " << ms(w.worst)
            << "   no receivers " << ms(b.median) << " / " << ms(b.p99) << " / " << ms(b.worst) << Qt::endl;
    }
    manager->disconnect();
    return 0;
}
