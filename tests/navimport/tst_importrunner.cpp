// Whole import runs without a window: an X-Plane installation, a Navigraph data folder and the
// BGL scenery of Prepar3D and MSFS 2020, each read back from the database file with SQL.

#include "navimport/databasebuilder.h"
#include "navimport/importrunner.h"

#include "navdbtestutil.h"
#include "platform/simconnectapi.h"
#include "support/fakesimconnect.h"
#include "support/msfs2024airports.h"
#include "support/sceneryfixture.h"
#include "support/machinefolders.h"
#include "support/testenv.h"
#include "support/xplanefixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <memory>
#include <optional>

using navdbtest::count;
using navdbtest::firstColumn;
using navdbtest::rows;

// The data-driven tests below keep this enum in their columns, and QtTest stores each cell as a
// QVariant, which has to know the type. The macro must stay at global scope and ahead of the first
// addColumn or QFETCH that uses the enum.
Q_DECLARE_METATYPE(ImportRunner::Kind)

using xplanefixture::aptFile;
using xplanefixture::cifpLeg;

namespace {

// The result's counts must be what the file holds.
void verifyCounts(const ImportRunner::Result& result, const QString& db)
{
    // A failing QCOMPARE returns from this helper alone: the test is marked as failed, but the
    // caller goes on with its next line. Both sides are brought to qint64 because QCOMPARE accepts
    // no mixed types.
    QCOMPARE(result.counts.airports, qint64(count(db, QStringLiteral("airports"))));
    QCOMPARE(result.counts.navaids, qint64(count(db, QStringLiteral("navaids"))));
    QCOMPARE(result.counts.waypoints, qint64(count(db, QStringLiteral("waypoints"))));
    QCOMPARE(result.counts.airways, qint64(count(db, QStringLiteral("airways"))));
    QCOMPARE(result.counts.procedures, qint64(count(db, QStringLiteral("procedures"))));
    QCOMPARE(result.counts.procedureLegs, qint64(count(db, QStringLiteral("procedure_legs"))));
    // The table name differs from the field name here: airportMetadata is counted in aptmeta.
    QCOMPARE(result.counts.airportMetadata, qint64(count(db, QStringLiteral("aptmeta"))));
}

// Turns the recorded stageFinished signals into text in the order they were emitted, so one list
// comparison covers names, order and outcome. A stage that ended well gives "navaids", a failed
// one gives for example "msfs_scenery:false".
QStringList stagesOf(const QSignalSpy& spy)
{
    QStringList stages;
    for (const QList<QVariant>& args : spy)
        stages << args.at(0).toString() + (args.at(1).toBool() ? QString() : QStringLiteral(":false"));
    return stages;
}

} // namespace

// Each test writes its source folder below a temporary directory, runs an ImportRunner on it and
// compares the result, the signals and the database file. The slots ending in _data supply the
// rows for the test of the same name, and init() and cleanup() give every row a directory of its
// own.
class tst_ImportRunner : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can replace it for every row. Deleting the object removes the
    // folder with all sources and databases in it, so no row sees what an earlier one wrote.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Built on paths inside m_dir, so it has to be created after that directory and released
    // before it.
    std::unique_ptr<ScopedMachineFolders> m_machineFolders;

    // Builds the name without creating anything; the fixture writers or mkpath make the folders.
    // It may be called only between init() and cleanup(), while m_dir is set.
    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    // A target whose folder is a regular file: no database can ever be made there.
    QString unusableTarget() const
    {
        // A path that continues below a regular file fails whatever rights the user has, whereas
        // an administrator could still write into a folder marked read-only. The plain file has to
        // be written before the path is used, or the run could create the folder itself.
        const QString file = path("plain-file");
        sceneryfixture::writeFile(file, "not a folder");
        return file + QStringLiteral("/nav.db");
    }

    // A folder of each kind that holds everything its import needs.
    QString writeSource(ImportRunner::Kind kind)
    {
        // Returns the folder to hand to the runner, which is not in every case the folder the
        // fixture was given. The switch has no default label, so a compiler that checks switches
        // over enums can point out a kind added later.
        switch (kind) {
        case ImportRunner::Kind::XPlane:
            xplanefixture::writeInstallation(path("X-Plane 12"), path("outside/Pack"));
            return path("X-Plane 12");
        case ImportRunner::Kind::NavigraphFolder:
            // The four files belong together: the airway runs from TOBAK, defined in
            // earth_fix.dat, to FFM, one of the two navaids in earth_nav.dat, and the departure
            // TOBAK1A uses FFM as well. navigraphFolder() counts on this content, two navaids, one
            // waypoint and one airway segment, so a change here has to be made there too.
            TestEnv::writeFile(path("navigraph/earth_nav.dat"), xplanefixture::navaidFile());
            TestEnv::writeFile(path("navigraph/earth_fix.dat"), "I\n1101 Version\n50.20 8.70 TOBAK\n99\n");
            TestEnv::writeFile(path("navigraph/earth_awy.dat"),
                               "I\n1100 Version\n\nTOBAK ED 11 FFM ED 3 N 2 180 460 UL607\n99\n");
            TestEnv::writeFile(path("navigraph/CIFP/EDDF.dat"), cifpLeg("SID", 10, "TOBAK1A", "FFM"));
            return path("navigraph");
        case ImportRunner::Kind::Prepar3D: {
            const auto tree = sceneryfixture::writeP3dTree(path("P3D"), path("area"));
            // The run uses the simulator's own scenery list, found under ProgramData.
            QFile cfg(tree.sceneryCfg);
            // The copy goes below the same "programdata" folder that init() passed to
            // ScopedMachineFolders. If the two paths drift apart, the run no longer finds the
            // list.
            if (cfg.open(QIODevice::ReadOnly))
                sceneryfixture::writeFile(path("programdata/Lockheed Martin/Prepar3D v5/Scenery.CFG"), cfg.readAll());
            return tree.root;
        }
        // Both kinds leave the switch for the return below it, which writes the MSFS tree. The
        // tests here ask for a source of MSFS 2020 only; msfs2024() sets up its own.
        case ImportRunner::Kind::Msfs2020:
        case ImportRunner::Kind::Msfs2024:
            break;
        }
        return sceneryfixture::writeMsfsTree(path("msfs")).localCache;
    }

private Q_SLOTS:
    // QtTest calls this before every test function and, where there is a data table, before every
    // row of it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Keeps the run away from the real simulator settings of the machine the test runs on.
        // Nothing here writes to "emptyhome", and "programdata" receives a file only from the
        // Prepar3D case of writeSource().
        m_machineFolders = std::make_unique<ScopedMachineFolders>(m_dir->filePath(QStringLiteral("programdata")),
                                                                  m_dir->filePath(QStringLiteral("emptyhome")));
    }
    void cleanup()
    {
        // The reverse of the order in init(): the folder override must end while the directory it
        // points into still exists.
        m_machineFolders.reset();
        m_dir.reset();
    }

    // The two files make a Navigraph data folder only when both lie directly in it. The second row
    // takes the CIFP file away and the third moves both files below "Custom Data"; either change
    // turns the answer into X-Plane.
    void xplaneFolderKind_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<ImportRunner::Kind>("kind");
        QTest::newRow("Navigraph data folder") << QStringList{"earth_nav.dat", "CIFP/EDDF.dat"}
                                               << ImportRunner::Kind::NavigraphFolder;
        QTest::newRow("earth_nav.dat alone") << QStringList{"earth_nav.dat"} << ImportRunner::Kind::XPlane;
        QTest::newRow("X-Plane installation")
            << QStringList{"Custom Data/earth_nav.dat", "Custom Data/CIFP/EDDF.dat"} << ImportRunner::Kind::XPlane;
    }
    void xplaneFolderKind()
    {
        // The files carry a header and the end mark but no records, so the answer has to come from
        // which files exist and where. The function is static and needs neither a runner nor a
        // database.
        QFETCH(QStringList, files);
        QFETCH(ImportRunner::Kind, kind);
        for (const QString& file : files)
            TestEnv::writeFile(path("folder/") + file, "I\n99\n");
        QCOMPARE(ImportRunner::xplaneFolderKind(path("folder")), kind);
    }

    // The whole chain into a new database: user data over default data, the enabled packs'
    // airports (the absolute one outside the installation too), the procedures kept at the end.
    void xplaneChain()
    {
        const QString root = path("X-Plane 12");
        xplanefixture::writeInstallation(root, path("outside/Pack"));
        const QString db = path("xp.db");
        // The sources are already known after construction, which is why hasSources() can be asked
        // before anything runs.
        ImportRunner runner(ImportRunner::Kind::XPlane, root, db);
        QVERIFY(runner.hasSources());
        // The spy has to be attached before run(), because run() does all its work before it
        // returns and a later spy would miss every stage.
        QSignalSpy stages(&runner, &ImportRunner::stageFinished);
        const ImportRunner::Result result = runner.run();

        QVERIFY(result.started);
        QCOMPARE(result.finalStage, QStringLiteral("procedures"));
        QVERIFY(result.success);
        QVERIFY(!result.navigraphOverlay);
        QCOMPARE(result.failedStages, QStringList());
        // The airway import reports no stage of its own; the airports do not report when the
        // procedures follow.
        QCOMPARE(stagesOf(stages), (QStringList{"navaids", "waypoints", "procedures"}));
        // ORDER BY makes the comparison independent of the order in which the files were read. The
        // extra parentheses keep the macro from taking the commas inside the braces as further
        // arguments; a list with a single entry does without them.
        QCOMPARE(firstColumn(db, "SELECT icao FROM airports ORDER BY icao"), (QStringList{"EDDF", "EDFE", "EDFZ"}));
        QCOMPARE(firstColumn(db, "SELECT ident FROM navaids ORDER BY ident"), (QStringList{"FFM", "ROD"}));
        QCOMPARE(firstColumn(db, "SELECT ident FROM waypoints ORDER BY ident"), (QStringList{"ANEKI", "TOBAK"}));
        QCOMPARE(firstColumn(db, "SELECT name FROM procedures"), QStringList{"TOBAK1A"});
        // The fixed numbers are needed beside verifyCounts(), which only checks that result and
        // file agree and would also accept zero on both sides.
        QCOMPARE(result.counts.airports, qint64(3));
        QCOMPARE(result.counts.procedures, qint64(1));
        verifyCounts(result, db);
    }

    // The chain reports for the whole chain, each file its share by size: two airport files of
    // about one size fill the bar's two halves in turn, and the value never goes back.
    void xplaneProgressNeverGoesBack()
    {
        // Needs two airport files of nearly equal size, one global and one in a custom pack, so
        // that each gets about half of the bar. The padding is the same 25000 lines in both, and
        // the real airport data adds little to it.
        const QString root = path("xp");
        const QByteArray padding(25000, '\n'); // blank lines count as lines read
        TestEnv::writeFile(root + "/Global Scenery/Global Airports/Earth nav data/apt.dat",
                           "I\n" + padding + aptFile("EDDF", 50.03, 8.53));
        TestEnv::writeFile(root + "/Custom Scenery/P/Earth nav data/apt.dat", "I\n" + padding + aptFile("EDFE", 49.96, 8.64));
        TestEnv::writeFile(root + "/Custom Scenery/scenery_packs.ini", "SCENERY_PACK Custom Scenery/P/\n");
        ImportRunner runner(ImportRunner::Kind::XPlane, root, path("xp.db"));
        QSignalSpy progress(&runner, &ImportRunner::progress);
        QVERIFY(runner.run().success);
        // 10000 and 20000 of about 25000 lines in each file.
        QCOMPARE(progress.size(), 4);
        QList<int> values;
        for (const QList<QVariant>& report : progress)
            values << report.at(0).toInt();
        // With even halves the four values lie near 20, 40, 70 and 90: 10000 of 25000 lines is 40
        // percent of a half, 20000 lines is 80 percent, and the second file adds 50. Only the
        // order and the halves are checked, because the few lines besides the padding shift the
        // exact values a little.
        QVERIFY(values.at(0) < values.at(1) && values.at(1) < 50);
        QVERIFY(50 <= values.at(2) && values.at(2) < values.at(3) && values.at(3) < 100);
        // The same line counts in the second file must come out exactly one file's share higher,
        // by the example above 70 - 20 and 90 - 40. A scale that differed between the files would
        // break this even with rising values.
        QCOMPARE(values.at(2) - values.at(0), values.at(3) - values.at(1));
    }

    // start() runs the import on a thread of its own and brings the result back; a run cancelled
    // before it starts writes nothing after the step it is in (the navaids of a Navigraph folder,
    // the first step of its own, are done before the run looks).
    void startedRun_data()
    {
        // The cancelled rows cover two kinds because they stop at different points: the Navigraph
        // folder has written its navaids by the time the run looks at the request.
        QTest::addColumn<ImportRunner::Kind>("kind");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("X-Plane") << ImportRunner::Kind::XPlane << false;
        QTest::newRow("X-Plane cancelled") << ImportRunner::Kind::XPlane << true;
        QTest::newRow("Navigraph folder cancelled") << ImportRunner::Kind::NavigraphFolder << true;
    }
    void startedRun()
    {
        QFETCH(ImportRunner::Kind, kind);
        QFETCH(bool, cancel);
        const QString db = path("started.db");
        ImportRunner runner(kind, writeSource(kind), db);
        // Collects the threads that emitted stage reports. It is filled while the import runs and
        // read only after the result has come back.
        QSet<QThread*> reporting;
        // The direct connection makes the lambda run in whichever thread emits the signal, and
        // that is the thing to find out. The default connection type would queue the call to the
        // thread of this object, so the test's own thread would be recorded every time.
        connect(
            &runner, &ImportRunner::stageFinished, this, [&reporting] { reporting.insert(QThread::currentThread()); },
            Qt::DirectConnection);
        // Empty until finished arrives, so has_value() tells a result apart from no result yet.
        std::optional<ImportRunner::Result> result;
        // Here the default connection is wanted: with this object as context the lambda runs in
        // the test's thread, and result is not written from the worker.
        connect(&runner, &ImportRunner::finished, this, [&result](const ImportRunner::Result& r) { result = r; });
        // The request is made before start(), so the runner has to keep it until the import looks.
        // If start() cleared it, the run would finish normally and the check of cancelled would
        // fail.
        if (cancel)
            runner.cancel();
        runner.start();
        // The macro processes events while it waits, and a result sent from another thread is
        // delivered only that way. The 20 seconds are a limit; the wait ends as soon as the result
        // is there.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(result->cancelled, cancel);
        QCOMPARE(result->success, !cancel);
        // An empty set passes too, so a cancelled run is free to report no stage at all.
        QVERIFY(!reporting.contains(QThread::currentThread()));
        // The navaids are left out of the check on purpose, since the Navigraph row may already
        // hold them. Waypoints and procedures come later in both kinds and must be missing.
        if (cancel) {
            QVERIFY(firstColumn(db, QStringLiteral("SELECT ident FROM waypoints")).isEmpty());
            QVERIFY(firstColumn(db, QStringLiteral("SELECT name FROM procedures")).isEmpty());
        } else {
            QCOMPARE(result->counts.airports, qint64(3));
            verifyCounts(*result, db);
        }
    }

    // Exactly one "airports" report, from the last airport import; the procedures, when there
    // are any, end the run instead.
    void xplaneFinalStage_data()
    {
        // The number of packs must not change the reports: zero and three packs expect the same
        // stages. With procedures the "airports" entry disappears from the list altogether, and
        // "waypoints" is missing in all rows because this test writes no earth_fix.dat.
        QTest::addColumn<bool>("procedures");
        QTest::addColumn<int>("customPacks");
        QTest::addColumn<QString>("finalStage");
        QTest::addColumn<QStringList>("stages");
        QTest::newRow("no custom airports") << false << 0 << "airports" << QStringList{"navaids", "airports"};
        QTest::newRow("three custom airports") << false << 3 << "airports" << QStringList{"navaids", "airports"};
        QTest::newRow("procedures, no custom airports")
            << true << 0 << "procedures" << QStringList{"navaids", "procedures"};
        QTest::newRow("procedures, three custom airports")
            << true << 3 << "procedures" << QStringList{"navaids", "procedures"};
    }
    void xplaneFinalStage()
    {
        QFETCH(bool, procedures);
        QFETCH(int, customPacks);
        QFETCH(QString, finalStage);
        QFETCH(QStringList, stages);
        const QString root = path("xp");
        TestEnv::writeFile(root + "/Global Scenery/Global Airports/Earth nav data/apt.dat", aptFile("EDDF", 50.03, 8.53));
        TestEnv::writeFile(root + "/Resources/default data/earth_nav.dat", xplanefixture::navaidFile());
        if (procedures)
            TestEnv::writeFile(root + "/Resources/default data/CIFP/EDDF.dat", cifpLeg("SID", 10, "TOBAK1A", "FFM"));
        QByteArray ini = "I\n1000 Version\nSCENERY\n\n";
        // Starts with the global airport that every row has. The codes added below, EDF0 to EDF2,
        // sort after EDDF, so the list is already in the order the query returns.
        QStringList expectedAirports{"EDDF"};
        // Each pass adds a pack with an airport of its own: i = 2 gives folder P2, airport EDF2
        // and latitude 51. Different codes matter, because airports with the same code could not
        // be told apart in the table.
        for (int i = 0; i < customPacks; ++i) {
            const QByteArray icao = "EDF" + QByteArray::number(i);
            TestEnv::writeFile(root + "/Custom Scenery/P" + QString::number(i) + "/Earth nav data/apt.dat",
                               aptFile(icao, 49 + i, 8));
            ini += "SCENERY_PACK Custom Scenery/P" + QByteArray::number(i) + "/\n";
            expectedAirports << QString::fromLatin1(icao);
        }
        TestEnv::writeFile(root + "/Custom Scenery/scenery_packs.ini", ini);

        const QString db = path("xp.db");
        ImportRunner runner(ImportRunner::Kind::XPlane, root, db);
        // Checks before the run that the packs were found and that the global airport file is not
        // counted among them. Without this, a wrong airport list later on could come from either
        // the search or the import.
        QCOMPARE(runner.xplaneSources().customAirports.size(), qsizetype(customPacks));
        QSignalSpy spy(&runner, &ImportRunner::stageFinished);
        const ImportRunner::Result result = runner.run();
        QCOMPARE(result.finalStage, finalStage);
        QVERIFY(result.success);
        QCOMPARE(stagesOf(spy), stages);
        QCOMPARE(firstColumn(db, "SELECT icao FROM airports ORDER BY icao"), expectedAirports);
        verifyCounts(result, db);
    }

    // Without an airport file nothing starts and nothing is written.
    void xplaneWithoutAptDat()
    {
        // A navaid file is present, so this is not simply an empty folder: it shows that navaids
        // alone are not enough for a run.
        const QString root = path("xp");
        TestEnv::writeFile(root + "/Resources/default data/earth_nav.dat", xplanefixture::navaidFile());
        const QString db = path("xp.db");
        ImportRunner runner(ImportRunner::Kind::XPlane, root, db);
        QVERIFY(!runner.hasSources());
        QSignalSpy spy(&runner, &ImportRunner::stageFinished);
        const ImportRunner::Result result = runner.run();
        // Neither started nor success is set, which a caller can tell from a run that began and
        // failed; failedRuns() expects started to be true.
        QVERIFY(!result.started);
        QVERIFY(!result.success);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!QFile::exists(db));
    }

    // A failed stage on the way is reported and logged, but the final stage decides.
    void xplaneFailedStageOnTheWay()
    {
        const QString root = path("xp");
        TestEnv::writeFile(root + "/Global Scenery/Global Airports/Earth nav data/apt.dat", aptFile("EDDF", 50.03, 8.53));
        // A navaid "file" that is a folder cannot be read.
        QVERIFY(QDir().mkpath(root + "/Custom Data/earth_nav.dat"));
        const QString db = path("xp.db");
        ImportRunner runner(ImportRunner::Kind::XPlane, root, db);
        const ImportRunner::Result result = runner.run();
        // The two results are independent: a stage can be listed as failed while success stays
        // true, because success follows the final stage. A caller that wants to know about partial
        // failures has to look at failedStages.
        QCOMPARE(result.failedStages, QStringList{"navaids"});
        QCOMPARE(result.finalStage, QStringLiteral("airports"));
        QVERIFY(result.success);
        QCOMPARE(firstColumn(db, "SELECT icao FROM airports"), QStringList{"EDDF"});
    }

    void navigraphFolder()
    {
        const QString folder = writeSource(ImportRunner::Kind::NavigraphFolder);
        const QString db = path("navigraph.db");
        ImportRunner runner(ImportRunner::Kind::NavigraphFolder, folder, db);
        const ImportRunner::Result result = runner.run();
        QVERIFY(result.started);
        QCOMPARE(result.finalStage, QStringLiteral("navigraph_native"));
        QVERIFY(result.success);
        QCOMPARE(firstColumn(db, "SELECT ident FROM navaids ORDER BY ident"), (QStringList{"FFM", "ROD"}));
        // FFM is one end of the airway, yet it must not appear here: the airway's navaid end does
        // not become a waypoint of its own.
        QCOMPARE(firstColumn(db, "SELECT ident FROM waypoints"), QStringList{"TOBAK"});
        QCOMPARE(result.counts.navaids, qint64(2));
        QCOMPARE(result.counts.waypoints, qint64(1));
        QCOMPARE(result.counts.airways, qint64(1));
        verifyCounts(result, db);
    }

    // The BGL scenery of Prepar3D and MSFS 2020: the simulators' own lists decide what is read.
    void bglScenery_data()
    {
        // Both trees share the three waypoints but differ in their airports, so the expected
        // airports are a column and the waypoints are fixed in the test.
        QTest::addColumn<ImportRunner::Kind>("kind");
        QTest::addColumn<QString>("finalStage");
        QTest::addColumn<QStringList>("airports");
        QTest::newRow("Prepar3D") << ImportRunner::Kind::Prepar3D << "p3d_scenery"
                                  << QStringList{"ZSHC", "ZSNJ", "ZSOF", "ZSSS"};
        QTest::newRow("MSFS 2020") << ImportRunner::Kind::Msfs2020 << "msfs_scenery" << QStringList{"ZBAA", "ZSPD"};
    }
    void bglScenery()
    {
        QFETCH(ImportRunner::Kind, kind);
        QFETCH(QString, finalStage);
        QFETCH(QStringList, airports);
        const QString folder = writeSource(kind);
        const QString db = path("scenery.db");
        ImportRunner runner(kind, folder, db);
        QSignalSpy progress(&runner, &ImportRunner::progress);
        // Neither tree is given Navigraph's packages, so the overlay must not start although this
        // test never calls setNavigraphOverlayAllowed().
        QSignalSpy overlay(&runner, &ImportRunner::overlayStarted);
        const ImportRunner::Result result = runner.run();
        QVERIFY(result.started);
        QCOMPARE(result.finalStage, finalStage);
        QVERIFY(result.success);
        QVERIFY(!result.navigraphOverlay);
        QCOMPARE(overlay.count(), 0);
        QCOMPARE(firstColumn(db, "SELECT icao FROM airports ORDER BY icao"), airports);
        QCOMPARE(firstColumn(db, "SELECT ident FROM waypoints ORDER BY ident"), (QStringList{"ALPHA", "BRAVO", "CHARL"}));
        QCOMPARE(result.counts.airports, qint64(airports.size()));
        verifyCounts(result, db);
        QVERIFY(!progress.isEmpty());
        // The last report is 98, not 100. Code that waits for a full bar to recognise the end
        // would wait forever; the end is known from the result.
        QCOMPARE(progress.last().at(0).toInt(), 98);
    }

    // MSFS 2020 with Navigraph's packages beside the scenery: laid over it on the same database,
    // unless the caller does not allow it or the scenery import failed.
    void msfsNavigraphOverlay_data()
    {
        // "allowed" is the caller's setting and "overlay" whether the overlay actually ran. The
        // last row has them differ: it is allowed, but the failed scenery import stops it.
        QTest::addColumn<bool>("scenery");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<QString>("finalStage");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("stages");
        QTest::newRow("overlay") << true << true << true << "navigraph_msfs" << true
                                 << QStringList{"msfs_scenery", "navigraph_msfs"};
        QTest::newRow("overlay not allowed") << true << false << false << "msfs_scenery" << true
                                             << QStringList{"msfs_scenery"};
        QTest::newRow("scenery failed") << false << true << false << "msfs_scenery" << false
                                        << QStringList{"msfs_scenery:false"};
    }
    void msfsNavigraphOverlay()
    {
        QFETCH(bool, scenery);
        QFETCH(bool, allowed);
        QFETCH(bool, overlay);
        QFETCH(QString, finalStage);
        QFETCH(bool, success);
        QFETCH(QStringList, stages);
        const QString root = path("msfs");
        // The packages are written in every row and the scenery only in some. That gives the
        // failing row a folder with packages but nothing to lay them over.
        if (scenery)
            sceneryfixture::writeMsfsTree(root);
        sceneryfixture::writeNavigraphPackages(root);
        // Makes sure the packages are recognised in this folder. Otherwise the two rows without an
        // overlay would also pass if the fixture were broken.
        QVERIFY(DatabaseBuilder::isNavigraphMsfsDir(root));
        const QString db = path("msfs.db");
        ImportRunner runner(ImportRunner::Kind::Msfs2020, root, db);
        // Has to be set before run(), which decides on the overlay during the same call.
        runner.setNavigraphOverlayAllowed(allowed);
        QSignalSpy started(&runner, &ImportRunner::overlayStarted);
        QSignalSpy spy(&runner, &ImportRunner::stageFinished);
        const ImportRunner::Result result = runner.run();
        QCOMPARE(result.navigraphOverlay, overlay);
        QCOMPARE(started.count(), overlay ? 1 : 0);
        QCOMPARE(result.finalStage, finalStage);
        QCOMPARE(result.success, success);
        QCOMPARE(stagesOf(spy), stages);
        if (success)
            verifyCounts(result, db);
        else
            QCOMPARE(result.counts.airports, qint64(0));
        if (overlay) // The packages' VOR joins the scenery's navaids.
            QVERIFY(firstColumn(db, "SELECT ident FROM navaids").count(QStringLiteral("PUD")) >= 1);
    }

    // MSFS 2024: the facilities through the lent connection, then Navigraph's packages over them
    // from the run's folder or, when that lacks them, from the folder the chooser names. The
    // facilities' end is reported before the overlay starts, so the caller can take its
    // connection back first.
    void msfs2024_data()
    {
        // "asked" is how often the folder chooser is called. It stays 0 when the facilities fail,
        // when the run's own folder has the packages and when the overlay is forbidden, so a user
        // is not asked in vain.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("events");
        const QStringList plain{"msfs2024"};
        const QStringList laid{"msfs2024", "overlayStarted", "navigraph_msfs"};
        QTest::newRow("no connection") << "no connection" << false << false << 0 << QStringList{"msfs2024:false"};
        QTest::newRow("facilities refused") << "refused" << false << false << 0 << QStringList{"msfs2024:false"};
        QTest::newRow("no Navigraph folder chosen") << "none chosen" << true << false << 1 << plain;
        QTest::newRow("chosen folder without the packages") << "plain folder chosen" << true << false << 1 << plain;
        QTest::newRow("own folder holds the packages") << "own folder" << true << true << 0 << laid;
        QTest::newRow("chosen folder holds the packages") << "packages chosen" << true << true << 1 << laid;
        QTest::newRow("overlay not allowed") << "not allowed" << true << false << 0 << plain;
    }
    void msfs2024()
    {
        QFETCH(QString, setup);
        QFETCH(bool, success);
        QFETCH(bool, overlay);
        QFETCH(int, asked);
        QFETCH(QStringList, events);
        // The declaration order matters, since locals are destroyed in reverse: the runner goes
        // first, then the connection it borrowed, then the simulator and the fake it was built on.
        FakeSimConnect fake;
        FakeFacilitySimulator sim(&fake);
        sim.airports = {msfs2024airports::airport("ENGM", 60.19, 11.10), msfs2024airports::airport("ENBR", 60.29, 5.22)};
        if (setup == QLatin1String("refused"))
            sim.facilityAnswer = FakeFacilitySimulator::Answer::ExceptionsOnly;
        std::unique_ptr<platform::SimConnectConnection> connection;
        fake.open("Tolmar", 0, &connection);
        QVERIFY(connection);
        const QString packages = path("navigraph");
        // The packages exist in every row. What differs is whether the run learns of them, through
        // its own folder or through the chooser.
        sceneryfixture::writeNavigraphPackages(packages);
        QVERIFY(QDir().mkpath(path("plain")));

        const QString db = path("msfs2024.db");
        // The other rows pass an empty folder, so the only way left to the packages is the
        // chooser.
        ImportRunner runner(ImportRunner::Kind::Msfs2024, setup == QLatin1String("own folder") ? packages : QString(), db);
        // The connection is open in this row too and merely not handed over, which tests the
        // runner without one. The runner gets a plain pointer, and the test keeps ownership.
        if (setup != QLatin1String("no connection"))
            runner.setSimConnectConnection(connection.get());
        runner.setNavigraphOverlayAllowed(setup != QLatin1String("not allowed"));
        int chooserCalls = 0;
        // The three answers are the packages folder, an existing folder without packages, and an
        // empty string for a choice that was cancelled. The lambda refers to local variables,
        // which is fine because run() calls it before they go out of scope.
        runner.setNavigraphFolderChooser([&] {
            ++chooserCalls;
            if (setup == QLatin1String("packages chosen"))
                return packages;
            return setup == QLatin1String("plain folder chosen") ? path("plain") : QString();
        });
        // Both signals write into one list, so their order relative to each other can be checked.
        // Two separate spies would record each signal but not that the facilities' end came before
        // overlayStarted.
        QStringList seen;
        QObject::connect(&runner, &ImportRunner::stageFinished, [&seen](const QString& stage, bool ok) {
            seen << stage + (ok ? QString() : QStringLiteral(":false"));
        });
        QObject::connect(&runner, &ImportRunner::overlayStarted, [&seen] { seen << QStringLiteral("overlayStarted"); });

        const ImportRunner::Result result = runner.run();
        QCOMPARE(seen, events);
        QCOMPARE(chooserCalls, asked);
        QCOMPARE(result.success, success);
        QCOMPARE(result.navigraphOverlay, overlay);
        QCOMPARE(result.finalStage, overlay ? QStringLiteral("navigraph_msfs") : QStringLiteral("msfs2024"));
        // The failing rows end here. With a failed facilities stage the counts stay zero and the
        // overlay is not tried, so there is no imported data to compare.
        if (!success) {
            QCOMPARE(result.failedStages, QStringList{"msfs2024"});
            QCOMPARE(result.counts.airports, qint64(0));
            return;
        }
        verifyCounts(result, db);
        QCOMPARE(result.counts.airports, qint64(2));
        // The packages' VOR joins the simulator's navaids.
        QCOMPARE(firstColumn(db, "SELECT ident FROM navaids").contains(QStringLiteral("PUD")), overlay);
    }

    // Runs that cannot succeed: a target that can never be written (every kind ends on its
    // final stage with a failure, and no counts are read), or a folder with nothing to read.
    void failedRuns_data()
    {
        // "emptyFolder" picks the cause: true means a folder without data and a writable target,
        // false means complete data and a target that cannot be created. X-Plane has no empty row
        // because such a run does not start, see xplaneWithoutAptDat().
        QTest::addColumn<ImportRunner::Kind>("kind");
        QTest::addColumn<bool>("emptyFolder");
        QTest::addColumn<QString>("finalStage");
        QTest::newRow("X-Plane, unwritable target") << ImportRunner::Kind::XPlane << false << "procedures";
        QTest::newRow("Navigraph data folder, unwritable target")
            << ImportRunner::Kind::NavigraphFolder << false << "navigraph_native";
        QTest::newRow("Prepar3D, unwritable target") << ImportRunner::Kind::Prepar3D << false << "p3d_scenery";
        QTest::newRow("MSFS 2020, unwritable target") << ImportRunner::Kind::Msfs2020 << false << "msfs_scenery";
        QTest::newRow("Navigraph data folder, empty folder")
            << ImportRunner::Kind::NavigraphFolder << true << "navigraph_native";
        QTest::newRow("Prepar3D, empty folder") << ImportRunner::Kind::Prepar3D << true << "p3d_scenery";
        QTest::newRow("MSFS 2020, empty folder") << ImportRunner::Kind::Msfs2020 << true << "msfs_scenery";
    }
    void failedRuns()
    {
        QFETCH(ImportRunner::Kind, kind);
        QFETCH(bool, emptyFolder);
        QFETCH(QString, finalStage);
        QVERIFY(QDir().mkpath(path("empty")));
        const QString folder = emptyFolder ? path("empty") : writeSource(kind);
        const QString db = emptyFolder ? path("nav.db") : unusableTarget();
        ImportRunner runner(kind, folder, db);
        const ImportRunner::Result result = runner.run();
        // These runs count as started: the failure shows in success and failedStages, and
        // finalStage still names the stage the kind normally ends on.
        QVERIFY(result.started);
        QCOMPARE(result.finalStage, finalStage);
        QVERIFY(!result.success);
        QVERIFY(!result.failedStages.isEmpty());
        QCOMPARE(result.counts.airports, qint64(0));
        QCOMPARE(result.counts.navaids, qint64(0));
        // Checked for the unusable target only. With an empty folder the target is writable, and
        // the test leaves open whether a file was created.
        if (!emptyFolder)
            QVERIFY(!QFile::exists(db));
    }
};

// Supplies main() with an application object and its event loop, which startedRun() needs to
// receive its result. The moc file has to be included below because the Q_OBJECT class is defined
// in this source file.
QTEST_MAIN(tst_ImportRunner)
#include "tst_importrunner.moc"
