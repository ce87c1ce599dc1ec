#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Builds the navigation database: one SQLite file per simulator that the offline provider loads.
// The object holds no state; every operation takes the database path first, opens its own named
// connection, does its whole work on the calling thread and closes the connection before it
// returns. Imports report through importProgress and importFinished only.
//
// The definition is split by concern: databasebuilder.cpp (schema, statement runner, counts,
// geodesy, cycle information), databasebuilder_xplane.cpp (X-Plane airport, navaid, fix, airway
// and airport-metadata files), databasebuilder_cifp.cpp (X-Plane CIFP procedures).
class DatabaseBuilder : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseBuilder(QObject* parent = nullptr);
    ~DatabaseBuilder() override;

    // Schema and statements
    bool createSchema(const QString& dbPath);
    bool executeSql(const QString& dbPath, const QList<QString>& statements);

    // Counts for the import summaries
    int airportCount(const QString& dbPath) const;
    int navaidCount(const QString& dbPath) const;
    int waypointCount(const QString& dbPath) const;
    int procedureCount(const QString& dbPath) const;

    bool clearAllData(const QString& dbPath);

    // Great-circle distance (nautical miles) and initial true bearing (degrees, [0, 360)).
    static double distanceNm(double lat1, double lon1, double lat2, double lon2);
    static double bearingDeg(double lat1, double lon1, double lat2, double lon2);

    bool importCycleInfo(const QString& dbPath, const QString& folderPath);

    // X-Plane data files
    bool importXPlaneScenery(const QString& dbPath, const QString& aptDatPath, bool clearFirst,
                             bool emitFinished);
    bool importXPlaneNavData(const QString& dbPath, const QString& navDatPath);
    bool importXPlaneWaypoints(const QString& dbPath, const QString& fixDatPath);
    bool importXPlaneAirways(const QString& dbPath, const QString& awyDatPath);
    bool importAptMeta(const QString& dbPath, const QString& aptMetaPath);
    bool importXPlaneCifp(const QString& dbPath, const QString& cifpFolder);

Q_SIGNALS:
    void importProgress(const QString& stage, int current, int total);
    void importFinished(const QString& stage, bool success);

private:
    int countRows(const QString& dbPath, const QString& connection, const QString& table) const;
};
