/*
 * Drives a real MainWindow against a back-end that records its calls, and compares the exact
 * writes that come out of the window's failure manager. The back-end object exists as soon as
 * connectTo() returns, but writes are expected only between goUp() and drop(), so the same trigger
 * is tried before, during and after that span. Setting the up flag by hand keeps the back-end's
 * own state apart from the hand-over.
 */
#include "core/appsettings.h"
#include "app/mainwindow.h"
#include "services/failuremanager.h"
#include "sim/simbackendmanager.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QPointer>
#include <QTest>

// The window's failure manager writes to the back-end the window was handed, and to none once
// the link is lost.
class tst_MainWindowFailures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backendReachesFailureManager_data()
    {
        QTest::addColumn<int>("simType");
        QTest::addColumn<QString>("setWrite");
        QTest::addColumn<QString>("clearWrite");
        QTest::newRow("MSFS 2020") << int(MSFS2020) << QStringLiteral("event TOGGLE_ENGINE1_FAILURE 6")
                                   << QStringLiteral("event TOGGLE_ENGINE1_FAILURE 0");
        QTest::newRow("X-Plane 12") << int(XPlane12) << QStringLiteral("setData sim/operation/failures/rel_engfai0 6")
                                    << QStringLiteral("setData sim/operation/failures/rel_engfai0 0");
    }
    void backendReachesFailureManager()
    {
        QFETCH(int, simType);
        QFETCH(QString, setWrite);
        QFETCH(QString, clearWrite);
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow w;
        FailureManager* failures = w.failureManager();
        QVERIFY(failures);
        QCOMPARE(failures->parent(), &w);

        w.backendManager()->connectTo(SimType(simType));
        QPointer<RecordingSimBackend> backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
        QVERIFY(backend);
        // Created but not yet connected: the window has not handed it over.
        backend->up = true;
        failures->triggerFailure(QStringLiteral("engine1"));
        QVERIFY(backend->calls.isEmpty());
        failures->resetFailure(QStringLiteral("engine1"));
        // Down again, so that goUp() starts from a link that is not up yet.
        backend->up = false;

        backend->goUp();
        failures->triggerFailure(QStringLiteral("engine1"));
        failures->resetFailure(QStringLiteral("engine1"));
        // The whole list is compared: one write per call, in order, and nothing held back from the
        // attempts made before the hand-over.
        QCOMPARE(backend->calls, (QStringList{setWrite, clearWrite}));

        // Lost: the manager holds no back-end, even if this object came back up unannounced.
        backend->drop();
        backend->up = true;
        backend->calls.clear();
        failures->triggerFailure(QStringLiteral("engine1"));
        QVERIFY(backend->calls.isEmpty());
        // The trigger is still recorded in the manager, although nothing was written.
        QCOMPARE(failures->failure(QStringLiteral("engine1")).state, 2);
        backend->up = false;
    }
};

QTEST_MAIN(tst_MainWindowFailures)
#include "tst_mainwindow_failures.moc"
