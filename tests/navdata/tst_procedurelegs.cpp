#include "navdata/offlinenavdataprovider.h"
#include "support/navfixturedb.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// One leg row: procedure, type, runway, sequence number, fix and position.
QString leg(const QString& proc, const QString& type, const QString& runway, int seq, const QString& fix,
            double lat = 0.0, double lon = 0.0)
{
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
        rows << leg("SID2", "SID", "22L", 1, "X1", 9) << leg("SID2", "SID", "22L", 2, "A", 2)
             << leg("SID2", "SID", "", 10, "B", 1) << leg("SID2", "SID", "", 11, "C", 3)
             << leg("SID2", "SID", "", 12, "D", 4);
        rows << leg("SID3", "SID", "22L", 1, "Y", 9) << leg("SID3", "SID", "22L", 2, "A", 2)
             << leg("SID3", "SID", "", 10, "B", 1) << leg("SID3", "SID", "", 11, "A", 2);
        rows << leg("STAR1", "STAR", "", 1, "P", 1) << leg("STAR1", "STAR", "", 2, "Q", 2)
             << leg("STAR1", "STAR", "", 3, "E", 3) << leg("STAR1", "STAR", "22L", 10, "E", 3)
             << leg("STAR1", "STAR", "22L", 11, "F", 4) << leg("STAR1", "STAR", "22L", 12, "G", 5);
        rows << leg("STAR2", "STAR", "", 1, "P", 1) << leg("STAR2", "STAR", "", 2, "M", 2)
             << leg("STAR2", "STAR", "", 3, "E", 3) << leg("STAR2", "STAR", "22L", 10, "M", 2)
             << leg("STAR2", "STAR", "22L", 11, "H", 5);
        rows << leg("APP", "APPROACH", "04L", 2, "L", 2) << leg("APP", "APPROACH", "04B", 1, "B", 1)
             << leg("APP", "APPROACH", "04R", 3, "R", 3) << leg("APP", "APPROACH", "22L", 4, "X", 4)
             << leg("APP", "APPROACH", "RW22B", 5, "RB", 5) << leg("APP", "APPROACH", "RW04L", 6, "RL", 6);
        rows << leg("HOLD", "STAR", "", 1, "K", 1.00001, 2) << leg("HOLD", "STAR", "", 2, "K", 1.00002, 2)
             << leg("HOLD", "STAR", "", 3, "K", 1.001, 2);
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
        QTest::newRow("SID joins after the shared fix") << "SID1" << "SID" << "22L" << QStringList{"RW22L", "A", "C", "D"};
        QTest::newRow("SID without a shared fix") << "SID2" << "SID" << "22L" << QStringList{"X1", "A", "B", "C", "D"};
        QTest::newRow("SID whose common part ends at the shared fix") << "SID3" << "SID" << "22L" << QStringList{"Y", "A"};
        QTest::newRow("SID without runway: common part") << "SID1" << "SID" << "" << QStringList{"B", "A", "C", "D"};
        QTest::newRow("STAR drops the repeated first runway fix") << "STAR1" << "STAR" << "22L"
                                                                << QStringList{"P", "Q", "E", "F", "G"};
        QTest::newRow("STAR: first runway fix in the middle of the common part")
            << "STAR2" << "STAR" << "22L" << QStringList{"P", "M", "E", "H"};
        QTest::newRow("04L takes 04L and 04B") << "APP" << "APPROACH" << "04L" << QStringList{"B", "L"};
        QTest::newRow("4L and 04B differ in leading digits") << "APP" << "APPROACH" << "4L" << QStringList{};
        QTest::newRow("no leading digits match other B runways") << "APP" << "APPROACH" << "RW04L"
                                                                 << QStringList{"RB", "RL"};
        QTest::newRow("repeated fix at one place is flown once") << "HOLD" << "STAR" << "" << QStringList{"K", "K"};
        QTest::newRow("runway-only procedure without runway") << "RWONLY" << "SID" << "" << QStringList{"Z1", "Z2"};
        QTest::newRow("type compared exactly") << "SID1" << "sid" << "22L" << QStringList{};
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
        QCOMPARE(legs.size(), 5);
        const INavDataProvider::ProcedureLeg& f = legs.at(3);
        QCOMPARE(f.runway, QStringLiteral("22L"));
        QCOMPARE(f.seq, 11);
        QCOMPARE(f.fixRegion, QStringLiteral("ZS"));
        QCOMPARE(f.fixType1, QStringLiteral("E"));
        QCOMPARE(f.legType, QStringLiteral("TF"));
        QCOMPARE(f.lat, 4.0);
    }
};

QTEST_GUILESS_MAIN(tst_ProcedureLegs)
#include "tst_procedurelegs.moc"
