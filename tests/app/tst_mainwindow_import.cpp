#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "navdata/navdataprovider.h"
#include "support/processliststandin.h"
#include "support/sceneryfixture.h"
#include "support/scriptedprompts.h"
#include "support/sqlitefilelock.h"
#include "support/testenv.h"
#include "support/xplanefixture.h"

#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

using xplanefixture::cifpLeg;

QStringList column(const QString& dbPath, const QString& sql)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next())
                values << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return values;
}

// An X-Plane 12 folder to import, and the database file the import writes, held by the test until
// it lets go, so the import waits for it.
struct HeldImport
{
    explicit HeldImport(TestEnv& env)
        : root(env.workPath(QStringLiteral("X-Plane 12")))
        , db(env.appPath(QStringLiteral("tolmar_navdata_xp11.db")))
        , lock(db)
    {
        xplanefixture::writeInstallation(root, env.workPath(QStringLiteral("elsewhere/Pack")));
    }
    const QString root;
    const QString db;
    SqliteFileLock lock;
};

} // namespace

class tst_MainWindowImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ProcessListStandIn::none(); }
    void cleanup() { ProcessListStandIn::none(); }

    void xplaneChainFromSettingsPage()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        const QString root = env.workPath(QStringLiteral("X-Plane 12"));
        xplanefixture::writeInstallation(root, env.workPath(QStringLiteral("elsewhere/Pack")));
        ScriptedPrompts prompts;
        MainWindow w;
        w.onImportNavData(root);

        const QString db = env.appPath(QStringLiteral("tolmar_navdata_xp11.db"));
        // The disabled pack is left out; the absolute one outside the installation is read.
        QCOMPARE(column(db, "SELECT icao FROM airports ORDER BY icao"), (QStringList{"EDDF", "EDFE", "EDFZ"}));
        // User data wins over the default data.
        QCOMPARE(column(db, "SELECT ident FROM navaids ORDER BY ident"), (QStringList{"FFM", "ROD"}));
        QVERIFY(!column(db, "SELECT COUNT(*) FROM procedures").value(0, "0").startsWith('0'));
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), db);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入完成"));
        QVERIFY(prompts.asked.at(0).text.startsWith(QStringLiteral("已导入 3 个机场, 2 个导航设施, 2 个航路点, 1 个航路段, 1 个离场/进场程序\n数据库: ")));
        // The window reloads the database on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(w.navData()->airport(QStringLiteral("EDFE")).icao, QStringLiteral("EDFE"), 5000);
    }

    // A folder with earth_nav.dat and CIFP is a Navigraph data folder, not an X-Plane installation.
    void navigraphDataFolder()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        const QString folder = env.workPath(QStringLiteral("navigraph"));
        TestEnv::writeFile(folder + "/earth_nav.dat",
                           "I\n1150 Version\n3 50.05 8.64 300 11490 130 1.0 FFM ENRT ED FRANKFURT VOR/DME\n99\n");
        TestEnv::writeFile(folder + "/earth_fix.dat", "I\n1101 Version\n50.20 8.70 TOBAK\n99\n");
        TestEnv::writeFile(folder + "/CIFP/EDDF.dat", cifpLeg("SID", 10, "TOBAK1A", "FFM"));
        ScriptedPrompts prompts;
        MainWindow w;
        w.onImportNavData(folder);
        const QString db = env.appPath(QStringLiteral("tolmar_navdata_xp11.db"));
        QCOMPARE(column(db, "SELECT ident FROM navaids"), QStringList{"FFM"});
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入完成"));
        QVERIFY(prompts.asked.at(0).text.startsWith(QStringLiteral("已导入 1 导航设施, 1 航路点, 0 航路段")));
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), db);
    }

    // The message names where the chosen simulator keeps its airport file.
    void missingAptDatWarns_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("path");
        QTest::newRow("X-Plane 11") << 0 << "tolmar_navdata_xp11.db"
                                    << "Resources/default scenery/default apt dat/Earth nav data/apt.dat";
        QTest::newRow("X-Plane 12") << 1 << "tolmar_navdata_xp12.db"
                                    << "Global Scenery/Global Airports/Earth nav data/apt.dat";
    }
    void missingAptDatWarns()
    {
        QFETCH(int, source);
        QFETCH(QString, database);
        QFETCH(QString, path);
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("importTargetSource"), source);
        ScriptedPrompts prompts;
        MainWindow w;
        w.onImportNavData(env.workPath(QStringLiteral("empty")));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入失败"));
        QVERIFY(prompts.asked.at(0).text.startsWith(QStringLiteral("未找到 apt.dat")));
        QCOMPARE(prompts.asked.at(0).text.section(QLatin1Char('\n'), 1), QStringLiteral("期望路径: ") + path);
        QVERIFY(!QFile::exists(env.appPath(database)));
    }

    // The import runs beside the window. It starts while the test holds the database file, so it
    // waits for the file; meanwhile the window's thread runs a timer, which lets the file go, and
    // the import then goes through.
    void windowRunsDuringImport()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        HeldImport held(env);
        QVERIFY(held.lock.locked());
        ScriptedPrompts prompts;
        MainWindow w;
        bool ticked = false;
        QTimer::singleShot(0, &w, [&] {
            ticked = true;
            held.lock.release();
        });
        w.onImportNavData(held.root);
        QVERIFY(ticked);
        QCOMPARE(column(held.db, "SELECT ident FROM navaids ORDER BY ident"), (QStringList{"FFM", "ROD"}));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入完成"));
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), held.db);
    }

    // Cancel in the progress dialog, pressed while the import waits for the file: the steps after
    // the running one do not run, and the database is not remembered for the next start.
    void cancelStopsImport()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("navDbPath"), QStringLiteral("previous.db"));
        HeldImport held(env);
        QVERIFY(held.lock.locked());
        ScriptedPrompts prompts;
        MainWindow w;
        bool pressed = false;
        QTimer::singleShot(0, &w, [&] {
            const QList<QProgressDialog*> dialogs = w.findChildren<QProgressDialog*>();
            if (dialogs.size() == 1) {
                if (auto* cancel = dialogs.first()->findChild<QPushButton*>()) {
                    cancel->click();
                    pressed = true;
                }
            }
            held.lock.release();
        });
        w.onImportNavData(held.root);
        QVERIFY(pressed);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入已取消"));
        // Whether or not the first step had begun, no airport and no procedure was written.
        QVERIFY(column(held.db, "SELECT icao FROM airports").isEmpty());
        QVERIFY(column(held.db, "SELECT name FROM procedures").isEmpty());
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), QStringLiteral("previous.db"));
    }

    void sceneryImports_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("airport");
        QTest::newRow("MSFS 2020") << 3 << "tolmar_navdata_msfs2020.db" << "ZBAA";
        QTest::newRow("Prepar3D") << 2 << "tolmar_navdata_p3d.db" << "ZSSS";
    }
    void sceneryImports()
    {
        QFETCH(int, source);
        QFETCH(QString, database);
        QFETCH(QString, airport);
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("importTargetSource"), source);
        QString folder;
        if (source == 3) {
            folder = sceneryfixture::writeMsfsTree(env.workPath(QStringLiteral("msfs"))).localCache;
        } else {
            const auto tree = sceneryfixture::writeP3dTree(env.workPath(QStringLiteral("p3d")),
                                                           env.workPath(QStringLiteral("area")));
            folder = tree.root;
            qputenv("ProgramData", env.workPath(QStringLiteral("programdata")).toUtf8());
            TestEnv::writeFile(env.workPath(QStringLiteral("programdata/Lockheed Martin/Prepar3D v5/Scenery.CFG")),
                               [&] {
                                   QFile f(tree.sceneryCfg);
                                   return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                               }());
        }
        ScriptedPrompts prompts;
        MainWindow w;
        w.onImportNavData(folder);
        qunsetenv("ProgramData");
        const QString db = env.appPath(database);
        QVERIFY(column(db, "SELECT icao FROM airports").contains(airport));
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), db);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入完成"));
        QVERIFY(prompts.asked.at(0).text.startsWith(QStringLiteral("已导入 ")));
        QTRY_VERIFY_WITH_TIMEOUT(!w.navData()->airport(airport).icao.isEmpty(), 5000);
    }

    // An MSFS 2020 folder that also holds Navigraph's packages: one run, the dialog relabelled for
    // the overlay, and only the overlay's summary.
    void msfs2020WithNavigraphOverlay()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("importTargetSource"), 3);
        const QString root = env.workPath(QStringLiteral("msfs"));
        sceneryfixture::writeMsfsTree(root);
        sceneryfixture::writeNavigraphPackages(root);
        ScriptedPrompts prompts;
        MainWindow w;
        w.onImportNavData(root);
        const QString db = env.appPath(QStringLiteral("tolmar_navdata_msfs2020.db"));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入完成"));
        QVERIFY(prompts.asked.at(0).text.startsWith(QStringLiteral("MSFS 2020 + Navigraph 导入完成\n")));
        // The overlay brings airways: the summary counts them as well.
        const QString airways = column(db, "SELECT COUNT(*) FROM airways").value(0);
        QVERIFY2(prompts.asked.at(0).text.contains(QStringLiteral(", %1 个航路段\n").arg(airways)),
                 qPrintable(prompts.asked.at(0).text));
        QVERIFY(prompts.asked.at(0).text.endsWith(QStringLiteral("数据库: ") + db));
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), db);
        const QList<QProgressDialog*> dialogs = w.findChildren<QProgressDialog*>();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->labelText(), QStringLiteral("叠加 Navigraph 增量数据中..."));
        QVERIFY(!dialogs.first()->isVisible());
    }

    // A database that cannot be written ends with a failure, and is not remembered for the next start.
    void failedFinalStageIsReported()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("navDbPath"), QStringLiteral("previous.db"));
        const QString root = env.workPath(QStringLiteral("X-Plane 12"));
        xplanefixture::writeInstallation(root, env.workPath(QStringLiteral("elsewhere/Pack")));
        // The target database's name is taken by a folder, so nothing can be written there.
        QDir().mkpath(env.appPath(QStringLiteral("tolmar_navdata_xp11.db")));
        ScriptedPrompts prompts;
        MainWindow w;
        w.onImportNavData(root);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入失败"));
        QVERIFY(prompts.asked.at(0).text.contains(QStringLiteral("procedures")));
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), QStringLiteral("previous.db"));
    }
};

QTEST_MAIN(tst_MainWindowImport)
#include "tst_mainwindow_import.moc"
