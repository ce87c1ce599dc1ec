#include "navimport/databasebuilder.h"

#include "navimport/bulkstatement.h"
#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/textlines.h"
#include "navimport/xplaneformat.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

using namespace textlines;

namespace {
const QString kStageProcedures = QStringLiteral("procedures");
} // namespace

// Departure and arrival procedures of a CIFP folder, one file per airport, for the airports the
// database already holds. The legs table is dropped and recreated inside the import's own
// transaction, so it always ends in the current shape and a failed import keeps the old rows.
bool DatabaseBuilder::importXPlaneCifp(const QString& dbPath, const QString& cifpFolder)
{
    const QDir folder(cifpFolder);
    if (cifpFolder.isEmpty() || !folder.exists()) {
        qWarning() << "CIFP directory not found:" << cifpFolder;
        return importFailed(kStageProcedures);
    }
    NavDbConnection conn(QStringLiteral("cifp_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return importFailed(kStageProcedures);
    QSqlDatabase& db = conn.database();

    int procedureCount = 0;
    int legCount = 0;
    int fileCount = 0;
    {
        QSqlQuery setup(db);
        setup.exec(QStringLiteral("DROP TABLE IF EXISTS procedure_legs"));
        setup.exec(navdb::createProcedureLegsTable());
        setup.exec(navdb::createProcedureLegsIndex());
        setup.exec(QStringLiteral("DELETE FROM procedure_legs"));
        setup.exec(QStringLiteral("DELETE FROM procedures"));
        setup.finish();
        const QSet<QString> airports = airportIdents(db);

        BulkStatement insertProcedure(db, "INSERT INTO procedures (airport_icao, type, runway_ident, name) "
                                          "VALUES (?, ?, ?, ?)");
        BulkStatement insertLeg(db, "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, "
                                    "fix_ident, fix_region, fix_type1, fix_type2, fix_type3, leg_type, lat, lon, "
                                    "altitude, speed_limit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)");

        const QFileInfoList files =
            folder.entryInfoList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
        fileCount = int(files.size());
        Fields fields;
        xplane::CifpLine row;
        QSet<QByteArray> procedureKeys;
        QSet<QByteArray> legKeys;
        QByteArray procKey;
        QByteArray legKey;
        int fileNumber = 0;
        for (const QFileInfo& info : files) {
            ++fileNumber;
            const QString airport = info.completeBaseName().toUpper();
            if (!airports.contains(airport))
                continue;
            const QByteArray airportUtf8 = airport.toUtf8();
            if (fileNumber % 500 == 0)
                emit importProgress(kStageProcedures, fileNumber, fileCount);
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            procedureKeys.clear();
            legKeys.clear();
            LineReader lines(&file);
            QByteArrayView line;
            while (lines.next(line)) {
                if (!xplane::parseCifpLine(line, row, fields))
                    continue;
                procKey.clear();
                procKey.append(row.type).append(':').append(row.name).append(':').append(row.runway);
                if (!procedureKeys.contains(procKey)) {
                    procedureKeys.insert(procKey);
                    insertProcedure.bindText(0, airportUtf8);
                    insertProcedure.bindText(1, row.type);
                    insertProcedure.bindText(2, row.runway);
                    insertProcedure.bindText(3, row.name);
                    insertProcedure.exec();
                    ++procedureCount;
                }
                if (!row.hasLeg)
                    continue;
                legKey = procKey;
                legKey.append(':').append(QByteArray::number(row.seq)).append(':').append(row.fixIdent);
                if (legKeys.contains(legKey))
                    continue;
                legKeys.insert(legKey);
                insertLeg.bindText(0, airportUtf8);
                insertLeg.bindText(1, row.name);
                insertLeg.bindText(2, row.type);
                insertLeg.bindText(3, row.runway);
                insertLeg.bindInt(4, row.seq);
                insertLeg.bindText(5, row.fixIdent);
                insertLeg.bindText(6, row.fixRegion);
                insertLeg.bindText(7, row.fixType1);
                insertLeg.bindText(8, row.fixType2);
                insertLeg.bindText(9, row.fixType3);
                insertLeg.bindText(10, row.legType);
                insertLeg.bindDouble(11, row.altitude);
                insertLeg.bindInt(12, row.speedLimit);
                insertLeg.exec();
                ++legCount;
            }
        }
    }
    if (!conn.commit())
        return importFailed(kStageProcedures);
    conn.close();
    qInfo() << "Imported" << procedureCount << "procedures and" << legCount << "legs from" << fileCount
            << "CIFP files";
    emit importFinished(kStageProcedures, true);
    return true;
}
