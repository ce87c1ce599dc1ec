/*
 * Tests how a connected SimConnect back-end lends its connection: a lease stops the back-end's
 * polling, one lease is held at a time, and ending it starts the polling again. Most tests drive
 * SimConnectLease directly on a back-end over a fake SimConnect; the last two go through
 * SimBackendManager, as itself and as a platform::SimConnectLender. A lease is granted only after
 * the fake's open message has been read, because an opened handle alone is refused. The back-end
 * factory is static, so cleanup() empties it after each test.
 */
#include "core/appsettings.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectbackend.h"
#include "sim/simconnectlease.h"
#include "sim/xplanebackend.h"
#include "support/fakesimconnect.h"
#include "support/fastsimconnect.h"
#include "support/processliststandin.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Refusal = SimConnectLease::Refusal;
Q_DECLARE_METATYPE(SimConnectLease::Refusal)

namespace {

// A fake SimConnect with a back-end on it that polls every 5 ms; the fake is made first so it
// outlives the back-end.
struct Rig
{
    FakeSimConnect fake;
    std::unique_ptr<SimConnectBackend> backend{new SimConnectBackend};

    Rig() { backend->setDispatchInterval(5); }

    // connect() only opens the handle. The back-end counts as connected once a poll has read the
    // queued open message, so this runs the event loop for up to 2 s. It can be called again after
    // disconnect() to make a new connection on the same back-end.
    bool connectAsMsfs2024()
    {
        if (!backend->connect())
            return false;
        fake.queueOpen("KittyHawk", 12);
        return QTest::qWaitFor([this] { return backend->isConnected(); }, 2000);
    }
};

// How a lent connection is lost under its lease.
enum class Loss { BackendDeleted, Disconnected, Reconnected };

} // namespace

// Loss is a column type in the data table below, so Qt's metatype system has to know it.
Q_DECLARE_METATYPE(Loss)

class tst_SimConnectLease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ProcessListStandIn::none(); }
    void cleanup()
    {
        // A factory set by one of the manager tests would otherwise still serve the tests after
        // it.
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
    }

    // Only a connected SimConnect back-end lends its connection.
    void refusedWithoutConnectedSimConnect_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("no back-end") << "none";
        QTest::newRow("SimConnect opened, no open message") << "simconnect-opening";
        QTest::newRow("connected X-Plane back-end") << "xplane";
    }
    void refusedWithoutConnectedSimConnect()
    {
        QFETCH(QString, backend);
        FakeSimConnect fake;
        XPlanePeer peer;
        std::unique_ptr<ISimBackend> subject;
        // For "none" neither branch applies and subject stays null, so the calls below get a null
        // pointer and must still answer NotConnected.
        if (backend == QLatin1String("simconnect-opening")) {
            subject.reset(new SimConnectBackend);
            QVERIFY(subject->connect());
        } else if (backend == QLatin1String("xplane")) {
            auto* xplane = new XPlaneBackend;
            subject.reset(xplane);
            xplane->setHost(QStringLiteral("127.0.0.1"), peer.port());
            QVERIFY(xplane->connect());
            // The reply is sent only after the peer has seen a datagram from the back-end, and it
            // is what makes this back-end connected. The row thus shows that being connected is
            // not enough: the back-end must be a SimConnect one.
            QTRY_VERIFY_WITH_TIMEOUT(!peer.datagrams().isEmpty(), 3000);
            peer.sendReply({});
            QTRY_VERIFY_WITH_TIMEOUT(xplane->isConnected(), 3000);
        }
        QVERIFY(!SimConnectLease::canLend(subject.get()));
        // Starts as None, so the comparison proves that take() wrote the reason.
        Refusal refusal = Refusal::None;
        QVERIFY(!SimConnectLease::take(subject.get(), &refusal));
        QCOMPARE(refusal, Refusal::NotConnected);
        QVERIFY(!SimConnectLease::isLent(subject.get()));
    }

    void pausesPollingWhileItLives()
    {
        Rig rig;
        QVERIFY(rig.connectAsMsfs2024());
        QVERIFY(rig.backend->isPolling());
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);

        // Starts as Busy, so the comparison proves that a granted lease sets the reason back to
        // None.
        Refusal refusal = Refusal::Busy;
        std::unique_ptr<SimConnectLease> lease = SimConnectLease::take(rig.backend.get(), &refusal);
        QVERIFY(lease);
        QCOMPARE(refusal, Refusal::None);
        // The borrower gets the back-end's own handle, not a second connection.
        QCOMPARE(lease->connection(), rig.backend->simConnectHandle());
        QVERIFY(SimConnectLease::isLent(rig.backend.get()));
        QVERIFY(!rig.backend->isPolling());

        // The borrower alone reads the connection: what arrives stays queued for it, and a stray
        // resume does not start the polling under the lease.
        rig.fake.queueData(1, 1, QList<double>(7, 0.0));
        rig.backend->resumeDispatch();
        QVERIFY(!rig.backend->isPolling());
        // At a 5 ms interval this is time for about ten polls, so a back-end that still polled
        // would have taken the message and emitted the signal.
        QTest::qWait(50);
        QCOMPARE(rig.fake.queuedMessages(), 1);
        QCOMPARE(dataSpy.count(), 0);

        // Ending the lease is enough to start the polling again, with no call on the back-end. The
        // message that waited in the queue is then read as usual aircraft data: one signal, empty
        // queue.
        lease.reset();
        QVERIFY(rig.backend->isPolling());
        QVERIFY(!SimConnectLease::isLent(rig.backend.get()));
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 1, 2000);
        QCOMPARE(rig.fake.queuedMessages(), 0);
    }

    void oneLeaseAtATime()
    {
        Rig rig;
        QVERIFY(rig.connectAsMsfs2024());
        std::unique_ptr<SimConnectLease> first = SimConnectLease::take(rig.backend.get());
        QVERIFY(first);

        Refusal refusal = Refusal::None;
        QVERIFY(!SimConnectLease::take(rig.backend.get(), &refusal));
        QCOMPARE(refusal, Refusal::Busy);
        // canLend() stays true while the connection is lent: it tells whether there is a
        // connection to lend, not whether it is free. isLent() answers the second question.
        QVERIFY(SimConnectLease::canLend(rig.backend.get()));
        // The refused request changed nothing: the first lease still holds the connection.
        QVERIFY(first->connection());
        QVERIFY(!rig.backend->isPolling());

        first.reset();
        // refusal still holds Busy from the refused request, so None below comes from this call.
        std::unique_ptr<SimConnectLease> second = SimConnectLease::take(rig.backend.get(), &refusal);
        QVERIFY(second);
        QCOMPARE(refusal, Refusal::None);
    }

    // A lease is tied to its connection: when that goes, the lease hands out nothing, a new
    // connection is polled and lent as usual, and the old lease's end does not touch it.
    void leaseEndsWithItsConnection_data()
    {
        QTest::addColumn<Loss>("loss");
        QTest::newRow("back-end deleted") << Loss::BackendDeleted;
        QTest::newRow("back-end disconnected") << Loss::Disconnected;
        QTest::newRow("connection opened again") << Loss::Reconnected;
    }
    void leaseEndsWithItsConnection()
    {
        QFETCH(Loss, loss);
        Rig rig;
        QVERIFY(rig.connectAsMsfs2024());
        std::unique_ptr<SimConnectLease> lease = SimConnectLease::take(rig.backend.get());
        QVERIFY(lease);
        QVERIFY(lease->connection());

        switch (loss) {
        case Loss::BackendDeleted:
            rig.backend.reset();
            break;
        case Loss::Disconnected:
            rig.backend->disconnect();
            break;
        case Loss::Reconnected:
            rig.backend->disconnect();
            QVERIFY(rig.connectAsMsfs2024());
            break;
        }
        // This holds for a reconnected back-end too: the old lease must give null rather than the
        // handle of the new connection.
        QVERIFY(!lease->connection());
        // With the back-end deleted, all that is left to check is that the lease can still be
        // ended.
        if (!rig.backend) {
            lease.reset();
            return;
        }
        QVERIFY(!SimConnectLease::isLent(rig.backend.get()));
        // Only the reconnected back-end has something to poll, and the old lease, still alive
        // here, must not hold that polling back.
        QCOMPARE(rig.backend->isPolling(), loss == Loss::Reconnected);
        if (loss != Loss::Reconnected) {
            // The end of a lease normally starts the polling; without a connection it must stay
            // stopped.
            lease.reset();
            QVERIFY(!rig.backend->isPolling());
            return;
        }

        // The new lease is taken while the old one is still alive. Ending the old one afterwards
        // must neither resume the polling nor clear the lent state, since both now belong to the
        // new lease.
        std::unique_ptr<SimConnectLease> fresh = SimConnectLease::take(rig.backend.get());
        QVERIFY(fresh);
        lease.reset();
        QVERIFY(fresh->connection());
        QVERIFY(SimConnectLease::isLent(rig.backend.get()));
        QVERIFY(!rig.backend->isPolling());
    }

    // The manager lends its current back-end's connection and says when a lease of it ended.
    void managerAnnouncesTheReturn()
    {
        TestEnv env;
        // The first request below needs a manager without a connection, so this is set before the
        // manager is made.
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        FakeSimConnect fake;
        // The manager opens the connection by itself, so the open message is arranged in advance
        // instead of being queued after connect().
        fake.setAutoOpenMessage("KittyHawk", 12);
        SimBackendManager::setBackendFactory(fastSimConnectBackend);
        SimBackendManager manager;
        QSignalSpy returned(&manager, &SimBackendManager::simConnectReturned);

        Refusal refusal = Refusal::None;
        QVERIFY(!manager.leaseSimConnect(&refusal));
        QCOMPARE(refusal, Refusal::NotConnected);

        manager.connectTo(MSFS2024);
        QTRY_VERIFY_WITH_TIMEOUT(manager.isConnected(), 2000);
        std::unique_ptr<SimConnectLease> lease = manager.leaseSimConnect(&refusal);
        QVERIFY(lease);
        // A refused request is not a return: the signal count stays 0 until the granted lease
        // ends.
        QVERIFY(!manager.leaseSimConnect(&refusal));
        QCOMPARE(refusal, Refusal::Busy);
        QCOMPARE(returned.count(), 0);

        lease.reset();
        // Compared without waiting, so the signal has to be emitted while the lease is being
        // destroyed.
        QCOMPARE(returned.count(), 1);
        QVERIFY(SimConnectLease::canLend(manager.backend()));
        QVERIFY(!SimConnectLease::isLent(manager.backend()));
    }

    // What a borrower below the simulator layer sees of the manager: the owner of the connection
    // it would borrow, that owner's simulator, whether it is lent, and the lease itself.
    void managerAsLender()
    {
        TestEnv env;
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        FakeSimConnect fake;
        fake.setAutoOpenMessage("KittyHawk", 12);
        SimBackendManager::setBackendFactory(fastSimConnectBackend);
        SimBackendManager manager;
        platform::SimConnectLender& lender = manager;
        QSignalSpy ownerChanged(&lender, &platform::SimConnectLender::connectionOwnerChanged);

        // Without a connection the owner is null, and asking for a lease gives a reason instead of
        // a lease.
        QCOMPARE(lender.connectionOwner(), nullptr);
        QVERIFY(!lender.isLent());
        Refusal refusal = Refusal::None;
        QVERIFY(!lender.lend(&refusal));
        QCOMPARE(refusal, Refusal::NotConnected);

        manager.connectTo(MSFS2024);
        QTRY_VERIFY_WITH_TIMEOUT(manager.isConnected(), 2000);
        // Connecting announces the new owner once, not once for opening and again for the open
        // message.
        QCOMPARE(ownerChanged.count(), 1);
        QCOMPARE(lender.connectionOwner(), static_cast<QObject*>(manager.backend()));
        QCOMPARE(lender.ownerSimulator(), int(MSFS2024));

        std::unique_ptr<platform::SimConnectLender::Lease> lease = lender.lend(&refusal);
        QVERIFY(lease);
        QVERIFY(lease->connection());
        QVERIFY(lender.isLent());
        // Lent or not, the owner stays the same.
        QCOMPARE(lender.connectionOwner(), static_cast<QObject*>(manager.backend()));
        QVERIFY(!lender.lend(&refusal));
        QCOMPARE(refusal, Refusal::Busy);

        QSignalSpy returned(&lender, &platform::SimConnectLender::simConnectReturned);
        lease.reset();
        QCOMPARE(returned.count(), 1);
        QVERIFY(!lender.isLent());
    }
};

QTEST_GUILESS_MAIN(tst_SimConnectLease)
#include "tst_simconnectlease.moc"
