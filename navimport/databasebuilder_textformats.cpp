/*
 * Imports navigation data from text and JSON files into the database: airspaces, ATC frequencies
 * and the tables of a RouteFinder folder. Each import checks its input, opens a connection under
 * its own name, begins a transaction, passes parsed records to a table writer, commits and signals
 * the end. The writers live in inner scopes that close before the commit, so they are gone before
 * the connection is closed. The airspace and frequency imports use one transaction each, while
 * RouteFinder uses one per step, so a late failure there leaves the earlier steps in place.
 */
#include "navimport/databasebuilder.h"

#include "airspace/openairreader.h"
#include "airspace/sectorfile.h"
#include "navimport/atcformat.h"
#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/navtablewriters.h"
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
// Carries only the progress of the PROC files; the end of a RouteFinder run and its failed writes
// are reported under kStageRouteFinder.
const QString kStageRfProcedures = QStringLiteral("rf_procedures");
const QString kStageRouteFinder = QStringLiteral("routefinder");

// Shared by the OpenAir and OpenAIP imports, so both store the same columns and the same boundary
// text.
void writeAirspace(navdb::AirspaceWriter& writer, const openair::Airspace& a)
{
    writer.write({a.name, a.type, a.lowerFt, a.upperFt, openair::boundaryText(a.points)});
}

} // namespace

// Every OpenAir file of a folder replaces the airspaces table, in one transaction: a run that
// cannot write keeps the airspaces the table held. The files are read by the sector page's own
// reader; each airspace it leaves out is a warning line with its reason, and the count says how
// many were.
bool DatabaseBuilder::importOpenAirAirspaces(const QString& dbPath, const QString& folderPath)
{
    const QDir folder(folderPath);
    // The empty path needs its own test: QDir takes it for the working directory, which exists.
    if (folderPath.isEmpty() || !folder.exists()) {
        qWarning() << "OpenAir airspaces directory not found:" << folderPath;
        return importFailed(kStageOpenAir);
    }
    NavDbConnection conn(QStringLiteral("openair_import"), dbPath);
    if (!beginImport(conn))
        return importFailed(kStageOpenAir);

    int count = 0;
    qsizetype leftOut = 0;
    int total = 0;
    {
        // Runs before any file is read, so a folder without *.txt files leaves an empty table once
        // the commit succeeds.
        conn.exec(QStringLiteral("DELETE FROM airspaces"));
        navdb::AirspaceWriter writer(conn);
        // Sorted by name, so rows go in in the same order whatever order the file system lists the
        // files in.
        const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        total = int(files.size());
        int fileNumber = 0;
        for (const QFileInfo& info : files) {
            ++fileNumber;
            QByteArray content;
            QString why;
            // A file that cannot be read, or that the reader refuses under the size limit passed
            // here, is logged and skipped; the remaining files are still imported.
            if (!sectorfile::readFileForLines(info.filePath(), sectorfile::MaxFileBytes, &content, &why)) {
                qWarning().noquote() << "OpenAir file not read:" << info.filePath() << "(" + why + ")";
                continue;
            }
            const openair::Reading reading = openair::read(content, info.filePath());
            for (const openair::Drawn& airspace : reading.airspaces) {
                // The reader's sector is turned into the plain airspace record that the OpenAIP
                // import fills too.
                writeAirspace(writer, openair::fromSector(airspace.sector, airspace.airspaceClass));
                ++count;
            }
            leftOut += reading.leftOut.size();
            // Skipped files are counted but never get here: if file 50 cannot be read, the next
            // progress comes at file 100.
            if (fileNumber % 50 == 0)
                emit importProgress(kStageOpenAir, fileNumber, total);
        }
    }
    if (!conn.commit())
        return importFailed(kStageOpenAir);
    conn.close();
    qInfo() << "importOpenAirAirspaces: imported" << count << "airspaces," << leftOut << "left out, from" << total
            << "files in" << folderPath;
    emit importFinished(kStageOpenAir, true);
    return true;
}

// An OpenAIP JSON file replaces the airspaces table. A file that is no JSON object leaves the
// table as it was.
bool DatabaseBuilder::importOpenAIPAirspaces(const QString& dbPath, const QString& jsonPath)
{
    // Opened before the database, so an unreadable file ends the run before a transaction is
    // begun.
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open OpenAIP file:" << jsonPath;
        return importFailed(kStageOpenAip);
    }
    NavDbConnection conn(QStringLiteral("airspace_import"), dbPath);
    if (!beginImport(conn))
        return importFailed(kStageOpenAip);

    int count = 0;
    {
        conn.exec(QStringLiteral("DELETE FROM airspaces"));
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        file.close();
        // Text that does not parse gives a null document, and a top-level array is no object
        // either; both end here. The rows were deleted above, so it is this rollback that brings
        // them back.
        if (!document.isObject()) {
            qWarning() << "Invalid OpenAIP JSON";
            conn.rollback();
            return importFailed(kStageOpenAip);
        }
        navdb::AirspaceWriter writer(conn);
        // A missing "airspace" member, or one that is no array, gives an empty array in Qt. The
        // loop then writes nothing, and the run still commits the emptied table.
        const QJsonArray elements = document.object().value(QLatin1String("airspace")).toArray();
        // One record serves all elements; it is written only after readAirspace has accepted the
        // element.
        openair::Airspace airspace;
        for (const QJsonValue& element : elements) {
            if (!openaip::readAirspace(element.toObject(), airspace))
                continue;
            writeAirspace(writer, airspace);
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
    // Text mode turns line ends into a plain newline. The second open, without it, is tried only
    // when the first fails.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) && !file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open ATC data:" << filePath;
        return importFailed(kStageAtc);
    }
    NavDbConnection conn(QStringLiteral("atc_import"), dbPath);
    if (!beginImport(conn))
        return importFailed(kStageAtc);

    int count = 0;
    {
        navdb::FrequencyWriter writer(conn, navdb::OnConflict::Replace);
        // The whole file is needed at once, because readingFor settles from the content how it is
        // to be read. The same reading then governs both the splitting into lines and the parsing
        // of each line, so the two cannot disagree.
        const QByteArray content = file.readAll();
        file.close();
        const atc::Reading reading = atc::readingFor(content);
        atc::Frequency f;
        for (const QString& line : atc::lines(content, reading)) {
            if (!atc::parseLine(line, reading, f))
                continue;
            writer.write({f.airport, f.type, f.frequency, f.name});
            // Counts lines written, not rows left: two lines with the same key count as 2,
            // although the second replaces the first.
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
    // Opens the database, begins the transaction and creates missing base tables inside it, so a
    // step can also start from a database without them. The transaction is begun only if the open
    // succeeded. Callers must ask ok() before they use the connection.
    RouteFinderStep(const char* connection, const QString& dbPath)
        : m_conn(QString::fromLatin1(connection), dbPath)
    {
        m_ok = m_conn.open() && m_conn.begin();
        if (m_ok)
            m_conn.createMissing(navdb::baseSchemaStatements());
    }
    bool ok() const { return m_ok; }
    NavDbConnection& conn() { return m_conn; }
    QSqlDatabase& db() { return m_conn.database(); }
    // Closes the connection whether or not the commit worked, so the step cannot be used
    // afterwards. Writers built on conn() have to be out of scope by then.
    bool commit()
    {
        const bool committed = m_conn.commit();
        m_conn.close();
        return committed;
    }
    // For a step that finds its input missing. It also undoes the tables that the constructor
    // created, and like commit() it ends the use of the step.
    void rollback()
    {
        m_conn.rollback();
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
    // Ends the run for a step that cannot start or commit. Steps committed before it keep their
    // rows.
    const auto writeFailed = [this]() { return importFailed(kStageRouteFinder); };
    Fields fields;
    // A view that owns no bytes and is set anew for each line. Values needed beyond the current
    // line, such as the current airport or airway name, are therefore copied with toByteArray().
    QByteArrayView line;

    // Fixes
    {
        RouteFinderStep step("rf_wp", dbPath);
        if (!step.ok())
            return writeFailed();
        int count = 0;
        {
            // A fix that conflicts with a stored row is left out and the stored one stays, though
            // it still adds to the count.
            navdb::WaypointWriter writer(step.conn(), navdb::OnConflict::Ignore);
            QFile file(folder.filePath(QStringLiteral("Waypoints.txt")));
            // A missing file is no failure here, nor for Airports.txt and Navaids.txt below: the
            // step commits with a count of 0 and the run goes on.
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                LineReader lines(&file);
                routefinder::Fix fix;
                while (lines.next(line)) {
                    if (!routefinder::parseFix(line, fix, fields))
                        continue;
                    writer.write({fix.ident, fix.lat, fix.lon, "RFIX"});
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
            navdb::AirportWriter airportWriter(step.conn());
            navdb::RunwayWriter runwayWriter(step.conn());
            QFile file(folder.filePath(QStringLiteral("Airports.txt")));
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                LineReader lines(&file);
                routefinder::AirportRecord record;
                // Runway lines do not name their airport; they belong to the last airport line
                // above them. Runways that come before the first airport line are dropped.
                QByteArray currentAirport;
                while (lines.next(line)) {
                    if (!routefinder::parseAirportLine(line, record, fields))
                        continue;
                    if (record.kind == routefinder::AirportRecord::Airport) {
                        // The last two values are the tower flag and the runway count. The row is
                        // written before its runway lines have been read, so the count is given as
                        // 0.
                        airportWriter.write({record.ident, record.name, record.lat, record.lon, record.elevation,
                                             false, 0});
                        ++airports;
                        currentAirport = record.ident.toByteArray();
                    } else if (!currentAirport.isEmpty()) {
                        runwayWriter.write({currentAirport, record.ident, record.length, record.width,
                                            record.heading, record.lat, record.lon, "ASPH", {}});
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
            navdb::NavaidWriter writer(step.conn());
            QFile file(folder.filePath(QStringLiteral("Navaids.txt")));
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                LineReader lines(&file);
                routefinder::Navaid navaid;
                while (lines.next(line)) {
                    if (!routefinder::parseNavaid(line, navaid, fields))
                        continue;
                    // The file gives no range; every navaid is stored with 130 NM.
                    writer.write({navaid.ident, navaid.type, navaid.lat, navaid.lon, navaid.freq, 130.0,
                                  navaid.airport});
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
        // Opened before the DELETE, so a missing file is noticed while the table is still
        // untouched.
        QFile file(folder.filePath(QStringLiteral("ATS.txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning() << "RouteFinder: cannot read" << file.fileName() << "- airways kept";
            // Unlike a missing PROC folder, this does not end the run; the procedures step still
            // follows.
            step.rollback();
        } else {
            int segments = 0;
            int airways = 0;
            {
                step.conn().exec(QStringLiteral("DELETE FROM airways"));
                // The table may come from an import that shaped it with fewer columns. SQLite has
                // no "add if missing" for columns, so each is tried and the error for one that
                // exists is tolerated. This must precede the writer, whose rows fill these
                // columns.
                for (const char* column : {"from_lat REAL DEFAULT 0", "from_lon REAL DEFAULT 0", "to_lat REAL DEFAULT 0",
                                           "to_lon REAL DEFAULT 0", "from_ident TEXT DEFAULT ''",
                                           "to_ident TEXT DEFAULT ''", "min_alt TEXT DEFAULT ''",
                                           "max_alt TEXT DEFAULT ''", "distance REAL DEFAULT 0",
                                           "direction TEXT DEFAULT 'B'"})
                    step.conn().execTolerant(
                        QStringLiteral("ALTER TABLE airways ADD COLUMN %1").arg(QLatin1String(column)));
                navdb::AirwayWriter writer(step.conn(), navdb::AirwayWriter::WaypointIds
                                                            | navdb::AirwayWriter::AltitudeLimits
                                                            | navdb::AirwayWriter::Distance);
                LineReader lines(&file);
                routefinder::AtsRecord record;
                // The name from the last header, which every segment below it takes. A header "A1"
                // followed by two segments gives two rows named "A1", counted as 1 airway and 2
                // segments. A header without a name leaves the former name in force but is counted
                // too.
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
                    writer.write({airway, record.level, record.fromIdent, record.fromLat, record.fromLon,
                                  record.toIdent, record.toLat, record.toLon, record.minAlt, record.maxAlt,
                                  record.distance, "B"});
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
        // Checked before the two DELETEs, so without the folder the stored procedures remain. The
        // run then returns false, although the steps before this one stay committed.
        if (!procFolder.exists()) {
            qWarning() << "RouteFinder PROC directory not found";
            step.rollback();
            return false;
        }
        int procedures = 0;
        int legs = 0;
        int total = 0;
        {
            // Legs carry the name, type and runway of their procedure as text, so both tables are
            // emptied and refilled together, in one transaction. If the commit fails, both keep
            // their former rows.
            step.conn().exec(QStringLiteral("DELETE FROM procedure_legs"));
            step.conn().exec(QStringLiteral("DELETE FROM procedures"));
            // Read from the database, so it includes the airports that the second step has just
            // committed; that step has to come first.
            const QSet<QString> airports = airportIdents(step.db());

            navdb::ProcedureWriter procedureWriter(step.conn());
            navdb::ProcedureLegWriter legWriter(step.conn(), navdb::ProcedureLegWriter::Shape::Base);

            const QFileInfoList files =
                procFolder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
            // Includes files of airports the database does not know, so the number in the closing
            // log line can exceed the files actually read.
            total = int(files.size());
            int fileNumber = 0;
            routefinder::ProcRecord record;
            for (const QFileInfo& info : files) {
                ++fileNumber;
                // The file name is the airport: "egll.txt" gives "EGLL". Only the last suffix is
                // cut, so "egll.old.txt" gives "EGLL.OLD", which has to match an ident as a whole.
                const QString airport = info.completeBaseName().toUpper();
                if (!airports.contains(airport))
                    continue;
                // Comes after the airport check, so progress goes out only when the 500th, 1000th
                // and so on file belongs to a known airport.
                if (fileNumber % 500 == 0)
                    emit importProgress(kStageRfProcedures, fileNumber, total);
                QFile file(info.filePath());
                if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                    continue;
                const QByteArray airportUtf8 = airport.toUtf8();
                // Type, name and runway come from the last header and apply to the legs below it.
                // They are declared inside the loop so that nothing carries over from one
                // airport's file to the next.
                QByteArray type;
                QByteArray name;
                QByteArray runway;
                int seq = 0;
                // Headers already stored for this airport. The same header met again adds no
                // second procedure row, but its legs are still written, numbered from 1 again.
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
                        // The runway is part of the key, so one name for runways 09 and 27 gives
                        // two procedure rows.
                        const QByteArray key = type + ':' + name + ':' + runway;
                        if (!written.contains(key)) {
                            written.insert(key);
                            procedureWriter.write({airportUtf8, type, runway, name});
                            ++procedures;
                        }
                        continue;
                    }
                    // Drops legs that stand before the first named header and those that are not
                    // to be stored. The test comes before the numbering, so a dropped leg leaves
                    // no gap: stored, dropped, stored gives 1 and 2.
                    if (name.isEmpty() || !routefinder::isStoredLeg(record))
                        continue;
                    ++seq;
                    navdb::ProcedureLegWriter::Row leg;
                    leg.airport = airportUtf8;
                    leg.procName = name;
                    leg.procType = type;
                    leg.runway = runway;
                    leg.seq = seq;
                    leg.fixIdent = record.fixIdent;
                    // The region and the three type fields are not taken from the record; every
                    // leg gets them blank, and a speed limit of 0.
                    leg.fixRegion = "";
                    leg.fixType1 = "";
                    leg.fixType2 = "";
                    leg.fixType3 = "";
                    leg.legType = record.legType;
                    leg.lat = record.lat;
                    leg.lon = record.lon;
                    leg.altitude = record.altitude;
                    leg.speedLimit = 0;
                    legWriter.write(leg);
                    ++legs;
                }
            }
        }
        if (!step.commit())
            return writeFailed();
        qInfo() << "RouteFinder: imported" << procedures << "procedures and" << legs << "legs from" << total
                << "PROC files";
    }

    // Reached only when every step has committed, except that the airways step may have been
    // rolled back for want of its file.
    emit importFinished(kStageRouteFinder, true);
    return true;
}
