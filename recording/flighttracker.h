#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// Records the own aircraft's path while tracking is on: one point per aircraft update, the
// distance flown, the highest altitude and the duration of each tracked flight. Stopped flights
// stay in memory as a history that can be written to and read from a JSON track file.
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

Q_SIGNALS:
    void trackingStarted();
    void trackingStopped(const FlightTracker::FlightRecord& record);
    void pointAdded(const FlightTracker::TrackPoint& point);

private:
    bool m_tracking = false;
    FlightRecord m_current;
    QList<FlightRecord> m_history;
    TrackPoint m_lastPoint;
    double m_totalKm = 0;
};

Q_DECLARE_METATYPE(FlightTracker::TrackPoint)
Q_DECLARE_METATYPE(FlightTracker::FlightRecord)
