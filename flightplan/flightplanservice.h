#pragma once

#include "flightplan/flightplan.h"
#include "flightplan/flightplanfiles.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QIODevice;

// Owns the program's one flight plan. Every edit goes through an operation here and ends by
// announcing the whole plan with planChanged; edits that change the waypoints first recompute the
// legs. The two exceptions are clearPlan (planCleared only) and plan(), through which the page
// keeps its airport fields in step while the user types, silently.
// Operations with an index outside the list, and procedure replacements on a plan without
// waypoints, do nothing: no change, no time stamp, no signal.
// GUI thread only; receivers of planChanged run inside the operation that emitted it.
//
// Split by concern: flightplanservice.cpp (editing), flightplanservice_files.cpp (PLN and FMS
// files, whose text formats live in flightplanfiles.h).
class FlightPlanService : public QObject
{
    Q_OBJECT
public:
    // Puts the already opened file's bytes in; returns the count written or -1. Tests replace it
    // to make a write fail after the file was opened.
    using FileWriter = std::function<qint64(QIODevice& device, const QByteArray& bytes)>;

    explicit FlightPlanService(QObject* parent = nullptr);

    FlightPlan currentPlan() const { return m_plan; }
    // The held plan itself: a change through it emits nothing, stamps nothing, recomputes nothing.
    FlightPlan& plan() { return m_plan; }
    bool hasPlan() const { return !m_plan.waypoints.isEmpty(); }

    void clearPlan();
    void setRunwayOrigin(const QString& runway);
    void setRunwayDest(const QString& runway);
    // The level the plan is flown at, feet: the page's cruise-altitude box. Announced when changed.
    void setCruiseAltitude(int feet);

    // Haversine distance in NM on a sphere of 3440.065 NM.
    static double distanceNm(double lat1, double lon1, double lat2, double lon2);
    // Initial true course from point 1 to point 2, degrees in [0, 360).
    static double bearingDeg(double lat1, double lon1, double lat2, double lon2);
    // Refills legDistance, bearing and cumulativeDistance of every waypoint.
    void recalculateDistances();

    void updateWaypoint(int index, const FlightWaypoint& waypoint);
    void removeWaypoint(int index);
    void swapWaypoints(int i, int j);
    // Inserts before index; index == count appends.
    void insertWaypoint(int index, const FlightWaypoint& waypoint);
    // Appends at the end, after the destination if there is one.
    void addWaypoint(const FlightWaypoint& waypoint);
    // Inserts a point added on the map into the leg where it lengthens the route least: never
    // before the first waypoint nor after the destination, and never between two points of one
    // procedure unless it is a point of that kind itself. A plan without a destination may also
    // end with it; an empty plan gets it as its only point.
    void addIntoNearestLeg(const FlightWaypoint& waypoint);

    // Each replaces the waypoints of its own kind: en-route points after the SID, SID points after
    // the origin, STAR and approach points before the destination.
    void setEnroute(const QList<FlightWaypoint>& waypoints);
    void setSid(const QString& name, const QList<FlightWaypoint>& waypoints);
    void setStar(const QString& name, const QList<FlightWaypoint>& waypoints);
    void setApproach(const QString& name, const QList<FlightWaypoint>& waypoints);

    // Moves every origin waypoint to the origin position and every destination waypoint to the
    // destination position; a latitude of 0 means "not known" and leaves that end as it is. One
    // change is announced when anything moved, with the distances recomputed.
    void setAirportPositions(double originLat, double originLon, double destLat, double destLon);

    // A plan of the origin and destination airports (each only when given), positions still 0.
    void newPlan(const QString& origin, const QString& destination);

    // Files: PLN for a path ending ".pln", FMS for ".fms", any letter case. An import reads into a
    // separate plan and replaces the current one only when it found waypoints in a readable file,
    // every one of them placed; otherwise it returns false, emits nothing, the plan stays and
    // importError() says why. The imported plan brings its own runways, procedures (where the
    // file names them) and cruise altitude (where the file gives one); the aircraft and the cruise
    // speed stay. An export writes through a temporary file, so an existing file is replaced only
    // by a complete new one. PLN is written in the program's own dialect unless the simulators'
    // layout is asked for (flightplanfiles.h); both are read.
    using PlnLayout = flightplanfiles::PlnLayout;
    bool importFromFile(const QString& path);
    bool importPln(const QString& path);
    bool importFms(const QString& path);
    // `entries` describe the waypoints of an FMS file (exportFms).
    bool exportToFile(const QString& path, PlnLayout layout = PlnLayout::Own,
                      const QList<flightplanfiles::FmsEntry>& entries = {}) const;
    bool exportPln(const QString& path, PlnLayout layout = PlnLayout::Own) const;
    // `entries` give each waypoint's X-Plane type and altitude (flightplanfiles::writeFms).
    bool exportFms(const QString& path, const QList<flightplanfiles::FmsEntry>& entries = {}) const;
    // Why the last failed import failed, for the user; empty before the first failure.
    QString importError() const { return m_importError; }

    // An import in two halves, so that a caller can read a large file on another thread and place
    // what the file leaves unplaced before the plan is replaced.
    struct ReadFile
    {
        bool ok = false;
        QString error;       // for the user, when not ok
        FlightPlan plan;     // the file's content alone (default aircraft and cruise values)
        flightplanfiles::ReadDetails details;
    };
    // Reads and parses the file; touches no service, so it may run on any thread.
    static ReadFile readFile(const QString& path);
    // Replaces the plan by what was read: refuses as the imports do, also when a waypoint is still
    // without a position (an optional header airport is left out instead).
    bool adoptFile(const QString& path, const ReadFile& file);

    void setFileWriter(FileWriter writer);

    // Larger files are not plans; refusing them before reading keeps a wrong pick from filling the
    // memory.
    static constexpr qint64 maxPlanFileBytes = 4 * 1024 * 1024;

Q_SIGNALS:
    void planChanged(const FlightPlan& plan);
    void planCleared();
    void importFinished(const QString& path, bool ok);
    void exportFinished(const QString& path, bool ok);

private:
    enum class Part { Enroute, Sid, Star, Approach };
    void replacePart(Part part, const QString& name, const QList<FlightWaypoint>& waypoints);
    // The three closing steps of every waypoint edit.
    void finishWaypointEdit();
    void stampModified();

    bool writePlanFile(const QString& path, const char* writeWarning, const QByteArray& bytes) const;
    bool refuseImport(const QString& path, const QString& reason);
    static ReadFile readFileAs(const QString& path, bool pln);

    FlightPlan m_plan;
    FileWriter m_writer;
    QString m_importError;
};
