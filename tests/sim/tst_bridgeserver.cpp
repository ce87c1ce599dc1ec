/*
 * Runs a BridgeServer on a free port and talks to it through TLS clients, checking both what the
 * clients receive and what the server's signals and lists say on the test's thread. One set of
 * certificates serves the whole class, while each test starts its own server and cleanup() removes
 * it with the clients. The server works its sockets on a thread of its own, so the tests wait for
 * answers instead of assuming them: an answered heartbeat shows that the lines sent before it on
 * that connection were handled. Several tests hold one side still, the server's thread or this
 * one, to show that the other does not wait for it. The last group covers certificate files,
 * limits and peers that misbehave.
 */
#include "sim/bridgeserver.h"

#include "core/applogger.h"
#include "core/appsettings.h"
#include "simtypes/trafficregistry.h"
#include "support/agentseats.h"
#include "support/certificatefactory.h"
#include "support/testenv.h"
#include "support/tlsagentclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/stat.h>

// Declares the enum as a meta-type, as QTest stores the values of a data column by meta-type;
// refusedPeers has a column of it.
Q_DECLARE_METATYPE(QSsl::SslProtocol)

namespace {

// Milliseconds, as the upper bound of a single wait. The waits end as soon as their condition
// holds, so a generous value costs time only when a test fails.
constexpr int Timeout = 5000;

// `extra` is a copy and gets the type and the id last, so members of those names in it are
// replaced. message("position", "A1", {{"lat", 1}}) gives an object with three members.
QJsonObject message(const QString& type, const QString& agentId, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("type"), type);
    extra.insert(QStringLiteral("agentId"), agentId);
    return extra;
}

// A status line as an agent writes it, with a carriage return before its line feed.
QByteArray cutStatusLine()
{
    // The line end is a literal of its own because a raw string would keep the backslashes as
    // characters. linesCutAcrossReads_data() looks up "151.5" and "62]" in this text and the test
    // checks the values, so a change here has to be made there too.
    return R"({"type":"status","agentId":"A1","callsign":"CUT1","ias":151.5,"eng_n1":[61.5,62],)"
           R"("failures":["gear"]})" "\r\n";
}

} // namespace

class tst_BridgeServer : public QObject
{
    Q_OBJECT
private:
    // Provides the directory the TLS files are written into, so it is made first in initTestCase()
    // and kept until cleanupTestCase().
    std::unique_ptr<TestEnv> m_env;
    AgentServerTlsFiles m_tls;
    // Issued by the CA the server trusts. All seats made by registeredAgent() present this same
    // certificate; the server tells them apart by the id they register.
    TestCertificate m_client;
    // This certificate comes from another CA and the next is signed by itself. Both are valid as
    // certificates, so a refusal can only come from who issued them.
    TestCertificate m_foreignClient;
    TestCertificate m_selfSigned;
    std::unique_ptr<BridgeServer> m_server;
    // The clients are children of the test object too, which lives through all tests; this list
    // lets cleanup() delete them after each one. Deleting a child takes it off its parent, so none
    // is deleted twice.
    QList<TlsAgentClient*> m_clients;

    // Returns 0 on failure, so that QVERIFY(startServer()) is enough for a caller. Port 0 leaves
    // the choice of a free port to the system, and port() tells which one it became.
    quint16 startServer()
    {
        m_server = std::make_unique<BridgeServer>();
        if (!m_server->start(0))
            return 0;
        return quint16(m_server->port());
    }

    // Returns before the handshake is done; the caller waits for isEncrypted(), or for isClosed()
    // if it expects a refusal. A certificate that is not valid means that the client presents
    // none.
    TlsAgentClient* connectClient(const TestCertificate& certificate)
    {
        auto* client = new TlsAgentClient(this);
        m_clients.append(client);
        client->setServerCa(m_tls.ca.certificatePem);
        if (certificate.isValid())
            client->setClientCertificate(certificate);
        client->connectToServer(quint16(m_server->port()));
        return client;
    }

    // A connected agent that has registered and received its acknowledgement.
    TlsAgentClient* registeredAgent(const QString& agentId, const QString& machineId = QString(),
                                    const QString& callsign = QStringLiteral("CCA101"))
    {
        // Gives nullptr if the handshake or the answer does not come in time, so callers check the
        // pointer before using it. The client is new, hence exactly one acknowledgement is
        // expected.
        TlsAgentClient* client = connectClient(m_client);
        if (!QTest::qWaitFor([client]() { return client->isEncrypted(); }, Timeout))
            return nullptr;
        client->sendRegister(agentId, callsign, QStringLiteral("msfs2020"), machineId);
        if (!QTest::qWaitFor([client]() { return client->count("heartbeat_ack") == 1; }, Timeout))
            return nullptr;
        return client;
    }

    // Registers `agentId` on `client` and waits for the acknowledgement.
    static bool registerOn(TlsAgentClient* client, const QString& agentId)
    {
        // Counted before sending, since the connection may already have had answers: the second id
        // on a connection takes the count from 1 to 2. No other answer may be outstanding on the
        // client, or it would be taken for this one.
        const int acks = client->count("heartbeat_ack");
        client->sendRegister(agentId, QStringLiteral("CS-") + agentId, QStringLiteral("msfs"),
                             QStringLiteral("machine-1"));
        return QTest::qWaitFor([client, acks]() { return client->count("heartbeat_ack") == acks + 1; },
                               Timeout);
    }

    // Deletions the server scheduled run now, so that a pointer it kept to a closed connection
    // would be a pointer to freed memory.
    static void runScheduledDeletions()
    {
        // A null receiver means every object of the calling thread. The event type has to be
        // named, as processEvents() does not carry out deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The port the server lists for an agent is the client's local port, which is how an entry of
    // connections() is matched to a client here.
    bool hasAgentOnPort(quint16 port) const
    {
        const QList<AgentConnection> agents = m_server->connections();
        return std::any_of(agents.cbegin(), agents.cend(),
                           [port](const AgentConnection& a) { return a.port == port; });
    }

    // Takes the first argument of each signal in the order the signals came, so it suits signals
    // that begin with the agent's id. Callers that do not care about the order sort the result.
    static QStringList ids(const QSignalSpy& spy)
    {
        QStringList result;
        for (const QList<QVariant>& args : spy)
            result.append(args.at(0).toString());
        return result;
    }

    // A settings value naming one of the TLS files, for the next server constructed.
    static void setTlsSetting(const QString& key, const QString& path)
    {
        // An empty path removes the key, which puts back the state the other tests run in, with no
        // file named in the settings.
        QSettings settings = appSettings();
        if (path.isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, path);
        // Writes the value out at once, so that it is there for the settings object the next
        // server opens.
        settings.sync();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        m_tls = AgentServerTlsFiles::create(m_env->appDir());
        QVERIFY(m_tls.ca.isValid() && m_tls.server.isValid());
        m_client = CertificateFactory::createIssued(m_tls.ca, QStringLiteral("seat-1"));
        // This CA is not kept: just the certificate it issues is needed, as an example of an
        // issuer the server does not know.
        const TestCertificate otherCa = CertificateFactory::createCa(QStringLiteral("Other CA"));
        m_foreignClient = CertificateFactory::createIssued(otherCa, QStringLiteral("intruder"));
        m_selfSigned = CertificateFactory::createSelfSigned(QStringLiteral("self"));
        QVERIFY(m_client.isValid() && m_foreignClient.isValid() && m_selfSigned.isValid());
        // Static, so it holds for every BridgeServer in the process. A server refuses to start if
        // its CA file does not match it, so it has to be set before the first start.
        BridgeServer::setExpectedCaFingerprint(m_tls.caFingerprint);
    }

    // QTest calls this after every test and every data row, failed ones included. The clients are
    // closed before the server goes, and the fingerprint is set again because
    // withoutTlsMaterialStartFails() changes it.
    void cleanup()
    {
        qDeleteAll(m_clients);
        m_clients.clear();
        m_server.reset();
        BridgeServer::setExpectedCaFingerprint(m_tls.caFingerprint);
    }

    void cleanupTestCase()
    {
        BridgeServer::setExpectedCaFingerprint(QString());
        m_env.reset();
    }

    // Runs first. If the TLS library is missing or too old, this says so plainly, where the later
    // tests would merely time out.
    void tlsBackendOffersTls13()
    {
        QVERIFY(QSslSocket::supportsSsl());
        QCOMPARE(QSslSocket::activeBackend(), QStringLiteral("openssl"));
        QVERIFY(QSslSocket::isProtocolSupported(QSsl::TlsV1_3));
    }

    void refusedPeers_data()
    {
        // Numbers the peer that refusedPeers() builds: 0 has no certificate, 1 that of another CA,
        // 2 a self-signed one, and 3 a good certificate with an old protocol.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSsl::SslProtocol>("protocol");
        QTest::newRow("no client certificate") << 0 << QSsl::TlsV1_3;
        QTest::newRow("certificate of another CA") << 1 << QSsl::TlsV1_3;
        QTest::newRow("self-signed certificate") << 2 << QSsl::TlsV1_3;
        QTest::newRow("TLS 1.2 only") << 3 << QSsl::TlsV1_2;
    }

    void refusedPeers()
    {
        QFETCH(int, kind);
        QFETCH(QSsl::SslProtocol, protocol);
        QVERIFY(startServer());
        QSignalSpy registered(m_server.get(), &BridgeServer::agentRegistered);
        // Kind 3 gets the trusted certificate, so that the protocol is the one thing left to
        // refuse it for.
        const TestCertificate certificate = kind == 1 ? m_foreignClient
                                          : kind == 2 ? m_selfSigned
                                          : kind == 3 ? m_client
                                                      : TestCertificate();
        // Built by hand instead of by connectClient(), since the protocol and the handler below
        // have to be in place before the connection is opened.
        auto* client = new TlsAgentClient(this);
        m_clients.append(client);
        client->setServerCa(m_tls.ca.certificatePem);
        client->setProtocol(protocol);
        if (certificate.isValid())
            client->setClientCertificate(certificate);
        // With TLS 1.3 the client may believe the handshake done before the server has looked
        // at its certificate; the registration it sends then must never be answered.
        connect(client->socket(), &QSslSocket::encrypted, client, [client]() {
            client->sendRegister(QStringLiteral("A1"), QStringLiteral("X"), QStringLiteral("msfs"));
        });
        client->connectToServer(quint16(m_server->port()));
        QTRY_VERIFY_WITH_TIMEOUT(client->isClosed(), Timeout);
        // The close alone would not show that the early registration was ignored, so the answer,
        // the signal and the list are each checked for being empty.
        QCOMPARE(client->count("heartbeat_ack"), 0);
        QCOMPARE(registered.count(), 0);
        QVERIFY(m_server->connections().isEmpty());
    }

    void registration()
    {
        QVERIFY(startServer());
        QSignalSpy registered(m_server.get(), &BridgeServer::agentRegistered);
        TlsAgentClient* client = connectClient(m_client);
        QTRY_VERIFY_WITH_TIMEOUT(client->isEncrypted(), Timeout);

        // An empty id is answered with an error and the connection stays usable.
        client->send(QJsonObject{{"type", "register"}, {"callsign", "X"}});
        QTRY_COMPARE_WITH_TIMEOUT(client->count("error"), 1, Timeout);
        // The whole object is compared, so an added member would fail as well as a changed text.
        QCOMPARE(client->last("error"),
                 (QJsonObject{{"type", "error"},
                              {"message", "Registration requires a non-empty agentId"}}));
        QVERIFY(!client->isClosed());

        // Taken before the registration is sent. Client and server share one clock, so connectedAt
        // must not be earlier.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        client->sendRegister(QStringLiteral("A1"), QStringLiteral("CCA101"), QStringLiteral("xplane12"),
                             QStringLiteral("machine-1"));
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 1, Timeout);
        QCOMPARE(client->last("heartbeat_ack"), (QJsonObject{{"type", "heartbeat_ack"}}));
        QCOMPARE(registered.count(), 1);
        const AgentConnection agent = registered.at(0).at(0).value<AgentConnection>();
        QCOMPARE(agent.agentId, QStringLiteral("A1"));
        QCOMPARE(agent.callsign, QStringLiteral("CCA101"));
        QCOMPARE(agent.sim, QStringLiteral("xplane12"));
        QCOMPARE(agent.machineId, QStringLiteral("machine-1"));
        QVERIFY(QHostAddress(agent.host).isEqual(QHostAddress::LocalHost, QHostAddress::ConvertV4MappedToIPv4));
        QCOMPARE(agent.port, client->socket()->localPort());
        QVERIFY(agent.connected);
        QVERIFY(agent.connectedAt >= before);
        // Both times start out equal, which gives the heartbeat further down something to exceed.
        QCOMPARE(agent.lastHeartbeat, agent.connectedAt);
        QCOMPARE(agent.instructionMode, QStringLiteral("auto"));

        // Registering again on the same connection keeps it.
        client->sendRegister(QStringLiteral("A1"), QStringLiteral("CCA101"), QStringLiteral("xplane12"),
                             QStringLiteral("machine-1"));
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 2, Timeout);
        QCOMPARE(m_server->connections().size(), 1);

        // The times count whole milliseconds. Without a pause the heartbeat could fall into the
        // millisecond of the registration, and the strict comparison below would fail.
        QTest::qWait(5);
        client->send(message("heartbeat", "A1"));
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 3, Timeout);
        QVERIFY(m_server->connections().at(0).lastHeartbeat > agent.lastHeartbeat);
    }

    void aircraftReports()
    {
        QVERIFY(startServer());
        TlsAgentClient* client = registeredAgent("A1", QString(), "CCA101");
        QVERIFY(client);
        QSignalSpy updated(m_server.get(), &BridgeServer::aircraftUpdated);

        client->send(message("position", "A1", {{"lat", 31.5}, {"lon", 121.25}, {"alt", 3500},
                                               {"hdg", 90}, {"gs", 180}, {"vs", -500},
                                               {"pitch", 2}, {"roll", -3}}));
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, Timeout);
        RemoteAircraft a = updated.at(0).at(0).value<RemoteAircraft>();
        QCOMPARE(a.agentId, QStringLiteral("A1"));
        QCOMPARE(a.callsign, QStringLiteral("CCA101"));
        QCOMPARE(a.lat, 31.5);
        QCOMPARE(a.roll, -3.0);
        // The report carried no g_force and no ias. Their values are those of a new record, which
        // starts with 1 for g_force and 0 for ias.
        QCOMPARE(a.g_force, 1.0);
        QCOMPARE(a.ias, 0.0);
        QVERIFY(a.lastUpdate > 0);

        client->send(message("status", "A1", {{"callsign", "CES5"}, {"ias", 150}, {"flaps", 20},
                                             {"eng_n1", QJsonArray{85.5, 86}},
                                             {"failures", QJsonArray{"eng1_fire"}},
                                             {"g_force", 1.3}, {"ts", 42}}));
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 2, Timeout);
        // A status changes just the members it carries: lat stays at the 31.5 of the position
        // before it, while the callsign becomes the one in the status.
        a = m_server->aircraft("A1");
        QCOMPARE(a.lat, 31.5);          // no "lat" in the status
        QCOMPARE(a.callsign, QStringLiteral("CES5"));
        QCOMPARE(a.ias, 150.0);
        QCOMPARE(a.eng_n1[1], 86.0);
        QCOMPARE(a.failures, QStringList{"eng1_fire"});
        QCOMPARE(a.g_force, 1.3);
        QCOMPARE(a.ts, qint64(42));

        // The next position brings back the registered callsign.
        client->send(message("position", "A1", {{"lat", 32}}));
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 3, Timeout);
        a = m_server->aircraft("A1");
        QCOMPARE(a.callsign, QStringLiteral("CCA101"));
        // A position sets all of its own members, the missing ones to 0: lon was 121.25 and is 0
        // now, as this report held just "lat". Members it does not know keep their value, so ias
        // is still the 150 of the status.
        QCOMPARE(a.lon, 0.0);
        QCOMPARE(a.ias, 150.0);
        QCOMPARE(m_server->aircraftList().size(), 1);

        // An unknown id is no error: it gives a record with the starting values, and the mode
        // "auto".
        QCOMPARE(m_server->aircraft("nobody").g_force, 1.0);
        QCOMPARE(m_server->aircraft("nobody").lat, 0.0);
        QCOMPARE(m_server->instructionMode("nobody"), QStringLiteral("auto"));
    }

    // Each signal of one agent, as the GUI thread sees it, while the agent reports, gets a command
    // answered, reports again and leaves: the records keep their order, none crosses the answer or
    // the departure, the last one of each stretch is delivered, and the registry already holds
    // each record when its signal comes.
    void oneAgentsSignalsInOrderAcrossThreads()
    {
        QVERIFY(startServer());
        TlsAgentClient* client = registeredAgent("A1");
        QVERIFY(client);
        QStringList log;
        bool elsewhere = false;
        bool registryBehind = false;
        QThread* gui = QThread::currentThread();
        BridgeServer* server = m_server.get();
        // The registry is read inside the handler, at the moment the signal arrives; a later look
        // could not tell whether the record or the signal had come first. The flags are only ever
        // switched on, so one bad signal is enough to fail the test.
        connect(server, &BridgeServer::aircraftUpdated, this, [&](const RemoteAircraft& a) {
            elsewhere = elsewhere || QThread::currentThread() != gui;
            registryBehind = registryBehind || server->traffic()->record(a.agentId).lat != a.lat;
            log << QStringLiteral("lat %1").arg(a.lat);
        });
        connect(server, &BridgeServer::messageReceived, this, [&](const QString&, const QJsonObject& m) {
            elsewhere = elsewhere || QThread::currentThread() != gui;
            log << m.value("requestId").toString();
        });
        connect(server, &BridgeServer::agentDisconnected, this, [&](const QString& agentId) {
            elsewhere = elsewhere || QThread::currentThread() != gui;
            log << QStringLiteral("gone ") + agentId;
        });

        // The latitudes are running numbers: 1 to 200, then r1, 201 to 400, then r2, and 401 at
        // the end. Reports may be folded into the latest one, so the log can hold fewer than 401
        // of them.
        constexpr int reports = 200;
        for (int i = 1; i <= reports; ++i)
            client->send(message("position", "A1", {{"lat", i}}));
        client->send(message("command_result", "A1", {{"requestId", "r1"}, {"success", true}}));
        for (int i = reports + 1; i <= 2 * reports; ++i)
            client->send(message("position", "A1", {{"lat", i}}));
        client->send(message("command_result", "A1", {{"requestId", "r2"}, {"success", true}}));
        client->send(message("position", "A1", {{"lat", 2 * reports + 1}}));
        QVERIFY(AgentSeats::roundTrip(*client, "A1"));
        client->disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("gone A1"), Timeout);

        QVERIFY(!elsewhere);
        QVERIFY(!registryBehind);
        QCOMPARE(log.last(), QStringLiteral("gone A1"));
        const qsizetype first = log.indexOf("r1");
        const qsizetype second = log.indexOf("r2");
        // r1 must not be the first entry, since the one before it is looked at next. A missing r1
        // gives -1 and fails here too.
        QVERIFY(first > 0 && second > first);
        // Folding must not reach across an answer: directly before r1 stands lat 200, directly
        // before r2 lat 400, and directly after it lat 401.
        QCOMPARE(log.at(first - 1), QStringLiteral("lat %1").arg(reports));
        QCOMPARE(log.at(second - 1), QStringLiteral("lat %1").arg(2 * reports));
        QCOMPARE(log.at(second + 1), QStringLiteral("lat %1").arg(2 * reports + 1));
        // The numbers must grow strictly, which rules out a report delivered twice as well as one
        // out of order. The lowest latitude sent is 1, so 0 serves as the start.
        double previous = 0;
        for (const QString& entry : std::as_const(log)) {
            if (!entry.startsWith("lat "))
                continue;
            const double lat = entry.mid(4).toDouble();
            QVERIFY2(lat > previous, qPrintable(log.join(", ")));
            previous = lat;
        }
        QVERIFY(m_server->traffic()->isEmpty());
    }

    // The server answers while the GUI thread is busy and takes nothing from it: a seat on another
    // thread finishes its TLS handshake, registers and gets its heartbeats answered while this
    // thread waits without running its event loop. What happened meanwhile then reaches this thread
    // in one turn, the agent's many reports as its latest record.
    void answersWhileTheGuiThreadIsBusy()
    {
        QVERIFY(startServer());
        QSignalSpy registered(m_server.get(), &BridgeServer::agentRegistered);
        QSignalSpy updated(m_server.get(), &BridgeServer::aircraftUpdated);
        QThread seatThread;
        seatThread.start();
        // The context object lives on the seat's thread, so the work runs there, and the blocking
        // connection makes the caller wait until it is done. Called from the seat's own thread it
        // would wait for itself without end.
        const auto onSeatThread = [&seatThread](const std::function<void()>& work) {
            QObject context;
            context.moveToThread(&seatThread);
            QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
        };
        TlsAgentClient* seat = nullptr;
        // A semaphore, as tryAcquire() stops this thread without running its event loop.
        // qWaitFor() would run the loop and so deliver the very signals that must still be
        // waiting.
        QSemaphore acks;
        const quint16 port = quint16(m_server->port());
        onSeatThread([&] {
            // Made on the seat's thread so that it belongs to it, and without a parent, as a
            // parent has to live on the same thread.
            seat = new TlsAgentClient;
            seat->setServerCa(m_tls.ca.certificatePem);
            seat->setClientCertificate(m_client);
            connect(seat->socket(), &QSslSocket::encrypted, seat,
                    [seat] { seat->sendRegister("T1", "CCA7", "msfs2020", "machine-7"); });
            connect(seat, &TlsAgentClient::messageArrived, seat, [&acks](const QJsonObject& m) {
                if (m.value("type") == QLatin1String("heartbeat_ack"))
                    acks.release();
            });
            seat->connectToServer(port);
        });
        // A failed QVERIFY returns at once, so the tidying up hangs on the scope. The seat is
        // deleted on its own thread first, while that thread still runs an event loop; after that
        // the thread is ended.
        const auto cleanup = qScopeGuard([&] {
            onSeatThread([&] { delete seat; });
            seatThread.quit();
            seatThread.wait();
        });

        // This first acknowledgement answers the registration that the seat sends as soon as its
        // connection is encrypted.
        QVERIFY(acks.tryAcquire(1, Timeout));
        constexpr int reports = 50;
        onSeatThread([&] {
            for (int i = 1; i <= reports; ++i)
                seat->send(message("position", "T1", {{"lat", i}}));
            // The heartbeat goes behind the reports on the same connection, so its answer shows
            // that the 50 reports before it have been read.
            seat->send(message("heartbeat", "T1"));
        });
        QVERIFY(acks.tryAcquire(1, Timeout));
        // Both spies are still empty although the server has answered twice: the signals wait
        // until this thread takes them.
        QCOMPARE(registered.count(), 0);
        QCOMPARE(updated.count(), 0);

        QCoreApplication::processEvents();
        QCOMPARE(registered.count(), 1);
        // One signal for 50 reports, carrying the last latitude, 50. That none was dropped on the
        // way shows in reportsApplied(), which counts each of them.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).value<RemoteAircraft>().lat, double(reports));
        QCOMPARE(m_server->aircraft("T1").lat, double(reports));
        QCOMPARE(m_server->reportsApplied(), quint64(reports));
    }

    // Removing an agent and stopping the server report what they did before they return, while the
    // server's thread is still busy with a flooding seat's backlog; what that thread still had about
    // the agents let go is dropped, and it closes their seats once it gets there.
    void removeAndStopDoNotWaitForTheServerThread_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("remove") << false;
        QTest::newRow("stop") << true;
    }

    void removeAndStopDoNotWaitForTheServerThread()
    {
        // Both rows share the whole set-up; "stop" chooses between ending the server and removing
        // just B, and with it what must be left at the end.
        QFETCH(bool, stop);
        QVERIFY(startServer());
        TlsAgentClient* flooder = registeredAgent("A");
        TlsAgentClient* quiet = registeredAgent("B");
        QVERIFY(flooder && quiet);
        // 3000 reports in one block. The remainder keeps the latitudes between 0 and 79, and each
        // report ends with a line feed, as that is what ends a line for the server.
        QByteArray flood;
        for (int i = 1; i <= 3000; ++i)
            flood += QJsonDocument(message("position", "A", {{"lat", i % 80}})).toJson(QJsonDocument::Compact) + '\n';
        flooder->sendRaw(flood);
        // Waits until some of the flood has been applied, so that the server has begun on the
        // backlog before its thread is held.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->reportsApplied() > 0, Timeout);
        quiet->send(message("position", "B", {{"lat", 1}}));

        AgentServerThreadHold hold(*m_server);
        QVERIFY(hold.isHolding());
        flooder->sendRaw(flood);
        // The spies start after the hold, so they record what stop() or removeAgent() reports and
        // whatever arrives later, and nothing of the registrations.
        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        QSignalSpy changed(m_server.get(), &BridgeServer::agentsChanged);
        QSignalSpy updated(m_server.get(), &BridgeServer::aircraftUpdated);
        if (stop)
            m_server->stop();
        else
            QVERIFY(m_server->removeAgent("B"));
        // The server's thread was held all along: nothing above waited for it.
        QVERIFY(hold.isHolding());
        QVERIFY(!hold.gaveUp());
        if (stop) {
            // Sorted before the comparison: this test asks who was reported, not in which order.
            QStringList gone = ids(disconnected);
            gone.sort();
            QCOMPARE(gone, (QStringList{"A", "B"}));
            QVERIFY(m_server->connections().isEmpty());
            QVERIFY(m_server->aircraftList().isEmpty());
        } else {
            QCOMPARE(ids(disconnected), QStringList{"B"});
            QCOMPARE(m_server->connections().size(), 1);
            QVERIFY(m_server->aircraft("B").agentId.isEmpty());
        }
        // The list is reported as changed once, also when stop() lets two agents go at the same
        // time.
        QCOMPARE(changed.count(), 1);

        hold.release();
        // The seat can be closed only now that the server's thread runs again, though its agent
        // was reported gone before.
        QTRY_VERIFY_WITH_TIMEOUT(quiet->isClosed(), Timeout);
        if (stop) {
            QTRY_VERIFY_WITH_TIMEOUT(flooder->isClosed(), Timeout);
            QCoreApplication::processEvents();
            // The flood was still being worked on at the stop, yet no report of it may come
            // through afterwards, nor may its record return.
            QCOMPARE(updated.count(), 0);
            QVERIFY(m_server->aircraftList().isEmpty());
            // A server that has been stopped can be started again, and the id B is free to
            // register.
            QVERIFY(m_server->start(0));
            QVERIFY(registeredAgent("B"));
            QCOMPARE(m_server->connections().size(), 1);
        } else {
            // The flooding seat is served to the end; the removed agent does not come back.
            QVERIFY(AgentSeats::roundTrip(*flooder, "A"));
            QCOMPARE(m_server->aircraft("A").agentId, QStringLiteral("A"));
            QVERIFY(m_server->aircraft("B").agentId.isEmpty());
            QCOMPARE(m_server->connections().size(), 1);
        }
        // Two for the stop, A and B, and one for the removal of B. The new registration of B after
        // the stop adds none.
        QCOMPARE(disconnected.count(), stop ? 2 : 1);
        // After the stop, B is the seat registered anew.
        QCOMPARE(m_server->removeAgent("A"), !stop);
        // removeAgent() tells whether the id was registered. After a stop that holds for B, which
        // came back, and not for A; after a removal it is the other way round.
        QCOMPARE(m_server->removeAgent("B"), stop);
    }

    // A seat with a long backlog is served in turns with the others: a line of another seat that
    // waited beside the backlog is handled after at most one turn's lines of it, not after all.
    void aSeatsBacklogWaitsItsTurn()
    {
        QVERIFY(startServer());
        TlsAgentClient* busy = registeredAgent("A");
        TlsAgentClient* other = registeredAgent("C");
        QVERIFY(busy && other);
        // One exchange on each connection before the hold, so that both seats are known to be
        // served when the measuring starts.
        QVERIFY(AgentSeats::roundTrip(*busy, "A"));
        QVERIFY(AgentSeats::roundTrip(*other, "C"));
        QStringList answers;
        connect(m_server.get(), &BridgeServer::messageReceived, this,
                [&answers](const QString&, const QJsonObject& m) { answers << m.value("requestId").toString(); });

        // Has to stay above LinesPerTurn, or the bound checked below would be met even if the
        // other seat's line came after the whole backlog.
        constexpr int backlog = 600;
        QByteArray lines;
        for (int i = 0; i < backlog; ++i)
            lines += QJsonDocument(message("command_result", "A", {{"requestId", QStringLiteral("a%1").arg(i, 4, 10, QLatin1Char('0'))}}))
                         .toJson(QJsonDocument::Compact) + '\n';
        {
            // With the server's thread held, both seats' lines pile up in their connections. When
            // the hold ends with this block, the server finds the two waiting side by side.
            AgentServerThreadHold hold(*m_server);
            QVERIFY(hold.isHolding());
            busy->sendRaw(lines);
            other->send(message("command_result", "C", {{"requestId", "c"}}));
            // A QSslSocket has two queues, one for plain bytes still to be encrypted and one for
            // encrypted bytes still to be sent. The lines have left the client only when both are
            // empty.
            const auto written = [](const TlsAgentClient* c) {
                return c->socket()->bytesToWrite() == 0 && c->socket()->encryptedBytesToWrite() == 0;
            };
            QTRY_VERIFY_WITH_TIMEOUT(written(busy) && written(other), Timeout);
            // Were the hold to end early, the server would have been reading during the filling
            // and the order would show nothing.
            QVERIFY(!hold.gaveUp());
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), backlog + 1, Timeout);
        // The place of "c" in the list is the number of backlog lines handled before it: 0 if the
        // other seat came first, at most LinesPerTurn if the busy one did.
        const qsizetype turn = answers.indexOf("c");
        QVERIFY2(turn >= 0 && turn <= AgentSocketWorker::LinesPerTurn, qPrintable(QString::number(turn)));
        // With "c" taken out, the rest must be the full backlog in the order it was sent, from
        // a0000 to a0599: taking turns may neither lose lines nor mix them up.
        answers.removeAt(turn);
        QStringList expected;
        for (int i = 0; i < backlog; ++i)
            expected << QStringLiteral("a%1").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(answers, expected);
    }

    // A seat that registers its own id over and over: a registration that changes nothing is no
    // event, and those that do change something fold into the latest, so that what waits for the
    // GUI thread stays a few events however long the loop runs. Every one is still answered.
    void repeatedRegistrationsFold_data()
    {
        QTest::addColumn<bool>("newCallsigns");
        QTest::addColumn<bool>("withReports");
        QTest::addColumn<int>("registrations"); // agentRegistered signals after the loop
        QTest::newRow("the same registration") << false << false << 0;
        QTest::newRow("a new callsign each time") << true << false << 1;
        QTest::newRow("the same registration between reports") << false << true << 0;
    }

    void repeatedRegistrationsFold()
    {
        QFETCH(bool, newCallsigns);
        QFETCH(bool, withReports);
        QFETCH(int, registrations);
        QVERIFY(startServer());
        QSignalSpy registered(m_server.get(), &BridgeServer::agentRegistered);
        QSignalSpy changed(m_server.get(), &BridgeServer::agentsChanged);
        // The seat works on another thread, as in answersWhileTheGuiThreadIsBusy(), so that it can
        // send and receive while this one stands still.
        SeatThread seats;
        std::unique_ptr<TlsAgentClient> seat;
        QSemaphore acks;
        const quint16 port = quint16(m_server->port());
        seats.run([&] {
            seat = std::make_unique<TlsAgentClient>();
            seat->setServerCa(m_tls.ca.certificatePem);
            seat->setClientCertificate(m_client);
            connect(seat->socket(), &QSslSocket::encrypted, seat.get(),
                    [&seat] { seat->sendRegister("R1", "CCA1", "msfs2020", "machine-1"); });
            connect(seat.get(), &TlsAgentClient::messageArrived, seat.get(), [&acks](const QJsonObject& m) {
                if (m.value("type") == QLatin1String("heartbeat_ack"))
                    acks.release();
            });
            seat->connectToServer(port);
        });
        // Deletes the seat on the thread it belongs to, also after a failed check. Declared after
        // `seats` and `seat`, it runs before either of them is destroyed.
        const auto cleanup = qScopeGuard([&] { seats.run([&] { seat.reset(); }); });
        QVERIFY(acks.tryAcquire(1, Timeout));
        QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, Timeout);
        // The first registration is a real change and has been delivered by now. Clearing the
        // spies leaves them to count what the loop causes.
        registered.clear();
        changed.clear();

        constexpr int loops = 2000;
        seats.run([&] {
            QByteArray lines;
            for (int i = 1; i <= loops; ++i) {
                const QString callsign = newCallsigns ? QStringLiteral("CCA%1").arg(i) : QStringLiteral("CCA1");
                lines += QJsonDocument(QJsonObject{{"type", "register"}, {"agentId", "R1"}, {"callsign", callsign},
                                                   {"sim", "msfs2020"}, {"machineId", "machine-1"}})
                             .toJson(QJsonDocument::Compact) + '\n';
                // In the third row a position follows each registration, so that registrations and
                // reports alternate. Waiting events must fold in that case as well, not just when
                // equal lines follow each other.
                if (withReports)
                    lines += QJsonDocument(message("position", "R1", {{"lat", i % 80}})).toJson(QJsonDocument::Compact) + '\n';
            }
            seat->sendRaw(lines);
        });
        // Every registration answered while this thread took nothing.
        QVERIFY(acks.tryAcquire(loops, 4 * Timeout));
        QCOMPARE(registered.count(), 0);
        // At most 2 events for 2000 registrations: what waits must not grow with the number of
        // lines. The spies are empty because this thread has not run its event loop since they
        // were cleared.
        QVERIFY2(m_server->eventsWaiting() <= 2, qPrintable(QString::number(m_server->eventsWaiting())));

        QCoreApplication::processEvents();
        // One turn delivers everything: no signal for registrations that repeat the known data,
        // and a single one for 2000 different callsigns.
        QCOMPARE(registered.count(), registrations);
        QCOMPARE(changed.count(), registrations);
        QCOMPARE(m_server->connections().size(), 1);
        // The one signal must stand for the newest registration, so the list shows CCA2000, not
        // the first or any callsign between.
        QCOMPARE(m_server->connections().at(0).callsign,
                 newCallsigns ? QStringLiteral("CCA%1").arg(loops) : QStringLiteral("CCA1"));
        QCOMPARE(m_server->eventsWaiting(), 0);
    }

    void foreignAndUnregisteredMessagesIgnored()
    {
        QVERIFY(startServer());
        TlsAgentClient* a = registeredAgent("A");
        TlsAgentClient* b = registeredAgent("B");
        QVERIFY(a && b);
        QSignalSpy updated(m_server.get(), &BridgeServer::aircraftUpdated);
        QSignalSpy results(m_server.get(), &BridgeServer::messageReceived);

        // A connection may speak just for the ids it registered. B is registered, but elsewhere;
        // "ghost" is not registered at all; the last of the five has an empty id.
        a->send(message("position", "B", {{"lat", 10}}));
        a->send(message("heartbeat", "B"));
        a->send(message("command_result", "B"));
        a->send(message("status", "ghost"));
        a->send(message("heartbeat", ""));
        // A line that is answered proves the ones before it were read.
        a->send(message("heartbeat", "A"));
        // Two answers: one for the registration and one for the heartbeat of A itself. Had the
        // heartbeats for B or for the empty id been answered, there would be more.
        QTRY_COMPARE_WITH_TIMEOUT(a->count("heartbeat_ack"), 2, Timeout);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(results.count(), 0);
        // The single answer is that of B's own registration, so the heartbeat A sent in its name
        // did not go to B either.
        QCOMPARE(b->count("heartbeat_ack"), 1);

        a->send(message("command_result", "A", {{"requestId", "r1"}, {"success", true}}));
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, Timeout);
        QCOMPARE(results.at(0).at(0).toString(), QStringLiteral("A"));
        // The message is passed on whole, with its type and id and every member the agent put in.
        QCOMPARE(results.at(0).at(1).toJsonObject(),
                 message("command_result", "A", {{"requestId", "r1"}, {"success", true}}));
    }

    void badInputKeepsConnection()
    {
        QVERIFY(startServer());
        TlsAgentClient* client = registeredAgent("A1");
        QVERIFY(client);
        QSignalSpy updated(m_server.get(), &BridgeServer::aircraftUpdated);

        // ignoreMessage() also demands: a message announced here that is not logged fails the
        // test. A line without a type is reported with an empty one.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Bridge\\] JSON parse error: .+"));
        QTest::ignoreMessage(QtDebugMsg, "[Bridge] Unknown message type: ");
        QTest::ignoreMessage(QtDebugMsg, "[Bridge] Unknown message type: ");
        QTest::ignoreMessage(QtDebugMsg, "[Bridge] Unknown message type: teleport");
        // The status comes last, so its update shows that the server got past every bad line
        // before it. The blank line is among them, and both "\n" and "\r\n" end a line.
        client->sendRaw("this is not json\n"
                        "[{\"type\":\"heartbeat\",\"agentId\":\"A1\"}]\n"
                        "{\"agentId\":\"A1\"}\n"
                        "{\"type\":\"teleport\",\"agentId\":\"A1\"}\n"
                        "   \r\n"
                        "{\"type\":\"status\",\"agentId\":\"A1\",\"ias\":\"fast\",\"eng_count\":2.5,"
                        "\"eng_n1\":{\"0\":1},\"lat\":true}\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, Timeout);
        const RemoteAircraft a = m_server->aircraft("A1");
        // A value of the wrong kind counts as 0: the text "fast", 2.5 for a whole number, and true
        // for a latitude. The rest of the line is applied all the same.
        QCOMPARE(a.ias, 0.0);
        QCOMPARE(a.eng_count, 0);
        QCOMPARE(a.lat, 0.0);
        QCOMPARE(client->count("error"), 0);

        // Split across writes: handled once the line feed arrives.
        client->sendRaw("{\"type\":\"heart");
        // Gives the server time to read the first half on its own. The count must stay at the 1 of
        // the registration, as no line has ended yet.
        QTest::qWait(50);
        QCOMPARE(client->count("heartbeat_ack"), 1);
        client->sendRaw("beat\",\"agentId\":\"A1\"}\n");
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 2, Timeout);
        QVERIFY(!client->isClosed());
    }

    // A seat's bytes cut anywhere between two reads of the server: a heartbeat and the start of a
    // status line in one write, the rest once the heartbeat is answered, so that the server has
    // read the first part on its own. The status line is applied whole, and the line after it too.
    void linesCutAcrossReads_data()
    {
        QTest::addColumn<int>("cut");
        const int size = int(cutStatusLine().size());
        QTest::newRow("at the start of the line") << 0;
        QTest::newRow("inside a key") << 30;
        // Three characters into "151.5": the first write ends in 151 and the second begins with
        // .5, so a number taken too early would read 151.
        QTest::newRow("inside a number") << int(cutStatusLine().indexOf("151.5")) + 3;
        // The cut falls behind the comma, leaving [61.5, in the first write and the last element
        // with its bracket for the second.
        QTest::newRow("inside an array") << int(cutStatusLine().indexOf("62]"));
        // Here the first write already holds the complete object, just without its line end. It
        // must still wait for the line feed, as must the next row, where the carriage return has
        // arrived as well.
        QTest::newRow("before the carriage return") << size - 2;
        QTest::newRow("before the line feed") << size - 1;
    }

    void linesCutAcrossReads()
    {
        QFETCH(int, cut);
        QVERIFY(startServer());
        TlsAgentClient* client = registeredAgent("A1");
        QVERIFY(client);
        QSignalSpy updated(m_server.get(), &BridgeServer::aircraftUpdated);
        const QByteArray heartbeat = R"({"type":"heartbeat","agentId":"A1"})" "\n";
        const QByteArray line = cutStatusLine();

        // The heartbeat in front is what tells the test that this write was read: its answer is
        // the second, after that of the registration.
        client->sendRaw(heartbeat + line.left(cut));
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 2, Timeout);
        QCOMPARE(updated.count(), 0);
        // The heartbeat behind the line checks that the server finds the start of the next line
        // again after joining the two parts.
        client->sendRaw(line.mid(cut) + heartbeat);
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 3, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, Timeout);
        const RemoteAircraft a = m_server->aircraft("A1");
        QCOMPARE(a.callsign, QStringLiteral("CUT1"));
        QCOMPARE(a.ias, 151.5);
        QCOMPARE(a.eng_n1[1], 62.0);
        QCOMPARE(a.failures, QStringList{"gear"});
        QVERIFY(!client->isClosed());
    }

    // The bound on a line's length, blanks included, at the server: a line of exactly the bound is
    // answered, one byte more closes the connection.
    void lineLengthBound_data()
    {
        QTest::addColumn<int>("overBound");
        QTest::newRow("at the bound") << 0;
        QTest::newRow("one byte over") << 1;
    }

    void lineLengthBound()
    {
        QFETCH(int, overBound);
        // Small enough to be reached by padding a heartbeat, but the registration sent first has
        // to fit into it as well.
        constexpr int bound = 256;
        QVERIFY(startServer());
        m_server->setMaxLineBytes(bound);
        TlsAgentClient* client = registeredAgent("A1");
        QVERIFY(client);
        QByteArray line = R"({"type":"heartbeat","agentId":"A1"})";
        // The heartbeat has 35 characters, so 221 blanks bring the line to 256, and one more in
        // the second row to 257. The line feed added on sending is not part of the count.
        line += QByteArray(bound - line.size() + overBound, ' ');
        client->sendRaw(line + "\n");
        if (overBound > 0) {
            QTRY_VERIFY_WITH_TIMEOUT(client->isClosed(), Timeout);
            // The single answer belongs to the registration; the line over the bound closes the
            // connection without being answered.
            QCOMPARE(client->count("heartbeat_ack"), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 2, Timeout);
            QVERIFY(!client->isClosed());
        }
    }

    void machineBinding()
    {
        QVERIFY(startServer());
        QSignalSpy rejected(m_server.get(), &BridgeServer::agentRejected);
        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        TlsAgentClient* first = registeredAgent("seat", "machine-1");
        QVERIFY(first);

        const QJsonObject mismatch{{"type", "error"},
                                   {"reason", "machine_id_mismatch"},
                                   {"message", "Agent ID already bound to a different machine"}};
        // Another machine, and a seat that leaves its machine id out, are both refused.
        for (const QString& machineId : {QStringLiteral("machine-2"), QString()}) {
            TlsAgentClient* second = connectClient(m_client);
            QTRY_VERIFY_WITH_TIMEOUT(second->isEncrypted(), Timeout);
            // The machine id is the point here; the other callsign is sent so that the check
            // further down can see whether a refused registration changed the entry.
            second->sendRegister("seat", "OTHER", "msfs", machineId);
            QTRY_VERIFY_WITH_TIMEOUT(second->isClosed(), Timeout);
            // The refused seat is told the reason before its connection is closed.
            QCOMPARE(second->last("error"), mismatch);
            QCOMPARE(second->count("heartbeat_ack"), 0);
        }
        QCOMPARE(rejected.count(), 2);
        QCOMPARE(rejected.at(0).at(0).toString(), QStringLiteral("seat"));
        QCOMPARE(rejected.at(0).at(1).toString(), QStringLiteral("machine_id_mismatch"));
        // A refused seat was never registered, so its closing is no departure, and the seat that
        // holds the id is not disturbed.
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(m_server->connections().size(), 1);
        QCOMPARE(m_server->connections().at(0).callsign, QStringLiteral("CCA101"));

        // The first seat keeps working, and once it leaves the other machine may take the id.
        first->send(message("heartbeat", "seat"));
        QTRY_COMPARE_WITH_TIMEOUT(first->count("heartbeat_ack"), 2, Timeout);
        first->disconnectFromServer();
        // The binding lasts as long as the first seat is registered, so the departure has to be
        // seen before the other machine tries.
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, Timeout);
        QVERIFY(registeredAgent("seat", "machine-2"));
    }

    void reRegistrationOnNewConnection()
    {
        QVERIFY(startServer());
        QSignalSpy registered(m_server.get(), &BridgeServer::agentRegistered);
        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        TlsAgentClient* first = registeredAgent("A1", "machine-1");
        QVERIFY(first);
        first->send(message("position", "A1", {{"lat", 45}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->aircraft("A1").lat, 45.0, Timeout);
        m_server->setInstructionMode("A1", "display");
        QCOMPARE(m_server->instructionMode("A1"), QStringLiteral("display"));

        // The same id from the same machine on a new connection, as after a lost link: it is taken
        // over instead of refused.
        TlsAgentClient* second = registeredAgent("A1", "machine-1");
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(first->isClosed(), Timeout);
        QCOMPARE(registered.count(), 2);
        // Taking an id over is no departure. The aircraft's record stays, with lat 45, while the
        // instruction mode set for the old connection falls back to "auto".
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(m_server->aircraft("A1").lat, 45.0);
        QCOMPARE(m_server->instructionMode("A1"), QStringLiteral("auto"));

        // The command must go to the new connection, as the old one is closed.
        m_server->sendToAgent("A1", QJsonObject{{"type", "command"}, {"action", "ping"}});
        QTRY_COMPARE_WITH_TIMEOUT(second->count("command"), 1, Timeout);
    }

    // One connection that registered two ids: closing it must forget both, so that no id keeps
    // pointing at a deleted connection.
    void connectionWithTwoIdsForgetsBoth()
    {
        QVERIFY(startServer());
        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        TlsAgentClient* client = registeredAgent("A");
        QVERIFY(client);
        client->sendRegister("B", "CCA202", "fsx");
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), 2, Timeout);
        QCOMPARE(m_server->connections().size(), 2);
        client->disconnectFromServer();
        // One closed connection gives one signal for each id it carried.
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 2, Timeout);
        QVERIFY(m_server->connections().isEmpty());
        // Both calls must find no target left. The first names an id whose connection is gone, the
        // second goes to whoever is still there, which is nobody.
        m_server->sendToAgent("B", QJsonObject{{"type", "command"}});
        QTest::qWait(20);   // let the scheduled deletion run before anything could use it
        m_server->broadcast(QJsonObject{{"type", "command"}});
    }

    // A connection registered two ids and one of them comes back on a new connection: the old
    // connection goes, and the other id with it, as if that connection had closed.
    void movedIdTakesOldConnectionsOtherIds()
    {
        QVERIFY(startServer());
        QSignalSpy registered(m_server.get(), &BridgeServer::agentRegistered);
        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        TlsAgentClient* first = registeredAgent("A1", "machine-1");
        QVERIFY(first);
        QVERIFY(registerOn(first, "A2"));
        first->send(message("position", "A1", {{"lat", 10}}));
        first->send(message("position", "A2", {{"lat", 20}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->aircraftList().size(), 2, Timeout);

        TlsAgentClient* second = registeredAgent("A1", "machine-1");
        QVERIFY(second);
        // Just A2 is reported: it went with the old connection, whereas A1 lives on in the new
        // one.
        QCOMPARE(ids(disconnected), QStringList{"A2"});
        // A1, A2, and A1 once more on the new connection.
        QCOMPARE(registered.count(), 3);
        QCOMPARE(m_server->connections().size(), 1);
        QCOMPARE(m_server->connections().at(0).agentId, QStringLiteral("A1"));
        QCOMPARE(m_server->aircraftList().size(), 1);
        // The moved id keeps its record with lat 10. That of A2 is gone, so the question gives a
        // new record with 0 instead of 20.
        QCOMPARE(m_server->aircraft("A1").lat, 10.0);
        QCOMPARE(m_server->aircraft("A2").lat, 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(first->isClosed(), Timeout);
        runScheduledDeletions();

        // Nothing reaches the forgotten id; the moved one is served on its new connection.
        first->clearMessages();
        // The first three calls name the forgotten id and must do nothing. The broadcast comes
        // last as a marker: once it has arrived as the one command on the new connection, a stray
        // one sent before it would have been counted too.
        m_server->sendToAgent("A2", QJsonObject{{"type", "command"}, {"action", "to-A2"}});
        m_server->setInstructionMode("A2", "display");
        m_server->requestHandoff("A2", "10.0.0.2", 19998);
        m_server->broadcast(QJsonObject{{"type", "command"}, {"action", "all"}});
        QTRY_COMPARE_WITH_TIMEOUT(second->count("command"), 1, Timeout);
        QCOMPARE(second->last("command").value("action").toString(), QStringLiteral("all"));
        QCOMPARE(first->messages().size(), 0);

        // The forgotten id lost its machine binding with its connection.
        TlsAgentClient* other = registeredAgent("A2", "machine-2");
        QVERIFY(other);
        QCOMPARE(m_server->connections().size(), 2);

        // Cleared so that the stop is seen alone: it must report both agents, each once, although
        // A2 was reported gone earlier.
        disconnected.clear();
        m_server->stop();
        QCOMPARE(ids(disconnected), (QStringList{"A1", "A2"}));
        QVERIFY(m_server->connections().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(second->isClosed() && other->isClosed(), Timeout);
    }

    // Steps: "<n> <id>" registers the id on connection n (opened on first use), "close <n>"
    // closes connection n from the agent's side, "stop" stops the server. `reported` is every
    // agentDisconnected in order; `remaining` the ids still registered, each with its connection.
    void registerAndCloseOrders_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("one id moves")
            << QStringList{"1 A1", "2 A1"} << QStringList{} << QStringList{"A1@2"};
        QTest::newRow("one of two ids moves")
            << QStringList{"1 A1", "1 A2", "2 A1"} << QStringList{"A2"} << QStringList{"A1@2"};
        QTest::newRow("the second of two ids moves")
            << QStringList{"1 A1", "1 A2", "2 A2"} << QStringList{"A1"} << QStringList{"A2@2"};
        // A2 is reported when A1 moves, because the old connection is dropped with all it carries.
        // Its own step then registers it anew, which is why it is reported once and still remains.
        QTest::newRow("both ids move one after the other")
            << QStringList{"1 A1", "1 A2", "2 A1", "2 A2"} << QStringList{"A2"}
            << QStringList{"A1@2", "A2@2"};
        QTest::newRow("old connection closed by the agent afterwards")
            << QStringList{"1 A1", "1 A2", "2 A1", "close 1"} << QStringList{"A2"}
            << QStringList{"A1@2"};
        QTest::newRow("new connection closed afterwards")
            << QStringList{"1 A1", "1 A2", "2 A1", "close 2"} << QStringList{"A2", "A1"}
            << QStringList{};
        // Here the close comes first and reports both ids, so the later registration of A1 is a
        // new one and moves nothing.
        QTest::newRow("old connection closed before the move")
            << QStringList{"1 A1", "1 A2", "close 1", "2 A1"} << QStringList{"A1", "A2"}
            << QStringList{"A1@2"};
        // Connection 2 is dropped when A2 moves to connection 3, and takes A3 with it. A1 on
        // connection 1 has no part in this and must stay.
        QTest::newRow("move from a second connection leaves the first alone")
            << QStringList{"1 A1", "2 A2", "2 A3", "3 A2"} << QStringList{"A3"}
            << QStringList{"A1@1", "A2@3"};
        // The second step for A1 drops connection 1 with A2, the last one drops connection 2 with
        // A3; A1 itself goes along each time and is not reported.
        QTest::newRow("id moves on twice")
            << QStringList{"1 A1", "1 A2", "2 A1", "2 A3", "3 A1"} << QStringList{"A2", "A3"}
            << QStringList{"A1@3"};
        QTest::newRow("stop after a move")
            << QStringList{"1 A1", "1 A2", "2 A1", "stop"} << QStringList{"A2", "A1"}
            << QStringList{};
    }

    void registerAndCloseOrders()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, reported);
        QFETCH(QStringList, remaining);
        QVERIFY(startServer());
        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        QMap<QString, TlsAgentClient*> clients;
        for (const QString& step : std::as_const(steps)) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.at(0) == QLatin1String("stop")) {
                m_server->stop();
            } else if (words.at(0) == QLatin1String("close")) {
                // A "close" step needs a connection that an earlier step opened, as value() gives
                // a null pointer for any other number.
                TlsAgentClient* client = clients.value(words.at(1));
                // Read before closing, as a closed socket no longer knows its port. If the server
                // has closed the connection already, no agent is listed on it and the wait below
                // ends at once.
                const quint16 port = client->socket()->localPort();
                client->disconnectFromServer();
                // The server has seen the close once no agent is listed on that connection.
                QTRY_VERIFY_WITH_TIMEOUT(!hasAgentOnPort(port), Timeout);
            } else {
                // A reference into the map, so that a client made below is stored under its number
                // and found by the later steps.
                TlsAgentClient*& client = clients[words.at(0)];
                if (!client) {
                    client = connectClient(m_client);
                    QTRY_VERIFY_WITH_TIMEOUT(client->isEncrypted(), Timeout);
                }
                QVERIFY2(registerOn(client, words.at(1)), qPrintable(step));
            }
        }
        // Compared with order: within a row the departures must come in the sequence the steps
        // cause them.
        QCOMPARE(ids(disconnected), reported);
        runScheduledDeletions();

        QStringList listed;
        for (const AgentConnection& agent : m_server->connections()) {
            QString connection;
            for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
                // Closed clients are left out, since their port says nothing any more. An agent
                // listed on a port that no open client has gets no number, giving "A1@", which
                // matches no row.
                if (!it.value()->isClosed() && it.value()->socket()->localPort() == agent.port)
                    connection = it.key();
            }
            listed.append(agent.agentId + QLatin1Char('@') + connection);
        }
        QCOMPARE(listed, remaining);

        // Every id that was ever used is addressed: only the registered ones reach their agent.
        for (TlsAgentClient* client : std::as_const(clients))
            client->clearMessages();
        // The action carries the id it was sent for, so that a client can later be asked whether
        // it got the command meant for its own agent.
        for (const QString& agentId : QStringList{"A1", "A2", "A3"})
            m_server->sendToAgent(agentId, QJsonObject{{"type", "command"}, {"action", agentId}});
        m_server->broadcast(QJsonObject{{"type", "command"}, {"action", "all"}});
        for (const QString& entry : std::as_const(remaining)) {
            const QString agentId = entry.section(QLatin1Char('@'), 0, 0);
            TlsAgentClient* client = clients.value(entry.section(QLatin1Char('@'), 1));
            // At least two, the addressed one and the broadcast. A connection with two agents, as
            // in "both ids move one after the other", gets more.
            QTRY_VERIFY_WITH_TIMEOUT(client->count("command") >= 2, Timeout);
            const QList<QJsonObject> received = client->messages();
            QVERIFY(std::any_of(received.cbegin(), received.cend(), [agentId](const QJsonObject& m) {
                return m.value("action").toString() == agentId;
            }));
        }

        disconnected.clear();
        m_server->stop();
        QStringList stillRegistered;
        // The stop must report exactly the agents still there, in the order of the row. For a row
        // that has stopped the server already, or has no agent left, that is an empty list.
        for (const QString& entry : std::as_const(remaining))
            stillRegistered.append(entry.section(QLatin1Char('@'), 0, 0));
        QCOMPARE(ids(disconnected), stillRegistered);
        QVERIFY(m_server->connections().isEmpty());
    }

    void commandsToAgents()
    {
        QVERIFY(startServer());
        TlsAgentClient* a = registeredAgent("A");
        TlsAgentClient* b = registeredAgent("B");
        QVERIFY(a && b);

        m_server->setInstructionMode("A", "display");
        QTRY_COMPARE_WITH_TIMEOUT(a->count("command"), 1, Timeout);
        // The request id is built from "mode-" and the agent's id, so the answer to this command
        // can be told from others.
        QCOMPARE(a->last("command"), (QJsonObject{{"type", "command"},
                                                   {"requestId", "mode-A"},
                                                   {"action", "set_instruction_mode"},
                                                   {"mode", "display"}}));
        // Neither call for an unknown id may reach anybody. The counts after the broadcast, 1 for
        // B and 2 for A, would show a stray command.
        m_server->setInstructionMode("nobody", "display");
        m_server->sendToAgent("nobody", QJsonObject{{"type", "command"}});

        m_server->broadcast(QJsonObject{{"type", "command"}, {"action", "all"}});
        QTRY_COMPARE_WITH_TIMEOUT(b->count("command"), 1, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(a->count("command"), 2, Timeout);

        // A handoff needs an aircraft record.
        m_server->requestHandoff("B", "10.0.0.2", 19998);
        // The request just above came before any report and must have been dropped: after the
        // second one, the count is 1 and not 2.
        b->send(message("position", "B", {{"lat", 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->aircraftList().size(), 1, Timeout);
        m_server->requestHandoff("B", "10.0.0.2", 19998);
        QTRY_COMPARE_WITH_TIMEOUT(b->count("handoff_request"), 1, Timeout);
        QJsonObject handoff = b->last("handoff_request");
        // A UUID written without braces: 32 hexadecimal digits and 4 hyphens. It is new each time,
        // so it is checked by length and taken out before the rest is compared.
        QCOMPARE(handoff.value("transferId").toString().size(), 36);
        handoff.remove("transferId");
        QCOMPARE(handoff, (QJsonObject{{"type", "handoff_request"}, {"agentId", "B"},
                                       {"callsign", "CCA101"}, {"targetHost", "10.0.0.2"},
                                       {"targetPort", 19998}}));

        QSignalSpy accepted(m_server.get(), &BridgeServer::handoffAccepted);
        QSignalSpy refused(m_server.get(), &BridgeServer::handoffRejected);
        // The ids belong to no handoff made above; both calls simply pass theirs on in a signal.
        // The signals come during the calls, so they are read without waiting.
        m_server->acceptHandoff("t1");
        m_server->rejectHandoff("t2");
        QCOMPARE(accepted.at(0).at(0).toString(), QStringLiteral("t1"));
        QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("Rejected by operator"));
    }

    void stopClosesEveryConnection()
    {
        QVERIFY(startServer());
        QList<TlsAgentClient*> agents;
        // Registered out of order, to show that the list of connections starts with A and not with
        // the agent that came first.
        for (const char* id : {"C", "A", "B"}) {
            agents.append(registeredAgent(id));
            QVERIFY(agents.last());
            agents.last()->send(message("position", id, {{"lat", 1}}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_server->aircraftList().size(), 3, Timeout);
        QCOMPARE(m_server->connections().at(0).agentId, QStringLiteral("A"));
        // Besides the registered agents, two more connections are open at the stop: this one has
        // finished its handshake without registering, and the next is plain TCP that never starts
        // one.
        TlsAgentClient* unregistered = connectClient(m_client);
        QTRY_VERIFY_WITH_TIMEOUT(unregistered->isEncrypted(), Timeout);
        auto* plain = new TlsAgentClient(this);
        m_clients.append(plain);
        plain->connectPlain(quint16(m_server->port()));
        QTRY_COMPARE_WITH_TIMEOUT(plain->socket()->state(), QAbstractSocket::ConnectedState, Timeout);

        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        m_server->stop();
        // Three, as just the registered agents are reported. The other two connections are closed
        // without a signal, which is checked by waiting for them below.
        QCOMPARE(disconnected.count(), 3);
        QStringList ids;
        for (const QList<QVariant>& args : std::as_const(disconnected))
            ids.append(args.at(0).toString());
        ids.sort();
        QCOMPARE(ids, (QStringList{"A", "B", "C"}));
        QVERIFY(m_server->connections().isEmpty());
        QVERIFY(m_server->aircraftList().isEmpty());
        QVERIFY(!m_server->isRunning());
        for (TlsAgentClient* client : std::as_const(agents))
            QTRY_VERIFY_WITH_TIMEOUT(client->isClosed(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(unregistered->isClosed(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(plain->isClosed(), Timeout);

        // It can be started again.
        QVERIFY(m_server->start(0));
        QVERIFY(registeredAgent("A"));
    }

    void startAndFailures()
    {
        QVERIFY(startServer());
        const int port = m_server->port();
        QVERIFY(port > 0);
        QVERIFY(m_server->isRunning());
        // Starting a running server is refused instead of opening a second port.
        QVERIFY(!m_server->start(0));

        QTcpServer occupier;
        // Takes a port on all addresses, so that a server told to use the same one cannot listen
        // there.
        QVERIFY(occupier.listen(QHostAddress::Any, 0));
        BridgeServer other;
        QSignalSpy errors(&other, &BridgeServer::serverError);
        // Started and stopped once, so that port() holds a known number before the start that
        // fails; that number must still be there afterwards.
        QVERIFY(other.start(0));
        const int firstPort = other.port();
        other.stop();
        QVERIFY(!other.start(occupier.serverPort()));
        QCOMPARE(errors.count(), 1);
        QVERIFY(!errors.at(0).at(0).toString().isEmpty());
        QCOMPARE(other.port(), firstPort);
    }

    void withoutTlsMaterialStartFails_data()
    {
        // Picks the branch in the test below. In the column after it, %1 stands for the
        // application's directory.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason"); // the start of lastError(), then the file it names
        QTest::newRow("fingerprint mismatch") << 0 << "CA 证书 %1/certs/tolmar-ca.crt 的指纹";
        QTest::newRow("missing CA file") << 1 << "无法读取 CA 证书 %1/absent/none.pem：";
        QTest::newRow("missing key file") << 2 << "无法读取服务器私钥 %1/absent/none.pem：";
        QTest::newRow("unparsable server certificate") << 3 << "%1/broken.pem 不是 PEM 格式的证书";
        QTest::newRow("no fingerprint built in") << 4 << "本程序构建时未指定 CA 证书的指纹，不信任 %1/certs/tolmar-ca.crt";
    }

    void withoutTlsMaterialStartFails()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        QSettings settings = appSettings();
        const QString broken = m_env->appPath("broken.pem");
        TestEnv::writeFile(broken, "not a certificate");
        const QString missing = m_env->appPath("absent/none.pem");
        if (fault == 0)
            BridgeServer::setExpectedCaFingerprint(QString(64, QLatin1Char('0')));
        else if (fault == 4)
            BridgeServer::setExpectedCaFingerprint(QString());
        // After the fingerprint is cleared it can still be non-empty if one was set when building;
        // the row then has nothing to show. The skip returns before any setting is written, so
        // none has to be taken back.
        if (fault == 4 && !BridgeServer::expectedCaFingerprint().isEmpty())
            QSKIP("this build carries a CA fingerprint");
        else if (fault == 1)
            settings.setValue("agentCaCertFile", missing);
        else if (fault == 2)
            settings.setValue("agentServerKeyFile", missing);
        else
            settings.setValue("agentServerCertFile", broken);
        settings.sync();

        BridgeServer server;
        QSignalSpy errors(&server, &BridgeServer::serverError);
        QSignalSpy started(&server, &BridgeServer::serverStarted);
        QVERIFY(!server.start(0));
        // Taken out directly after the start, ahead of the remaining checks, so that a check that
        // fails does not leave the settings to the tests that follow.
        settings.remove("agentCaCertFile");
        settings.remove("agentServerKeyFile");
        settings.remove("agentServerCertFile");
        settings.sync();
        QVERIFY(!server.isRunning());
        // One failed start gives one error signal, and no signal that the server has started.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(started.count(), 0);
        // The user is told which file and why, not only that the start failed.
        const QString expected = reason.arg(QDir::toNativeSeparators(m_env->appDir()));
        QVERIFY2(server.lastError().startsWith(expected), qPrintable(server.lastError()));
    }

    // The files are read at every start: material that appears, vanishes or is replaced while
    // the program runs counts from the next start, and the message names what is there now.
    void certificatesReadAtEveryStart()
    {
        QSettings settings = appSettings();
        const QString folder = m_env->appPath("later");
        // Removes what an earlier run may have left, as the first step relies on there being no
        // file at all.
        QDir(folder).removeRecursively();
        const QString ca = folder + QStringLiteral("/ca.crt");
        const QString cert = folder + QStringLiteral("/server.crt");
        const QString key = folder + QStringLiteral("/server.key");
        settings.setValue("agentCaCertFile", ca);
        settings.setValue("agentServerCertFile", cert);
        settings.setValue("agentServerKeyFile", key);
        settings.sync();
        // The settings are shared by all tests, so they are put back on every way out of this one,
        // a failed check included.
        const auto restore = qScopeGuard([&] {
            settings.remove("agentCaCertFile");
            settings.remove("agentServerCertFile");
            settings.remove("agentServerKeyFile");
            settings.sync();
        });
        // QFile::copy() does not overwrite, so the old file is removed first; that this fails when
        // there is none does not matter.
        const auto copy = [](const QString& from, const QString& to) {
            QFile::remove(to);
            return QFile::copy(from, to);
        };

        // A single server for all steps: with a new one each time, files remembered from an
        // earlier start would not be noticed.
        BridgeServer server;
        // Each step changes the folder the step before it left, so their order matters. The
        // reasons also show the order of reading: with the CA in place and both others missing,
        // the message names the server certificate, and the key comes after it.
        const struct
        {
            const char* step;
            std::function<bool()> change;
            bool starts;
            QString reason; // the start of lastError()
        } steps[] = {
            {"nothing there yet", [] { return true; }, false,
             QStringLiteral("无法读取 CA 证书 %1").arg(QDir::toNativeSeparators(ca))},
            {"CA copied in", [&] { return QDir().mkpath(folder) && copy(m_tls.caPath, ca); }, false,
             QStringLiteral("无法读取服务器证书 %1").arg(QDir::toNativeSeparators(cert))},
            {"certificate and key copied in",
             [&] { return copy(m_tls.serverCertPath, cert) && copy(m_tls.serverKeyPath, key); }, true, QString()},
            {"key removed", [&] { return QFile::remove(key); }, false,
             QStringLiteral("无法读取服务器私钥 %1").arg(QDir::toNativeSeparators(key))},
            {"key back", [&] { return copy(m_tls.serverKeyPath, key); }, true, QString()},
            {"certificate replaced by junk", [&] { return TestEnv::writeFile(cert, "junk") == cert; }, false,
             QStringLiteral("%1 不是 PEM 格式的证书").arg(QDir::toNativeSeparators(cert))},
        };
        for (const auto& step : steps) {
            QVERIFY2(step.change(), step.step);
            const bool started = server.start(0);
            QVERIFY2(started == step.starts, step.step);
            // Every text starts with an empty string, so this says nothing for a step that
            // succeeds; the check for an empty message below covers that, and shows that an
            // earlier error was cleared.
            QVERIFY2(server.lastError().startsWith(step.reason), qPrintable(step.step + QStringLiteral(": ") + server.lastError()));
            if (started) {
                QVERIFY(server.lastError().isEmpty());
                // A seat completes the handshake with what was read now.
                TlsAgentClient seat;
                seat.setServerCa(m_tls.ca.certificatePem);
                seat.setClientCertificate(m_client);
                seat.connectToServer(quint16(server.port()));
                QVERIFY2(QTest::qWaitFor([&seat] { return seat.isEncrypted(); }, Timeout), step.step);
                seat.disconnectFromServer();
                // The server has to be stopped here, since a start while it runs would be refused
                // and the next step would fail for that reason.
                server.stop();
            }
        }
    }

    // A settings value may name something that is not a small PEM file: reading it must neither
    // block (a FIFO) nor fill memory (a device, a huge file). Such a file counts as missing.
    void tlsFilesMustBeSmallRegularFiles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("warning");
        const struct
        {
            QString key;
            const char* label;
        } files[] = {{QStringLiteral("agentCaCertFile"), "CA cert"},
                     {QStringLiteral("agentServerCertFile"), "server cert"},
                     {QStringLiteral("agentServerKeyFile"), "server key"}};
        // A null error marks the kind that must be accepted. The two sizes lie on either side of
        // the bound: 1 MiB is 1024 * 1024 = 1048576 bytes, and one more is too large.
        const struct
        {
            const char* kind;
            const char* error;
        } kinds[] = {{"/dev/zero", "Not a regular file"},
                     {"FIFO", "Not a regular file"},
                     {"directory", "Not a regular file"},
                     {"1 MiB + 1", "Larger than 1048576 bytes"},
                     {"1 MiB", nullptr}};
        // Three settings times five kinds make 15 rows, so each file is shown to pass through the
        // same check.
        for (const auto& file : files) {
            for (const auto& kind : kinds) {
                const QString warning = kind.error
                    ? QStringLiteral("[Bridge] Cannot open %1: %2")
                          .arg(QLatin1String(file.label), QLatin1String(kind.error))
                    : QString();
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(file.label),
                                                                      QLatin1String(kind.kind))))
                    << file.key << QString::fromLatin1(kind.kind) << warning;
            }
        }
    }

    void tlsFilesMustBeSmallRegularFiles()
    {
        QFETCH(QString, key);
        QFETCH(QString, kind);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The content has to fit the setting under test, since in the "1 MiB" row the server must
        // be able to start with it.
        const QByteArray pem = key == QLatin1String("agentCaCertFile") ? m_tls.ca.certificatePem
                             : key == QLatin1String("agentServerCertFile") ? m_tls.server.certificatePem
                                                                           : m_tls.server.privateKeyPem;
        QString path;
        if (kind == QLatin1String("/dev/zero")) {
            path = kind;
            QVERIFY(QFileInfo::exists(path));
        } else if (kind == QLatin1String("FIFO")) {
            path = dir.filePath("tls.fifo");
            // Nobody opens the other end for writing, so an ordinary open for reading would block
            // here and the test would hang instead of fail.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("directory")) {
            path = dir.filePath("tls.pem");
            QVERIFY(QDir().mkpath(path));
        } else {
            // The real material, padded with line feeds to the size of the row.
            const qsizetype size = 1024 * 1024 + (kind == QLatin1String("1 MiB + 1") ? 1 : 0);
            path = TestEnv::writeFile(dir.filePath("tls.pem"), pem + QByteArray(size - pem.size(), '\n'));
            // Kept to the owner, because a key file that others can read is warned about, as
            // keyReadableByOthersIsWarned() shows.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(QFileInfo(path).size(), size);
        }

        setTlsSetting(key, path);
        const auto restore = qScopeGuard([&key] { setTlsSetting(key, QString()); });
        // Read when the server is made and again when it starts.
        if (!warning.isEmpty()) {
            // Announced twice, once for each reading. Both must be logged, so a server that read
            // the file a single time would fail the test.
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
        BridgeServer server;
        QSignalSpy errors(&server, &BridgeServer::serverError);
        QCOMPARE(server.start(0), warning.isEmpty());
        QCOMPARE(server.isRunning(), warning.isEmpty());
        QCOMPARE(errors.count(), warning.isEmpty() ? 0 : 1);
    }

    void keyReadableByOthersIsWarned()
    {
        AppLogger::instance()->clear();
        // The first server is made with a key that only its owner can read and must add no
        // warning. Constructing it is enough, as the key is looked at there; neither server is
        // started.
        QFile::setPermissions(m_tls.serverKeyPath, QFile::ReadOwner | QFile::WriteOwner);
        { BridgeServer quiet; }
        const auto warnings = [] {
            int n = 0;
            // The log was cleared at the start, so the last 100 entries hold what these servers
            // wrote. A comparison that is true adds 1 to the count.
            for (const AppLogger::Entry& e : AppLogger::instance()->recentEntries(100))
                n += e.level == AppLogger::Warning && e.message.contains("tolmar-server.key");
            return n;
        };
        QCOMPARE(warnings(), 0);
        QFile::setPermissions(m_tls.serverKeyPath,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        { BridgeServer loud; }
        // Put back before the result is checked, since the tests after this one use the same key
        // file.
        QFile::setPermissions(m_tls.serverKeyPath, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(warnings(), 1);
    }

    // One connection carries at most 16 agents: a further id is refused with an error line, and
    // the connection stays for the ids it has.
    void manyIdsOnOneConnection()
    {
        QVERIFY(startServer());
        QSignalSpy registered(m_server.get(), &BridgeServer::agentRegistered);
        TlsAgentClient* client = registeredAgent("id-00");
        QVERIFY(client);
        // With id-00 this asks for 40 ids. The first 16, id-00 to id-15, are accepted, and the
        // remaining 24 are each answered with an error.
        for (int i = 1; i < 40; ++i)
            client->sendRegister(QStringLiteral("id-%1").arg(i, 2, 10, QLatin1Char('0')), "CS", "msfs");
        QTRY_COMPARE_WITH_TIMEOUT(client->count("error"), 40 - BridgeServer::MaxAgentsPerConnection, Timeout);
        QCOMPARE(client->count("heartbeat_ack"), BridgeServer::MaxAgentsPerConnection);
        QCOMPARE(registered.count(), BridgeServer::MaxAgentsPerConnection);
        QCOMPARE(m_server->connections().size(), BridgeServer::MaxAgentsPerConnection);
        QCOMPARE(m_server->connections().last().agentId, QStringLiteral("id-15"));
        QCOMPARE(client->last("error").value("reason").toString(), QStringLiteral("too_many_agents"));
        QVERIFY(!client->isClosed());

        // The ids it carries go on working, a repeated registration of one of them included.
        client->sendRegister("id-05", "CS", "msfs");
        client->send(message("heartbeat", "id-15"));
        // 16 answers from before and two more, for the repeated registration and the heartbeat. A
        // known id takes no further place, so it is not refused at the limit.
        QTRY_COMPARE_WITH_TIMEOUT(client->count("heartbeat_ack"), BridgeServer::MaxAgentsPerConnection + 2, Timeout);
        QCOMPARE(client->count("error"), 40 - BridgeServer::MaxAgentsPerConnection);
        // Another connection has an allowance of its own.
        QVERIFY(registeredAgent("other"));
        // The limit counts for each connection by itself, so the list now holds 17 agents.
        QCOMPARE(m_server->connections().size(), BridgeServer::MaxAgentsPerConnection + 1);
    }

    // A peer that takes nothing off its socket is dropped like a lost agent once more than the
    // bound waits for it, instead of the server keeping everything sent to it.
    void peerThatNeverReadsIsDropped()
    {
        QVERIFY(startServer());
        TlsAgentClient* good = registeredAgent("A1");
        TlsAgentClient* deaf = registeredAgent("B1");
        QVERIFY(good && deaf);
        // Without this handler the client takes nothing from its socket, and the small buffer set
        // next keeps the socket from reading ahead. What the server sends then backs up to the
        // server.
        QObject::disconnect(deaf->socket(), &QSslSocket::readyRead, deaf, nullptr);
        deaf->socket()->setReadBufferSize(4096);

        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        const int chunk = 64 * 1024;
        const QJsonObject bulky{{"type", "command"}, {"action", "note"}, {"text", QString(chunk, QLatin1Char('x'))}};
        qint64 sent = 0;
        // The system's own buffers take a part before anything waits in the server, so more than
        // MaxQueuedBytes may have to be sent. The factor 4 ends the loop if the peer is not
        // dropped at all.
        while (disconnected.isEmpty() && sent < 4 * BridgeServer::MaxQueuedBytes) {
            m_server->sendToAgent("B1", bulky);
            sent += chunk;
            // The departure is reported through this thread's event loop, so the loop has to turn
            // for the spy to see it.
            QCoreApplication::processEvents();
        }
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("B1"));
        QVERIFY(m_server->aircraft("B1").agentId.isEmpty());
        QCOMPARE(m_server->connections().size(), 1);

        // The other agent must not have suffered from the one that was dropped.
        good->send(message("heartbeat", "A1"));
        QTRY_COMPARE_WITH_TIMEOUT(good->count("heartbeat_ack"), 2, Timeout);
    }

    void unresponsivePeersAreClosed()
    {
        QVERIFY(startServer());
        // Set before any client connects. It is short so that the test need not wait long, yet the
        // good seat has to finish its handshake within it.
        m_server->setHandshakeTimeout(200);
        m_server->setMaxLineBytes(4096);
        TlsAgentClient* good = registeredAgent("A1");
        QVERIFY(good);

        // Connects by TCP and says nothing more, so the handshake never begins and the time limit
        // has to end it.
        auto* silent = new TlsAgentClient(this);
        m_clients.append(silent);
        silent->connectPlain(quint16(m_server->port()));
        QTRY_VERIFY_WITH_TIMEOUT(silent->isClosed(), Timeout);

        TlsAgentClient* flooder = registeredAgent("B1");
        QVERIFY(flooder);
        QSignalSpy disconnected(m_server.get(), &BridgeServer::agentDisconnected);
        // 3000 bytes without a line feed stay under the 4096 allowed, so the connection remains.
        // The second block brings the unfinished line to 6000, and the server must close without
        // waiting for its end.
        flooder->sendRaw(QByteArray(3000, 'x'));
        QTest::qWait(50);
        QVERIFY(!flooder->isClosed());
        flooder->sendRaw(QByteArray(3000, 'x'));
        QTRY_VERIFY_WITH_TIMEOUT(flooder->isClosed(), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, Timeout);
        QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("B1"));

        // The well-behaved seat has outlived the handshake limit by now, which shows that the
        // limit ends with the handshake.
        good->send(message("heartbeat", "A1"));
        QTRY_COMPARE_WITH_TIMEOUT(good->count("heartbeat_ack"), 2, Timeout);
    }
};

// Gives the tests a QCoreApplication, whose event loop the sockets and the signals between threads
// depend on. The .moc is included last, as it needs the class above.
QTEST_GUILESS_MAIN(tst_BridgeServer)
#include "tst_bridgeserver.moc"
