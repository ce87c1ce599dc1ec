/*
 * Checks the two airspace imports of DatabaseBuilder, OpenAir from a folder of text files and
 * OpenAIP from one JSON file. Most tests write input into a temporary folder, run the import on a
 * fresh database and read the airspaces table back with plain SQL; a few call the format helpers
 * directly. Where it matters, the database starts with one row named OLD, which must vanish after
 * a successful import and survive a failed one. Signal spies check that each import announces its
 * end once, with its name and its result.
 */
#include "navimport/databasebuilder.h"
#include "navimport/openairformat.h"
#include "navimport/openaipformat.h"

#include "navdbreaderlock.h"
#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::count;
using navdbtest::exec;
using navdbtest::rows;

namespace {
// Three points are enough for an OpenAir airspace to be kept, while two are not. The final newline
// lets a test append further records directly.
const QByteArray triangle = "DP 01:00:00 N 001:00:00 E\nDP 02:00:00 N 002:00:00 E\nDP 03:00:00 N 001:00:00 E\n";
} // namespace

class tst_AirspaceImport : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of the run and deleted with the test object, so files with fixed names
    // in it must not clash between tests.
    QTemporaryDir m_dir;
    // Counts databases and folders together, so no name comes up twice: nav1.db may be followed by
    // folder2 and then nav3.db.
    int m_serial = 0;

    // Returns a path only and creates no file. The failure tests depend on this when they check
    // that an import left no database behind.
    QString freshDb() { return m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial)); }
    QString freshFolder()
    {
        const QString path = m_dir.filePath(QStringLiteral("folder%1").arg(++m_serial));
        QDir().mkpath(path);
        return path;
    }
    // A database that already holds one airspace, as an earlier import left it.
    QString databaseWithOldAirspace()
    {
        const QString db = freshDb();
        // The table must exist before the row can be inserted, so the schema comes first.
        DatabaseBuilder().createSchema(db);
        exec(db, {"INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) "
                  "VALUES ('OLD', 'CTR', 0, 1000, '1.000000,1.000000')"});
        return db;
    }
    static QList<QVariantList> airspaces(const QString& db)
    {
        // Ordering by id lets the tests compare the rows with the order of the entries in the
        // input.
        return rows(db, "SELECT name, type, bottom_alt, top_alt, boundary FROM airspaces ORDER BY id");
    }

private Q_SLOTS:
    // Limits through the import, read as the sector page reads them: feet, the ground 0, no
    // limit 999999, and NULL (never 0) for a limit the reader does not understand or that is missing.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QVariant>("feet");
        // A null value that still has a type. The test looks only at isNull(), which is false for
        // QVariant(0), so ground level and no limit stay apart.
        const QVariant none = QVariant(QMetaType::fromType<qlonglong>());
        QTest::newRow("surface") << QByteArray("AH SFC") << QVariant(0);
        QTest::newRow("ground, lower case") << QByteArray("AH  gnd ") << QVariant(0);
        QTest::newRow("unlimited short") << QByteArray("AH UNL") << QVariant(999999);
        QTest::newRow("unlimited") << QByteArray("AH UNLIMITED") << QVariant(999999);
        // Flight levels count hundreds of feet: 95 * 100 = 9500.
        QTest::newRow("flight level") << QByteArray("AH FL95") << QVariant(9500);
        QTest::newRow("flight level with blank") << QByteArray("AH FL 100") << QVariant(10000);
        QTest::newRow("flight level not a number") << QByteArray("AH FLX") << none;
        // 30,000,000 * 100 = 3,000,000,000 feet, more than the 2,147,483,647 a signed 32-bit
        // number can hold, so the limit becomes NULL rather than a wrapped value.
        QTest::newRow("flight level beyond 32 bits of feet") << QByteArray("AH FL 30000000") << none;
        QTest::newRow("feet msl") << QByteArray("AH 1500FT MSL") << QVariant(1500);
        QTest::newRow("feet with blank") << QByteArray("AH 1500 FT") << QVariant(1500);
        // Heights above ground are expected as the plain number, the same as for MSL, with no
        // terrain added.
        QTest::newRow("feet agl") << QByteArray("AH 1500ft agl") << QVariant(1500);
        QTest::newRow("feet") << QByteArray("AH 3500FT") << QVariant(3500);
        QTest::newRow("plain number") << QByteArray("AH 2000") << QVariant(2000);
        QTest::newRow("msl without ft") << QByteArray("AH 1500 MSL") << QVariant(1500);
        // 500 / 0.3048 = 1640.4 feet, expected as the whole number 1640.
        QTest::newRow("metres") << QByteArray("AH 500M") << QVariant(1640);
        // The exponent lies far beyond the range of a double, which ends near 1.8e308.
        QTest::newRow("exponent") << QByteArray("AH 1e999ft") << none;
        QTest::newRow("words") << QByteArray("AH NOTAM") << none;
        // Only the lower limit is given here, so the upper one that the test reads has to stay
        // NULL.
        QTest::newRow("no upper limit") << QByteArray("AL GND") << none;
    }
    void limits()
    {
        QFETCH(QByteArray, record);
        QFETCH(QVariant, feet);
        const QString folder = freshFolder();
        // The record under test sits between the name and the points. Without the triangle the
        // airspace would be left out and there would be no limit to read.
        TestEnv::writeFile(folder + "/a.txt", "AC D\nAN X\n" + record + "\n" + triangle);
        const QString db = freshDb();
        DatabaseBuilder().createSchema(db);
        QVERIFY(DatabaseBuilder().importOpenAirAirspaces(db, folder));
        const QList<QVariantList> top = rows(db, "SELECT top_alt FROM airspaces");
        QCOMPARE(top.size(), 1);
        // NULL is compared first because toLongLong() turns it into 0, which would pass for ground
        // level.
        QCOMPARE(top.at(0).at(0).isNull(), feet.isNull());
        if (!feet.isNull())
            QCOMPARE(top.at(0).at(0).toLongLong(), feet.toLongLong());
    }

    void classType_data()
    {
        QTest::addColumn<QString>("airspaceClass");
        QTest::addColumn<QString>("type");
        const char* const table[][2] = {{"A", "CLASS_A"},    {"B", "CLASS_B"},    {"C", "CLASS_C"},
                                        {"D", "CLASS_D"},    {"E", "CLASS_E"},    {"F", "CLASS_F"},
                                        {"G", "CLASS_G"},    {"CTR", "CTR"},      {"R", "RESTRICTED"},
                                        {"P", "PROHIBITED"}, {"Q", "DANGER"},     {"W", "WARNING"},
                                        {"TMZ", "TMZ"},      {"RMZ", "RMZ"},      {"FIR", "FIR"},
                                        {"UIR", "UIR"},      {"TMA", "TMA"},      {"MATZ", "MATZ"},
                                        {"GLZ", "GLZ"},      {"GP", "GP"},        {"", ""}};
        // The last row has an empty class, which must give an empty type; it gets the tag "empty"
        // so that it has a readable name in the test output.
        for (const auto& row : table)
            QTest::newRow(row[0][0] ? row[0] : "empty") << QString(row[0]) << QString(row[1]);
    }
    void classType()
    {
        QFETCH(QString, airspaceClass);
        QFETCH(QString, type);
        QCOMPARE(openair::typeForClass(airspaceClass), type);
    }

    // Points through the import, the fourth of an airspace of three good ones: read as the sector
    // page reads them, or the airspace is left out, told with its reason, and counted.
    void point_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<bool>("isPoint");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // Minutes are divided by 60 and west is negative: 39 + 29.9 / 60 = 39.498333 and -(119 +
        // 46.1 / 60) = -119.768333. The next row writes the same point with seconds, as 54 seconds
        // are 0.9 minutes and 6 seconds are 0.1.
        QTest::newRow("minutes with decimals") << QByteArray("39:29.9 N 119:46.1 W") << true << 39.498333 << -119.768333;
        QTest::newRow("seconds") << QByteArray("39:29:54 N 119:46:06 W") << true << 39.498333 << -119.768333;
        // 151 + 12 / 60 + 36 / 3600 = 151.21, and south makes the latitude negative. The trailing
        // X must be ignored.
        QTest::newRow("south east, extra piece") << QByteArray("33:52:00 S 151:12:36 E X") << true << -33.866667
                                                 << 151.21;
        QTest::newRow("lower-case hemisphere") << QByteArray("10:00 s 20:00 w") << true << -10.0 << -20.0;
        // As the French and Alpine national files write every point.
        QTest::newRow("glued hemispheres") << QByteArray("39:29.9N 119:46.1W") << true << 39.498333 << -119.768333;
        QTest::newRow("hemisphere joined, one-digit degrees")
            << QByteArray("48:10:34N 3:24:33W") << true << 48.176111 << -3.409167;
        // The N touches the longitude instead of the latitude, so splitting at blanks alone would
        // not separate the two coordinates.
        QTest::newRow("hemisphere before the longitude")
            << QByteArray("45:19:40 N06:53:02 E") << true << 45.327778 << 6.883889;
        QTest::newRow("unreadable pieces") << QByteArray("10:xx:30 N 20::0 E") << false << 0.0 << 0.0;
        // Numbers without hemisphere letters are not taken as a point, even though they would be
        // valid degrees.
        QTest::newRow("decimal degrees") << QByteArray("39.5 -119.7") << false << 0.0 << 0.0;
        QTest::newRow("one piece") << QByteArray("39.5") << false << 0.0 << 0.0;
        QTest::newRow("not finite") << QByteArray("nan 10") << false << 0.0 << 0.0;
    }
    void point()
    {
        QFETCH(QByteArray, argument);
        QFETCH(bool, isPoint);
        QFETCH(double, lat);
        QFETCH(double, lon);
        const QString folder = freshFolder();
        // GOOD comes first and must be stored in every row, which shows that a bad point costs
        // only its own airspace. TEST has three good points already, so it would be large enough
        // without the fourth: leaving it out is due to the unreadable point alone.
        TestEnv::writeFile(folder + "/a.txt", "AC D\nAN GOOD\n" + triangle + "AC D\nAN TEST\n" + triangle + "DP "
                                                  + argument + "\n");
        const QString db = freshDb();
        DatabaseBuilder().createSchema(db);
        if (!isPoint) {
            // An expected message that never arrives fails the test, so these two lines also check
            // that the reason and the counts are logged. The argument is escaped because its dots
            // would otherwise match any character.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out: \"TEST\" \\(.*DP "
                                                                  + QRegularExpression::escape(argument)));
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("imported 1 airspaces, 1 left out, from 1 files"));
        }
        QVERIFY(DatabaseBuilder().importOpenAirAirspaces(db, folder));
        const QList<QVariantList> boundaries = rows(db, "SELECT boundary FROM airspaces WHERE name = 'TEST'");
        QCOMPARE(boundaries.size(), isPoint ? 1 : 0);
        QCOMPARE(count(db, "airspaces"), isPoint ? 2 : 1);
        if (isPoint) {
            const QStringList points = boundaries.at(0).at(0).toString().split(';');
            QCOMPARE(points.size(), 4);
            // Index 3 is the tested point, after the three of the triangle. The expected text is
            // formatted with six decimals like the stored one, so no tolerance is needed.
            QCOMPARE(points.at(3), QString::number(lat, 'f', 6) + ',' + QString::number(lon, 'f', 6));
        }
    }

    void boundaryText()
    {
        // Latitude comes first, a semicolon separates the points, and none follows the last one.
        QCOMPARE(openair::boundaryText({{31.0, 121.5}, {31.1, 121.6}, {31.0, 121.7}}),
                 QStringLiteral("31.000000,121.500000;31.100000,121.600000;31.000000,121.700000"));
        // A negative zero loses its sign, and the seventh decimal is rounded: 12.3456789 becomes
        // 12.345679.
        QCOMPARE(openair::boundaryText({{-0.0, -12.3456789}}), QStringLiteral("0.000000,-12.345679"));
        QCOMPARE(openair::boundaryText({}), QString());
    }

    void openAirFile()
    {
        const QString folder = freshFolder();
        // LOST NAME stands before the first AC record and belongs to no airspace. SP, the unknown
        // XX and the DP behind an asterisk add nothing, whereas lower-case records and indented
        // lines do count. The last line has no line end and must still be read.
        TestEnv::writeFile(folder + "/zs.txt",
                           "* OpenAir test file\r\n"
                           "AN LOST NAME\r\n"
                           "AC D\r\n"
                           "AN TEST\r\n"
                           "AL 1500FT MSL\r\n"
                           "AH FL95\r\n"
                           "SP 0,1,0,0,255\r\n"
                           "DP 39:29.9 N 119:46.1 W\r\n"
                           "DP 39:35.0 N 119:46.1 W\r\n"
                           "  DP 39:35.0 N 119:40.0 W  \r\n"
                           "*DP 10:00 N 10:00 E\r\n"
                           "\r\n"
                           "DP 39:29.9 N 119:40.0 W\r\n"
                           "ac r\r\n"
                           "an  Two  Blanks \r\n"
                           "AH 3000ft AGL\r\n"
                           "DP 39:30 N 119:42 W\r\n"
                           "XX unknown record\r\n"
                           "DP 39:36 N 119:42 W\r\n"
                           "DP 39:36 N 119:48 W\r\n"
                           "AC Q\r\n"
                           "AN ONLY TWO POINTS\r\n"
                           "DP 01:00 N 001:00 E\r\n"
                           "DP 02:00 N 002:00 E\r\n"
                           "AC GP\r\n"
                           "AN GP AREA\r\n"
                           "AC\tD\r\n"
                           "AN TAB IS NO SEPARATOR\r\n"
                           "DP 01:00 N 001:00 E\r\nDP 02:00 N 002:00 E\r\nDP 03:00 N 001:00 E");
        // Circles and arcs are drawn as the sector page draws them.
        TestEnv::writeFile(folder + "/zt.txt",
                           "AC C\n"
                           "AN CIRCLE ONLY\n"
                           "AH FL65\n"
                           "AL GND\n"
                           "V X=39:00 N 119:00 W\n"
                           "DC 5\n");
        const QString db = databaseWithOldAirspace();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out: \"ONLY TWO POINTS\""));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("imported 4 airspaces, 1 left out, from 2 files"));
        QVERIFY(builder.importOpenAirAirspaces(db, folder));
        // IFNULL turns a missing limit into the text none, so it cannot be mistaken for a limit of
        // 0 in the comparison.
        QList<QVariantList> stored = rows(db, "SELECT name, type, IFNULL(bottom_alt, 'none'), IFNULL(top_alt, 'none'), "
                                              "boundary FROM airspaces ORDER BY id");
        QCOMPARE(stored.size(), 4);
        // The circle's boundary: 180 points 5 NM round its centre.
        const QStringList circle = stored.takeLast().takeLast().toString().split(';');
        // Taking the circle off the list leaves the three airspaces of the first file for the
        // comparison below.
        QCOMPARE(circle.size(), 180);
        const QString none = QStringLiteral("none");
        // The third row begins at AC GP. The tab keeps the next AC from being recognised, so no
        // new airspace starts: the type stays GP, the later AN replaces the name GP AREA, and the
        // three points go to this one airspace.
        QCOMPARE(stored,
                 QList<QVariantList>(
                     {{"TEST", "CLASS_D", 1500, 9500,
                       "39.498333,-119.768333;39.583333,-119.768333;39.583333,-119.666667;39.498333,-119.666667"},
                      {"Two  Blanks", "RESTRICTED", none, 3000,
                       "39.500000,-119.700000;39.600000,-119.700000;39.600000,-119.800000"},
                      {"TAB IS NO SEPARATOR", "GP", none, none, "1.000000,1.000000;2.000000,2.000000;3.000000,1.000000"}}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"airspaces_openair", true}));
        // Two files are too few for a progress signal; the folder test below expects the first one
        // at 50.
        QCOMPARE(progress.count(), 0);
    }

    void openAirFolder()
    {
        const QString folder = freshFolder();
        // The numbers are padded to three digits, f001 to f120.
        for (int i = 1; i <= 120; ++i)
            TestEnv::writeFile(folder + QStringLiteral("/f%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                               "AC C\nAN A" + QByteArray::number(i) + "\n" + triangle);
        TestEnv::writeFile(folder + "/upper.TXT", "AC C\nAN UPPER\n" + triangle);
        // Neither this file nor the folder named sub.txt may be imported: the first has another
        // extension, and the second is no file in spite of its name. The upper-case TXT above does
        // count.
        TestEnv::writeFile(folder + "/other.dat", "AC C\nAN DAT\n" + triangle);
        QDir().mkpath(folder + "/sub.txt");

        const QString db = databaseWithOldAirspace();
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importOpenAirAirspaces(db, folder));
        // 120 numbered files and UPPER make 121.
        QCOMPARE(count(db, "airspaces"), 121);
        QCOMPARE(rows(db, "SELECT COUNT(*) FROM airspaces WHERE name IN ('OLD', 'DAT')"),
                 QList<QVariantList>({{0}}));
        QCOMPARE(rows(db, "SELECT COUNT(*) FROM airspaces WHERE name = 'UPPER'"), QList<QVariantList>({{1}}));
        // Progress is sent after every 50 files with the total of 121, so the remaining 21 files
        // end without a signal of their own.
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.at(0), QVariantList({"airspaces_openair", 50, 121}));
        QCOMPARE(progress.at(1), QVariantList({"airspaces_openair", 100, 121}));

        // A folder without OpenAir files empties the table.
        QVERIFY(builder.importOpenAirAirspaces(db, freshFolder()));
        QCOMPARE(count(db, "airspaces"), 0);
    }

    void openAirFailures()
    {
        const QString folder = freshFolder();
        TestEnv::writeFile(folder + "/a.txt", "AC C\nAN NEW\n" + triangle);
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);

        // Missing folder: the database is not even created.
        const QString untouched = freshDb();
        QVERIFY(!builder.importOpenAirAirspaces(untouched, m_dir.filePath("missing")));
        // takeFirst() also removes the signal from the spy, so the next case looks at its own
        // result.
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces_openair", false}));
        QVERIFY(!QFile::exists(untouched));

        // A database that cannot be opened.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker"), "x");
        // The blocker is a regular file, so a path below it cannot be opened, whatever rights the
        // user has.
        QVERIFY(!builder.importOpenAirAirspaces(blocker + "/nav.db", folder));
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces_openair", false}));

        // A commit that cannot take the write lock keeps the old airspaces.
        const QString db = databaseWithOldAirspace();
        {
            // The OLD row gives the lock something to read. The inner block then ends the read
            // transaction before the table is checked.
            navdbtest::ReaderLock lock(db, "airspaces");
            QVERIFY(lock.held());
            QVERIFY(!builder.importOpenAirAirspaces(db, folder));
        }
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces_openair", false}));
        QCOMPARE(rows(db, "SELECT name FROM airspaces"), QList<QVariantList>({{"OLD"}}));
    }

    void openAipType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("CTR") << "CTR" << "CTR";
        // The text contains both TMA and CTR, and the result is CTR although TMA comes first in
        // the text: the order of the reader's list decides, not the position.
        QTest::newRow("first listed kind wins") << "TMA_CTR" << "CTR";
        QTest::newRow("restricted area") << "RESTRICTED_AREA" << "RESTRICTED";
        QTest::newRow("class") << "AIRSPACE_CLASS_D" << "CLASS_D";
        // A text without a known kind is passed through unchanged, which is also why lower-case
        // ctr stays as it is.
        QTest::newRow("unknown kept") << "ATZ" << "ATZ";
        QTest::newRow("case-sensitive") << "ctr" << "ctr";
        QTest::newRow("empty") << "" << "";
    }
    void openAipType()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QCOMPARE(openaip::typeFor(text), type);
    }

    void openAipFile()
    {
        // Coordinates in the JSON are longitude first, while the stored boundary is latitude
        // first. The entries cover a polygon with a second ring, broken points and limits,
        // geometry that is not a usable Polygon, an element that is no object, and one without a
        // name.
        const QString json = TestEnv::writeFile(m_dir.filePath("openaip.json"), R"({
  "version": 2,
  "airspace": [
    {"name": "SHANGHAI CTR", "type": "CTR",
     "lower": {"value": 0, "unit": "FT"}, "upper": {"value": 95, "unit": "FL", "referenceDatum": "STD"},
     "geometry": {"type": "Polygon", "coordinates": [[[121.5, 31.0], [121.6, 31.1], [121.7, 31.0], [121.5, 31.0]],
                                                     [[1, 1], [2, 2], [3, 3]]]}},
    {"name": "ONE POINT", "type": "RESTRICTED_AREA", "lower": {"value": 1500.5}, "upper": {"value": "high"},
     "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [5], "x"]]}},
    {"name": "NOT NUMBERS", "type": "ATZ", "lower": {"value": 4294967296},
     "geometry": {"type": "Polygon", "coordinates": [[["a", "b"]]]}},
    {"name": "MULTI", "type": "CTR",
     "geometry": {"type": "MultiPolygon", "coordinates": [[[[1, 1], [2, 2], [3, 3]]]]}},
    {"name": "EMPTY RING", "type": "CTR", "geometry": {"type": "Polygon", "coordinates": [[]]}},
    {"name": "NO RING", "type": "CTR", "geometry": {"type": "Polygon", "coordinates": []}},
    {"name": "LOWER-CASE GEOMETRY", "type": "CTR", "geometry": {"type": "polygon", "coordinates": [[[1, 1]]]}},
    "not an object",
    {"type": "tma", "geometry": {"type": "Polygon", "coordinates": [[[-70.25, -33.5]]]}}
  ]
})");
        const QString db = databaseWithOldAirspace();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importOpenAIPAirspaces(db, json));
        // Four entries remain. The second ring of SHANGHAI CTR is dropped, and ONE POINT keeps
        // only [0, 0], as [5] and "x" are no pairs. The limits 1500.5, "high" and 4294967296,
        // which is 2^32, are not whole numbers that fit an int and give 0. Unlike in OpenAir, a
        // single point is enough. The other five entries have no usable outer ring or are no
        // object.
        QCOMPARE(airspaces(db),
                 QList<QVariantList>(
                     {{"SHANGHAI CTR", "CTR", 0, 95,
                       "31.000000,121.500000;31.100000,121.600000;31.000000,121.700000;31.000000,121.500000"},
                      {"ONE POINT", "RESTRICTED", 0, 0, "0.000000,0.000000"},
                      {"NOT NUMBERS", "ATZ", 0, 0, "0.000000,0.000000"},
                      {"", "tma", 0, 0, "-33.500000,-70.250000"}}));
        QCOMPARE(finished.count(), 1);
        // This import reports itself as airspaces, the other as airspaces_openair, so listeners
        // can tell them apart.
        QCOMPARE(finished.at(0), QVariantList({"airspaces", true}));
        QCOMPARE(progress.count(), 0);

        // A root object without airspaces empties the table.
        QVERIFY(builder.importOpenAIPAirspaces(db, TestEnv::writeFile(m_dir.filePath("none.json"), "{}")));
        QCOMPARE(count(db, "airspaces"), 0);
    }

    void openAipRejected_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The object inside the array has the right key, but the root itself must be an object.
        QTest::newRow("root is an array") << QByteArray(R"([{"airspace": []}])");
        QTest::newRow("malformed JSON") << QByteArray(R"({"airspace": [{"name": "X",)");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("root is a number") << QByteArray("42");
    }
    void openAipRejected()
    {
        QFETCH(QByteArray, content);
        const QString db = databaseWithOldAirspace();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        // The same warning is expected for all four inputs, whether they fail to parse or parse to
        // the wrong root.
        QTest::ignoreMessage(QtWarningMsg, "Invalid OpenAIP JSON");
        QVERIFY(!builder.importOpenAIPAirspaces(db, TestEnv::writeFile(m_dir.filePath("bad.json"), content)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"airspaces", false}));
        // Rejected input must leave the table alone, in contrast to the empty object above, which
        // is valid and clears it.
        QCOMPARE(rows(db, "SELECT name FROM airspaces"), QList<QVariantList>({{"OLD"}}));
    }

    void openAipFailures()
    {
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        const QString untouched = freshDb();
        QVERIFY(!builder.importOpenAIPAirspaces(untouched, m_dir.filePath("missing.json")));
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces", false}));
        // A missing input file must be noticed before the database is opened, since opening it
        // would create the file.
        QVERIFY(!QFile::exists(untouched));

        const QString json = TestEnv::writeFile(m_dir.filePath("ok.json"),
                                                R"({"airspace": [{"name": "NEW", "type": "CTR", "geometry":
                                                   {"type": "Polygon", "coordinates": [[[1, 2]]]}}]})");
        // Has a name of its own because the folder is shared with the OpenAir failure test, which
        // writes blocker.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker2"), "x");
        QVERIFY(!builder.importOpenAIPAirspaces(blocker + "/nav.db", json));
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces", false}));

        const QString db = databaseWithOldAirspace();
        {
            navdbtest::ReaderLock lock(db, "airspaces");
            QVERIFY(lock.held());
            QVERIFY(!builder.importOpenAIPAirspaces(db, json));
        }
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces", false}));
        QCOMPARE(rows(db, "SELECT name FROM airspaces"), QList<QVariantList>({{"OLD"}}));

        // The OpenAir import replaces what the OpenAIP import wrote.
        QVERIFY(builder.importOpenAIPAirspaces(db, json));
        const QString folder = freshFolder();
        TestEnv::writeFile(folder + "/a.txt", "AC C\nAN OPENAIR\n" + triangle);
        QVERIFY(builder.importOpenAirAirspaces(db, folder));
        // Both imports fill the same table and replace its whole content, so NEW is gone as well.
        QCOMPARE(rows(db, "SELECT name FROM airspaces"), QList<QVariantList>({{"OPENAIR"}}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_AirspaceImport)
#include "tst_airspaceimport.moc"
