/*
 * Sends one aircraft update through a recording back-end and checks that the flight display on the
 * instruments page shows it. The test connects, marks the back-end as up and emits the back-end's
 * own signal. It compares the display's fields straight afterwards, without running the event
 * loop, so the whole path from back-end to display has to be synchronous.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instruments/pfdtab.h"
#include "instruments/pfdwidget.h"
#include "sim/simbackendmanager.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QTabWidget>
#include <QTest>

// The instruments page is the window's own flight display, fed with every aircraft update.
class tst_MainWindowInstruments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void flightDisplayFollowsTheAircraft()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        auto* page = qobject_cast<PfdTab*>(w.tabWidget()->widget(MainWindow::InstrumentsPage));
        QVERIFY(page);
        QCOMPARE(w.tabWidget()->tabText(MainWindow::InstrumentsPage), w.pageTitle(MainWindow::InstrumentsPage));
        PfdWidget* pfd = page->defaultDisplay();
        QVERIFY(pfd);

        w.backendManager()->connectTo(MSFS2020);
        auto* backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
        QVERIFY(backend);
        backend->goUp();

        AircraftData data;
        data.ias = 128;
        data.indicatedAltitude = 2500;
        data.heading = 45;
        // Approach mode is the one autopilot flag set here, and it has to be enough to turn on
        // fdActive. The selected altitude of 3000 differs from the indicated 2500, so a mix-up of
        // the two would show.
        data.apApproach = true;
        data.apAltitude = 3000;
        emit backend->aircraftDataChanged(data);
        QCOMPARE(pfd->ias, 128.0);
        QCOMPARE(pfd->altitude, 2500.0);
        QCOMPARE(pfd->heading, 45.0);
        QVERIFY(pfd->fdActive);
        QCOMPARE(pfd->altitudeBug, 3000.0);
        w.backendManager()->disconnect();
    }
};

QTEST_MAIN(tst_MainWindowInstruments)
#include "tst_mainwindow_instruments.moc"
