/*
 * Drives FlightTracker through its public calls and checks what comes back by four ways: the
 * current record, the history, the emitted signals and the JSON file. Most tests follow one path:
 * install a clock fixed at T0, start, add points, advance the clock, stop, then compare. Log
 * entries are shared by the whole process, so they are cleared before each test. The program also
 * has a second mode: when a certain environment variable holds a path, main skips the tests and
 * saves there under a file-size limit, which one of the tests uses by running the program again.
 */
#include "recording/flighttracker.h"

#include "core/applogger.h"
#include "support/childrun.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Milliseconds since the epoch, on a whole second. The track file keeps times to the second, so a
// start with a millisecond part would come back from roundTrip changed.
constexpr qint64 T0 = 1700000000000;
// Set in the environment of the copy of this program that saves under a file-size limit.
const char* const SaveChildVariable = "TOLMAR_TRACKER_SAVE_CHILD";

// The time is T0 for every point, whatever the clock says, so durations can't come from the
// points. The remaining values are nonzero and differ from each other, so two fields swapped in
// the file would show.
FlightTracker::TrackPoint pointAt(double lat, double lon, double alt = 0)
{
    FlightTracker::TrackPoint point;
    point.time = QDateTime::fromMSecsSinceEpoch(T0);
    point.lat = lat;
    point.lon = lon;
    point.alt = alt;
    point.heading = 90;
    point.speed = 250;
    point.verticalSpeed = -500;
    // A new point starts with this flag true, so false has to be set here for the saved and
    // reloaded flag to prove anything.
    point.onGround = false;
    return point;
}

// Local time without a zone, as the file holds it. Building the expected text from the same
// instant keeps the tests independent of the machine's time zone.
QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A file that can't be opened or parsed gives an empty array, so callers check the size before
// they index into it.
QJsonArray readArray(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Level, category and path must all match in one entry. The answer concerns the running test only
// because init() empties the log first.
bool warnedAbout(const QString& path)
{
    for (const AppLogger::Entry& entry : AppLogger::instance()->recentEntries(AppLogger::MaxEntries)) {
        if (entry.level == AppLogger::Warning && entry.category == QLatin1String("FlightTracker")
            && entry.message.contains(path))
            return true;
    }
    return false;
}

// One stopped flight of two points 1° of latitude apart, 60 s long.
void trackOneFlight(FlightTracker& tracker, TestClock& clock)
{
    tracker.startTracking();
    tracker.addPoint(pointAt(10, 20, 3000));
    tracker.addPoint(pointAt(11, 20, 5000));
    // The 60 s come from the clock moving between start and stop; both points carry the time T0.
    clock.advance(60000);
    tracker.stopTracking();
}

} // namespace

// The flight tracker: its two states, the distance, duration and altitude of a tracked flight,
// and the JSON track file.
class tst_FlightTracker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so a warning logged by one
    // can't satisfy warnedAbout() in another.
    void init() { AppLogger::instance()->clear(); }

    void pointWhileIdleIsIgnored();
    // Qt Test pairs slots by name: the one ending in _data fills a table, and its partner runs
    // once for each row. Renaming one without the other breaks the pair.
    void haversine_data();
    void haversine();
    void flightRecord_data();
    void flightRecord();
    void restartDropsRecordInProgress();
    void stopGivesWholeSeconds();
    void saveWritesHistoryThenRecordInProgress();
    void roundTrip();
    void load_data();
    void load();
    void loadDefaults_data();
    void loadDefaults();
    void durationSec_data();
    void durationSec();
    void unreadablePath_data();
    void unreadablePath();
    void savePathUnderRegularFile();
    void saveFailingPartWayKeepsEarlierFile();
    void aircraftUpdateBecomesPoint();
    void recentTrack_data();
    void recentTrack();
    void stopEmptiesRecentTrack();
};

void tst_FlightTracker::pointWhileIdleIsIgnored()
{
    FlightTracker tracker;
    QSignalSpy added(&tracker, &FlightTracker::pointAdded);
    tracker.addPoint(pointAt(10, 20));
    QCOMPARE(added.size(), 0);
    QVERIFY(tracker.currentFlight().track.isEmpty());
    QVERIFY(!tracker.isTracking());

    // After a stop, points are ignored again.
    TestClock clock(T0);
    trackOneFlight(tracker, clock);
    // The spy has recorded the two points of the tracked flight; without clearing, the next count
    // would be 2 rather than 0.
    added.clear();
    tracker.addPoint(pointAt(12, 20));
    QCOMPARE(added.size(), 0);
    // The stopped record is still the current one, so this also shows that the ignored point
    // wasn't appended to it.
    QCOMPARE(tracker.currentFlight().track.size(), 2);
}

// The distances are those of a sphere of radius 6371 km, where one degree of a great circle is
// 6371 * pi / 180 = 111.1949 km. The quarter circle is 90 times that and the antipodes 180 times.
void tst_FlightTracker::haversine_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("km");
    QTest::newRow("same point") << 31.2 << 121.3 << 31.2 << 121.3 << 0.0;
    QTest::newRow("1 deg latitude") << 0.0 << 0.0 << 1.0 << 0.0 << 111.1949;
    // The numbers differ by 359, but the points lie 1 degree apart across the 180 degree meridian,
    // so the result must equal that of the row above.
    QTest::newRow("1 deg longitude on the equator") << 0.0 << 179.5 << 0.0 << -179.5 << 111.1949;
    QTest::newRow("quarter circle") << 0.0 << 0.0 << 0.0 << 90.0 << 10007.543;
    QTest::newRow("antipodes") << 0.0 << 0.0 << 0.0 << 180.0 << 20015.087;
    // Meridians close up with the cosine of the latitude: cos 60 is 0.5, which gives half of
    // 111.1949 km.
    QTest::newRow("60 deg north, 1 deg longitude") << 60.0 << 10.0 << 60.0 << 11.0 << 55.5975;
}

void tst_FlightTracker::haversine()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, km);
    // The tolerance is one metre, wide enough for the rounding of the expected values in the
    // table. On failure the computed distance is printed.
    QVERIFY2(qAbs(FlightTracker::haversineKm(lat1, lon1, lat2, lon2) - km) < 0.001,
             qPrintable(QString::number(FlightTracker::haversineKm(lat1, lon1, lat2, lon2), 'f', 4)));
}

void tst_FlightTracker::flightRecord_data()
{
    QTest::addColumn<QList<QPointF>>("positions"); // x latitude, y longitude
    QTest::addColumn<QList<double>>("altitudes");
    QTest::addColumn<double>("distanceNm");
    QTest::addColumn<double>("maxAlt");
    QTest::newRow("no point") << QList<QPointF>() << QList<double>() << 0.0 << 0.0;
    QTest::newRow("single point") << QList<QPointF>{{10, 20}} << QList<double>{1500} << 0.0 << 1500.0;
    QTest::newRow("two identical points")
        << QList<QPointF>{{10, 20}, {10, 20}} << QList<double>{100, 300} << 0.0 << 300.0;
    // The maximum starts at 0 and is only ever raised, so a flight wholly below sea level reports
    // 0, not -5.
    QTest::newRow("below sea level keeps 0")
        << QList<QPointF>{{10, 20}, {10, 20}} << QList<double>{-20, -5} << 0.0 << 0.0;
    // The repeated point adds a leg of length zero, leaving two legs of 111.19492664 km, about
    // 120.08 nautical miles in all. The highest altitude is at the second point, so taking the
    // first or last one would fail.
    QTest::newRow("two legs of 1 deg")
        << QList<QPointF>{{0, 0}, {1, 0}, {1, 0}, {2, 0}} << QList<double>{5000, 9000, 7000, 1000}
        << 2 * 111.19492664 * 0.539957 << 9000.0;
}

void tst_FlightTracker::flightRecord()
{
    QFETCH(QList<QPointF>, positions);
    QFETCH(QList<double>, altitudes);
    QFETCH(double, distanceNm);
    QFETCH(double, maxAlt);
    TestClock clock(T0);
    FlightTracker tracker;
    // A spy records only what is emitted after it is built, so all three come before
    // startTracking().
    QSignalSpy started(&tracker, &FlightTracker::trackingStarted);
    QSignalSpy added(&tracker, &FlightTracker::pointAdded);
    QSignalSpy stopped(&tracker, &FlightTracker::trackingStopped);
    tracker.startTracking();
    QCOMPARE(started.size(), 1);
    QVERIFY(tracker.isTracking());
    for (int i = 0; i < positions.size(); ++i)
        tracker.addPoint(pointAt(positions[i].x(), positions[i].y(), altitudes[i]));
    QCOMPARE(added.size(), positions.size());
    // The row without points leaves the spy empty, and last() must not be called on an empty list.
    if (!positions.isEmpty())
        QCOMPARE(added.last().at(0).value<FlightTracker::TrackPoint>().lat, positions.last().x());
    // Distance and duration wait for the stop.
    QCOMPARE(tracker.currentFlight().distanceNm, 0.0);
    // The maximum altitude, by contrast, is kept up to date with each point.
    QCOMPARE(tracker.currentFlight().maxAlt, maxAlt);
    tracker.stopTracking();

    QVERIFY(!tracker.isTracking());
    QCOMPARE(stopped.size(), 1);
    // The signal carries the finished record, so a receiver gets distance and duration without
    // asking the tracker again.
    const auto record = stopped.first().at(0).value<FlightTracker::FlightRecord>();
    QVERIFY(qAbs(record.distanceNm - distanceNm) < 1e-6);
    QCOMPARE(record.maxAlt, maxAlt);
    QCOMPARE(record.track.size(), positions.size());
    QVERIFY(record.departure.isEmpty() && record.callsign.isEmpty());
    // A flight enters the history even when it has no points, as the first row shows.
    QCOMPARE(tracker.history().size(), 1);
    QCOMPARE(tracker.history().first().track.size(), positions.size());
    // The stopped record stays current until the next start.
    QCOMPARE(tracker.currentFlight().distanceNm, record.distanceNm);
}

// Starting while already tracking throws the running flight away: it isn't stopped, so it never
// reaches the history, and points, maximum altitude and start time begin afresh.
void tst_FlightTracker::restartDropsRecordInProgress()
{
    TestClock clock(T0);
    FlightTracker tracker;
    tracker.startTracking();
    tracker.addPoint(pointAt(0, 0, 8000));
    tracker.addPoint(pointAt(1, 0, 9000));
    // Moves the clock so that the second start time can be told from the first.
    clock.advance(5000);
    tracker.startTracking();
    QVERIFY(tracker.history().isEmpty());
    QVERIFY(tracker.currentFlight().track.isEmpty());
    QCOMPARE(tracker.currentFlight().maxAlt, 0.0);
    QCOMPARE(tracker.currentFlight().startTime.toMSecsSinceEpoch(), T0 + 5000);
    // The new record's first point adds no distance, however far the dropped one's last point was.
    tracker.addPoint(pointAt(40, 40));
    tracker.stopTracking();
    QCOMPARE(tracker.history().size(), 1);
    QCOMPARE(tracker.history().first().distanceNm, 0.0);
}

// The duration is cut down to whole seconds, 90500 ms giving 90, while the end time keeps its
// milliseconds. No points are needed for either.
void tst_FlightTracker::stopGivesWholeSeconds()
{
    TestClock clock(T0);
    FlightTracker tracker;
    tracker.startTracking();
    clock.advance(90500);
    tracker.stopTracking();
    const FlightTracker::FlightRecord record = tracker.history().first();
    QCOMPARE(record.durationSec, 90);
    QCOMPARE(record.startTime.toMSecsSinceEpoch(), T0);
    QCOMPARE(record.endTime.toMSecsSinceEpoch(), T0 + 90500);
    // The file's time text carries no zone, so the record's times have to be local for the text to
    // mean the same instant when read back.
    QCOMPARE(record.startTime.timeSpec(), Qt::LocalTime);
}

void tst_FlightTracker::saveWritesHistoryThenRecordInProgress()
{
    TestEnv env;
    TestClock clock(T0);
    FlightTracker tracker;
    trackOneFlight(tracker, clock);
    // The second flight starts one second after the first one's stop, at T0 + 61000, so the two
    // start times can't be confused.
    clock.advance(1000);
    tracker.startTracking();
    tracker.addPoint(pointAt(50, 8, 1200));
    tracker.addPoint(pointAt(51, 8, 1100));
    const QString path = env.appPath(QStringLiteral("tracks.json"));
    tracker.saveToFile(path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The file is compact JSON. The check holds because no value saved here contains a space or a
    // line break.
    QVERIFY(!content.contains(' ') && !content.contains('\n'));
    const QJsonArray records = QJsonDocument::fromJson(content).array();
    QCOMPARE(records.size(), 2);
    const QJsonObject stopped = records[0].toObject();
    QCOMPARE(stopped.value("startTime").toString(), timeText(T0));
    QCOMPARE(stopped.value("endTime").toString(), timeText(T0 + 60000));
    QCOMPARE(stopped.value("durationSec").toInt(), 60);
    QVERIFY(qAbs(stopped.value("distanceNm").toDouble() - 111.19492664 * 0.539957) < 1e-6);
    QCOMPARE(stopped.value("maxAlt").toDouble(), 5000.0);
    QCOMPARE(stopped.value("departure").toString(), QString());
    QCOMPARE(stopped.value("track").toArray().size(), 2);
    const QJsonObject point = stopped.value("track").toArray().at(1).toObject();
    // Comparing the whole object fixes the key names as well as the values: a missing or extra key
    // fails too.
    QCOMPARE(point, (QJsonObject{{"t", timeText(T0)}, {"lat", 11.0}, {"lon", 20.0}, {"alt", 5000.0},
                                 {"hdg", 90.0}, {"spd", 250.0}, {"vs", -500.0}, {"gnd", false}}));

    const QJsonObject running = records[1].toObject();
    QCOMPARE(running.value("startTime").toString(), timeText(T0 + 61000));
    QCOMPARE(running.value("endTime").toString(), QString());
    QVERIFY(running.value("distanceNm").isDouble());
    QCOMPARE(running.value("distanceNm").toDouble(), 0.0);
    // The fallback of -1 tells a written 0 from a missing key.
    QCOMPARE(running.value("durationSec").toInt(-1), 0);
    QCOMPARE(running.value("maxAlt").toDouble(), 1200.0);
    QCOMPARE(running.value("track").toArray().size(), 2);
    // A record in progress has the same ten keys as a stopped one, with the end time left as empty
    // text.
    QCOMPARE(running.keys().size(), 10);
    // Saving changes nothing in the tracker.
    QVERIFY(tracker.isTracking());
    QCOMPARE(tracker.history().size(), 1);
}

void tst_FlightTracker::roundTrip()
{
    TestEnv env;
    TestClock clock(T0);
    FlightTracker tracker;
    trackOneFlight(tracker, clock);
    // The clock isn't reset, so this flight runs from T0 + 60000 to T0 + 120000. The records
    // differ in their times, and a reversed order would be noticed.
    trackOneFlight(tracker, clock);
    const QString path = env.appPath(QStringLiteral("tracks.json"));
    tracker.saveToFile(path);

    FlightTracker reader;
    QSignalSpy stopped(&reader, &FlightTracker::trackingStopped);
    QVERIFY(reader.loadFromFile(path));
    const QList<FlightTracker::FlightRecord> loaded = reader.history();
    QCOMPARE(loaded.size(), 2);
    const QList<FlightTracker::FlightRecord> history = tracker.history();
    for (int i = 0; i < 2; ++i) {
        const FlightTracker::FlightRecord& written = history[i];
        QCOMPARE(loaded[i].startTime, written.startTime);
        QCOMPARE(loaded[i].endTime, written.endTime);
        QCOMPARE(loaded[i].durationSec, written.durationSec);
        QCOMPARE(loaded[i].distanceNm, written.distanceNm);
        QCOMPARE(loaded[i].maxAlt, written.maxAlt);
        QCOMPARE(loaded[i].track.size(), 2);
        QCOMPARE(loaded[i].track[1].lat, 11.0);
        QCOMPARE(loaded[i].track[1].time, written.track[1].time);
        QCOMPARE(loaded[i].track[1].onGround, false);
    }
    // Reading touches neither the state nor the current record, and emits nothing.
    QVERIFY(!reader.isTracking());
    QVERIFY(reader.currentFlight().track.isEmpty());
    QCOMPARE(stopped.size(), 0);
}

// A file whose top level isn't an array is refused and the old history stays, hence one record. An
// accepted file replaces the history rather than adding to it: the empty array leaves 0 records,
// and two elements leave 2, not 3.
void tst_FlightTracker::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("records"); // history size afterwards; the tracker holds one record before
    QTest::newRow("object") << QByteArray(R"({"startTime":"2026-03-01T10:00:00"})") << false << 1;
    QTest::newRow("malformed") << QByteArray(R"([{"startTime":)") << false << 1;
    QTest::newRow("not json") << QByteArray("hello") << false << 1;
    QTest::newRow("empty file") << QByteArray() << false << 1;
    QTest::newRow("empty array") << QByteArray("[]") << true << 0;
    QTest::newRow("two records") << QByteArray(R"([{},{}])") << true << 2;
    // Elements that aren't objects aren't skipped; each becomes a record of defaults.
    QTest::newRow("element not an object") << QByteArray(R"([5,"x",null])") << true << 3;
}

void tst_FlightTracker::load()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(int, records);
    TestEnv env;
    TestClock clock(T0);
    FlightTracker tracker;
    trackOneFlight(tracker, clock);
    const QString path = TestEnv::writeFile(env.appPath(QStringLiteral("tracks.json")), content);
    QCOMPARE(tracker.loadFromFile(path), result);
    QCOMPARE(tracker.history().size(), records);
    // The 5000 ft figure belongs to the flight tracked before loading, so this shows that the
    // surviving record is the old one. The check is limited to refused files because an accepted
    // empty array leaves no first record.
    if (!result)
        QCOMPARE(tracker.history().first().maxAlt, 5000.0);
}

// Missing keys and values of the wrong type give the defaults.
void tst_FlightTracker::loadDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing keys") << QByteArray(R"([{"track":[{}]}])");
    // Text that looks like a number, such as "90" or "1", isn't converted, and "late" has the
    // right type but is no date. Each field falls back by itself; the record and its point are
    // still kept.
    QTest::newRow("wrong types")
        << QByteArray(R"([{"startTime":5,"endTime":"late","departure":7,"arrival":[],"aircraft":{},"callsign":true,)"
                      R"("maxAlt":"high","distanceNm":null,"durationSec":"90","track":[{"t":"x","lat":"1","lon":[],)"
                      R"("alt":{},"hdg":"e","spd":false,"vs":null,"gnd":"yes"}]}])");
    QTest::newRow("point not an object") << QByteArray(R"([{"track":[7]}])");
}

void tst_FlightTracker::loadDefaults()
{
    QFETCH(QByteArray, content);
    TestEnv env;
    FlightTracker tracker;
    QVERIFY(tracker.loadFromFile(TestEnv::writeFile(env.appPath(QStringLiteral("tracks.json")), content)));
    QCOMPARE(tracker.history().size(), 1);
    const FlightTracker::FlightRecord record = tracker.history().first();
    QVERIFY(!record.startTime.isValid());
    QVERIFY(!record.endTime.isValid());
    QVERIFY(record.departure.isEmpty() && record.arrival.isEmpty() && record.aircraft.isEmpty()
            && record.callsign.isEmpty());
    QCOMPARE(record.maxAlt, 0.0);
    QCOMPARE(record.distanceNm, 0.0);
    QCOMPARE(record.durationSec, 0);
    QCOMPARE(record.track.size(), 1);
    const FlightTracker::TrackPoint point = record.track.first();
    QVERIFY(!point.time.isValid());
    QCOMPARE(point.lat, 0.0);
    QCOMPARE(point.lon, 0.0);
    QCOMPARE(point.alt, 0.0);
    QCOMPARE(point.heading, 0.0);
    QCOMPARE(point.speed, 0.0);
    QCOMPARE(point.verticalSpeed, 0.0);
    // Read from a file the flag defaults to false, unlike a new point's true.
    QCOMPARE(point.onGround, false);
}

// Only a number that is whole and fits an int is taken; anything else becomes 0. So 90.5 isn't cut
// down to 90, and 3000000000, being above 2147483647, doesn't wrap round.
void tst_FlightTracker::durationSec_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("seconds");
    QTest::newRow("whole") << QByteArray("90") << 90;
    QTest::newRow("whole as float text") << QByteArray("90.0") << 90;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("fraction") << QByteArray("90.5") << 0;
    QTest::newRow("beyond int") << QByteArray("3000000000") << 0;
    QTest::newRow("int maximum") << QByteArray("2147483647") << 2147483647;
}

void tst_FlightTracker::durationSec()
{
    QFETCH(QByteArray, value);
    QFETCH(int, seconds);
    TestEnv env;
    FlightTracker tracker;
    // The value is pasted in as raw JSON text, so that 90 and 90.0 reach the parser exactly as
    // spelled in the table.
    const QByteArray content = "[{\"durationSec\":" + value + "}]";
    QVERIFY(tracker.loadFromFile(TestEnv::writeFile(env.appPath(QStringLiteral("tracks.json")), content)));
    QCOMPARE(tracker.history().first().durationSec, seconds);
}

void tst_FlightTracker::unreadablePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("absent.json");
    QTest::newRow("parent is a regular file") << QStringLiteral("plain/tracks.json");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void tst_FlightTracker::unreadablePath()
{
    QFETCH(QString, name);
    TestEnv env;
    // Gives the second row a regular file where its path needs a folder; the next line supplies
    // the folder that the third row tries to read as a file.
    TestEnv::writeFile(env.appPath(QStringLiteral("plain")), "x");
    TestEnv::writeFile(env.appPath(QStringLiteral("folder/inside")), "x");
    TestClock clock(T0);
    FlightTracker tracker;
    trackOneFlight(tracker, clock);
    QVERIFY(!tracker.loadFromFile(env.appPath(name)));
    // A failed read leaves the flight tracked beforehand in the history.
    QCOMPARE(tracker.history().size(), 1);
}

void tst_FlightTracker::savePathUnderRegularFile()
{
    TestEnv env;
    const QString plain = TestEnv::writeFile(env.appPath(QStringLiteral("plain")), "x");
    TestClock clock(T0);
    FlightTracker tracker;
    trackOneFlight(tracker, clock);
    // Nothing can be created beneath a regular file, so the save has to fail before any content is
    // written.
    const QString path = plain + QStringLiteral("/tracks.json");
    tracker.saveToFile(path);
    QVERIFY(!QFile::exists(path));
    // The failed save leaves no other file in the folder listing.
    QCOMPARE(QDir(env.appDir()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"plain"});
    QVERIFY(warnedAbout(path));
}

// A copy of this program saves a large history under a small file-size limit: the new file can't
// be completed, so the earlier one stays as it was and the failure is logged.
void tst_FlightTracker::saveFailingPartWayKeepsEarlierFile()
{
    TestEnv env;
    const QString path = env.appPath(QStringLiteral("tracks.json"));
    // The limit is set in a separate process, so it doesn't affect the tests that follow in this
    // one.
    const ChildRun child = runSelf(SaveChildVariable, path);
    const QString output = child.errorOutput;
    QVERIFY2(child.succeeded(), qPrintable(output));
    // The child has its own logger, so warnedAbout() can't see the entry; the warning is looked
    // for in the child's error output.
    QVERIFY2(output.contains(QStringLiteral("[WARN] [FlightTracker]")) && output.contains(path), qPrintable(output));
    // The file written before the limit, whole: one flight of two points.
    const QJsonArray records = readArray(path);
    // The second save would have written two records, the stopped flight and the one in progress,
    // so a count of 1 shows that the earlier file is still there.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].toObject().value("track").toArray().size(), 2);
    QCOMPARE(QDir(env.appDir()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"tracks.json"});
}

namespace {

// Saves a small history, then, under a file-size limit a little above that file's size, a history
// far larger.
int saveUnderSizeLimit(const QString& path)
{
    TestClock clock(T0);
    FlightTracker tracker;
    trackOneFlight(tracker, clock);
    tracker.saveToFile(path);
    const qint64 size = QFileInfo(path).size();
    if (size <= 0)
        return 2;
    tracker.startTracking();
    // A point takes roughly 100 bytes of JSON, so these come to about 2 MB, far beyond the 4096
    // bytes of room allowed below.
    for (int i = 0; i < 20000; ++i)
        tracker.addPoint(pointAt(10 + i * 1e-4, 20, 3000));
    // Set only after the first save, whose size it depends on. The room above that size lets the
    // second save begin writing, so it fails part way rather than at the start.
    if (!limitFileSize(size + 4096))
        return 3;
    tracker.saveToFile(path);
    return 0;
}

} // namespace

// An aircraft update becomes a point with the true values and the installed clock's time; while
// idle it is ignored.
void tst_FlightTracker::aircraftUpdateBecomesPoint()
{
    TestClock clock(T0);
    FlightTracker tracker;
    // Each true value differs from its indicated partner, 3200 against 3100, 95 against 90 and 180
    // against 160, so the checks below tell which of the two was used.
    AircraftData data;
    data.latitude = 31.5;
    data.longitude = 121.25;
    data.altitude = 3200;
    data.indicatedAltitude = 3100;
    data.headingTrue = 95;
    data.heading = 90;
    data.tas = 180;
    data.ias = 160;
    data.verticalSpeed = -700;
    data.onGround = false;
    tracker.addAircraftData(data);
    QVERIFY(tracker.currentFlight().track.isEmpty());

    tracker.startTracking();
    // Puts the update 1.5 s after the start, so the point's time can't be mistaken for the
    // flight's start time.
    clock.advance(1500);
    tracker.addAircraftData(data);
    const QList<FlightTracker::TrackPoint> track = tracker.currentFlight().track;
    QCOMPARE(track.size(), 1);
    const FlightTracker::TrackPoint& point = track.first();
    QCOMPARE(point.time, QDateTime::fromMSecsSinceEpoch(T0 + 1500));
    QCOMPARE(point.lat, 31.5);
    QCOMPARE(point.lon, 121.25);
    QCOMPARE(point.alt, 3200.0);
    QCOMPARE(point.heading, 95.0);
    QCOMPARE(point.speed, 180.0);
    QCOMPARE(point.verticalSpeed, -700.0);
    QCOMPARE(point.onGround, false);
}

// The newest points as positions, oldest first, at most RecentTrackPoints; each point hands on the
// whole list once. A new flight starts a new list.
void tst_FlightTracker::recentTrack_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("one") << 1;
    QTest::newRow("exactly the bound") << int(FlightTracker::RecentTrackPoints);
    // The oldest 500 points must drop out, so the first one kept is number 500, at latitude 10 +
    // 500 * 0.0001 = 10.05.
    QTest::newRow("500 past the bound") << int(FlightTracker::RecentTrackPoints) + 500;
}

void tst_FlightTracker::recentTrack()
{
    QFETCH(int, points);
    TestClock clock(T0);
    FlightTracker tracker;
    tracker.startTracking();
    // This point belongs to the flight about to be dropped. Were it to survive the restart, the
    // list would be one too long or begin with the wrong position.
    tracker.addPoint(pointAt(1, 1));

    QSignalSpy changed(&tracker, &FlightTracker::recentTrackChanged);
    // Started again without a stop: the new flight's list starts empty.
    tracker.startTracking();
    // The restart itself sends no change signal, so the count further down equals the number of
    // points added.
    QCOMPARE(changed.size(), 0);
    for (int i = 0; i < points; ++i)
        tracker.addPoint(pointAt(10 + i * 1e-4, 20));
    QCOMPARE(changed.size(), points);

    // Up to the bound everything is kept and first is 0; beyond it, first is the number of points
    // that dropped out.
    const int kept = qMin(points, int(FlightTracker::RecentTrackPoints));
    const int first = points - kept;
    const QList<QPointF> recent = tracker.recentTrack();
    QCOMPARE(recent.size(), kept);
    QCOMPARE(recent.first(), QPointF(10 + first * 1e-4, 20));
    QCOMPARE(recent.last(), QPointF(10 + (points - 1) * 1e-4, 20));
    // The last signal must carry the same list that the getter returns.
    QCOMPARE(changed.last().at(0).value<QList<QPointF>>(), recent);
    // The whole flight stays in the record.
    QCOMPARE(tracker.currentFlight().track.size(), points);
}

void tst_FlightTracker::stopEmptiesRecentTrack()
{
    TestClock clock(T0);
    FlightTracker tracker;
    trackOneFlight(tracker, clock);
    QVERIFY(tracker.recentTrack().isEmpty());

    tracker.startTracking();
    tracker.addPoint(pointAt(10, 20));
    // Built after the point was added, so the single signal counted below is the one from the
    // stop, handing on an empty list.
    QSignalSpy changed(&tracker, &FlightTracker::recentTrackChanged);
    tracker.stopTracking();
    QCOMPARE(changed.size(), 1);
    QVERIFY(changed.first().at(0).value<QList<QPointF>>().isEmpty());
    QVERIFY(tracker.recentTrack().isEmpty());
    // Ignored while idle: the list stays empty.
    tracker.addPoint(pointAt(11, 20));
    QCOMPARE(changed.size(), 1);
}

// The exit code is that of the save in the child and that of Qt Test otherwise. The variable is
// looked at before any test runs, so the child never gets to the test that starts it and can't
// start further copies.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString savePath = qEnvironmentVariable(SaveChildVariable);
    if (!savePath.isEmpty())
        return saveUnderSizeLimit(savePath);
    tst_FlightTracker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flighttracker.moc"
