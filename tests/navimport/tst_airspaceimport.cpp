#include "navimport/databasebuilder.h"
#include "navimport/openairformat.h"
#include "navimport/openaipformat.h"

#include "navdbreaderlock.h"
#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::count;
using navdbtest::exec;
using navdbtest::rows;

class tst_AirspaceImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_serial = 0;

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
        DatabaseBuilder().createSchema(db);
        exec(db, {"INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) "
                  "VALUES ('OLD', 'CTR', 0, 1000, '1.000000,1.000000')"});
        return db;
    }
    static QList<QVariantList> airspaces(const QString& db)
    {
        return rows(db, "SELECT name, type, bottom_alt, top_alt, boundary FROM airspaces ORDER BY id");
    }

private Q_SLOTS:
    void altitude_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("feet");
        QTest::newRow("surface") << "SFC" << 0;
        QTest::newRow("ground, lower case") << " gnd " << 0;
        QTest::newRow("unlimited short") << "UNL" << 999999;
        QTest::newRow("unlimited") << "UNLIMITED" << 999999;
        QTest::newRow("flight level") << "FL95" << 9500;
        QTest::newRow("flight level with blank") << "FL 100" << 10000;
        QTest::newRow("flight level not a number") << "FLX" << 0;
        QTest::newRow("flight level beyond 32 bits of feet") << "FL 30000000" << 0;
        QTest::newRow("feet msl") << "1500FT MSL" << 1500;
        QTest::newRow("feet with blank") << "1500 FT" << 1500;
        QTest::newRow("feet agl") << "1500ft agl" << 1500;
        QTest::newRow("feet") << "3500FT" << 3500;
        QTest::newRow("plain number") << "2000" << 2000;
        QTest::newRow("msl without ft") << "1500 MSL" << 0;
        QTest::newRow("metres") << "500M" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void altitude()
    {
        QFETCH(QString, text);
        QFETCH(int, feet);
        QCOMPARE(openair::altitudeFeet(text), feet);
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
        for (const auto& row : table)
            QTest::newRow(row[0][0] ? row[0] : "empty") << QString(row[0]) << QString(row[1]);
    }
    void classType()
    {
        QFETCH(QString, airspaceClass);
        QFETCH(QString, type);
        QCOMPARE(openair::typeForClass(airspaceClass), type);
    }

    void point_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("isPoint");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("minutes with decimals") << "39:29.9 N 119:46.1 W" << true << 39.498333 << -119.768333;
        QTest::newRow("seconds") << "39:29:54 N 119:46:06 W" << true << 39.498333 << -119.768333;
        QTest::newRow("south east, extra piece") << "33:52:00 S 151:12:36 E X" << true << -33.866667 << 151.21;
        QTest::newRow("lower-case hemisphere counts positive") << "10:00 s 20:00 w" << true << 10.0 << 20.0;
        QTest::newRow("unparsable pieces count 0") << "10:xx:30 N 20::0 E" << true << 10.008333 << 20.0;
        QTest::newRow("decimal degrees") << "39.5 -119.7" << true << 39.5 << -119.7;
        QTest::newRow("decimal degrees, three pieces") << "39.5\t-119.7 x" << true << 39.5 << -119.7;
        QTest::newRow("glued hemispheres are no numbers") << "39:29.9N 119:46.1W" << false << 0.0 << 0.0;
        QTest::newRow("zero point") << "0:0:0 N 0:0:0 E" << false << 0.0 << 0.0;
        QTest::newRow("one piece") << "39.5" << false << 0.0 << 0.0;
        QTest::newRow("not finite") << "nan 10" << false << 0.0 << 0.0;
    }
    void point()
    {
        QFETCH(QString, argument);
        QFETCH(bool, isPoint);
        QFETCH(double, lat);
        QFETCH(double, lon);
        openair::Point p;
        QCOMPARE(openair::parsePoint(argument, p), isPoint);
        if (isPoint) {
            QCOMPARE(QString::number(p.lat, 'f', 6), QString::number(lat, 'f', 6));
            QCOMPARE(QString::number(p.lon, 'f', 6), QString::number(lon, 'f', 6));
        }
    }

    void boundaryText()
    {
        QCOMPARE(openair::boundaryText({{31.0, 121.5}, {31.1, 121.6}, {31.0, 121.7}}),
                 QStringLiteral("31.000000,121.500000;31.100000,121.600000;31.000000,121.700000"));
        QCOMPARE(openair::boundaryText({{-0.0, -12.3456789}}), QStringLiteral("0.000000,-12.345679"));
        QCOMPARE(openair::boundaryText({}), QString());
    }

    void openAirFile()
    {
        const QString folder = freshFolder();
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
                           "V X=39:00 N 119:00 W\r\n"
                           "DC 5\r\n"
                           "DB 39:00 N 119:00 W, 39:10 N 119:00 W\r\n"
                           "DP 39.5 -119.7\r\n"
                           "DP 39.6 -119.7\r\n"
                           "XX unknown record\r\n"
                           "DP 39.6 -119.8\r\n"
                           "AC Q\r\n"
                           "AN ONLY TWO POINTS\r\n"
                           "DP 1 1\r\n"
                           "DP 2 2\r\n"
                           "AC GP\r\n"
                           "AN GP AREA\r\n"
                           "AC\tD\r\n"
                           "AN TAB IS NO SEPARATOR\r\n"
                           "DP 1 1\r\nDP 2 2\r\nDP 3 1");
        TestEnv::writeFile(folder + "/zt.txt",
                           "AC C\n"
                           "AN CIRCLE ONLY\n"
                           "V X=39:00 N 119:00 W\n"
                           "DC 5\n");
        const QString db = databaseWithOldAirspace();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importOpenAirAirspaces(db, folder));
        QCOMPARE(airspaces(db),
                 QList<QVariantList>(
                     {{"TEST", "CLASS_D", 1500, 9500,
                       "39.498333,-119.768333;39.583333,-119.768333;39.583333,-119.666667;39.498333,-119.666667"},
                      {" Two  Blanks", "RESTRICTED", 0, 0, "39.500000,-119.700000;39.600000,-119.700000;"
                                                           "39.600000,-119.800000"},
                      {"TAB IS NO SEPARATOR", "GP", 0, 0, "1.000000,1.000000;2.000000,2.000000;3.000000,1.000000"}}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"airspaces_openair", true}));
        QCOMPARE(progress.count(), 0);
    }

    void openAirFolder()
    {
        const QString folder = freshFolder();
        const QByteArray triangle = "DP 1 1\nDP 2 2\nDP 3 1\n";
        for (int i = 1; i <= 120; ++i)
            TestEnv::writeFile(folder + QStringLiteral("/f%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                               "AC C\nAN A" + QByteArray::number(i) + "\n" + triangle);
        TestEnv::writeFile(folder + "/upper.TXT", "AC C\nAN UPPER\n" + triangle);
        TestEnv::writeFile(folder + "/other.dat", "AC C\nAN DAT\n" + triangle);
        QDir().mkpath(folder + "/sub.txt");

        const QString db = databaseWithOldAirspace();
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importOpenAirAirspaces(db, folder));
        QCOMPARE(count(db, "airspaces"), 121);
        QCOMPARE(rows(db, "SELECT COUNT(*) FROM airspaces WHERE name IN ('OLD', 'DAT')"),
                 QList<QVariantList>({{0}}));
        QCOMPARE(rows(db, "SELECT COUNT(*) FROM airspaces WHERE name = 'UPPER'"), QList<QVariantList>({{1}}));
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
        TestEnv::writeFile(folder + "/a.txt", "AC C\nAN NEW\nDP 1 1\nDP 2 2\nDP 3 1\n");
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);

        // Missing folder: the database is not even created.
        const QString untouched = freshDb();
        QVERIFY(!builder.importOpenAirAirspaces(untouched, m_dir.filePath("missing")));
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces_openair", false}));
        QVERIFY(!QFile::exists(untouched));

        // A database that cannot be opened.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker"), "x");
        QVERIFY(!builder.importOpenAirAirspaces(blocker + "/nav.db", folder));
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces_openair", false}));

        // A commit that cannot take the write lock keeps the old airspaces.
        const QString db = databaseWithOldAirspace();
        {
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
        QTest::newRow("first listed kind wins") << "TMA_CTR" << "CTR";
        QTest::newRow("restricted area") << "RESTRICTED_AREA" << "RESTRICTED";
        QTest::newRow("class") << "AIRSPACE_CLASS_D" << "CLASS_D";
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
        QCOMPARE(airspaces(db),
                 QList<QVariantList>(
                     {{"SHANGHAI CTR", "CTR", 0, 95,
                       "31.000000,121.500000;31.100000,121.600000;31.000000,121.700000;31.000000,121.500000"},
                      {"ONE POINT", "RESTRICTED", 0, 0, "0.000000,0.000000"},
                      {"NOT NUMBERS", "ATZ", 0, 0, "0.000000,0.000000"},
                      {"", "tma", 0, 0, "-33.500000,-70.250000"}}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"airspaces", true}));
        QCOMPARE(progress.count(), 0);

        // A root object without airspaces empties the table.
        QVERIFY(builder.importOpenAIPAirspaces(db, TestEnv::writeFile(m_dir.filePath("none.json"), "{}")));
        QCOMPARE(count(db, "airspaces"), 0);
    }

    void openAipRejected_data()
    {
        QTest::addColumn<QByteArray>("content");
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
        QTest::ignoreMessage(QtWarningMsg, "Invalid OpenAIP JSON");
        QVERIFY(!builder.importOpenAIPAirspaces(db, TestEnv::writeFile(m_dir.filePath("bad.json"), content)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"airspaces", false}));
        QCOMPARE(rows(db, "SELECT name FROM airspaces"), QList<QVariantList>({{"OLD"}}));
    }

    void openAipFailures()
    {
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        const QString untouched = freshDb();
        QVERIFY(!builder.importOpenAIPAirspaces(untouched, m_dir.filePath("missing.json")));
        QCOMPARE(finished.takeFirst(), QVariantList({"airspaces", false}));
        QVERIFY(!QFile::exists(untouched));

        const QString json = TestEnv::writeFile(m_dir.filePath("ok.json"),
                                                R"({"airspace": [{"name": "NEW", "type": "CTR", "geometry":
                                                   {"type": "Polygon", "coordinates": [[[1, 2]]]}}]})");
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
        TestEnv::writeFile(folder + "/a.txt", "AC C\nAN OPENAIR\nDP 1 1\nDP 2 2\nDP 3 1\n");
        QVERIFY(builder.importOpenAirAirspaces(db, folder));
        QCOMPARE(rows(db, "SELECT name FROM airspaces"), QList<QVariantList>({{"OPENAIR"}}));
    }
};

QTEST_GUILESS_MAIN(tst_AirspaceImport)
#include "tst_airspaceimport.moc"
