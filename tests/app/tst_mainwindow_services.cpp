#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "services/positionaircraft.h"
#include "services/pushbackcontroller.h"
#include "services/slewcontroller.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QTest>

// The window hands every new back-end to the aircraft services, and none after a loss, while the
// dispatcher stays with the controllers either way.
class tst_MainWindowServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void servicesFollowTheBackend()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        PositionAircraft* position = w.positionAircraft();
        PushbackController* pushback = w.pushbackController();
        SlewController* slew = w.slewController();
        QVERIFY(position && pushback && slew);
        QCOMPARE(pushback->dispatcher.data(), w.dispatcher());
        QCOMPARE(slew->dispatcher.data(), w.dispatcher());
        QCOMPARE(w.dispatcher()->localBackend(), nullptr);

        for (SimType type : {MSFS2020, XPlane12}) {
            w.backendManager()->connectTo(type);
            auto* backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
            QVERIFY(backend);
            // The services hold the dispatcher they were built with; a link changes nothing of it.
            backend->goUp();
            QTRY_VERIFY(w.dispatcher()->localConnected());
            QCOMPARE(w.dispatcher()->localBackend(), backend);
            QCOMPARE(pushback->dispatcher.data(), w.dispatcher());
            QCOMPARE(slew->dispatcher.data(), w.dispatcher());

            // A placement goes to the linked simulator.
            position->positionAt(31.0, 121.0, 1000.0, 90.0);
            QCOMPARE(backend->placements.size(), 1);

            backend->drop();
            QTRY_COMPARE(w.dispatcher()->localBackend(), nullptr);
            position->positionAt(31.0, 121.0, 1000.0, 90.0);
            QCOMPARE(backend->placements.size(), 1);
            QCOMPARE(pushback->dispatcher.data(), w.dispatcher());
            QCOMPARE(slew->dispatcher.data(), w.dispatcher());
            w.backendManager()->disconnect();
        }
    }
};

QTEST_MAIN(tst_MainWindowServices)
#include "tst_mainwindow_services.moc"
