/*
 * Checks how the offline provider puts a procedure together from its stored leg rows. A shared
 * fixture database holds one small procedure for each joining rule and is loaded once; a
 * table-driven test then asks for procedure, type and runway and compares the fix names in order.
 * Two further tests build databases of their own, because they need cell values or row ids that
 * the shared one does not hold. In each case the rows must be in the file before the provider
 * loads it.
 */
#include "navdata/offlinenavdataprovider.h"
#include "support/navfixturedb.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// One leg row: procedure, type, runway, sequence number, fix and position.
QString leg(const QString& proc, const QString& type, const QString& runway, int seq, const QString& fix,
            double lat = 0.0, double lon = 0.0)
{
    // The three texts go in with one call, then each further arg() fills the lowest place marker
    // left, so sequence, fix, latitude and longitude must stay in this order. Texts are pasted in
    // without escaping and must not contain a quote. Six decimals keep HOLD's positions, 0.00001
    // degrees apart, from becoming equal.
    return QStringLiteral("INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, "
                          "fix_region, fix_type1, leg_type, lat, lon, altitude, speed_limit) "
                          "VALUES ('ZSPD','%1','%2','%3',%4,'%5','ZS','E','TF',%6,%7,0,0)")
        .arg(proc, type, runway)
        .arg(seq)
        .arg(fix)
        .arg(lat, 0, 'f', 6)
        .arg(lon, 0, 'f', 6);
}

} // namespace

class tst_ProcedureLegs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Loaded once in initTestCase() and only read by legs() and legFieldsAreCopied(). The other
    // tests load a provider of their own and leave this one alone.
    OfflineNavDataProvider m_nav;

private Q_SLOTS:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("legs.db"));
        QVERIFY(NavFixtureDb::createBaseSchema(path));
        QStringList rows;
        // Stored out of sequence order on purpose; positions differ per fix so no leg is a repeat.
        rows << leg("SID1", "SID", "", 12, "C", 3) << leg("SID1", "SID", "", 10, "B", 1)
             << leg("SID1", "SID", "", 11, "A", 2) << leg("SID1", "SID", "", 13, "D", 4)
             << leg("SID1", "SID", "22L", 2, "A", 2) << leg("SID1", "SID", "22L", 1, "RW22L", 9);
        // The runway part X1, A and the common part B, C, D share no fix, so there is no place to
        // join and both are expected whole.
        rows << leg("SID2", "SID", "22L", 1, "X1", 9) << leg("SID2", "SID", "22L", 2, "A", 2)
             << leg("SID2", "SID", "", 10, "B", 1) << leg("SID2", "SID", "", 11, "C", 3)
             << leg("SID2", "SID", "", 12, "D", 4);
        // A ends both parts. Joining there skips B before it and leaves nothing after it, so the
        // answer is Y, A.
        rows << leg("SID3", "SID", "22L", 1, "Y", 9) << leg("SID3", "SID", "22L", 2, "A", 2)
             << leg("SID3", "SID", "", 10, "B", 1) << leg("SID3", "SID", "", 11, "A", 2);
        rows << leg("STAR1", "STAR", "", 1, "P", 1) << leg("STAR1", "STAR", "", 2, "Q", 2)
             << leg("STAR1", "STAR", "", 3, "E", 3) << leg("STAR1", "STAR", "22L", 10, "E", 3)
             << leg("STAR1", "STAR", "22L", 11, "F", 4) << leg("STAR1", "STAR", "22L", 12, "G", 5);
        // M opens the runway part but stands in the middle of the common part. It is dropped from
        // the runway part alone; the common part is not cut there, so E still follows M and H
        // comes last.
        rows << leg("STAR2", "STAR", "", 1, "P", 1) << leg("STAR2", "STAR", "", 2, "M", 2)
             << leg("STAR2", "STAR", "", 3, "E", 3) << leg("STAR2", "STAR", "22L", 10, "M", 2)
             << leg("STAR2", "STAR", "22L", 11, "H", 5);
        // Sequence numbers run across the runways, so the answers show sorting as well as
        // selection: 04B has 1 and 04L has 2, which puts B before L although L is stored first.
        rows << leg("APP", "APPROACH", "04L", 2, "L", 2) << leg("APP", "APPROACH", "04B", 1, "B", 1)
             << leg("APP", "APPROACH", "04R", 3, "R", 3) << leg("APP", "APPROACH", "22L", 4, "X", 4)
             << leg("APP", "APPROACH", "RW22B", 5, "RB", 5) << leg("APP", "APPROACH", "RW04L", 6, "RL", 6);
        // The first two rows lie 0.00001 degrees apart and count as one place; the third is
        // 0.00098 degrees from the second and counts as another. Two of three legs remain, which
        // holds the tolerance between those distances.
        rows << leg("HOLD", "STAR", "", 1, "K", 1.00001, 2) << leg("HOLD", "STAR", "", 2, "K", 1.00002, 2)
             << leg("HOLD", "STAR", "", 3, "K", 1.001, 2);
        // No row here is without a runway, so a query that names none falls back to the runway
        // rows. By sequence they read Z1, Z2, Z1, the last at the place of the first, and Z1 is
        // expected once.
        rows << leg("RWONLY", "SID", "09", 2, "Z2", 2) << leg("RWONLY", "SID", "27", 1, "Z1", 1)
             << leg("RWONLY", "SID", "27", 3, "Z1", 1);
        rows << leg("LOWER", "sid", "22L", 1, "R1", 9) << leg("LOWER", "sid", "22L", 2, "A", 2)
             << leg("LOWER", "sid", "", 10, "B", 1) << leg("LOWER", "sid", "", 11, "A", 2)
             << leg("LOWER", "sid", "", 12, "C", 3);
        QVERIFY(NavFixtureDb::exec(path, rows));
        QVERIFY(m_nav.loadFromDatabase(path));
    }

    void legs_data()
    {
        QTest::addColumn<QString>("proc");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("runway");
        QTest::addColumn<QStringList>("fixes");
        // The runway part RW22L, A comes first. The common part B, A, C, D is then entered after
        // A, so B is skipped and C, D follow.
        QTest::newRow("SID joins after the shared fix") << "SID1" << "SID" << "22L" << QStringList{"RW22L", "A", "C", "D"};
        QTest::newRow("SID without a shared fix") << "SID2" << "SID" << "22L" << QStringList{"X1", "A", "B", "C", "D"};
        QTest::newRow("SID whose common part ends at the shared fix") << "SID3" << "SID" << "22L" << QStringList{"Y", "A"};
        QTest::newRow("SID without runway: common part") << "SID1" << "SID" << "" << QStringList{"B", "A", "C", "D"};
        QTest::newRow("STAR drops the repeated first runway fix") << "STAR1" << "STAR" << "22L"
                                                                << QStringList{"P", "Q", "E", "F", "G"};
        QTest::newRow("STAR: first runway fix in the middle of the common part")
            << "STAR2" << "STAR" << "22L" << QStringList{"P", "M", "E", "H"};
        QTest::newRow("04L takes 04L and 04B") << "APP" << "APPROACH" << "04L" << QStringList{"B", "L"};
        // The digits are compared as text: 4 is not 04, so neither 04B nor 04L is taken.
        QTest::newRow("4L and 04B differ in leading digits") << "APP" << "APPROACH" << "4L" << QStringList{};
        // A name that starts with letters has no leading digits, and neither has RW22B, so the two
        // agree and RW22B is taken along. RW04L itself matches by name; sequence 5 and 6 then give
        // RB, RL.
        QTest::newRow("no leading digits match other B runways") << "APP" << "APPROACH" << "RW04L"
                                                                 << QStringList{"RB", "RL"};
        QTest::newRow("repeated fix at one place is flown once") << "HOLD" << "STAR" << "" << QStringList{"K", "K"};
        QTest::newRow("runway-only procedure without runway") << "RWONLY" << "SID" << "" << QStringList{"Z1", "Z2"};
        QTest::newRow("type compared exactly") << "SID1" << "sid" << "22L" << QStringList{};
        // The lower-case type does not get the departure order: common B, A, C comes first, then
        // the runway part. Its first fix R1 is not in the common part, so nothing is dropped and A
        // stays twice.
        QTest::newRow("lower-case sid joins common first") << "LOWER" << "sid" << "22L"
                                                           << QStringList{"B", "A", "C", "R1", "A"};
        QTest::newRow("unknown procedure") << "NONE" << "SID" << "22L" << QStringList{};
    }
    void legs()
    {
        QFETCH(QString, proc);
        QFETCH(QString, type);
        QFETCH(QString, runway);
        QFETCH(QStringList, fixes);
        QStringList got;
        for (const INavDataProvider::ProcedureLeg& l : m_nav.procedureLegs(QStringLiteral("ZSPD"), proc, type, runway))
            got << l.fixIdent;
        QCOMPARE(got, fixes);
    }

    void legFieldsAreCopied()
    {
        const auto legs = m_nav.procedureLegs(QStringLiteral("ZSPD"), QStringLiteral("STAR1"), QStringLiteral("STAR"),
                                              QStringLiteral("22L"));
        // Must hold before at(3) below, which needs a valid index; the macro leaves the test when
        // it fails.
        QCOMPARE(legs.size(), 5);
        // The joined order is P, Q, E, F, G, so index 3 is F, from the runway part. Its sequence
        // number is the stored 11, not its place in the list.
        const INavDataProvider::ProcedureLeg& f = legs.at(3);
        QCOMPARE(f.runway, QStringLiteral("22L"));
        QCOMPARE(f.seq, 11);
        QCOMPARE(f.fixRegion, QStringLiteral("ZS"));
        QCOMPARE(f.fixType1, QStringLiteral("E"));
        QCOMPARE(f.legType, QStringLiteral("TF"));
        QCOMPARE(f.lat, 4.0);
    }

    // The load keeps each leg's texts as numbers into a table of the texts read beside it, in two
    // halves read apart: every cell must read back as stored, also where a half meets the other's
    // texts in another order, a cell is NULL after a text, empty, not ASCII, or a number or blob
    // in a column that takes any value.
    void storedCellsReadBack()
    {
        const QString path = m_dir.filePath(QStringLiteral("cells.db"));
        // fix_type2 and fix_type3 have no declared type, so SQLite keeps each value as given: 7 an
        // integer, '7' a text, 7.5 a real, x'4142' a blob. A TEXT column would turn the numbers
        // into text on insert and lose those cases.
        QVERIFY(NavFixtureDb::exec(path, {
            "CREATE TABLE procedure_legs (airport_icao TEXT, proc_name TEXT, proc_type TEXT, runway TEXT, "
            "seq INTEGER, fix_ident TEXT, fix_region TEXT, fix_type1 TEXT, fix_type2, fix_type3, leg_type TEXT, "
            "lat REAL, lon REAL, altitude REAL, speed_limit INTEGER)",
            // Rows 1-3 are read as one half, rows 4-6 as the other, which meets KXYZ's texts first.
            "INSERT INTO procedure_legs VALUES ('ZSPD','P1','SID','22L',1,'AAA','ZS','E',7,'7','TF',1,2,3,4)",
            "INSERT INTO procedure_legs VALUES ('ZSPD','P1','SID',NULL,2,'Zürich','ZS','',7.5,x'4142','IF',5,6,7,8)",
            "INSERT INTO procedure_legs VALUES ('KXYZ','Q1','STAR','',1,'BBB',NULL,NULL,NULL,NULL,NULL,0,0,0,0)",
            "INSERT INTO procedure_legs VALUES ('KXYZ','Q1','STAR','',2,'CCC','K1','E','7','7','TF',0,0,0,0)",
            "INSERT INTO procedure_legs VALUES ('ZSPD','P1','SID',NULL,3,'DDD',NULL,NULL,NULL,NULL,'TF',9,10,11,12)",
            "INSERT INTO procedure_legs VALUES ('ZSPD','P1','SID',NULL,4,'ÅÄÖ','ZS','E','','','CF',13,14,15,16)"}));
        QVERIFY(NavFixtureDb::createBaseSchema(path)); // keeps the leg table above
        OfflineNavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(path));

        // A NULL runway counts as the common part: the 22L leg comes first, then the three without
        // a runway by sequence, although they lie in both halves of the table.
        QList<INavDataProvider::ProcedureLeg> legs = nav.procedureLegs("ZSPD", "P1", "SID", "22L");
        QStringList got;
        for (const INavDataProvider::ProcedureLeg& l : legs)
            got << QStringList{l.airportIcao, l.procName, l.procType, l.runway, QString::number(l.seq), l.fixIdent,
                               l.fixRegion, l.fixType1, l.fixType2, l.fixType3, l.legType,
                               QStringLiteral("%1/%2/%3/%4").arg(l.lat).arg(l.lon).arg(l.altitude).arg(l.speedLimit)}
                       .join(QLatin1Char('|'));
        const QStringList expected{
            "ZSPD|P1|SID|22L|1|AAA|ZS|E|7|7|TF|1/2/3/4",
            "ZSPD|P1|SID||2|Zürich|ZS||7.5|AB|IF|5/6/7/8",
            "ZSPD|P1|SID||3|DDD|||||TF|9/10/11/12",
            "ZSPD|P1|SID||4|ÅÄÖ|ZS|E|||CF|13/14/15/16",
        };
        QCOMPARE(got, expected);
        QVERIFY(legs.at(2).fixRegion.isEmpty());

        QStringList other;
        for (const INavDataProvider::ProcedureLeg& l : nav.procedureLegs("KXYZ", "Q1", "STAR", QString()))
            other << l.fixIdent + QLatin1Char('|') + l.fixRegion + QLatin1Char('|') + l.fixType2 + QLatin1Char('|')
                         + l.legType;
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(other, (QStringList{"BBB|||", "CCC|K1|7|TF"}));

        // A leg handed out and changed leaves the held texts alone, shared as they are.
        legs[0].fixRegion[0] = QLatin1Char('X');
        legs[0].procName.append(QLatin1Char('!'));
        // The second leg is checked too because it holds ZS as well: a write that reached a shared
        // text would show there.
        const QList<INavDataProvider::ProcedureLeg> again = nav.procedureLegs("ZSPD", "P1", "SID", "22L");
        QCOMPARE(again.size(), 4);
        QCOMPARE(again.at(0).fixRegion, QStringLiteral("ZS"));
        QCOMPARE(again.at(1).fixRegion, QStringLiteral("ZS"));
        QCOMPARE(again.at(0).procName, QStringLiteral("P1"));
    }

    // Row ids far apart, to the ends of SQLite's 64-bit range: the halves and the room set aside
    // for them come out right, and every leg is read once.
    void farApartRowIds_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        // Two rows span 2^40 ids, so room set aside by span instead of by count would be far
        // beyond what two legs need.
        QTest::newRow("one and 2^40") << qint64(1) << (qint64(1) << 40);
        // The ends are 2^64 - 1 apart, which does not fit a signed 64-bit number, so a plain last
        // minus first would overflow.
        QTest::newRow("whole range") << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max();
        QTest::newRow("negative ids") << qint64(-5) << qint64(-2);
        // With the largest id there is no valid last + 1 to stop at.
        QTest::newRow("one id") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max();
    }
    void farApartRowIds()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const QString path = m_dir.filePath(QStringLiteral("ids%1.db").arg(QTest::currentDataTag()));
        QVERIFY(NavFixtureDb::createBaseSchema(path));
        QStringList rows;
        // The same id twice: the second row replaces the first.
        const qint64 ids[] = {first, last};
        for (int i = 0; i < 2; ++i) {
            // %2 stands twice and one arg() fills both, so the first row gets sequence 1 and fix
            // F1, the second 2 and F2.
            rows << QStringLiteral("INSERT OR REPLACE INTO procedure_legs (id, airport_icao, proc_name, proc_type, "
                                   "seq, fix_ident) VALUES (%1,'ZSPD','FAR','SID',%2,'F%2')")
                        .arg(ids[i])
                        .arg(i + 1);
        }
        QVERIFY(NavFixtureDb::exec(path, rows));
        OfflineNavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(path));
        QStringList fixes;
        for (const INavDataProvider::ProcedureLeg& l : nav.procedureLegs("ZSPD", "FAR", "SID", QString()))
            fixes << l.fixIdent;
        QCOMPARE(fixes, first == last ? QStringList({"F2"}) : QStringList({"F1", "F2"}));
    }
};

QTEST_GUILESS_MAIN(tst_ProcedureLegs)
#include "tst_procedurelegs.moc"
