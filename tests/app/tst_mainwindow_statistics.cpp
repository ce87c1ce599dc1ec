/*
 * Checks that the main window's statistics page works on the window's own navigation data and
 * flight recorder, and that its back-end pointer follows connection and loss. QtTest runs init()
 * and cleanup() around each test and each data row, so no window, settings or recording carries
 * over. The recording back-end has to be installed before a window exists to connect through it.
 * StatisticsTabProbe reads what the page currently holds.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "recording/statisticstab.h"
#include "sim/simbackendmanager.h"
#include "support/recordingsimbackend.h"
#include "support/statisticstabprobe.h"
#include "support/testenv.h"

#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <memory>

// Page 8: the statistics page with the window's navigation data and flight recorder, and every
// back-end the window receives (none after a loss).
class tst_MainWindowStatistics : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<MainWindow> m_window;
    StatisticsTab* m_page = nullptr;

private Q_SLOTS:
    void init()
    {
        RecordingBackendScope::install();
        m_env = std::make_unique<TestEnv>(true);
        appSettings().setValue(keys::AutoConnect, false);
        m_window = std::make_unique<MainWindow>();
        // A page of another type gives null here; the tests check m_page before they use it.
        m_page = qobject_cast<StatisticsTab*>(m_window->tabWidget()->widget(MainWindow::StatisticsPage));
    }
    void cleanup()
    {
        // Teardown runs in reverse: the page belongs to the window, and the window goes while its
        // environment and the installed back-end are still there.
        m_page = nullptr;
        m_window.reset();
        m_env.reset();
        RecordingBackendScope::uninstall();
    }

    void composition()
    {
        QVERIFY(m_page);
        QCOMPARE(m_window->tabWidget()->tabText(MainWindow::StatisticsPage),
                 m_window->pageTitle(MainWindow::StatisticsPage));
        QCOMPARE(StatisticsTabProbe::navData(*m_page), m_window->navData());
        QCOMPARE(StatisticsTabProbe::flightRecorder(*m_page), m_window->flightRecorder());
        QCOMPARE(StatisticsTabProbe::simBackend(*m_page), nullptr);

        // Its recording is a session of the window's recorder.
        m_page->onStartRecording();
        StatisticsTabProbe::stopSampleTimer(*m_page);
        m_page->onStopRecording();
        // Asked of the window's recorder, so a page that recorded into one of its own would fail
        // here.
        QCOMPARE(m_window->flightRecorder()->querySessions().size(), 1);
    }

    void followsTheBackend_data()
    {
        QTest::addColumn<int>("simType");
        QTest::newRow("MSFS 2020") << int(MSFS2020);
        QTest::newRow("X-Plane 12") << int(XPlane12);
    }
    void followsTheBackend()
    {
        QFETCH(int, simType);
        QVERIFY(m_page);
        m_window->backendManager()->connectTo(SimType(simType));
        // QPointer, because the manager hands out the back-end and may delete it.
        QPointer<RecordingSimBackend> backend =
            qobject_cast<RecordingSimBackend*>(m_window->backendManager()->backend());
        QVERIFY(backend);
        backend->goUp();
        QCOMPARE(StatisticsTabProbe::simBackend(*m_page), backend.data());

        backend->drop();
        QCOMPARE(StatisticsTabProbe::simBackend(*m_page), nullptr);
    }
};

QTEST_MAIN(tst_MainWindowStatistics)
#include "tst_mainwindow_statistics.moc"
