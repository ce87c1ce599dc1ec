#include "app/settingstab.h"
#include "app/startup.h"
#include "navimport/databasebuilder.h"
#include "navimport/navigraphmsfs.h"

#include "navdbtestutil.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::exec;
using navdbtest::objects;
using navdbtest::rows;

namespace {

// The tables as the MSFS scenery import shapes them, the shapes the overlay writes into.
const QStringList sceneryShape = {
    "CREATE TABLE airports (icao TEXT PRIMARY KEY, name TEXT, lat REAL, lon REAL, elevation INTEGER, city TEXT, "
    "country TEXT, has_tower INTEGER DEFAULT 0, runway_count INTEGER DEFAULT 0, longest_runway TEXT)",
    "CREATE TABLE navaids (id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, type TEXT, lat REAL, lon REAL, "
    "freq REAL, range_nm REAL, airport_icao TEXT)",
    "CREATE TABLE waypoints (id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, lat REAL, lon REAL, type TEXT, "
    "region TEXT)",
    "CREATE TABLE airways (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, level TEXT, from_lat REAL DEFAULT 0, "
    "from_lon REAL DEFAULT 0, to_lat REAL DEFAULT 0, to_lon REAL DEFAULT 0, from_ident TEXT DEFAULT '', "
    "to_ident TEXT DEFAULT '', distance REAL DEFAULT 0, direction TEXT DEFAULT 'B')",
    "CREATE TABLE procedures (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, type TEXT, "
    "runway_ident TEXT, name TEXT)",
    "CREATE TABLE procedure_legs (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, proc_name TEXT, "
    "proc_type TEXT, runway TEXT, transition TEXT, seq INTEGER, fix_ident TEXT, fix_region TEXT, fix_type INTEGER, "
    "leg_type INTEGER, course REAL, dist_or_time REAL, altitude1 REAL, altitude2 REAL, speed_limit REAL, "
    "alt_descriptor INTEGER, turn_direction INTEGER, flyover INTEGER, lat REAL DEFAULT 0, lon REAL DEFAULT 0)",
    "CREATE INDEX idx_wp_ident ON waypoints(ident)",
    "CREATE INDEX idx_nav_ident ON navaids(ident)",
};

} // namespace

class tst_NavigraphMsfsImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    // A folder with the given sub-folders (paths relative to it).
    QString layout(const QStringList& folders)
    {
        const QString root = m_dir.filePath(QStringLiteral("layout%1").arg(++m_serial));
        QDir().mkpath(root);
        for (const QString& folder : folders)
            QDir().mkpath(root + QLatin1Char('/') + folder);
        return root;
    }

private Q_SLOTS:
    void cleanup() { SettingsTab::setNavigraphMsfsDirFunction({}); }

    void recognition_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("root"); // relative; "-" when the import finds no packages
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("jepp");

        QTest::newRow("new names") << QStringList{"navigraph-navdata-base", "navigraph-navdata"} << true << ""
                                   << "navigraph-navdata-base" << "navigraph-navdata";
        QTest::newRow("old names") << QStringList{"navigraph-nav-base", "navigraph-nav-jepp"} << true << ""
                                   << "navigraph-nav-base" << "navigraph-nav-jepp";
        QTest::newRow("mixed names") << QStringList{"navigraph-navdata-base", "navigraph-nav-jepp"} << true << ""
                                     << "navigraph-navdata-base" << "navigraph-nav-jepp";
        QTest::newRow("new names win") << QStringList{"navigraph-navdata-base", "navigraph-nav-base",
                                                      "navigraph-navdata", "navigraph-nav-jepp"}
                                       << true << "" << "navigraph-navdata-base" << "navigraph-navdata";
        QTest::newRow("base alone") << QStringList{"navigraph-navdata-base"} << false << "-" << "" << "";
        QTest::newRow("jepp alone") << QStringList{"navigraph-navdata"} << false << "-" << "" << "";
        QTest::newRow("community") << QStringList{"Packages/Community/navigraph-nav-base",
                                                  "Packages/Community/navigraph-navdata"}
                                   << true << "Packages/Community" << "navigraph-nav-base" << "navigraph-navdata";
        QTest::newRow("base here, both in community")
            << QStringList{"navigraph-nav-base", "Packages/Community/navigraph-nav-base",
                           "Packages/Community/navigraph-navdata"}
            << true << "-" << "navigraph-nav-base" << "";
        QTest::newRow("jepp here, base in community")
            << QStringList{"navigraph-navdata", "Packages/Community/navigraph-navdata-base"} << false << "-"
            << "navigraph-navdata-base" << "";
        QTest::newRow("nothing") << QStringList{"Packages/Community/other"} << false << "-" << "" << "";
        QTest::newRow("other letter case") << QStringList{"Navigraph-Navdata-Base", "Navigraph-Navdata"} << false
                                           << "-" << "" << "";
    }
    void recognition()
    {
        QFETCH(QStringList, folders);
        QFETCH(bool, recognised);
        QFETCH(QString, root);
        QFETCH(QString, base);
        QFETCH(QString, jepp);
        const QString folder = layout(folders);
        QCOMPARE(DatabaseBuilder::isNavigraphMsfsDir(folder), recognised);

        const navigraphmsfs::Packages packages = navigraphmsfs::findPackages(folder);
        const bool found = !packages.base.isEmpty() && !packages.jepp.isEmpty();
        QCOMPARE(found, root != "-");
        if (found) {
            const QString expectedRoot = root.isEmpty() ? folder : QDir(folder).filePath(root);
            QCOMPARE(packages.root, expectedRoot);
            QCOMPARE(packages.base, QDir(expectedRoot).filePath(base));
            QCOMPARE(packages.jepp, QDir(expectedRoot).filePath(jepp));
        } else if (!base.isEmpty()) {
            QCOMPARE(QFileInfo(packages.base).fileName(), base);
        }
    }

    void notAFolder()
    {
        QVERIFY(!DatabaseBuilder::isNavigraphMsfsDir(m_dir.filePath("missing")));
        QVERIFY(!DatabaseBuilder::isNavigraphMsfsDir(QString()));
        const QString file = TestEnv::writeFile(m_dir.filePath("file"), "x");
        QVERIFY(!DatabaseBuilder::isNavigraphMsfsDir(file));
    }

    void excludedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("maintenance") << "maintenance_01.bgl" << true;
        QTest::newRow("Maintenance") << "Maintenance.bgl" << true;
        QTest::newRow("cycle marker") << "AiracCycle.bgl" << true;
        QTest::newRow("cycle marker, upper case") << "AIRACCYCLE_2401.bgl" << true;
        QTest::newRow("navigation data") << "navdata.BGL" << false;
        QTest::newRow("name only containing it") << "my_maintenance.bgl" << false;
    }
    void excludedFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, excluded);
        QCOMPARE(navigraphmsfs::isExcludedBgl(name), excluded);
    }

    void fileList()
    {
        const QString folder = layout({});
        const QString base = folder + "/navigraph-navdata-base";
        const QString jepp = folder + "/navigraph-navdata";
        for (const QString& file : {base + "/scenery/world/a.bgl", base + "/b.BGL", base + "/deep/x/y/c.Bgl",
                                    base + "/maintenance_01.bgl", base + "/AiracCycle.bgl", base + "/notes.txt",
                                    base + "/bgl", jepp + "/scenery/d.bgl", jepp + "/AIRACCycle.bgl"})
            TestEnv::writeFile(file, "x");
        QDir().mkpath(base + "/folder.bgl");

        const QStringList files = navigraphmsfs::bglFiles(navigraphmsfs::findPackages(folder));
        QCOMPARE(files.size(), 4);
        QCOMPARE(files.last(), jepp + "/scenery/d.bgl");
        QStringList baseFiles = files.mid(0, 3);
        baseFiles.sort();
        QCOMPARE(baseFiles, QStringList({base + "/b.BGL", base + "/deep/x/y/c.Bgl", base + "/scenery/world/a.bgl"}));
    }

    void cycleInfoFolder()
    {
        const QString folder = layout({"navigraph-navdata-base/ContentInfo", "navigraph-navdata/ContentInfo"});
        navigraphmsfs::Packages packages = navigraphmsfs::findPackages(folder);
        QCOMPARE(navigraphmsfs::cycleInfoFolder(packages), QString());
        TestEnv::writeFile(folder + "/navigraph-navdata/ContentInfo/cycle_info.txt", "AIRAC cycle : 2401\n");
        QCOMPARE(navigraphmsfs::cycleInfoFolder(packages), folder + "/navigraph-navdata/ContentInfo");
        TestEnv::writeFile(folder + "/navigraph-navdata-base/ContentInfo/cycle_info.txt", "AIRAC cycle : 2402\n");
        QCOMPARE(navigraphmsfs::cycleInfoFolder(packages), folder + "/navigraph-navdata-base/ContentInfo");
    }

    void sectionTypes()
    {
        QCOMPARE(navigraphmsfs::sectionTypeList({34, 3, 19, 23, 24, 32, 3, 99, 34}),
                 QStringLiteral("AIRPORT(3), ILS_VOR(19), NDB(23), MARKER(24), BOUNDARY(32), WAYPOINT(34), 99"));
        QCOMPARE(navigraphmsfs::sectionTypeList({}), QString());
    }

    void nearDuplicates()
    {
        const QString db = m_dir.filePath("dedup.db");
        QVERIFY(exec(db, sceneryShape));
        QVERIFY(exec(db, {
            // The scenery's row and the overlay's within 0.00005 + 0.00003: the overlay's stays.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('PUD', 'VOR', 31.1, 121.8)",
            // 0.00005 + 0.00017 apart: both stay.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('PUD', 'VOR', 31.1, 121.8002)",
            // Another type at the same place: both stay.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('SHA', 'VOR', 31.2, 121.3)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('PUD', 'VOR', 31.10005, 121.80003)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('SHA', 'VORTAC', 31.2, 121.3)",
            // A NULL type matches nothing.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('NUL', NULL, 1, 1)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('NUL', NULL, 1, 1)",

            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC', 10, 10, 'FIX')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC', -30, 150, 'WPT')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC', 10.00002, 10.00002, 'WPT')",

            // The same connection listed at both its waypoints, ends within the tolerance.
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'X', 'Y', 1, 1, 2, 2)",
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'X', 'Y', 1.002, 1.002, 2.002, 2.002)",
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'X', 'Y', 1.01, 1, 2, 2)",
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'Y', 'X', 2, 2, 1, 1)",

            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', 'RW17L', 'P1')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', 'RW17L', 'P1')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', 'RW35R', 'P1')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', NULL, 'P2')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', NULL, 'P2')",

            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_type) "
            "VALUES ('ZSPD', 'P1', 'SID', 'RW17L', 1, 'PD001', 1)",
            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_type) "
            "VALUES ('ZSPD', 'P1', 'SID', 'RW17L', 2, 'PD001', 2)",
            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_type) "
            "VALUES ('ZSPD', 'P1', 'SID', 'RW17L', 1, 'PD001', 3)",
        }));
        const QStringList indexes = objects(db, "index");
        {
            QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "dedup");
            conn.setDatabaseName(db);
            QVERIFY(conn.open());
            QVERIFY(conn.transaction());
            navigraphmsfs::removeNearDuplicates(conn);
            QVERIFY(conn.commit());
            conn.close();
        }
        QSqlDatabase::removeDatabase("dedup");

        QCOMPARE(rows(db, "SELECT ident, COALESCE(type, 'NULL'), lat, lon FROM navaids ORDER BY id"),
                 QList<QVariantList>({{"PUD", "VOR", 31.1, 121.8002},
                                      {"SHA", "VOR", 31.2, 121.3},
                                      {"PUD", "VOR", 31.10005, 121.80003},
                                      {"SHA", "VORTAC", 31.2, 121.3},
                                      {"NUL", "NULL", 1.0, 1.0},
                                      {"NUL", "NULL", 1.0, 1.0}}));
        QCOMPARE(rows(db, "SELECT lat, type FROM waypoints ORDER BY id"),
                 QList<QVariantList>({{-30.0, "WPT"}, {10.00002, "WPT"}}));
        QCOMPARE(rows(db, "SELECT from_ident, from_lat FROM airways ORDER BY id"),
                 QList<QVariantList>({{"X", 1.002}, {"X", 1.01}, {"Y", 2.0}}));
        QCOMPARE(rows(db, "SELECT COALESCE(runway_ident, 'NULL'), name FROM procedures ORDER BY id"),
                 QList<QVariantList>({{"RW17L", "P1"}, {"RW35R", "P1"}, {"NULL", "P2"}, {"NULL", "P2"}}));
        QCOMPARE(rows(db, "SELECT seq, fix_type FROM procedure_legs ORDER BY id"),
                 QList<QVariantList>({{2, 2}, {1, 3}}));
        // The helper indexes are gone again.
        QCOMPARE(objects(db, "index"), indexes);
    }

    // The settings page asks the builder, once start-up has installed it, whether the chosen
    // folder is a Navigraph folder, and asks the user to confirm an incremental update.
    void settingsPageQuestion_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("navigraph");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("emitsChosenFolder");
        const QString update = QStringLiteral("导入 %1 导航数据将增量更新现有数据库 %2，是否继续？");
        const QString overwrite = QStringLiteral("导入 %1 导航数据将覆盖现有数据库 %2，是否继续？");
        QTest::newRow("MSFS 2024, Navigraph folder")
            << 4 << true << update.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << true;
        QTest::newRow("MSFS 2020, Navigraph folder")
            << 3 << true << update.arg("MSFS 2020", "tolmar_navdata_msfs2020.db") << true;
        QTest::newRow("MSFS 2024, other folder")
            << 4 << false << overwrite.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << false;
        QTest::newRow("MSFS 2020, other folder")
            << 3 << false << overwrite.arg("MSFS 2020", "tolmar_navdata_msfs2020.db") << true;
    }
    void settingsPageQuestion()
    {
        QFETCH(int, source);
        QFETCH(bool, navigraph);
        QFETCH(QString, question);
        QFETCH(bool, emitsChosenFolder);
        TestEnv env;
        ScriptedPrompts prompts;
        startup::installNavImportHooks();
        const QString folder = navigraph ? layout({"Packages/Community/navigraph-navdata-base",
                                                   "Packages/Community/navigraph-navdata"})
                                         : layout({"navigraph-navdata-base"});
        SettingsTab page;
        page.findChild<QComboBox*>("sourceBox")->setCurrentIndex(source);
        page.findChild<QComboBox*>("msfsPathBox")->setEditText(folder);
        prompts.buttonAnswers << QMessageBox::Yes;
        QSignalSpy requested(&page, &SettingsTab::importNavDataRequested);
        page.findChild<QPushButton*>("importButton")->click();

        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("确认导入"));
        QCOMPARE(prompts.asked.at(0).text, question);
        QCOMPARE(requested.count(), 1);
        // MSFS 2024 reads its own data from the simulator unless the folder is a Navigraph one.
        QCOMPARE(requested.at(0).at(0).toString(), emitsChosenFolder ? folder : QStringLiteral("facility_api"));
    }
};

QTEST_MAIN(tst_NavigraphMsfsImport)
#include "tst_navigraphmsfsimport.moc"
