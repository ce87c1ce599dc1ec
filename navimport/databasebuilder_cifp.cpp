/*
 * Replaces the stored procedures and their legs with those read from a folder of X-Plane CIFP
 * files. A file's name gives the airport; its lines are parsed one after another into a single
 * reused row, which yields a procedure the first time its key appears and a leg if the line holds
 * one. Two key sets drop repeats within a file before the writers see them. Everything runs in the
 * transaction begun by beginImport, and the early exits after that leave it uncommitted and report
 * the stage as failed.
 */
#include "navimport/databasebuilder.h"

#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/navtablewriters.h"
#include "navimport/textlines.h"
#include "navimport/xplaneformat.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <charconv>

using namespace textlines;

namespace {
const QString kStageProcedures = QStringLiteral("procedures");

// Whether `key` is new to `seen`, which then holds it. The key's buffer is reused for every row
// and keeps its capacity; only a key seen for the first time is copied.
bool firstSeen(QSet<QByteArray>& seen, const QByteArray& key)
{
    if (seen.contains(key))
        return false;
    // Inserting the key itself would share its buffer with the set, and the caller's next change
    // to the key would have to allocate a new one.
    seen.insert(QByteArray(key.constData(), key.size()));
    return true;
}
} // namespace

// Departure and arrival procedures of a CIFP folder, one file per airport, for the airports the
// database already holds. The legs table is dropped and recreated inside the import's own
// transaction, so it always ends in the current shape and a failed import keeps the old rows.
bool DatabaseBuilder::importXPlaneCifp(const QString& dbPath, const QString& cifpFolder)
{
    const QDir folder(cifpFolder);
    // The empty path needs its own test, because QDir takes it as the current directory, which
    // exists.
    if (cifpFolder.isEmpty() || !folder.exists()) {
        qWarning() << "CIFP directory not found:" << cifpFolder;
        return importFailed(kStageProcedures);
    }
    NavDbConnection conn(QStringLiteral("cifp_import"), dbPath);
    if (!beginImport(conn))
        return importFailed(kStageProcedures);
    QSqlDatabase& db = conn.database();

    int procedureCount = 0;
    int legCount = 0;
    int fileCount = 0;
    {
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS procedure_legs"));
        conn.exec(navdb::createProcedureLegsTable());
        conn.exec(QStringLiteral("DELETE FROM procedure_legs"));
        // Unlike the legs table, the procedures table keeps its shape and is only emptied.
        conn.exec(QStringLiteral("DELETE FROM procedures"));
        const QSet<QString> airports = airportIdents(db);

        navdb::ProcedureWriter procedureWriter(conn);
        navdb::ProcedureLegWriter legWriter(conn, navdb::ProcedureLegWriter::Shape::Base);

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
            // Cancelling is looked at between files, so a file already begun is read to its end.
            if (cancelRequested())
                return importFailed(kStageProcedures);
            ++fileNumber;
            // The name is upper-cased to match the stored idents: eddf.dat stands for EDDF.
            const QString airport = info.completeBaseName().toUpper();
            if (!airports.contains(airport))
                continue;
            const QByteArray airportUtf8 = airport.toUtf8();
            if (fileNumber % 500 == 0)
                emit importProgress(kStageProcedures, fileNumber, fileCount);
            QFile file(info.filePath());
            // A file that cannot be opened is passed over and does not fail the import.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The keys do not contain the airport, so they must be emptied for each file;
            // otherwise a procedure named like one of an earlier airport would be dropped.
            procedureKeys.clear();
            legKeys.clear();
            LineReader lines(&file);
            QByteArrayView line;
            while (lines.next(line)) {
                if (!xplane::parseCifpLine(line, row, fields))
                    continue;
                // truncate(0) keeps the allocated buffer for the next line, which clear() would
                // release.
                procKey.truncate(0);
                procKey.append(row.type).append(':').append(row.name).append(':').append(row.runway);
                // A procedure spans several lines with the same type, name and runway; only the
                // first writes its row. This comes before the leg test, so a line without a leg
                // can still introduce a procedure.
                if (firstSeen(procedureKeys, procKey)) {
                    procedureWriter.write({airportUtf8, row.type, row.runway, row.name});
                    ++procedureCount;
                }
                if (!row.hasLeg)
                    continue;
                char seq[16];
                // to_chars writes no terminating zero, so the length is taken from the end pointer
                // it returns.
                const auto seqEnd = std::to_chars(seq, seq + sizeof seq, row.seq).ptr;
                legKey.truncate(0);
                // Sequence number and fix together identify a leg within its procedure: number 20
                // with the same fix twice is kept once, while number 20 with another fix is a
                // second leg.
                legKey.append(procKey).append(':').append(QByteArrayView(seq, seqEnd - seq)).append(':').append(
                    row.fixIdent);
                if (!firstSeen(legKeys, legKey))
                    continue;
                // CIFP legs carry no position of their own.
                navdb::ProcedureLegWriter::Row leg;
                leg.airport = airportUtf8;
                leg.procName = row.name;
                leg.procType = row.type;
                leg.runway = row.runway;
                leg.seq = row.seq;
                leg.fixIdent = row.fixIdent;
                leg.fixRegion = row.fixRegion;
                leg.fixType1 = row.fixType1;
                leg.fixType2 = row.fixType2;
                leg.fixType3 = row.fixType3;
                leg.legType = row.legType;
                leg.altitude = row.altitude1;
                leg.altitude2 = row.altitude2;
                // The descriptor qualifies the altitudes, so it is stored only when at least one
                // of them is present.
                if (row.altitude1 || row.altitude2)
                    leg.altitudeDescriptor = row.altitudeDescriptor;
                if (row.speedLimit)
                    leg.speedLimit = *row.speedLimit;
                leg.course = row.course;
                leg.theta = row.theta;
                leg.rho = row.rho;
                leg.distance = row.distance;
                if (!row.recommendedNavaid.isEmpty())
                    leg.recommendedNavaid = row.recommendedNavaid;
                legWriter.write(leg);
                ++legCount;
            }
        }
        // Made once over all legs rather than kept up to date leg by leg.
        conn.exec(navdb::createProcedureLegsIndex());
    }
    // Both writers went out of scope with the block above, before the transaction is committed.
    if (!conn.commit())
        return importFailed(kStageProcedures);
    // Closed before importFinished is emitted, so a directly connected receiver can open the file
    // while this connection no longer holds it.
    conn.close();
    // The counts are rows handed to the writers, and the file count includes files skipped for
    // airports the database does not hold.
    qInfo() << "Imported" << procedureCount << "procedures and" << legCount << "legs from" << fileCount
            << "CIFP files";
    emit importFinished(kStageProcedures, true);
    return true;
}
