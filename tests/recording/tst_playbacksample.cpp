/*
 * Checks two conversions used when a recording is played back: a recorded row into the aircraft
 * data the displays read, and a tick's millisecond timestamp into seconds for the statistics. The
 * first test fills one row and compares the result as a whole with a hand-built one. The second
 * feeds a sequence of ticks to one time base per data row, and the first tick fixes the zero for
 * the later ones.
 */
#include "recording/playbacksample.h"

#include <QTest>

// What a played-back row becomes for the flight display and the statistics page, and the
// statistics time of played-back samples.
class tst_PlaybackSample : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aircraftData()
    {
        FlightRecordEntry e;
        e.timestamp = 1700000000000;
        e.agentId = QStringLiteral("A1");
        e.callsign = QStringLiteral("CCA1234");
        e.lat = 31.5;
        e.lon = 121.25;
        e.alt = 3500;
        e.heading = 275;
        e.groundSpeed = 180;
        e.verticalSpeed = -700;
        e.pitch = 3.5;
        e.roll = -12;
        e.onGround = true;
        e.paused = true;
        e.fuelTotalKg = 4200;
        e.locDeviation = 0.4;
        e.gsDeviation = -0.8;
        e.failures = QStringLiteral("eng1");

        // Altitude, heading and ground speed each fill two fields: 3500 becomes both altitudes,
        // 275 both headings, and 180 both ground speed and airspeed. Fields not set here keep
        // their defaults on this side of the comparison.
        AircraftData expected;
        expected.latitude = 31.5;
        expected.longitude = 121.25;
        expected.altitude = 3500;
        expected.indicatedAltitude = 3500;
        expected.heading = 275;
        expected.headingTrue = 275;
        expected.ias = 180;
        expected.groundSpeed = 180;
        expected.verticalSpeed = -700;
        expected.pitch = 3.5;
        expected.bank = -12;
        expected.onGround = true;
        expected.cdi = 0.4;
        expected.gsi = -0.8;
        // Fuel, pause, callsign and failures are not carried; the g load stays 1.
        const AircraftData data = playbackAircraftData(e);
        QCOMPARE(data.gForce, 1.0);
        QVERIFY(data.callsign.isEmpty());
        QCOMPARE(data.fuelTotal, 0.0);
        QVERIFY(data == expected);
    }

    void timeBase_data()
    {
        QTest::addColumn<QList<qint64>>("ticks");
        QTest::addColumn<QList<double>>("seconds");
        const qint64 t = 1700000000000;
        QTest::newRow("first tick is 0, a second later 1")
            << QList<qint64>{t, t + 1000} << QList<double>{0, 1};
        QTest::newRow("fractions") << QList<qint64>{t, t + 250, t + 100} << QList<double>{0, 0.25, 0.1};
        // A later playback from an earlier point counts from the same first tick.
        QTest::newRow("never reset") << QList<qint64>{t, t + 5000, t - 2000} << QList<double>{0, 5, -2};
    }
    void timeBase()
    {
        QFETCH(QList<qint64>, ticks);
        QFETCH(QList<double>, seconds);
        PlaybackTimeBase base;
        // Before any tick the start reads 0. After that it stays at the first tick, even when a
        // later one is earlier: t - 2000 gives -2 seconds.
        QCOMPARE(base.startMs(), 0);
        for (int i = 0; i < ticks.size(); ++i)
            QCOMPARE(base.secondsAt(ticks[i]), seconds[i]);
        QCOMPARE(base.startMs(), ticks.first());
    }
};

QTEST_MAIN(tst_PlaybackSample)
#include "tst_playbacksample.moc"
