#include "navimport/databasebuilder.h"

#include "navimport/atcformat.h"
#include "navimport/bulkstatement.h"
#include "navimport/navdbconnection.h"
#include "navimport/openairformat.h"
#include "navimport/openaipformat.h"
#include "navimport/routefinderformat.h"
#include "navimport/textlines.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>

using namespace textlines;

namespace {

const QString kStageOpenAir = QStringLiteral("airspaces_openair");
const QString kStageOpenAip = QStringLiteral("airspaces");
const QString kStageAtc = QStringLiteral("atc_navigraph");
const QString kStageRfProcedures = QStringLiteral("rf_procedures");
const QString kStageRouteFinder = QStringLiteral("routefinder");

const char* const kInsertAirspace =
    "INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) VALUES (?, ?, ?, ?, ?)";

// The statement binds texts without copying them, so they live here until the row is written.
void insertAirspace(BulkStatement& insert, const openair::Airspace& a)
{
    const QByteArray name = a.name.toUtf8();
    const QByteArray type = a.type.toUtf8();
    const QByteArray boundary = openair::boundaryText(a.points).toUtf8();
    insert.bindText(0, name);
    insert.bindText(1, type);
    insert.bindInt(2, a.lowerFt);
    insert.bindInt(3, a.upperFt);
    insert.bindText(4, boundary);
    insert.exec();
}

} // namespace

// Every OpenAir file of a folder replaces the airspaces table, in one transaction: a run that
// cannot write keeps the airspaces the table held.
bool DatabaseBuilder::importOpenAirAirspaces(const QString& dbPath, const QString& folderPath)
{
    const QDir folder(folderPath);
    if (folderPath.isEmpty() || !folder.exists()) {
        qWarning() << "OpenAir airspaces directory not found:" << folderPath;
        return importFailed(kStageOpenAir);
    }
    NavDbConnection conn(QStringLiteral("openair_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return importFailed(kStageOpenAir);
    QSqlDatabase& db = conn.database();

    int count = 0;
    int total = 0;
    {
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM airspaces"));
        BulkStatement insert(db, kInsertAirspace);
        const auto write = [&insert, &count](const openair::Airspace& a) {
            insertAirspace(insert, a);
            ++count;
        };

        const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        total = int(files.size());
        int fileNumber = 0;
        for (const QFileInfo& info : files) {
            ++fileNumber;
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            openair::Reader reader(write);
            LineReader lines(&file);
            QByteArrayView line;
            while (lines.next(line))
                reader.readLine(QString::fromUtf8(line));
            reader.finish();
            file.close();
            if (fileNumber % 50 == 0)
                emit importProgress(kStageOpenAir, fileNumber, total);
        }
    }
    if (!conn.commit())
        return importFailed(kStageOpenAir);
    conn.close();
    qInfo() << "importOpenAirAirspaces: imported" << count << "airspaces from" << total << "files in" << folderPath;
    emit importFinished(kStageOpenAir, true);
    return true;
}

// An OpenAIP JSON file replaces the airspaces table. A file that is no JSON object leaves the
// table as it was.
bool DatabaseBuilder::importOpenAIPAirspaces(const QString& dbPath, const QString& jsonPath)
{
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open OpenAIP file:" << jsonPath;
        return importFailed(kStageOpenAip);
    }
    NavDbConnection conn(QStringLiteral("airspace_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return importFailed(kStageOpenAip);
    QSqlDatabase& db = conn.database();

    int count = 0;
    {
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM airspaces"));
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        file.close();
        if (!document.isObject()) {
            qWarning() << "Invalid OpenAIP JSON";
            db.rollback();
            return importFailed(kStageOpenAip);
        }
        BulkStatement insert(db, kInsertAirspace);
        const QJsonArray elements = document.object().value(QLatin1String("airspace")).toArray();
        openair::Airspace airspace;
        for (const QJsonValue& element : elements) {
            if (!openaip::readAirspace(element.toObject(), airspace))
                continue;
            insertAirspace(insert, airspace);
            ++count;
        }
    }
    if (!conn.commit())
        return importFailed(kStageOpenAip);
    conn.close();
    qInfo() << "Imported" << count << "airspaces from OpenAIP";
    emit importFinished(kStageOpenAip, true);
    return true;
}

// The ATC frequency list of a navigation-data folder, added to the frequencies table; a row for
// an airport and type that the table keys already is replaced.
bool DatabaseBuilder::importNavigraphAtc(const QString& dbPath, const QString& folderPath)
{
    if (folderPath.isEmpty() || !QDir(folderPath).exists()) {
        qWarning() << "Navigraph ATC data directory not found:" << folderPath;
        return importFailed(kStageAtc);
    }
    const QString filePath = atc::inputFile(folderPath);
    if (filePath.isEmpty()) {
        qWarning() << "No atc.dat or .dat found in" << folderPath;
        return importFailed(kStageAtc);
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) && !file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open ATC data:" << filePath;
        return importFailed(kStageAtc);
    }
    NavDbConnection conn(QStringLiteral("atc_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return importFailed(kStageAtc);

    int count = 0;
    {
        BulkStatement insert(conn.database(), "INSERT OR REPLACE INTO frequencies (airport_icao, type, frequency, "
                                              "name) VALUES (?, ?, ?, ?)");
        const QByteArray content = file.readAll();
        file.close();
        const atc::Reading reading = atc::readingFor(content);
        atc::Frequency f;
        for (const QString& line : atc::lines(content, reading)) {
            if (!atc::parseLine(line, reading, f))
                continue;
            const QByteArray airport = f.airport.toUtf8();
            const QByteArray type = f.type.toUtf8();
            const QByteArray name = f.name.toUtf8();
            insert.bindText(0, airport);
            insert.bindText(1, type);
            insert.bindDouble(2, f.frequency);
            insert.bindText(3, name);
            insert.exec();
            ++count;
        }
    }
    if (!conn.commit())
        return importFailed(kStageAtc);
    conn.close();
    qInfo() << "importNavigraphAtc: imported" << count << "ATC frequencies from" << filePath;
    emit importFinished(kStageAtc, true);
    return true;
}

namespace {

// One step of the RouteFinder import: its own connection and transaction.
class RouteFinderStep
{
public:
    RouteFinderStep(const char* connection, const QString& dbPath)
        : m_conn(QString::fromLatin1(connection), dbPath)
    {
        m_ok = m_conn.open() && m_conn.begin();
    }
    bool ok() const { return m_ok; }
    QSqlDatabase& db() { return m_conn.database(); }
    bool commit()
    {
        const bool committed = m_conn.commit();
        m_conn.close();
        return committed;
    }
    void rollback()
    {
        m_conn.database().rollback();
        m_conn.close();
    }

private:
    NavDbConnection m_conn;
    bool m_ok = false;
};

} // namespace

// A RouteFinder folder in five steps, each committed on its own: fixes, airports with runways
// and navaids are added; airways and procedures replace what the tables held.
bool DatabaseBuilder::importRouteFinderData(const QString& dbPath, const QString& folderPath)
{
    const QDir folder(folderPath);
    if (folderPath.isEmpty() || !folder.exists()) {
        qWarning() << "RouteFinder navdata dir not found:" << folderPath;
        return false;
    }
    createSchema(dbPath);

    const auto writeFailed = [this]() { return importFailed(kStageRouteFinder); };
    Fields fields;
    QByteArrayView line;

    // Fixes
    {
        RouteFinderStep step("rf_wp", dbPath);
        if (!step.ok())
            return writeFailed();
        int count = 0;
        {
            BulkStatement insert(step.db(), "INSERT OR IGNORE INTO waypoints (ident, lat, lon, type) "
                                            "VALUES (?, ?, ?, 'RFIX')");
            QFile file(folder.filePath(QStringLiteral("Waypoints.txt")));
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                LineReader lines(&file);
                routefinder::Fix fix;
                while (lines.next(line)) {
                    if (!routefinder::parseFix(line, fix, fields))
                        continue;
                    insert.bindText(0, fix.ident);
                    insert.bindDouble(1, fix.lat);
                    insert.bindDouble(2, fix.lon);
                    insert.exec();
                    ++count;
                }
            }
        }
        if (!step.commit())
            return writeFailed();
        qInfo() << "RouteFinder: imported" << count << "waypoints";
    }

    // Airports and runways
    {
        RouteFinderStep step("rf_apt", dbPath);
        if (!step.ok())
            return writeFailed();
        int airports = 0;
        int runways = 0;
        {
            BulkStatement insertAirport(step.db(), "INSERT OR REPLACE INTO airports (icao, name, lat, lon, elevation, "
                                                   "has_tower, runway_count) VALUES (?, ?, ?, ?, ?, 0, 0)");
            BulkStatement insertRunway(step.db(), "INSERT INTO runways (airport_icao, ident, length, width, heading, "
                                                  "lat, lon, surface) VALUES (?, ?, ?, ?, ?, ?, ?, 'ASPH')");
            QFile file(folder.filePath(QStringLiteral("Airports.txt")));
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                LineReader lines(&file);
                routefinder::AirportRecord record;
                QByteArray currentAirport;
                while (lines.next(line)) {
                    if (!routefinder::parseAirportLine(line, record, fields))
                        continue;
                    if (record.kind == routefinder::AirportRecord::Airport) {
                        insertAirport.bindText(0, record.ident);
                        insertAirport.bindText(1, record.name);
                        insertAirport.bindDouble(2, record.lat);
                        insertAirport.bindDouble(3, record.lon);
                        insertAirport.bindInt(4, record.elevation);
                        insertAirport.exec();
                        ++airports;
                        currentAirport = record.ident.toByteArray();
                    } else if (!currentAirport.isEmpty()) {
                        insertRunway.bindText(0, currentAirport);
                        insertRunway.bindText(1, record.ident);
                        insertRunway.bindInt(2, record.length);
                        insertRunway.bindInt(3, record.width);
                        insertRunway.bindDouble(4, record.heading);
                        insertRunway.bindDouble(5, record.lat);
                        insertRunway.bindDouble(6, record.lon);
                        insertRunway.exec();
                        ++runways;
                    }
                }
            }
        }
        if (!step.commit())
            return writeFailed();
        qInfo() << "RouteFinder: imported" << airports << "airports," << runways << "runways";
    }

    // Navaids
    {
        RouteFinderStep step("rf_nav", dbPath);
        if (!step.ok())
            return writeFailed();
        int count = 0;
        {
            BulkStatement insert(step.db(), "INSERT INTO navaids (ident, type, lat, lon, freq, range_nm, airport_icao) "
                                            "VALUES (?, ?, ?, ?, ?, 130, ?)");
            QFile file(folder.filePath(QStringLiteral("Navaids.txt")));
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                LineReader lines(&file);
                routefinder::Navaid navaid;
                while (lines.next(line)) {
                    if (!routefinder::parseNavaid(line, navaid, fields))
                        continue;
                    insert.bindText(0, navaid.ident);
                    insert.bindText(1, navaid.type);
                    insert.bindDouble(2, navaid.lat);
                    insert.bindDouble(3, navaid.lon);
                    insert.bindDouble(4, navaid.freq);
                    insert.bindText(5, navaid.airport);
                    insert.exec();
                    ++count;
                }
            }
        }
        if (!step.commit())
            return writeFailed();
        qInfo() << "RouteFinder: imported" << count << "navaids";
    }

    // Airways: without an "ATS.txt" the airways the table holds are kept, not emptied.
    {
        RouteFinderStep step("rf_ats", dbPath);
        if (!step.ok())
            return writeFailed();
        QFile file(folder.filePath(QStringLiteral("ATS.txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning() << "RouteFinder: cannot read" << file.fileName() << "- airways kept";
            step.rollback();
        } else {
            int segments = 0;
            int airways = 0;
            {
                QSqlQuery setup(step.db());
                setup.exec(QStringLiteral("DELETE FROM airways"));
                for (const char* column : {"from_lat REAL DEFAULT 0", "from_lon REAL DEFAULT 0", "to_lat REAL DEFAULT 0",
                                           "to_lon REAL DEFAULT 0", "from_ident TEXT DEFAULT ''",
                                           "to_ident TEXT DEFAULT ''", "min_alt TEXT DEFAULT ''",
                                           "max_alt TEXT DEFAULT ''", "distance REAL DEFAULT 0",
                                           "direction TEXT DEFAULT 'B'"})
                    setup.exec(QStringLiteral("ALTER TABLE airways ADD COLUMN %1").arg(QLatin1String(column)));
                BulkStatement insert(step.db(),
                                     "INSERT INTO airways (name, level, from_waypoint_id, to_waypoint_id, from_lat, "
                                     "from_lon, to_lat, to_lon, from_ident, to_ident, min_alt, max_alt, distance, "
                                     "direction) VALUES (?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'B')");
                LineReader lines(&file);
                routefinder::AtsRecord record;
                QByteArray airway;
                while (lines.next(line)) {
                    if (!routefinder::parseAtsLine(line, record, fields))
                        continue;
                    if (record.kind == routefinder::AtsRecord::Header) {
                        if (record.hasName)
                            airway = record.name.toByteArray();
                        ++airways;
                        continue;
                    }
                    insert.bindText(0, airway);
                    insert.bindText(1, record.level);
                    insert.bindDouble(2, record.fromLat);
                    insert.bindDouble(3, record.fromLon);
                    insert.bindDouble(4, record.toLat);
                    insert.bindDouble(5, record.toLon);
                    insert.bindText(6, record.fromIdent);
                    insert.bindText(7, record.toIdent);
                    insert.bindText(8, record.minAlt);
                    insert.bindText(9, record.maxAlt);
                    insert.bindDouble(10, record.distance);
                    insert.exec();
                    ++segments;
                }
            }
            if (!step.commit())
                return writeFailed();
            qInfo() << "RouteFinder: imported" << segments << "airway segments from" << airways << "airways";
        }
    }

    // Procedures, one file per airport the database knows
    {
        RouteFinderStep step("rf_proc", dbPath);
        if (!step.ok())
            return writeFailed();
        const QDir procFolder(folder.filePath(QStringLiteral("PROC")));
        if (!procFolder.exists()) {
            qWarning() << "RouteFinder PROC directory not found";
            step.rollback();
            return false;
        }
        int procedures = 0;
        int legs = 0;
        int total = 0;
        {
            QSqlQuery setup(step.db());
            setup.exec(QStringLiteral("DELETE FROM procedure_legs"));
            setup.exec(QStringLiteral("DELETE FROM procedures"));
            setup.finish();
            const QSet<QString> airports = airportIdents(step.db());

            BulkStatement insertProcedure(step.db(), "INSERT INTO procedures (airport_icao, type, runway_ident, name) "
                                                     "VALUES (?, ?, ?, ?)");
            BulkStatement insertLeg(step.db(),
                                    "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, "
                                    "fix_ident, fix_region, fix_type1, fix_type2, fix_type3, leg_type, lat, lon, "
                                    "altitude, speed_limit) VALUES (?, ?, ?, ?, ?, ?, '', '', '', '', ?, ?, ?, ?, 0)");

            const QFileInfoList files =
                procFolder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
            total = int(files.size());
            int fileNumber = 0;
            routefinder::ProcRecord record;
            for (const QFileInfo& info : files) {
                ++fileNumber;
                const QString airport = info.completeBaseName().toUpper();
                if (!airports.contains(airport))
                    continue;
                if (fileNumber % 500 == 0)
                    emit importProgress(kStageRfProcedures, fileNumber, total);
                QFile file(info.filePath());
                if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                    continue;
                const QByteArray airportUtf8 = airport.toUtf8();
                QByteArray type;
                QByteArray name;
                QByteArray runway;
                int seq = 0;
                QSet<QByteArray> written;
                LineReader lines(&file);
                while (lines.next(line)) {
                    if (!routefinder::parseProcLine(line, record, fields))
                        continue;
                    if (record.kind == routefinder::ProcRecord::Header) {
                        type = record.type.toByteArray();
                        name = record.name.toByteArray();
                        runway = record.runway.toByteArray();
                        seq = 0;
                        const QByteArray key = type + ':' + name + ':' + runway;
                        if (!written.contains(key)) {
                            written.insert(key);
                            insertProcedure.bindText(0, airportUtf8);
                            insertProcedure.bindText(1, type);
                            insertProcedure.bindText(2, runway);
                            insertProcedure.bindText(3, name);
                            insertProcedure.exec();
                            ++procedures;
                        }
                        continue;
                    }
                    if (name.isEmpty() || !routefinder::isStoredLeg(record))
                        continue;
                    ++seq;
                    insertLeg.bindText(0, airportUtf8);
                    insertLeg.bindText(1, name);
                    insertLeg.bindText(2, type);
                    insertLeg.bindText(3, runway);
                    insertLeg.bindInt(4, seq);
                    insertLeg.bindText(5, record.fixIdent);
                    insertLeg.bindText(6, record.legType);
                    insertLeg.bindDouble(7, record.lat);
                    insertLeg.bindDouble(8, record.lon);
                    insertLeg.bindDouble(9, record.altitude);
                    insertLeg.exec();
                    ++legs;
                }
            }
        }
        if (!step.commit())
            return writeFailed();
        qInfo() << "RouteFinder: imported" << procedures << "procedures and" << legs << "legs from" << total
                << "PROC files";
    }

    emit importFinished(kStageRouteFinder, true);
    return true;
}
