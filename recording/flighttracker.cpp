/*
 * Collects the points of a flight between startTracking() and stopTracking(), and turns finished
 * flights into JSON and back. addAircraftData() stamps an update with the current time and hands
 * it to addPoint(), which extends the track, the distance, the highest altitude and the short list
 * for the map. stopTracking() works out the totals and moves the record into m_history, which
 * saveToFile() writes and loadFromFile() replaces.
 */
#include "recording/flighttracker.h"

#include "core/applogger.h"
#include "core/geo.h"
#include "platform/clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

// Distance is summed in kilometres and converted once, when tracking stops: 100 km become about 54
// NM.
constexpr double NmPerKm = 0.539957;

// Local time to the second without a zone designator; an invalid time is written empty.
const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// fromMSecsSinceEpoch() gives local time, which is what the text format without a zone relies on.
QDateTime now()
{
    return QDateTime::fromMSecsSinceEpoch(platform::currentMSecsSinceEpoch());
}

QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(TimeFormat) : QString();
}

// Counterpart of timeText(): empty text gives an invalid time again, as does text that cannot be
// parsed. Text without a zone is read as local time.
QDateTime timeFrom(const QJsonValue& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return QDateTime();
    return QDateTime::fromString(text, Qt::ISODate);
}

// A whole number in the int range, else 0.
int wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is checked before the cast, since converting a double outside the int range is
    // undefined. 90 gives 90, while 90.5 and 3e9 both give 0.
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

// The keys must stay the same as in pointFrom(), or saved tracks lose the value when they are
// read.
QJsonObject pointObject(const FlightTracker::TrackPoint& point)
{
    return QJsonObject{
        {QStringLiteral("t"), timeText(point.time)},
        {QStringLiteral("lat"), point.lat},
        {QStringLiteral("lon"), point.lon},
        {QStringLiteral("alt"), point.alt},
        {QStringLiteral("hdg"), point.heading},
        {QStringLiteral("spd"), point.speed},
        {QStringLiteral("vs"), point.verticalSpeed},
        {QStringLiteral("gnd"), point.onGround},
    };
}

// A missing or wrongly typed value does not reject the point: it becomes 0, false or an invalid
// time.
FlightTracker::TrackPoint pointFrom(const QJsonObject& object)
{
    FlightTracker::TrackPoint point;
    point.time = timeFrom(object.value(QStringLiteral("t")));
    point.lat = object.value(QStringLiteral("lat")).toDouble();
    point.lon = object.value(QStringLiteral("lon")).toDouble();
    point.alt = object.value(QStringLiteral("alt")).toDouble();
    point.heading = object.value(QStringLiteral("hdg")).toDouble();
    point.speed = object.value(QStringLiteral("spd")).toDouble();
    point.verticalSpeed = object.value(QStringLiteral("vs")).toDouble();
    point.onGround = object.value(QStringLiteral("gnd")).toBool(false);
    return point;
}

// A record in progress goes out without an end, distance or duration: it has none yet.
QJsonObject recordObject(const FlightTracker::FlightRecord& record, bool inProgress)
{
    QJsonArray track;
    for (const FlightTracker::TrackPoint& point : record.track)
        track.append(pointObject(point));
    return QJsonObject{
        {QStringLiteral("startTime"), timeText(record.startTime)},
        {QStringLiteral("endTime"), inProgress ? QString() : timeText(record.endTime)},
        {QStringLiteral("departure"), record.departure},
        {QStringLiteral("arrival"), record.arrival},
        {QStringLiteral("aircraft"), record.aircraft},
        {QStringLiteral("callsign"), record.callsign},
        {QStringLiteral("maxAlt"), record.maxAlt},
        {QStringLiteral("distanceNm"), inProgress ? 0.0 : record.distanceNm},
        {QStringLiteral("durationSec"), inProgress ? 0 : record.durationSec},
        {QStringLiteral("track"), track},
    };
}

// Totals are taken as stored and not worked out again from the track. A record saved in progress
// comes back with an invalid end time and zero distance and duration.
FlightTracker::FlightRecord recordFrom(const QJsonObject& object)
{
    FlightTracker::FlightRecord record;
    record.startTime = timeFrom(object.value(QStringLiteral("startTime")));
    record.endTime = timeFrom(object.value(QStringLiteral("endTime")));
    record.departure = object.value(QStringLiteral("departure")).toString();
    record.arrival = object.value(QStringLiteral("arrival")).toString();
    record.aircraft = object.value(QStringLiteral("aircraft")).toString();
    record.callsign = object.value(QStringLiteral("callsign")).toString();
    record.maxAlt = object.value(QStringLiteral("maxAlt")).toDouble();
    record.distanceNm = object.value(QStringLiteral("distanceNm")).toDouble();
    record.durationSec = wholeNumber(object.value(QStringLiteral("durationSec")));
    const QJsonArray track = object.value(QStringLiteral("track")).toArray();
    for (const QJsonValue& point : track)
        record.track.append(pointFrom(point.toObject()));
    return record;
}

void warnSaveFailed(const QString& path, const QString& error)
{
    AppLogger::instance()->log(AppLogger::Warning, QStringLiteral("FlightTracker"),
                               QStringLiteral("Cannot save track file %1: %2").arg(path, error));
}

} // namespace

FlightTracker::FlightTracker(QObject* parent)
    : QObject(parent)
{
}

// The history is left alone. m_lastPoint keeps its old value, which does no harm because
// addPoint() ignores it while the track is empty.
void FlightTracker::startTracking()
{
    m_tracking = true;
    m_current = FlightRecord();
    m_current.startTime = now();
    m_totalKm = 0;
    m_recentTrack.clear();
    emit trackingStarted();
}

void FlightTracker::stopTracking()
{
    m_tracking = false;
    m_current.endTime = now();
    m_current.distanceNm = NmPerKm * m_totalKm;
    // Counts whole seconds: a flight of 90.9 s is stored as 90.
    if (m_current.startTime.isValid() && m_current.endTime.isValid())
        m_current.durationSec = int(m_current.startTime.secsTo(m_current.endTime));
    // The record is archived and the short list emptied before the signals go out, so a listener
    // that asks history() or recentTrack() sees the final state. m_current is kept, so
    // currentFlight() still returns the finished flight.
    m_history.append(m_current);
    m_recentTrack.clear();
    emit trackingStopped(m_current);
    emit recentTrackChanged(m_recentTrack);
}

void FlightTracker::addPoint(const TrackPoint& point)
{
    if (!m_tracking)
        return;
    // The first point has no predecessor. Without this check the way from the last point of the
    // previous flight would count as distance flown.
    if (!m_current.track.isEmpty())
        m_totalKm += haversineKm(m_lastPoint.lat, m_lastPoint.lon, point.lat, point.lon);
    m_lastPoint = point;
    m_current.track.append(point);
    m_current.maxAlt = qMax(m_current.maxAlt, point.alt);
    // Goes out before the short list grows, so a listener that reads recentTrack() here does not
    // find this point yet.
    emit pointAdded(point);
    // One point in and at most one out, so the cost stays flat however long the flight; the
    // listeners share the list.
    m_recentTrack.append(QPointF(point.lat, point.lon));
    // One removal is enough, as each call adds one point: the list reaches RecentTrackPoints + 1
    // and drops its oldest entry.
    if (m_recentTrack.size() > RecentTrackPoints)
        m_recentTrack.removeFirst();
    emit recentTrackChanged(m_recentTrack);
}

void FlightTracker::addAircraftData(const AircraftData& data)
{
    // addPoint() checks this too; checking here saves reading the clock and filling a point that
    // would be dropped.
    if (!m_tracking)
        return;
    TrackPoint point;
    point.time = now();
    point.lat = data.latitude;
    point.lon = data.longitude;
    point.alt = data.altitude;
    point.heading = data.headingTrue;
    point.speed = data.tas;
    point.verticalSpeed = data.verticalSpeed;
    point.onGround = data.onGround;
    addPoint(point);
}

double FlightTracker::haversineKm(double lat1, double lon1, double lat2, double lon2)
{
    // The angle at the earth's centre times the radius is the length of the arc, which holds for
    // an angle in radians.
    return geo::centralAngle(lat1, lon1, lat2, lon2) * geo::EarthRadiusKm;
}

void FlightTracker::saveToFile(const QString& path) const
{
    QJsonArray records;
    for (const FlightRecord& record : m_history)
        records.append(recordObject(record, false));
    // Goes last and stays in m_current. When the file is read back, it is a history entry like the
    // others.
    if (m_tracking)
        records.append(recordObject(m_current, true));

    // Written beside the old file and renamed over it only when complete: a full disk or a
    // failing device must not cost the user the tracks saved before.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        warnSaveFailed(path, file.errorString());
        return;
    }
    const QByteArray json = QJsonDocument(records).toJson(QJsonDocument::Compact);
    if (file.write(json) != json.size()) {
        // The error text is fetched before cancelling, so that it describes the failed write.
        const QString error = file.errorString();
        file.cancelWriting();
        warnSaveFailed(path, error);
        return;
    }
    // Only commit() puts the new file in place; the early returns above leave the old one as it
    // was.
    if (!file.commit())
        warnSaveFailed(path, file.errorString());
}

bool FlightTracker::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxTrackFileBytes)
        return false;
    // Asks for one byte more than allowed. A file that grew after the size check, or whose size is
    // reported too small, then shows up as too large instead of being cut off silently.
    const QByteArray content = file.read(MaxTrackFileBytes + 1);
    if (content.size() > MaxTrackFileBytes)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (!document.isArray())
        return false;
    // Cleared only after every check has passed, so a refused file leaves the history intact. A
    // flight being tracked is not affected. Array elements that are not objects become empty
    // records.
    m_history.clear();
    const QJsonArray records = document.array();
    for (const QJsonValue& record : records)
        m_history.append(recordFrom(record.toObject()));
    return true;
}
