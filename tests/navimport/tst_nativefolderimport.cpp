/*
 * Runs the import of a native navigation data folder on small hand-written text files and checks
 * the tables, the cycle keys and the order of the importFinished signals. A test makes a folder,
 * fills in the parts it needs, takes a database that already has one airport and an older cycle,
 * and then imports. The navaid file is the one required part: without it nothing is imported,
 * while other parts may be absent or fail and the run still succeeds.
 */
#include "navimport/databasebuilder.h"

#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::count;
using navdbtest::exec;
using navdbtest::rows;

class tst_NativeFolderImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Shared by database and folder names, so the numbers have gaps but no name is used twice.
    int m_serial = 0;

    QString freshDb()
    {
        // The scenery import ran before: the airport the procedures belong to is known.
        const QString db = m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial));
        DatabaseBuilder().createSchema(db);
        // The old cycle 2313 shows what the import does to the cycle keys: it is replaced by 2401
        // when the folder has a cycle file, removed when it has none, and kept when the import is
        // refused.
        exec(db, {"INSERT INTO airports (icao, name) VALUES ('EDDF', 'FRANKFURT')",
                  "INSERT INTO navdata_meta (key, value) VALUES ('cycle_major', '2313')"});
        return db;
    }
    QString freshFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("navdata%1").arg(++m_serial));
        QDir().mkpath(folder);
        return folder;
    }
    static void writeNav(const QString& folder)
    {
        // The header names cycle 2401, yet onlyNavaids expects no cycle key after importing this
        // file. The recorded cycle comes from cycle_info.txt and not from here.
        TestEnv::writeFile(folder + "/earth_nav.dat", "I\n1150 Version - data cycle 2401\n"
                                                      "3 50.1 8.1 0 11480 130 1.0 FFM ENRT ED FRANKFURT VOR\n99\n");
    }
    // Everything a native folder may hold besides the navaid file.
    static void writeOptionalParts(const QString& folder)
    {
        // The parts depend on each other. The airway V9 runs from ABC, defined in earth_fix.dat,
        // to FFM, defined in earth_nav.dat, and its own line has no coordinates. The procedure
        // line does not name its airport either, which comes from the file name EDDF.dat. ATC
        // lists are left to the tests, which put them under different folder names.
        TestEnv::writeFile(folder + "/earth_fix.dat", "I\n1101 Version\n50.0 8.0 ABC ENRT ED\n99\n");
        TestEnv::writeFile(folder + "/earth_awy.dat", "I\n1100 Version\n\nABC ED 11 FFM ED 3 N 1 0 180 V9\n99\n");
        TestEnv::writeFile(folder + "/CIFP/EDDF.dat",
                           "SID:010,5,TOBAK1A,RW25C,ABC,ED,E,A,E, , ,IF, , , , , , , , , , , , , ;\n");
        TestEnv::writeFile(folder + "/earth_aptmeta.dat", "I\n1000 Version\n"
                                                          "EDDF ED 50.03 8.56 364 large 13123 x 5000 FL70\n99\n");
        TestEnv::writeFile(folder + "/airspaces/ed.txt", "AC D\nAN FRANKFURT CTR\nDP 50:00:00 N 008:00:00 E\n"
                                                             "DP 50:06:00 N 008:06:00 E\nDP 50:00:00 N 008:12:00 E\n");
        TestEnv::writeFile(folder + "/cycle_info.txt", "AIRAC cycle    : 2401\nRevision       : 2\n"
                                                       "Data provider  : Navigraph\n");
    }

private Q_SLOTS:
    void completeFolder()
    {
        const QString folder = freshFolder();
        writeNav(folder);
        writeOptionalParts(folder);
        // "Data" does not contain "atc", so its list must be ignored although the file itself has
        // the right name. The other two folders both match, whatever their letter case.
        TestEnv::writeFile(folder + "/Data/atc.dat", "EDDF 118.0 5 Wrong Folder\n");
        TestEnv::writeFile(folder + "/ATC/atc.dat", "EDDF 119.9 5 Tower A\n");
        TestEnv::writeFile(folder + "/atc_backup/atc.dat", "EDDF 118.5 5 Tower B\n");
        // Only the sub-folder the folder lists first is read.
        QString firstAtc;
        // An unsorted listing follows the file system, so either folder may come first. The test
        // repeats the search the same way and expects the tower name from whichever folder it
        // meets, instead of fixing one.
        for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            if (name.contains("atc", Qt::CaseInsensitive)) {
                firstAtc = name;
                break;
            }
        }
        const QString expectedTower = firstAtc == "ATC" ? "Tower A" : "Tower B";

        const QString db = freshDb();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(builder.importNavigraphNative(db, folder));

        QStringList stages;
        for (const QVariantList& signal : finished) {
            QVERIFY2(signal.at(1).toBool(), qPrintable(signal.at(0).toString()));
            stages << signal.at(0).toString();
        }
        // The order is part of the check, with the signal for the whole run at the end. The airway
        // step reports no stage of its own, so its result shows only in the airways table.
        QCOMPARE(stages, QStringList({"navaids", "waypoints", "procedures", "aptmeta", "airspaces_openair",
                                      "atc_navigraph", "navigraph_native"}));
        QCOMPARE(rows(db, "SELECT ident, type FROM navaids"), QList<QVariantList>({{"FFM", "VOR"}}));
        QCOMPARE(rows(db, "SELECT ident FROM waypoints"), QList<QVariantList>({{"ABC"}}));
        // The airway found both its ends: the fix and navaid imports ran before it.
        QCOMPARE(rows(db, "SELECT name, from_ident, from_lat, to_ident, to_lat FROM airways"),
                 QList<QVariantList>({{"V9", "ABC", 50.0, "FFM", 50.1}}));
        QCOMPARE(rows(db, "SELECT airport_icao, name, runway_ident FROM procedures"),
                 QList<QVariantList>({{"EDDF", "TOBAK1A", "25C"}}));
        QCOMPARE(rows(db, "SELECT icao, trans_level FROM aptmeta"), QList<QVariantList>({{"EDDF", "FL70"}}));
        QCOMPARE(rows(db, "SELECT name, type FROM airspaces"), QList<QVariantList>({{"FRANKFURT CTR", "CLASS_D"}}));
        QCOMPARE(rows(db, "SELECT airport_icao, type, name FROM frequencies"),
                 QList<QVariantList>({{"EDDF", "TWR", expectedTower}}));
        // The revision line of cycle_info.txt becomes cycle_minor, and the old value 2313 is gone
        // from cycle_major.
        QCOMPARE(rows(db, "SELECT key, value FROM navdata_meta ORDER BY key"),
                 QList<QVariantList>({{"cycle_major", "2401"}, {"cycle_minor", "2"}, {"provider", "Navigraph"}}));
    }

    void onlyNavaids()
    {
        const QString folder = freshFolder();
        writeNav(folder);
        // An "airspaces" file is no folder of OpenAir files; a "Data" folder is no ATC folder.
        TestEnv::writeFile(folder + "/airspaces", "AC D\n");
        TestEnv::writeFile(folder + "/Data/atc.dat", "EDDF 118.0 5 Tower\n");
        const QString db = freshDb();
        // A row from before the run shows that a skipped step leaves its table alone: the count
        // must still be 1 afterwards.
        exec(db, {"INSERT INTO airspaces (name) VALUES ('OLD')"});
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(builder.importNavigraphNative(db, folder));
        // A part that is not there is skipped without a signal. Two signals arrive, one for the
        // navaids and one for the run.
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0), QVariantList({"navaids", true}));
        QCOMPARE(finished.at(1), QVariantList({"navigraph_native", true}));
        QCOMPARE(count(db, "navaids"), 1);
        QCOMPARE(count(db, "airspaces"), 1);
        QCOMPARE(count(db, "frequencies"), 0);
        // Without "cycle_info.txt" the cycle keys are removed.
        QCOMPARE(count(db, "navdata_meta"), 0);
    }

    void failingStepDoesNotStopTheRun()
    {
        const QString folder = freshFolder();
        writeNav(folder);
        writeOptionalParts(folder);
        QDir(folder + "/CIFP").removeRecursively();
        // The folder name matches but there is no list inside, so the ATC step runs and fails.
        // Removing the CIFP folder covers the other case, a part that is merely absent.
        TestEnv::writeFile(folder + "/ATC/readme.md", "no list here");
        const QString db = freshDb();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        // The expected warning has to be announced before the import runs. It is also a check,
        // since Qt Test fails the function when an announced message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No atc.dat or .dat found in "));
        QVERIFY(builder.importNavigraphNative(db, folder));
        // The failed ATC step is reported as false just before the final signal, which is still
        // true, and the cycle is recorded all the same.
        QCOMPARE(finished.at(finished.count() - 2), QVariantList({"atc_navigraph", false}));
        QCOMPARE(finished.last(), QVariantList({"navigraph_native", true}));
        QCOMPARE(count(db, "procedures"), 0);
        QCOMPARE(rows(db, "SELECT value FROM navdata_meta WHERE key = 'cycle_major'"), QList<QVariantList>({{"2401"}}));
    }

    void withoutNavaidFile()
    {
        const QString folder = freshFolder();
        writeOptionalParts(folder);
        TestEnv::writeFile(folder + "/ATC/atc.dat", "EDDF 119.9 5 Tower\n");
        const QString db = freshDb();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^importNavigraphNative: earth_nav.dat not found in "));
        QVERIFY(!builder.importNavigraphNative(db, folder));
        // One signal means that no step was started, although the other files are complete. The
        // required file is looked for before anything is written, so the tables stay empty and the
        // cycle stays 2313.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"navigraph_native", false}));
        QCOMPARE(count(db, "waypoints"), 0);
        QCOMPARE(count(db, "airspaces"), 0);
        QCOMPARE(count(db, "frequencies"), 0);
        QCOMPARE(rows(db, "SELECT value FROM navdata_meta"), QList<QVariantList>({{"2313"}}));

        // An announced message covers one appearance, so the second import needs its own. A
        // missing folder gives the same warning as a folder without the navaid file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^importNavigraphNative: earth_nav.dat not found in "));
        QVERIFY(!builder.importNavigraphNative(db, m_dir.filePath("missing")));
    }
};

// Nothing here needs a window, so the tests run on a core application. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_NativeFolderImport)
#include "tst_nativefolderimport.moc"
