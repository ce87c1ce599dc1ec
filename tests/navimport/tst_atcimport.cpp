/*
 * Checks the import of airport radio frequencies from a text list into the frequencies table of a
 * navigation database. The parser is tested line by line in its two readings, text and bytes,
 * followed by the code table and the choice of the input file. The remaining tests run whole
 * imports through DatabaseBuilder: a list is written to its own folder and imported into a
 * database path, then the table is read back by SQL. Database and folder names come from one
 * running number, which keeps the imports apart.
 */
#include "navimport/atcformat.h"
#include "navimport/databasebuilder.h"

#include "navdbreaderlock.h"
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

class tst_AtcImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    // Gives a path only and creates nothing; failures() relies on that when it checks that no file
    // has appeared.
    QString freshDb() { return m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial)); }
    QString folderWith(const QString& name, const QByteArray& content)
    {
        const QString folder = m_dir.filePath(QStringLiteral("atc%1").arg(++m_serial));
        TestEnv::writeFile(folder + QLatin1Char('/') + name, content);
        return folder;
    }
    // Sorted so that the result does not depend on insertion order. Rows equal in airport and type
    // have no fixed order here, which is why tableWithoutKey() sorts by id instead.
    static QList<QVariantList> frequencies(const QString& db)
    {
        return rows(db, "SELECT airport_icao, type, frequency, name FROM frequencies ORDER BY airport_icao, type");
    }

private Q_SLOTS:
    void line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<QVariantList>("row"); // empty: no frequency

        QTest::newRow("pipe") << "ZSPD|118.1|TWR|Shanghai Tower" << false
                              << QVariantList{"ZSPD", "TWR", 118.1, "Shanghai Tower"};
        QTest::newRow("pipe, blanks trimmed, later fields ignored")
            << " zspd | 118.1 | twr | Shanghai Tower | x" << false << QVariantList{"ZSPD", "TWR", 118.1, "Shanghai Tower"};
        QTest::newRow("pipe, empty fields kept") << "ZSPD||TWR|X" << false << QVariantList{};
        // G stays G in the text reading and becomes GND in the bytes reading of the next row.
        QTest::newRow("pipe, one-letter type in text") << "ZSPD|121.65|G|Ground" << false
                                                       << QVariantList{"ZSPD", "G", 121.65, "Ground"};
        QTest::newRow("pipe, one-letter type in bytes") << "ZSPD|121.65|G|Ground" << true
                                                        << QVariantList{"ZSPD", "GND", 121.65, "Ground"};
        QTest::newRow("pipe, T A D in bytes") << "ZSPD|118.1|a" << true << QVariantList{"ZSPD", "APP", 118.1, ""};
        // Codes are looked up in the comma and blank forms but not after a pipe, so 5 is kept as
        // text here and becomes TWR in the next row.
        QTest::newRow("pipe, code is no code") << "ZSPD|118.1|5|Tower" << false << QVariantList{"ZSPD", "5", 118.1, "Tower"};
        QTest::newRow("comma, code, name joined") << "ZSPD,118.1,5,Shanghai,Tower" << false
                                                  << QVariantList{"ZSPD", "TWR", 118.1, "Shanghai,Tower"};
        // Everything after the third comma is the name, unchanged. The bytes reading in the next
        // row trims the fourth field and drops the rest.
        QTest::newRow("comma, name as it stood") << "ZSPD,118.1,5, Shanghai , Tower" << false
                                                 << QVariantList{"ZSPD", "TWR", 118.1, " Shanghai , Tower"};
        QTest::newRow("comma in bytes, fourth field only") << "ZSPD,118.1,5, Shanghai ,Tower" << true
                                                           << QVariantList{"ZSPD", "TWR", 118.1, "Shanghai"};
        QTest::newRow("comma, text type") << "ZSPD,118.1, atis" << false << QVariantList{"ZSPD", "ATIS", 118.1, ""};
        QTest::newRow("comma, empty frequency") << "ZSPD,,5" << false << QVariantList{};
        // A run of blanks is one separator, and the fields left over are joined with single blanks
        // to form the name.
        QTest::newRow("blanks, code") << "ZSPD 118.1 5 Shanghai   Tower" << false
                                      << QVariantList{"ZSPD", "TWR", 118.1, "Shanghai Tower"};
        QTest::newRow("blanks, code out of table") << "ZSPD 118.1 99" << false << QVariantList{"ZSPD", "OTHER", 118.1, ""};
        QTest::newRow("blanks, code 0") << "ZSPD\t118.1\t0" << false << QVariantList{"ZSPD", "OTHER", 118.1, ""};
        QTest::newRow("blanks, negative code") << "ZSPD 118.1 -3" << false << QVariantList{"ZSPD", "OTHER", 118.1, ""};
        QTest::newRow("blanks, text type") << "ZSPD 118.1 twr" << false << QVariantList{"ZSPD", "TWR", 118.1, ""};
        // Both limits belong to the range: 100 and 1400 pass, while 99.9 and 1400.01 below are
        // rejected.
        QTest::newRow("lowest frequency") << "ZSPD 100 4" << false << QVariantList{"ZSPD", "GND", 100.0, ""};
        QTest::newRow("highest frequency") << "ZSPD 1400 13" << false << QVariantList{"ZSPD", "FSS", 1400.0, ""};
        QTest::newRow("below range") << "ZSPD 99.9 5" << false << QVariantList{};
        QTest::newRow("above range") << "ZSPD 1400.01 5" << false << QVariantList{};
        QTest::newRow("frequency not a number") << "ZSPD abc 5" << false << QVariantList{};
        QTest::newRow("airport of three") << "ZSP 118.1 5" << false << QVariantList{};
        QTest::newRow("airport of five") << "ZSPDX 118.1 5" << false << QVariantList{};
        QTest::newRow("lower-case airport") << "zspd 118.1 5" << false << QVariantList{"ZSPD", "TWR", 118.1, ""};
        QTest::newRow("two fields") << "ZSPD 118.1" << false << QVariantList{};
    }
    void line()
    {
        QFETCH(QString, line);
        QFETCH(bool, bytes);
        QFETCH(QVariantList, row);
        atc::Frequency f;
        const bool ok = atc::parseLine(line, bytes ? atc::Reading::Bytes : atc::Reading::Text, f);
        // An empty expected row means the line must be rejected; f is compared only after a
        // successful parse.
        QCOMPARE(ok, !row.isEmpty());
        if (ok)
            QCOMPARE(QVariantList({f.airport, f.type, f.frequency, f.name}), row);
    }

    void codeTable()
    {
        // The position in the list is the code: 4 gives GND, 14 and 15 repeat the APP and DEP of 6
        // and 7, and 16 gives OTHER like 0.
        const QStringList expected = {"OTHER", "ATIS", "ATIS", "ATIS", "GND", "TWR", "APP", "DEP", "CTAF",
                                      "CLD",   "GMP",  "RMP",  "TFC",  "FSS", "APP", "DEP", "OTHER"};
        for (int code = 0; code < expected.size(); ++code)
            QCOMPARE(atc::typeForCode(code), expected.at(code));
    }

    void inputFile()
    {
        const QString folder = m_dir.filePath("choice");
        TestEnv::writeFile(folder + "/a.txt", "x");
        QCOMPARE(atc::inputFile(folder), folder + "/a.txt");
        // The .DAT file now wins although a.txt comes first by name, so the suffix goes before the
        // name, and its case does not matter.
        TestEnv::writeFile(folder + "/b.DAT", "x");
        QCOMPARE(atc::inputFile(folder), folder + "/b.DAT");
        // A directory with a fitting name is no input file and .md is no accepted suffix, so the
        // result is empty.
        QVERIFY(QDir().mkpath(m_dir.filePath("dirs/c.dat")));
        TestEnv::writeFile(m_dir.filePath("dirs/notes.md"), "x");
        QCOMPARE(atc::inputFile(m_dir.filePath("dirs")), QString());
    }

    void textList()
    {
        // Seven of the twelve lines are valid, the last one even without a line break.
        // ZSSS;121.9;4 has no pipe, comma or blank to split at, and K is too short for an airport.
        // The two GND lines of ZSSS share a key, so six rows remain.
        const QString folder = folderWith("atc.dat", "# ZSPD 118.1 5\r\n"
                                                     "; ZSPD 118.2 5\r\n"
                                                     "\r\n"
                                                     "ZSPD|118.1|TWR|Shanghai Tower\r\n"
                                                     "ZSPD,127.85,1,ATIS\r\n"
                                                     "  ZSSS 118.1 5 Hongqiao Tower  \r\n"
                                                     "ZSSS 121.9 4 Ground\r\n"
                                                     "ZSSS 121.95 4 Ground Two\r\n"
                                                     "ZSSS;121.9;4\r\n"
                                                     "K 118.1 5\r\n"
                                                     "ZBAA|118.5|TWR\r\n"
                                                     "ZBAA|121.7|G|Ground");
        const QString db = freshDb();
        DatabaseBuilder builder;
        // Connected before the import, since the signals are counted right after the call with no
        // event loop run in between.
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importNavigraphAtc(db, folder));
        // The base shape keys airport and type: the second ground line replaces the first.
        QCOMPARE(frequencies(db), QList<QVariantList>({{"ZBAA", "G", 121.7, "Ground"},
                                                       {"ZBAA", "TWR", 118.5, ""},
                                                       {"ZSPD", "ATIS", 127.85, "ATIS"},
                                                       {"ZSPD", "TWR", 118.1, "Shanghai Tower"},
                                                       {"ZSSS", "GND", 121.95, "Ground Two"},
                                                       {"ZSSS", "TWR", 118.1, "Hongqiao Tower"}}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"atc_navigraph", true}));
        QCOMPARE(progress.count(), 0);

        // Rows already there stay; only the same airport and type is replaced.
        QVERIFY(builder.importNavigraphAtc(db, folderWith("new.txt", "ZSPD 118.3 5 New Tower\nZUUU 118.7 5\n")));
        // Six rows from before plus the new ZUUU one; ZSPD TWR is replaced and adds none.
        QCOMPARE(count(db, "frequencies"), 7);
        QCOMPARE(rows(db, "SELECT frequency, name FROM frequencies WHERE airport_icao = 'ZSPD' AND type = 'TWR'"),
                 QList<QVariantList>({{118.3, "New Tower"}}));
    }

    // The first piece is built with its length, 20, because without it the text would end at the
    // NUL: 18 characters, the NUL and the line feed.
    void byteList()
    {
        // A NUL byte among the first 100 bytes: read byte by byte, one-letter types, no comments.
        const QByteArray content = QByteArray("ZSSS|118.1|T|Tower\0\n", 20)
                                   + "ZSPD|121.65|G|Ground\r\n"
                                     "#ZSP|118.1|T|x\n"
                                     "\n"
                                     "ZSPD,118.7,7, Departure ,x\n";
        const QString db = freshDb();
        DatabaseBuilder builder;
        QVERIFY(builder.importNavigraphAtc(db, folderWith("atc.dat", content)));
        // #ZSP has four characters and passes as an airport, since # starts no comment here. The
        // NUL stays at the end of the ZSSS name and must come back from the database with it.
        QCOMPARE(frequencies(db), QList<QVariantList>({{"#ZSP", "TWR", 118.1, "x"},
                                                       {"ZSPD", "DEP", 118.7, "Departure"},
                                                       {"ZSPD", "GND", 121.65, "Ground"},
                                                       {"ZSSS", "TWR", 118.1, QString("Tower") + QChar(0)}}));
    }

    void tableWithoutKey()
    {
        // A frequencies table as the scenery writer shapes it keeps every row.
        const QString db = freshDb();
        // Made before the import, so the importer meets an existing table and has to keep its
        // shape. With no key on airport and type, the two GND lines do not clash.
        QVERIFY(exec(db, {"CREATE TABLE frequencies (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, "
                          "type TEXT, frequency REAL, name TEXT)"}));
        DatabaseBuilder builder;
        QVERIFY(builder.importNavigraphAtc(db, folderWith("atc.dat", "ZSPD 121.9 4 A\nZSPD 121.95 4 B\n")));
        QCOMPARE(rows(db, "SELECT type, frequency, name FROM frequencies ORDER BY id"),
                 QList<QVariantList>({{"GND", 121.9, "A"}, {"GND", 121.95, "B"}}));
    }

    void failures()
    {
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        const QString untouched = freshDb();

        // Has to be set up before the call that logs the warning; the test also fails if the
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Navigraph ATC data directory not found: "));
        QVERIFY(!builder.importNavigraphAtc(untouched, m_dir.filePath("missing")));
        // Taking the signal out of the spy leaves it empty, so the next step sees only the signal
        // of its own import.
        QCOMPARE(finished.takeFirst(), QVariantList({"atc_navigraph", false}));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No atc.dat or .dat found in "));
        QVERIFY(!builder.importNavigraphAtc(untouched, folderWith("readme.md", "ZSPD 118.1 5\n")));
        QCOMPARE(finished.takeFirst(), QVariantList({"atc_navigraph", false}));
        // Neither of the two failures may leave a database file behind.
        QVERIFY(!QFile::exists(untouched));

        const QString folder = folderWith("atc.dat", "ZSPD 118.2 5 New\n");
        // A plain file cannot serve as a directory, so nav.db cannot be created under it, although
        // the list itself is valid.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker"), "x");
        QVERIFY(!builder.importNavigraphAtc(blocker + "/nav.db", folder));
        QCOMPARE(finished.takeFirst(), QVariantList({"atc_navigraph", false}));

        const QString db = freshDb();
        QVERIFY(builder.importNavigraphAtc(db, folderWith("atc.dat", "ZSPD 118.1 5 Old\n")));
        // Drops the success signal of the setup import, or takeFirst() below would return that
        // one.
        finished.clear();
        {
            // While the reader lock is held the import cannot complete its write and must report
            // failure. The inner scope ends the lock before the table is read back.
            navdbtest::ReaderLock lock(db, "frequencies");
            QVERIFY(lock.held());
            QVERIFY(!builder.importNavigraphAtc(db, folder));
        }
        QCOMPARE(finished.takeFirst(), QVariantList({"atc_navigraph", false}));
        // Still 118.1 and Old, not 118.2 and New: the failed import leaves the earlier row as it
        // was.
        QCOMPARE(frequencies(db), QList<QVariantList>({{"ZSPD", "TWR", 118.1, "Old"}}));
    }
};

QTEST_GUILESS_MAIN(tst_AtcImport)
#include "tst_atcimport.moc"
