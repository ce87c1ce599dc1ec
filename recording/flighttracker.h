#pragma once

#include "simtypes/aircraftdata.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

// Records the own aircraft's path while tracking is on: one point per aircraft update, the
// distance flown, the highest altitude and the duration of each tracked flight. Stopped flights
// stay in memory as a history that can be written to and read from a JSON track file. The newest
// points of the tracked flight are also kept as positions for a map to draw.
//
// Not the flight recorder's rows (FlightRecordEntry): the two records are kept apart on purpose.
// GUI thread only. Start and stop times come from the installed clock (platform/clock.h).
class FlightTracker : public QObject
{
    Q_OBJECT
public:
    struct TrackPoint
    {
        QDateTime time;             // local time of the sample
        double lat = 0;             // degrees
        double lon = 0;             // degrees
        double alt = 0;             // ft, true altitude
        double heading = 0;         // degrees, true
        double speed = 0;           // kt, true airspeed
        double verticalSpeed = 0;   // ft/min
        bool onGround = true;
    };

    struct FlightRecord
    {
        QDateTime startTime;
        QDateTime endTime;          // invalid while the flight is tracked
        QString departure;          // empty for tracked flights; as read for records from a file
        QString arrival;
        QString aircraft;
        QString callsign;
        double maxAlt = 0;          // ft; highest point altitude, never below 0
        double distanceNm = 0;      // set when tracking stops
        int durationSec = 0;        // set when tracking stops
        QList<TrackPoint> track;    // in the order the points were added
    };

    // The map is handed the newest part of the track only, so a long flight costs the same per point.
    static constexpr int RecentTrackPoints = 2000;

    // The JSON track file is read whole: a file larger than this is refused rather than parsed.
    static constexpr qint64 MaxTrackFileBytes = 256LL * 1024 * 1024;

    explicit FlightTracker(QObject* parent = nullptr);

    // Starts a fresh record; a record in progress is dropped, not archived.
    void startTracking();
    // Archives the current record with its end time, distance and duration. Called only while
    // tracking; it does not check.
    void stopTracking();
    // Ignored unless tracking.
    void addPoint(const TrackPoint& point);
    // One aircraft update as a track point (true altitude, true heading, true airspeed), timed by
    // the installed clock. Ignored unless tracking.
    void addAircraftData(const AircraftData& data);

    // Great-circle distance in kilometres between two positions in degrees.
    static double haversineKm(double lat1, double lon1, double lat2, double lon2);

    // Writes the history (and, while tracking, the record in progress last) as compact JSON. The
    // file is replaced only by a complete new one; a failure keeps the previous file and is logged.
    void saveToFile(const QString& path) const;
    // Replaces the history by the records of a track file. False, with nothing changed, for a file
    // that can't be read or that holds no JSON array.
    bool loadFromFile(const QString& path);

    bool isTracking() const { return m_tracking; }
    FlightRecord currentFlight() const { return m_current; }
    // The stopped records, or those of the last file read.
    QList<FlightRecord> history() const { return m_history; }
    // The newest points of the flight being tracked (latitude, longitude), at most
    // RecentTrackPoints, oldest first; empty after a stop.
    const QList<QPointF>& recentTrack() const { return m_recentTrack; }

Q_SIGNALS:
    void trackingStarted();
    void trackingStopped(const FlightTracker::FlightRecord& record);
    void pointAdded(const FlightTracker::TrackPoint& point);
    // The recent track changed: one point more after each added point (and at most one dropped
    // at its start), empty after a stop. A new flight's first point starts a new list.
    void recentTrackChanged(const QList<QPointF>& points);

private:
    bool m_tracking = false;
    FlightRecord m_current;
    QList<FlightRecord> m_history;
    TrackPoint m_lastPoint;
    QList<QPointF> m_recentTrack;
    double m_totalKm = 0;
};

Q_DECLARE_METATYPE(FlightTracker::TrackPoint)
Q_DECLARE_METATYPE(FlightTracker::FlightRecord)
