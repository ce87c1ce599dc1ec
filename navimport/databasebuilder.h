#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class BglReader;
class QFile;
class NavDbConnection;
class QSqlDatabase;

// Builds the navigation database: one SQLite file per simulator that the offline provider loads.
// The object holds no state but the cancel flag it may be given; every operation takes the
// database path first, opens its own named connection, does its whole work on the calling thread
// and closes the connection before it returns. Imports report through importProgress and
// importFinished only. An import is one transaction: a database error on any of its deletes or
// inserts rolls it back and the import reports false (navimport/navdbconnection.h); rows a
// table's key refuses are skipped.
//
// The definition is split by concern: databasebuilder.cpp (schema, statement runner, counts,
// geodesy, cycle information), databasebuilder_xplane.cpp (X-Plane airport, navaid, fix, airway
// and airport-metadata files), databasebuilder_cifp.cpp (X-Plane CIFP procedures),
// databasebuilder_bgl.cpp (BGL records to the database), databasebuilder_msfs.cpp (MSFS 2020
// scenery), databasebuilder_p3d.cpp (Prepar3D/FSX scenery),
// databasebuilder_textformats.cpp (OpenAir, OpenAIP, ATC frequency lists, RouteFinder folders),
// databasebuilder_native.cpp (navigation-data folders in X-Plane's layout),
// databasebuilder_navigraph.cpp (Navigraph packages for MSFS).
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
    // Airway segments in all and those whose two ends both have coordinates (none of the four is
    // 0); a count that could not be read is empty.
    struct AirwayCounts
    {
        std::optional<qint64> placed;
        std::optional<qint64> total;
    };
    static AirwayCounts airwayCounts(const QString& dbPath);
    // The taxi paths (taxiway edges) of one airport; 0 when the database does not open or has none.
    static qint64 taxiPathCount(const QString& dbPath, const QString& icao);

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

    // ---- BGL scenery: MSFS 2020, Prepar3D and FSX ------------------------------------------
    //
    // Writes the records of a merged BglReader into dbPath. Creates the BGL table shapes where
    // tables are missing (bgldb::bglShapeStatements), empties the thirteen navigation tables
    // and writes, in one transaction: one airport per ident (the record with most runways, the
    // first among equals) with its runway ends, runway ILS, frequencies, parkings and taxi
    // network; VOR, NDB and ILS navaids; waypoints; airspaces; airway segments; procedures and
    // legs; then fills airway ends still at (0, 0) from waypoints and navaids by ident.
    // Emits importProgress(stage, 50..98, 100) and never importFinished: the calling import
    // does. Returns false when the database did not open, the transaction did not begin, a
    // statement or row was refused or the commit failed (nothing is then written).
    // Texts and mappings shared with other writers of BGL records live in navimport/bgldbvalues.h.
    bool importBglRecords(const QString& dbPath, const BglReader& reader, const QString& stage);

    // MSFS 2020: the packages folder named by the "InstalledPackagesPath" line of a UserCfg.opt
    // (relative values against the file's folder), or empty when none names an existing folder.
    static QString getMsfsPackagesPath(const QString& userCfgPath);
    // The active package folders that Content.xml lists (OneStore before Steam, Community as
    // well), or without a readable Content.xml the root's subfolders holding a manifest.json.
    static QStringList getMsfsPackagePaths(const QString& packagesRoot, const QString& contentXmlPath);
    // Imports the BGL files of every core and scenery package found from folder (a LocalCache
    // folder with UserCfg.opt, a packages folder, or a folder holding "Packages"). Stage
    // "msfs_scenery"; false (and importFinished false) when no BGL file was found or writing failed.
    bool importMsfsScenery(const QString& dbPath, const QString& folder);

    // Prepar3D/FSX: the scenery folders of Scenery.CFG (given, or the first found under
    // ProgramData), of the active add-on packages of the add-ons.cfg files and the three
    // standard folders, existing folders only, without duplicates, in discovery order.
    static QStringList getP3DSceneryPaths(const QString& simFolder, const QString& sceneryCfgPath);
    // Imports every BGL file under those folders. Stage "p3d_scenery"; false (and importFinished
    // false) when no folder or no BGL file was found or writing failed.
    bool importP3DScenery(const QString& dbPath, const QString& simFolder, const QString& sceneryCfgPath);

    // Airspace, frequency and navigation-data text formats (databasebuilder_textformats.cpp) and
    // native navigation-data folders (databasebuilder_native.cpp)
    bool importOpenAirAirspaces(const QString& dbPath, const QString& folderPath);
    bool importOpenAIPAirspaces(const QString& dbPath, const QString& jsonPath);
    bool importNavigraphAtc(const QString& dbPath, const QString& folderPath);
    bool importRouteFinderData(const QString& dbPath, const QString& folderPath);
    bool importNavigraphNative(const QString& dbPath, const QString& folderPath);

    // Navigraph packages for MSFS laid over a scenery import (databasebuilder_navigraph.cpp).
    // The import reports "navigraph_msfs" false, and leaves the file as it was, when the packages
    // are missing or writing failed; the writer returns false when the database did not open, a
    // statement or row was refused or its commit failed.
    static bool isNavigraphMsfsDir(const QString& dir);
    bool importNavigraphMsfs(const QString& dbPath, const QString& navigraphDir);
    bool importNavigraphMsfsRecords(const QString& dbPath, const BglReader& reader);

    // A flag another thread may set to stop a running import of X-Plane's files (airports,
    // navaids, fixes, airways, procedures): the importer looks at it between rows, leaves its
    // transaction uncommitted and reports its stage as failed. Without one nothing stops.
    void setCancelFlag(const std::atomic_bool* flag) { m_cancel = flag; }
    bool cancelRequested() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

Q_SIGNALS:
    void importProgress(const QString& stage, int current, int total);
    void importFinished(const QString& stage, bool success);

private:
    // Every 10,000th line of a file being read: reports how far into the file the reader is (in
    // KiB, so a file of any size fits) and answers whether the import goes on.
    bool lineRead(const QString& stage, const QFile& file, int line, qint64 doneBefore = 0, qint64 passes = 1);

    int countRows(const QString& dbPath, const QString& connection, const QString& table) const;

    // The opening of an import written in one transaction: conn is opened, its transaction begun
    // and the base schema created where tables are missing, inside that transaction. False when
    // the database cannot be opened or refuses the transaction; nothing has been written then.
    static bool beginImport(NavDbConnection& conn);
    // Reports the stage as failed and returns false, for the importer to return.
    bool importFailed(const QString& stage);
    // The idents of the airports the database holds; procedure imports keep only their files.
    static QSet<QString> airportIdents(QSqlDatabase& db);

    const std::atomic_bool* m_cancel = nullptr;
};
