/*
 * Checks how SimDetector turns a list of running processes into a list of simulators, once through
 * detect() and repeatedly while watching. The tests replace the source of the process list with a
 * lambda, so the detector sees just the entries given here. Watching reports through
 * simulatorsChanged() on every tick, and an interval override keeps the ticks short.
 */
#include "platform/processlist.h"
#include "sim/simdetector.h"
#include "support/processliststandin.h"

#include <QSignalSpy>
#include <QTest>

// Needed for the data column and for reading the signal's argument back from the spy.
Q_DECLARE_METATYPE(QList<SimType>)

class tst_SimDetector : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One test installs a lambda that refers to its own local list, so the source must be replaced
    // before another test can call it.
    void cleanup() { ProcessListStandIn::none(); }

    void processNames_data()
    {
        QTest::addColumn<QStringList>("processes");
        QTest::addColumn<QList<SimType>>("expected");

        QTest::newRow("nothing") << QStringList{"\"explorer.exe\",\"1\"", "\"svchost.exe\",\"2\""}
                                 << QList<SimType>{};
        QTest::newRow("empty list") << QStringList{} << QList<SimType>{};
        QTest::newRow("msfs 2020") << QStringList{"\"FlightSimulator.exe\",\"100\""} << QList<SimType>{MSFS2020};
        QTest::newRow("msfs 2024 only") << QStringList{"\"FlightSimulator2024.exe\",\"100\""}
                                        << QList<SimType>{MSFS2024};
        QTest::newRow("prepar3d") << QStringList{"\"Prepar3D.exe\",\"7\""} << QList<SimType>{P3D};
        // The result follows the order of the simulators, not of the processes: FSX is listed
        // first here but comes second.
        QTest::newRow("letter case ignored") << QStringList{"\"FSX.EXE\",\"7\"", "\"prepar3d.exe\",\"8\""}
                                             << QList<SimType>{P3D, FSX};
        // The file name alone would mean X-Plane 11, as in a row below. The "X-Plane 12" in the
        // path decides, and only the newer version is reported.
        QTest::newRow("x-plane 12 hides 11") << QStringList{"\"X-Plane.exe\",\"5\",\"D:/X-Plane 12/X-Plane.exe\""}
                                             << QList<SimType>{XPlane12};
        QTest::newRow("x-plane12 spelling") << QStringList{"\"X-Plane12.exe\",\"5\""} << QList<SimType>{XPlane12};
        QTest::newRow("x-plane 11") << QStringList{"\"X-Plane.exe\",\"5\""} << QList<SimType>{XPlane11};
        QTest::newRow("fsx and x-plane sorted")
            << QStringList{"\"X-Plane.exe\",\"5\"", "\"fsx.exe\",\"9\""} << QList<SimType>{FSX, XPlane11};
        // Two processes of the same simulator give one entry.
        QTest::newRow("each once, smallest first")
            << QStringList{"\"X-Plane 12\",\"1\"", "\"FlightSimulator.exe\",\"2\"", "\"FlightSimulator.exe\",\"3\"",
                           "\"Prepar3D.exe\",\"4\""}
            << QList<SimType>{MSFS2020, P3D, XPlane12};
    }
    void processNames()
    {
        QFETCH(QStringList, processes);
        QFETCH(QList<SimType>, expected);
        platform::setProcessListSource([processes] { return processes; });
        SimDetector detector;
        QCOMPARE(detector.detect(), expected);
    }

    // Every tick reports, also when nothing or nothing new is seen.
    void watchingReportsEveryTick()
    {
        QStringList processes;
        // Captured by reference, so an entry added later is seen at the next tick.
        platform::setProcessListSource([&processes] { return processes; });
        SimDetector detector;
        detector.setIntervalOverride(20);
        QSignalSpy spy(&detector, &SimDetector::simulatorsChanged);

        // The override of 20 ms wins over the 5000 ms asked for here.
        detector.startWatching(5000);
        QCOMPARE(detector.watchInterval(), 20);
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 2, 2000);
        QVERIFY(spy.at(0).at(0).value<QList<SimType>>().isEmpty());

        processes << QStringLiteral("\"fsx.exe\",\"9\"");
        // No tick can come between the change and this line, as the event loop is not running, so
        // all reports counted from here show the new list.
        spy.clear();
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 2, 2000);
        QCOMPARE(spy.at(0).at(0).value<QList<SimType>>(), QList<SimType>{FSX});
        QCOMPARE(spy.at(1).at(0).value<QList<SimType>>(), QList<SimType>{FSX});

        detector.stopWatching();
        QVERIFY(!detector.isWatching());
        spy.clear();
        // Five times the interval, so a timer still running would have reported.
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);
    }

    void intervalAsAskedWithoutOverride()
    {
        SimDetector detector;
        QVERIFY(!detector.isWatching());
        detector.stopWatching(); // nothing to stop yet
        detector.startWatching(SimDetector::DefaultWatchIntervalMs);
        QCOMPARE(detector.watchInterval(), 5000);
        detector.setIntervalOverride(30);
        QCOMPARE(detector.watchInterval(), 30);
        // Zero takes the override away. The interval asked for was remembered, so 5000 ms applies
        // again without a new startWatching().
        detector.setIntervalOverride(0);
        QCOMPARE(detector.watchInterval(), 5000);
        QVERIFY(detector.isWatching());
    }
};

QTEST_GUILESS_MAIN(tst_SimDetector)
#include "tst_simdetector.moc"
