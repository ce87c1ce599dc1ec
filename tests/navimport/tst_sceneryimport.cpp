// MSFS 2020 and Prepar3D scenery: the configuration files, the folder discovery and whole imports
// of scenery trees holding synthetic BGL files, read back from the database file.

#include "navdbtestutil.h"

#include "navimport/databasebuilder.h"
#include "navimport/scenerydiscovery.h"
#include "support/sceneryfixture.h"
#include "support/machinefolders.h"
#include "support/scopedenv.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using navdbtest::count;
using navdbtest::firstColumn;
using navdbtest::rows;
using navdbtest::value;
using sceneryfixture::writeFile;

namespace {

// Records the two import signals of one builder. A spy holds only what is emitted after it
// connects, so an object of this type must be built before the import call it watches. In the
// tests it is declared after its builder, so it is destroyed first and the spies never outlive
// their sender.
struct Signals
{
    explicit Signals(DatabaseBuilder& b)
        : progress(&b, &DatabaseBuilder::importProgress)
        , finished(&b, &DatabaseBuilder::importFinished)
    {
    }
    // Picks the progress emissions whose first argument is the given stage and returns their two
    // numbers in emission order: ("p3d_scenery", 50, 120) becomes {50, 120}. Comparing its result
    // with the whole spy's size, as msfsImport does, shows that no other stage was reported.
    QList<QList<int>> progressOf(const QString& stage) const
    {
        QList<QList<int>> out;
        for (const QList<QVariant>& args : progress) {
            if (args.at(0).toString() == stage)
                out << QList<int>{args.at(1).toInt(), args.at(2).toInt()};
        }
        return out;
    }
    // The spies are connected in the initializer list, so recording starts as soon as the object
    // exists.
    QSignalSpy progress;
    QSignalSpy finished;
};

// The six steps that end a successful import for both simulators. An import of fewer than 50 files
// reports just these; larger ones put their per-file steps in front, so the tests concatenate the
// two lists.
QList<QList<int>> writerProgress()
{
    return {{50, 100}, {90, 100}, {92, 100}, {94, 100}, {96, 100}, {98, 100}};
}

} // namespace

// QtTest runs the private slots as test functions, and a slot whose name ends in _data fills the
// rows for the slot without that ending. The text parsers in the scenery namespace are called
// directly on literals, while DatabaseBuilder is run on trees written below the temporary folder,
// its result being read back from the database file with SQL.
class tst_SceneryImport : public QObject
{
    Q_OBJECT

private:
    // One folder per test run, held by pointer so that init and cleanup can replace it between
    // runs and between data rows.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Built from a path inside m_dir, so it is created after that folder and released before it.
    std::unique_ptr<ScopedMachineFolders> m_machineFolders;

    // Only joins the name to the temporary folder and creates nothing. It dereferences m_dir, so
    // it works between init and cleanup but not in a _data function, which QtTest runs before
    // init.
    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    // What a scenery import of the fixture writes from its airport and navigation files.
    static void verifyAirportRows(const QString& db, const QString& ident)
    {
        // A failing QCOMPARE in this helper marks the test as failed but returns only from the
        // helper, so the calling test goes on. The runway_count of 4 counts runway ends, not
        // strips: it agrees with the four runway rows checked next.
        QCOMPARE(rows(db, QStringLiteral("SELECT name, elevation, has_tower, runway_count FROM airports WHERE icao = '%1'")
                              .arg(ident)),
                 (QList<QVariantList>{{ident + " Intl", 13, 1, 4}}));
        // Each strip gives two rows, one per end, stored one after the other with headings 180
        // degrees apart: 170 and 350, then 90 and 270. Length, width and surface are the same for
        // both ends. Ordering by id pins the order of insertion too.
        QCOMPARE(rows(db, QStringLiteral("SELECT ident, length, width, heading, surface FROM runways "
                                         "WHERE airport_icao = '%1' ORDER BY id").arg(ident)),
                 (QList<QVariantList>{{"17L", 9843, 148, 170.0, "ASPH"},
                                      {"35R", 9843, 148, 350.0, "ASPH"},
                                      {"9", 6562, 98, 90.0, "CONC"},
                                      {"27", 6562, 98, 270.0, "CONC"}}));
        // The expected ident is built from the airport's first two letters, so ZSPD gives IZS and
        // ZBAA gives IZB. ZSSS and ZSHC both give IZS, which is why the row is selected by airport
        // and not by ident.
        QCOMPARE(rows(db, QStringLiteral("SELECT ident, type, freq, airport_icao FROM navaids WHERE airport_icao = '%1'")
                              .arg(ident)),
                 (QList<QVariantList>{{"I" + ident.left(2), "ILS", 110.3, ident}}));
        QCOMPARE(rows(db, QStringLiteral("SELECT type, frequency, name FROM frequencies WHERE airport_icao = '%1' "
                                         "ORDER BY id").arg(ident)),
                 (QList<QVariantList>{{"TWR", 118.7, "TOWER"}, {"ATIS", 127.85, "ATIS"}}));
        QCOMPARE(firstColumn(db, QStringLiteral("SELECT type FROM parkings WHERE airport_icao = '%1' ORDER BY id").arg(ident)),
                 (QStringList{"GATE", "RAMP_GA"}));
        // The edges below refer to these three nodes as 0, 1 and 2. msfsImport expects the same
        // numbers for both of its airports, so node ids count from zero within each airport and
        // are not unique across the table.
        QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM taxiway_nodes WHERE airport_icao = '%1'").arg(ident)).toInt(), 3);
        QCOMPARE(rows(db, QStringLiteral("SELECT from_node_id, to_node_id, restriction, taxiway_name FROM taxiway_edges "
                                         "WHERE airport_icao = '%1' ORDER BY rowid").arg(ident)),
                 (QList<QVariantList>{{0, 1, "taxi", "A"}, {1, 2, "parking", "B"}}));
        // The approach is stored before the departure, and each procedure names the runway end it
        // belongs to, using the idents of the runways table.
        QCOMPARE(rows(db, QStringLiteral("SELECT type, runway_ident, name FROM procedures WHERE airport_icao = '%1' "
                                         "ORDER BY id").arg(ident)),
                 (QList<QVariantList>{{"A_ILS", "35R", "ILS-35R"}, {"SID", "17L", "DEP1A"}}));
        // Legs are read by seq, since their order is the meaning of the procedure; the same three
        // fixes in another order would be a different route and must fail here.
        QCOMPARE(firstColumn(db, QStringLiteral("SELECT fix_ident FROM procedure_legs WHERE airport_icao = '%1' "
                                           "AND proc_name = 'DEP1A' ORDER BY seq").arg(ident)),
                 (QStringList{"ALPHA", "BRAVO", "RW17L"}));
    }

    // Checks what belongs to no airport. Both simulator imports call it with the same
    // expectations, so a change to the rows written for one simulator must hold for the other as
    // well.
    static void verifyNavRows(const QString& db)
    {
        // The NULL filter leaves out the ILS rows tied to an airport, which verifyAirportRows
        // covers. ISS is an ILS that has no airport, so it has to show up here beside the VOR and
        // the NDB.
        QCOMPARE(rows(db, QStringLiteral("SELECT ident, type, freq FROM navaids WHERE airport_icao IS NULL ORDER BY id")),
                 (QList<QVariantList>{{"PUD", "VOR", 114.6}, {"NK", "NDB", 350.0}, {"ISS", "ILS", 109.5}}));
        // Joining the columns in SQL turns each row into one string, so a plain string list can be
        // compared. A NULL in either column would make the whole string NULL and the comparison
        // fail.
        QCOMPARE(firstColumn(db, QStringLiteral("SELECT ident || ':' || type FROM waypoints ORDER BY id")),
                 (QStringList{"ALPHA:WPT", "BRAVO:WPT", "CHARL:WPT"}));
        // Each connection comes from both of its waypoints; CHARL -> PUD ends at the VOR.
        QCOMPARE(firstColumn(db, QStringLiteral("SELECT name || ' ' || level || ' ' || from_ident || '-' || to_ident "
                                           "FROM airways ORDER BY id")),
                 (QStringList{"A1 HIGH ALPHA-BRAVO", "A1 HIGH BRAVO-CHARL", "A1 HIGH ALPHA-BRAVO",
                              "A1 HIGH CHARL-PUD", "A1 HIGH BRAVO-CHARL"}));
        // A row counts only when both ends have coordinates: zero fails the test, and so does
        // NULL, since comparing NULL with 0 is not true in SQL. All five rows must pass, including
        // the one that ends at PUD, whose position is not that of a waypoint.
        QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM airways WHERE from_lat != 0 AND from_lon != 0 "
                                          "AND to_lat != 0 AND to_lon != 0")).toInt(), 5);
        // The boundary is one text of latitude,longitude pairs separated by semicolons. The three
        // corners are listed once, without repeating the first one to close the ring.
        QCOMPARE(rows(db, QStringLiteral("SELECT name, type, bottom_alt, top_alt, boundary FROM airspaces")),
                 (QList<QVariantList>{{"TMA", "TMA", 0, 10000, "31.25,121.5;31.2,121.9;31.3,121.8"}}));
    }

private Q_SLOTS:
    // QtTest calls this before each test function and before each row of a data-driven one, so no
    // row sees files left by an earlier row.
    void init()
    {
        // Has to come first, because the machine folders below take a path inside this directory.
        m_dir = std::make_unique<QTemporaryDir>();
        // No machine folders unless a test names them.
        m_machineFolders =
            std::make_unique<ScopedMachineFolders>(QString(), m_dir->filePath(QStringLiteral("emptyhome")));
    }
    // Runs after a failed test too. The order is the reverse of init: the object that refers to a
    // path in the temporary folder goes before the folder itself is deleted.
    void cleanup()
    {
        m_machineFolders.reset();
        m_dir.reset();
    }

    // ---- configuration texts ----

    void installedPackagesLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("value");
        // C++ escapes double each backslash, so the text under test holds single ones. They must
        // come back unchanged, as turning them into slashes is not this function's task.
        QTest::newRow("quoted") << "InstalledPackagesPath \"D:\\MSFS\\Packages\"" << "D:\\MSFS\\Packages";
        QTest::newRow("blanks around") << "   InstalledPackagesPath  \"/p\"  " << "/p";
        // The value ends at the second quote, so a further quoted text on the line is ignored and
        // not joined to it.
        QTest::newRow("text after") << "InstalledPackagesPath \"/p\" \"/q\"" << "/p";
        // Without a closing quote there is no value: the result is empty and not the rest of the
        // line.
        QTest::newRow("one quote") << "InstalledPackagesPath \"/p" << "";
        QTest::newRow("empty value") << "InstalledPackagesPath \"\"" << "";
        QTest::newRow("no quotes") << "InstalledPackagesPath /p" << "";
        QTest::newRow("other key") << "InstalledPackagesPathX" << "";
        QTest::newRow("lower case key") << "installedpackagespath \"/p\"" << "";
    }
    void installedPackagesLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, value);
        // An empty result stands for a foreign line, a malformed one and an empty value alike, so
        // a caller cannot tell them apart by it.
        QCOMPARE(scenery::installedPackagesValue(line), value);
    }

    // A whole UserCfg.opt: every value in order, whatever stands between and around the lines.
    void installedPackagesValues_data()
    {
        // Values for this column have to be built as QByteArray. A bare literal streamed into a
        // row is stored as a QString, which would not match the column's type.
        QTest::addColumn<QByteArray>("userCfg");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("two keys, empty value skipped")
            << QByteArray("[GRAPHICS]\nInstalledPackagesPath \"/a\"\nInstalledPackagesPath \"\"\n"
                          "InstalledPackagesPath \"/b\"\n")
            << QStringList{"/a", "/b"};
        // The carriage return stays on the line when text is split at the newline alone, and it
        // must not end up in the value or hide the key.
        QTest::newRow("carriage returns") << QByteArray("Version 1\r\nInstalledPackagesPath \"/a\"\r\n")
                                          << QStringList{"/a"};
        QTest::newRow("no final line end") << QByteArray("InstalledPackagesPath \"/a\"") << QStringList{"/a"};
        QTest::newRow("indented key") << QByteArray("  \tInstalledPackagesPath \"/a\"\n") << QStringList{"/a"};
        // The key has to be found however long the line before it is, so a reader with a fixed
        // line buffer, or one that gives up on long lines, would fail here.
        QTest::newRow("line of 16 MiB before the key")
            << "TexturePaths " + QByteArray(16 * 1024 * 1024, 'x') + "\nInstalledPackagesPath \"/a\"\n"
            << QStringList{"/a"};
        // The long value must come back whole, and the search must go on behind it to find /b.
        QTest::newRow("key with a value of 16 MiB")
            << "InstalledPackagesPath \"/" + QByteArray(16 * 1024 * 1024, 'p') + "\"\nInstalledPackagesPath \"/b\"\n"
            << QStringList{"/" + QString(16 * 1024 * 1024, QLatin1Char('p')), "/b"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void installedPackagesValues()
    {
        QFETCH(QByteArray, userCfg);
        QFETCH(QStringList, values);
        QCOMPARE(scenery::installedPackagesValues(userCfg), values);
    }

    // A configuration file above the bound is refused as a whole, not read into memory.
    void configFileBound()
    {
        // Shows the normal case first: a small file is read and its bytes replace the output, so
        // the refusals below are due to the file and not to the function failing in general.
        const QString small = path("small.cfg");
        writeFile(small, "x");
        QByteArray content;
        QVERIFY(scenery::readFile(small, &content));
        QCOMPARE(content, QByteArray("x"));

        const QString large = path("large.cfg");
        {
            // Resizing gives the file its length without building the content in memory. The inner
            // block closes the file before readFile opens it.
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte above the bound is the smallest size that must be refused.
            QVERIFY(file.resize(scenery::MaxConfigFileBytes + 1));
        }
        // A marker value, to prove that a refused file leaves the caller's buffer as it was,
        // neither cleared nor partly filled.
        content = "before";
        QVERIFY(!scenery::readFile(large, &content));
        QCOMPARE(content, QByteArray("before"));
        QVERIFY(!scenery::readFile(path("missing.cfg"), &content));
        // An empty path is reported as a failure like a missing file, so callers can pass on the
        // result of a search that found nothing.
        QVERIFY(!scenery::readFile(QString(), &content));
    }

    // ---- X-Plane discovery ----

    void enabledSceneryPacks_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("packs");
        // The header lines need no special treatment: a line that does not carry the key gives no
        // pack.
        QTest::newRow("header and blank lines")
            << "I\n1000 Version\nSCENERY\n\nSCENERY_PACK Custom Scenery/A/\n" << QStringList{"Custom Scenery/A/"};
        // The disabled key begins with the same letters as the enabled one, so matching the bare
        // prefix SCENERY_PACK would wrongly take this line.
        QTest::newRow("disabled skipped") << "SCENERY_PACK_DISABLED Custom Scenery/A/\n" << QStringList{};
        // Order matters to the callers, as customAirportFiles returns its files in this order;
        // sorting the names would give A/ before B/.
        QTest::newRow("file order kept") << "SCENERY_PACK B/\nSCENERY_PACK_DISABLED C/\nSCENERY_PACK A/\n"
                                         << QStringList{"B/", "A/"};
        // Blanks and the carriage return are cut at both ends of the line, whereas the next row
        // shows that those inside a name stay.
        QTest::newRow("indented, blanks after") << "   SCENERY_PACK Custom Scenery/A/   \r\n"
                                                << QStringList{"Custom Scenery/A/"};
        QTest::newRow("blanks inside the name kept") << "SCENERY_PACK Custom Scenery/My Pack/\n"
                                                     << QStringList{"Custom Scenery/My Pack/"};
        QTest::newRow("lower case key") << "scenery_pack Custom Scenery/A/\n" << QStringList{};
        // After trimming only the key is left, and this must not produce an empty pack name, which
        // would otherwise resolve to the X-Plane folder itself.
        QTest::newRow("key without pack") << "SCENERY_PACK   \n" << QStringList{};
    }
    void enabledSceneryPacks()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, packs);
        QCOMPARE(scenery::enabledSceneryPacks(ini), packs);
    }

    // Turns an entry into a folder that ends in a separator, so that file names can be appended
    // directly. Relative entries are put below the X-Plane folder; those that start with a slash,
    // a drive letter or two backslashes are kept as they are, whatever platform the test runs on.
    void sceneryPackFolder_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("folder");
        QTest::newRow("relative") << "Custom Scenery/A/" << "/xp/Custom Scenery/A/";
        QTest::newRow("relative, no trailing slash") << "Custom Scenery/A" << "/xp/Custom Scenery/A/";
        QTest::newRow("absolute on this computer") << "/home/u/pack/" << "/home/u/pack/";
        QTest::newRow("absolute, no trailing slash") << "/home/u/pack" << "/home/u/pack/";
        // A trailing backslash already counts as a separator, so no slash is added and the
        // backslashes are not converted. The next row, without one, gets a slash.
        QTest::newRow("drive letter, backslashes") << "D:\\Scenery\\Pack\\" << "D:\\Scenery\\Pack\\";
        QTest::newRow("drive letter, slashes") << "D:/Scenery/Pack" << "D:/Scenery/Pack/";
        QTest::newRow("network share") << "\\\\server\\Pack\\" << "\\\\server\\Pack\\";
    }
    void sceneryPackFolder()
    {
        QFETCH(QString, pack);
        QFETCH(QString, folder);
        QCOMPARE(scenery::sceneryPackFolder(QStringLiteral("/xp"), pack), folder);
    }

    // The packs' apt.dat files that exist, relative and absolute packs alike, in file order.
    void customAirportFiles_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("files");
        // The temporary folder does not exist yet when the rows are built, so the rows carry %XP%
        // and %OUT% as placeholders, and the test function puts the real paths in.
        const QString a = QStringLiteral("%XP%/Custom Scenery/A/Earth nav data/apt.dat");
        const QString outside = QStringLiteral("%OUT%/Earth nav data/apt.dat");
        QTest::newRow("disabled skipped") << QByteArray("SCENERY_PACK_DISABLED Custom Scenery/A/\n") << QStringList{};
        QTest::newRow("relative enabled") << QByteArray("SCENERY_PACK Custom Scenery/A/\n") << QStringList{a};
        QTest::newRow("no trailing slash") << QByteArray("SCENERY_PACK Custom Scenery/A\n") << QStringList{a};
        QTest::newRow("missing apt.dat") << QByteArray("SCENERY_PACK Custom Scenery/B/\n") << QStringList{};
        QTest::newRow("missing pack") << QByteArray("SCENERY_PACK Custom Scenery/Gone/\n") << QStringList{};
        QTest::newRow("indented") << QByteArray("   SCENERY_PACK Custom Scenery/A/   \n") << QStringList{a};
        // The absolute pack comes first in the file and must come first in the result, so packs
        // inside the X-Plane folder are not preferred.
        QTest::newRow("absolute pack outside the X-Plane folder")
            << QByteArray("SCENERY_PACK %OUT%/\nSCENERY_PACK Custom Scenery/A/\n") << QStringList{outside, a};
        // A null array, as opposed to an empty one, tells the test function not to write the file
        // at all.
        QTest::newRow("no scenery_packs.ini") << QByteArray() << QStringList{};
    }
    void customAirportFiles()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, files);
        const QString xp = path("X-Plane 12");
        const QString out = path("elsewhere/Pack");
        // The three packs differ on purpose: A holds an apt.dat, B is created as a folder without
        // one, and Gone, named in one of the rows, is never created.
        writeFile(xp + "/Custom Scenery/A/Earth nav data/apt.dat", "I\n1100 Version\n99\n");
        QVERIFY(QDir().mkpath(xp + "/Custom Scenery/B"));
        writeFile(out + "/Earth nav data/apt.dat", "I\n1100 Version\n99\n");
        // The replacement works on a copy of the fetched array. Only %OUT% is replaced, since
        // packs below the X-Plane folder are written as relative entries.
        if (!ini.isNull())
            writeFile(xp + "/Custom Scenery/scenery_packs.ini", QByteArray(ini).replace("%OUT%", out.toUtf8()));
        QStringList expected;
        for (const QString& file : files)
            expected << QString(file).replace(QStringLiteral("%XP%"), xp).replace(QStringLiteral("%OUT%"), out);
        QCOMPARE(scenery::customAirportFiles(xp), expected);
    }

    // Each file is the first candidate that exists: user data before the simulator's defaults.
    void xplaneSources_data()
    {
        // An entry ending in a slash stands for a folder to create, and one without it for a file
        // to write. The expected list has no trailing slash on CIFP, because the function returns
        // the folder's plain path.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("expected"); // airports, navaids, fixes, airways, procedures
        const QString globalApt = QStringLiteral("Global Scenery/Global Airports/Earth nav data/apt.dat");
        const QString defaultApt = QStringLiteral("Resources/default scenery/default apt dat/Earth nav data/apt.dat");
        QTest::newRow("default data only")
            << QStringList{defaultApt, "Resources/default data/earth_nav.dat", "Resources/default data/earth_fix.dat",
                           "Resources/default data/earth_awy.dat", "Resources/default data/CIFP/"}
            << QStringList{defaultApt, "Resources/default data/earth_nav.dat", "Resources/default data/earth_fix.dat",
                           "Resources/default data/earth_awy.dat", "Resources/default data/CIFP"};
        // Both candidates exist for every kind of data, so the row fails if the defaults are tried
        // first or the two sets are mixed.
        QTest::newRow("user data wins")
            << QStringList{globalApt, defaultApt, "Custom Data/earth_nav.dat", "Resources/default data/earth_nav.dat",
                           "Custom Data/earth_fix.dat", "Resources/default data/earth_fix.dat",
                           "Custom Data/earth_awy.dat", "Resources/default data/earth_awy.dat", "Custom Data/CIFP/",
                           "Resources/default data/CIFP/"}
            << QStringList{globalApt, "Custom Data/earth_nav.dat", "Custom Data/earth_fix.dat",
                           "Custom Data/earth_awy.dat", "Custom Data/CIFP"};
        // The two files sit at different depths: earth_nav.dat in the Earth nav data subfolder,
        // earth_fix.dat directly in default nav_dat. The kinds that were not found stay empty
        // without affecting the others.
        QTest::newRow("X-Plane 11 nav_dat folders")
            << QStringList{"Resources/default scenery/default nav_dat/Earth nav data/earth_nav.dat",
                           "Resources/default scenery/default nav_dat/earth_fix.dat"}
            << QStringList{"", "Resources/default scenery/default nav_dat/Earth nav data/earth_nav.dat",
                           "Resources/default scenery/default nav_dat/earth_fix.dat", "", ""};
        QTest::newRow("empty folder") << QStringList{} << QStringList{"", "", "", "", ""};
    }
    void xplaneSources()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, expected);
        const QString xp = path("xp");
        QVERIFY(QDir().mkpath(xp));
        for (const QString& entry : present) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(xp + QLatin1Char('/') + entry));
            else
                writeFile(xp + QLatin1Char('/') + entry, "I\n99\n");
        }
        const scenery::XPlaneSources sources = scenery::xplaneSources(xp);
        QStringList found;
        // The list must follow the column's order of airports, navaids, fixes, airways and
        // procedures. Cutting the root's length plus one also removes the separator, so the
        // results can be compared with relative names, while an empty path stays empty.
        for (const QString& file : {sources.airports, sources.navaids, sources.fixes, sources.airways, sources.procedures})
            found << (file.isEmpty() ? QString() : file.mid(xp.size() + 1));
        QCOMPARE(found, expected);
    }

    // Both parts must lie directly in the folder, and CIFP must be a folder, not a file of that
    // name. The last row holds the same two parts one level down in Custom Data, which does not
    // count, so an X-Plane installation is not taken for a plain data folder.
    void navigraphDataFolder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("navigraph");
        QTest::newRow("earth_nav.dat and CIFP") << QStringList{"earth_nav.dat", "CIFP/"} << true;
        QTest::newRow("no CIFP") << QStringList{"earth_nav.dat"} << false;
        QTest::newRow("CIFP is a file") << QStringList{"earth_nav.dat", "CIFP"} << false;
        QTest::newRow("no earth_nav.dat") << QStringList{"CIFP/"} << false;
        QTest::newRow("X-Plane installation") << QStringList{"Custom Data/earth_nav.dat", "Custom Data/CIFP/"} << false;
    }
    void navigraphDataFolder()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, navigraph);
        const QString folder = path("data");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& entry : present) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + entry));
            else
                writeFile(folder + QLatin1Char('/') + entry, "I\n99\n");
        }
        QCOMPARE(scenery::isNavigraphDataFolder(folder), navigraph);
    }

    // Tag names, attribute names and the value true match in any letter case, and a line break may
    // stand between attributes. The name has to come before active, which is why d is not in the
    // result; c is left out as inactive. The packages keep the order of the file.
    void contentXml()
    {
        const QString xml = QStringLiteral(
            "<Content>\n<Package name=\"a\" active=\"true\"/>\n<PACKAGE  NAME=\"b\"\n ACTIVE=\"TRUE\"/>\n"
            "<Package name=\"c\" active=\"false\"/>\n<Package active=\"true\" name=\"d\"/>\n"
            "<Package name=\"e\" active=\"true\"></Package></Content>");
        QCOMPARE(scenery::activeContentPackages(xml), (QStringList{"a", "b", "e"}));
    }

    // Only the exact values CORE and SCENERY are accepted. The invalid row contains the right text
    // but lacks its closing brace, so a plain text search would accept it where the check must
    // refuse it; an array at the top level is refused too.
    void manifestTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("imported");
        QTest::newRow("core") << QByteArray("{\"content_type\": \"CORE\"}") << true;
        QTest::newRow("scenery") << QByteArray("{\"content_type\": \"SCENERY\", \"title\": \"x\"}") << true;
        QTest::newRow("aircraft") << QByteArray("{\"content_type\": \"AIRCRAFT\"}") << false;
        QTest::newRow("lower case core") << QByteArray("{\"content_type\": \"core\"}") << false;
        QTest::newRow("missing") << QByteArray("{\"title\": \"x\"}") << false;
        QTest::newRow("invalid") << QByteArray("{\"content_type\": \"CORE\"") << false;
        QTest::newRow("array") << QByteArray("[\"CORE\"]") << false;
    }
    void manifestTypes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, imported);
        QCOMPARE(scenery::isSceneryManifest(json), imported);
    }

    // Entries that have no path, or are not objects at all, are skipped without spoiling the rest.
    // The extension is matched in any letter case but only at the end, so d.bgl.bak is left out,
    // and the paths come back in their original spelling.
    void layoutPaths()
    {
        const QByteArray json = "{\"content\": [{\"path\": \"a/x.bgl\"}, {\"path\": \"b/Y.BGL\"}, {\"path\": \"c.dds\"},"
                                " {\"size\": 3}, 7, {\"path\": \"d.bgl.bak\"}]}";
        QCOMPARE(scenery::layoutBglPaths(json), (QStringList{"a/x.bgl", "b/Y.BGL"}));
        QCOMPARE(scenery::layoutBglPaths("not json"), QStringList());
    }

    // Keys and the value true match in any letter case, with blanks allowed around the equals
    // sign, and the two keys may come in either order. The value yes does not activate an area,
    // and an area without Local gives nothing. Area.005 ends without a line end and must still be
    // closed and returned. Backslashes come back as slashes.
    void sceneryCfgAreas()
    {
        const QString cfg = QStringLiteral(
            "[General]\nTitle=x\n"
            "[Area.001]\nLocal=Scenery\\A\nActive=TRUE\n"
            "[Area.002]\nLocal=Scenery\\B\nActive=yes\n"
            "[Area.003]\n  local = Scenery\\C\\scenery \n ACTIVE = true\n"
            "[Area.004]\nActive=true\n"
            "[Area.005]\nActive=True\nLocal=D:\\Last");
        QCOMPARE(scenery::activeSceneryAreas(cfg), (QStringList{"Scenery/A", "Scenery/C/scenery", "D:/Last"}));
    }

    // Only sections spelled [Package.N] count, so lines before the first section, the
    // DiscoveryPath section and the lower case package.3 are passed over. A new section must start
    // with fresh values, or Found and Lower could leak into a neighbour. The last section has to
    // be completed at the end of the text.
    void addOnsCfgPackages()
    {
        const QString cfg = QStringLiteral(
            "Path=Outside\nActive=true\n"
            "[Package.0]\nPath=One\nActive=true\n"
            "[Package.1]\nPath=Two\nActive=TRUE\n"
            "[DiscoveryPath.0]\nPath=Found\nActive=true\n"
            "[Package.2]\nPath=Three\nActive=false\n"
            "[package.3]\nPath=Lower\nActive=true\n"
            "[Package.4]\nActive=true\nPath=Four");
        QCOMPARE(scenery::activeAddOnPackages(cfg), (QStringList{"One", "Two", "Four"}));
    }

    // A component is taken when it holds the word Scenery with its capital, here even inside a
    // Name, and only its first Path is used, giving b but not c. One without a Path adds nothing.
    // Backslashes are kept, unlike in the areas of Scenery.CFG.
    void addOnXmlComponents()
    {
        const QString xml = QStringLiteral(
            "<AddOn.Component>\n<Category>Scenery</Category>\n<Path>a\\scenery</Path>\n</AddOn.Component>"
            "<AddOn.Component><Category>Effects</Category><Path>fx</Path></AddOn.Component>"
            "<AddOn.Component><Category>scenery</Category><Path>lower</Path></AddOn.Component>"
            "<AddOn.Component Kind=\"x\"><Name>My Scenery</Name><Path>b</Path><Path>c</Path></AddOn.Component>"
            "<AddOn.Component><Category>Scenery</Category></AddOn.Component>");
        QCOMPARE(scenery::addOnSceneryComponents(xml), (QStringList{"a\\scenery", "b"}));
    }

    // Relative values are joined to the base with slashes, and dot segments are then removed:
    // /sim/a with ..\b\.\c gives /sim/b/c. Drive and network paths count as absolute on any
    // platform; a drive letter needs a separator behind it, so D:Addons is treated as relative.
    void paths_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("relative") << "/sim" << "Scenery\\World" << "/sim/Scenery/World";
        QTest::newRow("dot dot") << "/sim/a" << "..\\b\\.\\c" << "/sim/b/c";
        QTest::newRow("absolute") << "/sim" << "/elsewhere/x" << "/elsewhere/x";
        QTest::newRow("drive") << "/sim" << "D:\\Addons\\X" << "D:/Addons/X";
        QTest::newRow("drive slash") << "/sim" << "d:/Addons" << "d:/Addons";
        QTest::newRow("network") << "/sim" << "\\\\server\\share" << "//server/share";
        QTest::newRow("drive relative is relative") << "/sim" << "D:Addons" << "/sim/D:Addons";
    }
    void paths()
    {
        QFETCH(QString, base);
        QFETCH(QString, value);
        QFETCH(QString, resolved);
        QCOMPARE(scenery::resolvePath(base, value), resolved);
    }

    // ---- MSFS 2020 discovery ----

    void msfsPackagesPath()
    {
        QVERIFY(QDir().mkpath(path("pkgs")));
        // Exists below the folder of the configuration file, because a relative value is resolved
        // against that folder and not against the working directory.
        QVERIFY(QDir().mkpath(path("cfg/Relative Packages")));
        const QString cfg = path("cfg/UserCfg.opt");

        writeFile(cfg, "Graphics\nInstalledPackagesPath \"" + path("pkgs").toUtf8() + "\"\n");
        QCOMPARE(DatabaseBuilder::getMsfsPackagesPath(cfg), path("pkgs"));

        // The first value names a missing folder and the second is empty, so the search must go on
        // to the third: the first folder that exists is taken, not the first value.
        writeFile(cfg, "InstalledPackagesPath \"" + path("missing").toUtf8() + "\"\n"
                       "InstalledPackagesPath \"\"\n"
                       "InstalledPackagesPath \"" + path("pkgs").toUtf8() + "\"\n");
        QCOMPARE(DatabaseBuilder::getMsfsPackagesPath(cfg), path("pkgs"));

        // When no value leads to an existing folder the result is empty, and the missing path is
        // not handed on.
        writeFile(cfg, "InstalledPackagesPath \"" + path("missing").toUtf8() + "\"\n");
        QCOMPARE(DatabaseBuilder::getMsfsPackagesPath(cfg), QString());

        writeFile(cfg, "InstalledPackagesPath \"Relative Packages\"\n");
        QCOMPARE(DatabaseBuilder::getMsfsPackagesPath(cfg), path("cfg/Relative Packages"));

        QCOMPARE(DatabaseBuilder::getMsfsPackagesPath(path("nowhere/UserCfg.opt")), QString());

        // A long line of other options before the key.
        writeFile(cfg, "TexturePaths " + QByteArray(16 * 1024 * 1024, 'x') + "\r\nInstalledPackagesPath \""
                           + path("pkgs").toUtf8() + "\"\r\n");
        QCOMPARE(DatabaseBuilder::getMsfsPackagesPath(cfg), path("pkgs"));
    }

    // Each active name is looked up in Official and in Community. Within Official, OneStore comes
    // before Steam and only the first hit counts, so both gives one folder; shared gives its
    // official folder and then its Community one. The order of Content.xml is kept, while off is
    // inactive and absent has no folder, so neither adds anything.
    void msfsPackageList()
    {
        const QString root = path("Packages");
        for (const char* folder : {"Official/OneStore/both", "Official/Steam/both", "Official/Steam/steamonly",
                                   "Official/OneStore/shared", "Community/shared", "Community/mod", "Community/off"})
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder)));
        writeFile(path("Content.xml"), "<Package name=\"both\" active=\"true\"/>"
                                       "<Package name=\"steamonly\" active=\"true\"/>"
                                       "<Package name=\"shared\" active=\"true\"/>"
                                       "<Package name=\"mod\" active=\"true\"/>"
                                       "<Package name=\"off\" active=\"false\"/>"
                                       "<Package name=\"absent\" active=\"true\"/>");
        QCOMPARE(DatabaseBuilder::getMsfsPackagePaths(root, path("Content.xml")),
                 (QStringList{root + "/Official/OneStore/both", root + "/Official/Steam/steamonly",
                              root + "/Official/OneStore/shared", root + "/Community/shared", root + "/Community/mod"}));
        // A root given with its separator is not doubled.
        QCOMPARE(DatabaseBuilder::getMsfsPackagePaths(root + "/", path("Content.xml")).first(),
                 root + "/Official/OneStore/both");

        // Without Content.xml: the root's package folders, by name ignoring letter case.
        const QString scan = path("scan");
        // Alpha and alpha are equal when letter case is ignored, and the result still has to have
        // a fixed order, capital first. The pair needs a file system that tells letter case apart.
        for (const char* name : {"beta", "Alpha", "gamma", "alpha"})
            writeFile(scan + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/manifest.json"), "{}");
        // A folder without manifest.json is no package and must be missing from the list below.
        QVERIFY(QDir().mkpath(scan + QStringLiteral("/nomanifest")));
        QCOMPARE(DatabaseBuilder::getMsfsPackagePaths(scan, path("missing.xml")),
                 (QStringList{scan + "/Alpha", scan + "/alpha", scan + "/beta", scan + "/gamma"}));
    }

    // ---- MSFS 2020 import ----

    void msfsImport()
    {
        const sceneryfixture::MsfsTree tree = sceneryfixture::writeMsfsTree(path("msfs"));
        const QString db = path("nav.db");
        DatabaseBuilder builder;
        Signals s(builder);
        // Has to be registered before the import, and QtTest fails the test if the message does
        // not arrive. It therefore proves that the broken file was really read, while the import
        // as a whole still succeeds.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^MSFS BGL parse failed: \".*broken\\.bgl\" "
                                                                             "\"Not a BGL file \\(bad magic\\): .*")));
        QVERIFY(builder.importMsfsScenery(db, tree.localCache));

        QCOMPARE(s.finished.size(), 1);
        // The stage name comes first and the outcome second; together with the size check this
        // shows that success is reported once and not once per file or package.
        QCOMPARE(s.finished.first(), (QList<QVariant>{"msfs_scenery", true}));
        QCOMPARE(s.progressOf(QStringLiteral("msfs_scenery")), writerProgress());
        // Equal to the six writer steps, so nothing was reported under another stage name.
        QCOMPARE(s.progress.size(), 6);

        QCOMPARE(firstColumn(db, QStringLiteral("SELECT icao FROM airports ORDER BY icao")), (QStringList{"ZBAA", "ZSPD"}));
        verifyAirportRows(db, QStringLiteral("ZSPD"));
        verifyAirportRows(db, QStringLiteral("ZBAA"));
        verifyNavRows(db);
        // No tower rows are written, even though the airports themselves have has_tower set to 1.
        QCOMPARE(count(db, QStringLiteral("towers")), 0);
    }

    // The packages folder and its parent are both accepted as the import folder, and Content.xml
    // may lie in either of them. All rows use the same tree, so a difference in the airports comes
    // only from where the import looks for Content.xml.
    void msfsFolderForms_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("contentXml");
        QTest::addColumn<QStringList>("airports");
        const QStringList active{"ZBAA", "ZSPD"};
        QTest::newRow("packages folder, Content.xml one level up") << "msfs/Packages" << "msfs/Content.xml" << active;
        QTest::newRow("packages folder, Content.xml inside") << "msfs/Packages" << "msfs/Packages/Content.xml" << active;
        // Without Content.xml every package that holds a manifest, inactive ones and Steam's included.
        QTest::newRow("packages folder, no Content.xml") << "msfs/Packages" << ""
                                                         << QStringList{"INAC", "STEM", "ZBAA", "ZSPD"};
        QTest::newRow("folder holding Packages and Content.xml") << "msfs" << "msfs/Content.xml" << active;
        QTest::newRow("folder holding Packages, Content.xml in it") << "msfs" << "msfs/Packages/Content.xml" << active;
    }
    void msfsFolderForms()
    {
        QFETCH(QString, folder);
        QFETCH(QString, contentXml);
        QFETCH(QStringList, airports);
        const sceneryfixture::MsfsTree tree = sceneryfixture::writeMsfsTree(path("msfs"));
        // With UserCfg.opt gone, the packages can be found only through the folder that is passed
        // in.
        QVERIFY(QFile::remove(tree.localCache + "/UserCfg.opt"));
        // QFile::copy does not overwrite and returns false if the target exists, so the check also
        // makes sure that the copy in use is the one placed here.
        if (!contentXml.isEmpty())
            QVERIFY(QFile::copy(tree.localCache + "/Content.xml", path(contentXml)));
        const QString db = path("nav.db");
        DatabaseBuilder builder;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^MSFS BGL parse failed:")));
        QVERIFY(builder.importMsfsScenery(db, path(folder)));
        QCOMPARE(firstColumn(db, QStringLiteral("SELECT icao FROM airports ORDER BY icao")), airports);
    }

    // While files are read, progress is reported after every 50th one, scaled to the first half of
    // 100: file 50 of 120 gives 50 * 50 / 120 = 20 and file 100 gives 41, both rounded down. The
    // writer steps then carry on from 50.
    void msfsProgressPerFiftyFiles()
    {
        const QString package = path("pkgs/Community/many");
        QStringList listed;
        for (int i = 0; i < 120; ++i) {
            listed << QStringLiteral("f%1.bgl").arg(i);
            // Files without any content still count as read, so the import is expected to succeed
            // although it yields no airport.
            writeFile(package + QLatin1Char('/') + listed.last(), sceneryfixture::emptyFile());
        }
        // The import takes its files from the package's layout.json, so every file written above
        // must be listed here to be counted.
        QByteArray layout = "{\"content\": [";
        for (int i = 0; i < listed.size(); ++i)
            layout += (i ? ", " : "") + QByteArray("{\"path\": \"") + listed.at(i).toUtf8() + "\"}";
        writeFile(package + "/layout.json", layout + "]}");
        writeFile(package + "/manifest.json", "{\"content_type\": \"SCENERY\"}");

        DatabaseBuilder builder;
        Signals s(builder);
        QVERIFY(builder.importMsfsScenery(path("nav.db"), path("pkgs")));
        QCOMPARE(s.progressOf(QStringLiteral("msfs_scenery")), (QList<QList<int>>{{20, 100}, {41, 100}} + writerProgress()));
        QCOMPARE(s.finished.size(), 1);
        QCOMPARE(s.finished.first().at(1).toBool(), true);
    }

    // Covers an empty folder, a folder whose only package is an aircraft, and a missing folder.
    // Each must fail before the database is touched.
    void msfsWithoutBglFiles()
    {
        QVERIFY(QDir().mkpath(path("empty")));
        // This package lists a BGL file that really exists, so its content type is the only reason
        // to pass it over.
        writeFile(path("aircraft/plane/manifest.json"), "{\"content_type\": \"AIRCRAFT\"}");
        writeFile(path("aircraft/plane/layout.json"), "{\"content\": [{\"path\": \"x.bgl\"}]}");
        writeFile(path("aircraft/plane/x.bgl"), sceneryfixture::emptyFile());
        for (const QString& folder : QStringList{path("empty"), path("aircraft"), path("missing")}) {
            const QString db = path("existing.db");
            // Written anew for each folder. Its text is no database, so opening it for an import
            // or replacing it would show in the comparison at the end of the loop.
            writeFile(db, "keep me");
            DatabaseBuilder builder;
            Signals s(builder);
            QVERIFY(!builder.importMsfsScenery(db, folder));
            QCOMPARE(s.progress.size(), 0);
            // Failure is signalled as well: a listener gets exactly one importFinished, with
            // false, even though no progress was ever reported.
            QCOMPARE(s.finished.size(), 1);
            QCOMPARE(s.finished.first(), (QList<QVariant>{"msfs_scenery", false}));
            QFile file(db);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("keep me"));
        }
    }

    void msfsDatabaseThatDoesNotOpen()
    {
        const sceneryfixture::MsfsTree tree = sceneryfixture::writeMsfsTree(path("msfs"));
        // The database path goes below this regular file, so no file can be created there,
        // whatever rights the user running the test has.
        writeFile(path("plain"), "a regular file");
        DatabaseBuilder builder;
        Signals s(builder);
        // Both warnings are required, so the scenery files are read even though the database then
        // turns out to be unusable.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^MSFS BGL parse failed:")));
        QTest::ignoreMessage(QtWarningMsg, "importBglRecords: cannot open db for schema");
        QVERIFY(!builder.importMsfsScenery(path("plain/nav.db"), tree.localCache));
        QCOMPARE(s.finished.size(), 1);
        QCOMPARE(s.finished.first(), (QList<QVariant>{"msfs_scenery", false}));
    }

    // ---- Prepar3D discovery ----

    void p3dSceneryPaths()
    {
        // The order is fixed: the areas of Scenery.CFG first, then the add-on components, then the
        // folders below the simulator's own Scenery folder. HC lies outside the simulator folder
        // and is reached only through its area.
        const sceneryfixture::P3dTree tree = sceneryfixture::writeP3dTree(path("P3D"), path("elsewhere/HC"));
        QCOMPARE(DatabaseBuilder::getP3DSceneryPaths(tree.root, tree.sceneryCfg),
                 (QStringList{tree.root + "/Scenery/Custom/scenery", path("elsewhere/HC/scenery"),
                              tree.root + "/Addons/Pkg1/data/scenery", tree.root + "/Addons/Pkg1/scenery",
                              tree.root + "/Scenery/World/Scenery"}));
    }

    void p3dSceneryCfgFromProgramData()
    {
        const sceneryfixture::P3dTree tree = sceneryfixture::writeP3dTree(path("P3D"), path("elsewhere/HC"));
        const QString programData = path("ProgramData");
        writeFile(programData + "/Lockheed Martin/Prepar3D v4/Scenery.CFG", "[Area.1]\nLocal=Scenery\\Custom\nActive=true\n");
        // Present from the start, yet the first comparison expects the v4 area, so the v6 folder
        // is not consulted.
        writeFile(programData + "/Lockheed Martin/Prepar3D v6/Scenery.CFG", "[Area.1]\nLocal=Scenery\\Off\nActive=true\n");
        ScopedEnv variable("ProgramData", programData);
        QCOMPARE(DatabaseBuilder::getP3DSceneryPaths(tree.root, QString()).first(), tree.root + "/Scenery/Custom/scenery");

        // v5 comes before v4.
        writeFile(programData + "/Lockheed Martin/Prepar3D v5/Scenery.CFG", "[Area.1]\nLocal=Scenery\\Off\nActive=true\n");
        // The v5 file was added after the first call, so the lookup has to be made afresh each
        // time and must not be remembered.
        QCOMPARE(DatabaseBuilder::getP3DSceneryPaths(tree.root, QString()).first(), tree.root + "/Scenery/Off/scenery");
    }

    void p3dWithoutMachineFolders()
    {
        // Without ProgramData and a home folder only the simulator folder's own files count.
        const sceneryfixture::P3dTree tree = sceneryfixture::writeP3dTree(path("P3D"), path("elsewhere/HC"));
        ScopedEnv home("HOME", QString());
        // Custom and HC are missing here compared with p3dSceneryPaths, because only the
        // Scenery.CFG passed there names them. The add-on package and the World folder are found
        // from the simulator folder alone.
        QCOMPARE(DatabaseBuilder::getP3DSceneryPaths(tree.root, QString()),
                 (QStringList{tree.root + "/Addons/Pkg1/data/scenery", tree.root + "/Addons/Pkg1/scenery",
                              tree.root + "/Scenery/World/Scenery"}));
    }

    // The v5 list is read before the v4 one and both are used. Addon A stands in both but appears
    // once, at its first place. Its add-on.xml decides the order of its two folders, whereas Addon
    // B has no such file and falls back to its scenery subfolder.
    void p3dAddOnsCfgInHomeFolder()
    {
        const QString root = path("P3D");
        const QString home = path("home");
        QVERIFY(QDir().mkpath(root));
        writeFile(home + "/AppData/Roaming/Lockheed Martin/Prepar3D v5/add-ons.cfg",
                  "[Package.0]\nPath=" + path("docs/Addon A").toUtf8() + "\nActive=true\n");
        writeFile(home + "/AppData/Roaming/Lockheed Martin/Prepar3D v4/add-ons.cfg",
                  "[Package.0]\nPath=" + path("docs/Addon B").toUtf8() + "\nActive=true\n"
                  "[Package.1]\nPath=" + path("docs/Addon A").toUtf8() + "\nActive=true\n");
        QVERIFY(QDir().mkpath(path("docs/Addon A/scenery")));
        QVERIFY(QDir().mkpath(path("docs/Addon B/scenery")));
        QVERIFY(QDir().mkpath(path("docs/Addon A/Scenery Two/scenery")));
        // Scenery Two gets a scenery subfolder appended, while the second path already is one and
        // is taken as it stands.
        writeFile(path("docs/Addon A/add-on.xml"),
                  "<AddOn.Component><Category>Scenery</Category><Path>Scenery Two</Path></AddOn.Component>"
                  "<AddOn.Component><Category>Scenery</Category><Path>scenery</Path></AddOn.Component>");
        ScopedEnv profile("USERPROFILE", home);
        QCOMPARE(DatabaseBuilder::getP3DSceneryPaths(root, QString()),
                 (QStringList{path("docs/Addon A/Scenery Two/scenery"), path("docs/Addon A/scenery"),
                              path("docs/Addon B/scenery")}));
    }

    // A folder name ending in scenery after either kind of separator is used directly, and other
    // names get /scenery appended. The comparison respects letter case, so a capital Scenery is
    // extended once more, and a trailing separator must not lead to a doubled one.
    void p3dAreaFolders_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("folder");
        QTest::newRow("adds scenery") << "Areas\\One" << "Areas/One/scenery";
        QTest::newRow("backslash scenery") << "Areas\\Two\\scenery" << "Areas/Two/scenery";
        QTest::newRow("slash scenery") << "Areas/Three/scenery" << "Areas/Three/scenery";
        QTest::newRow("capital Scenery gets one more") << "Areas\\Four\\Scenery" << "Areas/Four/Scenery/scenery";
        QTest::newRow("trailing separator") << "Areas\\Five\\" << "Areas/Five/scenery";
    }
    void p3dAreaFolders()
    {
        QFETCH(QString, local);
        QFETCH(QString, folder);
        const QString root = path("P3D");
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + folder));
        writeFile(path("Scenery.CFG"), "[Area.1]\nLocal=" + local.toUtf8() + "\nActive=true\n");
        QCOMPARE(DatabaseBuilder::getP3DSceneryPaths(root, path("Scenery.CFG")),
                 QStringList{root + QLatin1Char('/') + folder});
    }

    // ---- Prepar3D import ----

    void p3dImport()
    {
        const sceneryfixture::P3dTree tree = sceneryfixture::writeP3dTree(path("P3D"), path("elsewhere/HC"));
        const QString db = path("p3d.db");
        DatabaseBuilder builder;
        Signals s(builder);
        // Unlike the MSFS import, this one is given the configuration file explicitly, so the
        // result does not depend on the machine folders.
        QVERIFY(builder.importP3DScenery(db, tree.root, tree.sceneryCfg));
        QCOMPARE(s.finished.size(), 1);
        QCOMPARE(s.finished.first(), (QList<QVariant>{"p3d_scenery", true}));
        QCOMPARE(s.progressOf(QStringLiteral("p3d_scenery")), writerProgress());
        // Reading the airports by name keeps the check independent of the order in which the
        // folders are searched; two of the four are then compared in full.
        QCOMPARE(firstColumn(db, QStringLiteral("SELECT icao FROM airports ORDER BY icao")),
                 (QStringList{"ZSHC", "ZSNJ", "ZSOF", "ZSSS"}));
        verifyAirportRows(db, QStringLiteral("ZSSS"));
        verifyAirportRows(db, QStringLiteral("ZSHC"));
        verifyNavRows(db);
    }

    // Progress here is the plain number of files read against their total, so 120 files give {50,
    // 120} and {100, 120}, not a share of 100 as for MSFS. The writer steps that follow go back to
    // a total of 100.
    void p3dProgressPerFiftyFiles()
    {
        const QString root = path("P3D");
        for (int i = 0; i < 120; ++i) {
            // Spreads the files over three subfolders and alternates the extension: f5 becomes
            // sub2/f5.BGL. All must be found, so the search has to descend into folders and ignore
            // the extension's letter case.
            writeFile(root + QStringLiteral("/Scenery/Base/Scenery/sub%1/f%2.%3").arg(i % 3).arg(i).arg(i % 2 ? "BGL" : "bgl"),
                      sceneryfixture::emptyFile());
        }
        // If this file were counted, the total in the expected progress would be 121 and not 120.
        writeFile(root + "/Scenery/Base/Scenery/readme.txt", "not scenery");
        DatabaseBuilder builder;
        Signals s(builder);
        QVERIFY(builder.importP3DScenery(path("nav.db"), root, QString()));
        QCOMPARE(s.progressOf(QStringLiteral("p3d_scenery")),
                 (QList<QList<int>>{{50, 120}, {100, 120}} + writerProgress()));
        QCOMPARE(s.finished.size(), 1);
    }

    // Two ways to find nothing, each with its own builder: no scenery folder at all, which also
    // logs a warning, and a scenery folder that holds no BGL file. Both report failure once, and
    // the single check at the end covers the database file for both.
    void p3dNothingFound()
    {
        const QString db = path("existing.db");
        writeFile(db, "keep me");
        {
            DatabaseBuilder builder;
            Signals s(builder);
            QTest::ignoreMessage(QtWarningMsg, "importP3DScenery: no scenery directories found");
            QVERIFY(!builder.importP3DScenery(db, path("nosim"), QString()));
            QCOMPARE(s.progress.size(), 0);
            QCOMPARE(s.finished.size(), 1);
            QCOMPARE(s.finished.first(), (QList<QVariant>{"p3d_scenery", false}));
        }
        {
            // Creates the World scenery folder itself as well as its empty subfolder, so the
            // folder search succeeds and only the file search comes back with nothing.
            QVERIFY(QDir().mkpath(path("sim/Scenery/World/Scenery/empty")));
            DatabaseBuilder builder;
            Signals s(builder);
            QVERIFY(!builder.importP3DScenery(db, path("sim"), QString()));
            QCOMPARE(s.finished.size(), 1);
            QCOMPARE(s.finished.first(), (QList<QVariant>{"p3d_scenery", false}));
        }
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    // One unreadable file must not cost the others: the import succeeds with the airport of
    // good.bgl. The same builder then runs a second time against a path that cannot be opened,
    // which also shows that it can be reused.
    void p3dBrokenFileAndUnusableDatabase()
    {
        const QString root = path("sim");
        writeFile(root + "/Scenery/World/Scenery/good.bgl", sceneryfixture::airportFile(QStringLiteral("ZSSS"), 31, 121));
        writeFile(root + "/Scenery/World/Scenery/short.bgl", "tiny");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^P3D BGL parse failed: \".*short\\.bgl\" "
                                                                             "\"File too small: .*")));
        DatabaseBuilder builder;
        QVERIFY(builder.importP3DScenery(path("nav.db"), root, QString()));
        QCOMPARE(firstColumn(path("nav.db"), QStringLiteral("SELECT icao FROM airports")), QStringList{"ZSSS"});

        writeFile(path("plain"), "x");
        // Connected only after the first import, so the first recorded importFinished belongs to
        // the second one.
        Signals s(builder);
        // An expected message is used up by one match, so the warning about short.bgl has to be
        // announced again for the second import.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^P3D BGL parse failed:")));
        QTest::ignoreMessage(QtWarningMsg, "importBglRecords: cannot open db for schema");
        QVERIFY(!builder.importP3DScenery(path("plain/nav.db"), root, QString()));
        QCOMPARE(s.finished.first(), (QList<QVariant>{"p3d_scenery", false}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SceneryImport)
#include "tst_sceneryimport.moc"
