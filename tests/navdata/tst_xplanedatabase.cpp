#include "navdata/offlinenavdataprovider.h"
#include "navimport/databasebuilder.h"
#include "support/testenv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// One runway row of apt.dat: both ends with designator and threshold position.
QByteArray runwayRow(const char* id1, double lat1, double lon1, const char* id2, double lat2, double lon2)
{
    return QByteArray("100 45.00 1 0 0.25 1 2 1 ") + id1 + ' ' + QByteArray::number(lat1, 'f', 8) + ' '
        + QByteArray::number(lon1, 'f', 8) + " 0 0 2 0 0 1 " + id2 + ' ' + QByteArray::number(lat2, 'f', 8) + ' '
        + QByteArray::number(lon2, 'f', 8) + " 0 0 2 0 0 1";
}

// One CIFP leg: kind, sequence, procedure, runway (or transition, "ALL" for every runway) and fix.
QByteArray cifpLeg(const QByteArray& kind, int seq, const QByteArray& proc, const QByteArray& runway,
                   const QByteArray& fix)
{
    return kind + ":" + QByteArray::number(seq).rightJustified(3, '0') + ",5," + proc + "," + runway + "," + fix
        + ",ED,E,A,E, , ,TF, , , , , , , , , , , , ;";
}

QStringList fixes(const QList<INavDataProvider::ProcedureLeg>& legs)
{
    QStringList result;
    for (const INavDataProvider::ProcedureLeg& l : legs)
        result << l.fixIdent;
    return result;
}

} // namespace

// A database built by the X-Plane importers from small data files, read back by the offline provider.
class tst_XPlaneDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    OfflineNavDataProvider m_nav;

    QString write(const QString& name, const QList<QByteArray>& lines)
    {
        return TestEnv::writeFile(m_dir.filePath(name), lines.join('\n') + '\n');
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString db = m_dir.filePath(QStringLiteral("tolmar_navdata_xp12.db"));
        const QString apt = write(QStringLiteral("apt.dat"),
                                  {"I", "1100 Version - data cycle 2401", "",
                                   "1 364 1 0 EDDF Frankfurt Main", runwayRow("07C", 50.03, 8.53, "25C", 50.04, 8.59),
                                   runwayRow("18", 50.02, 8.52, "36", 49.99, 8.52), "99"});
        const QString nav = write(QStringLiteral("earth_nav.dat"),
                                  {"I", "1150 Version - data cycle 2401",
                                   "3 50.05 8.64 300 11490 130 1.0 FFM ENRT ED FRANKFURT VOR/DME",
                                   "2 50.10 8.40 300 415 50 0.0 ROD ENRT ED RODEN NDB", "99"});
        const QString fix = write(QStringLiteral("earth_fix.dat"),
                                  {"I", "1101 Version - data cycle 2401", "50.20 8.70 TOBAK", "50.30 8.90 ANEKI", "99"});
        const QString awy = write(QStringLiteral("earth_awy.dat"),
                                  {"I", "1100 Version - data cycle 2401", "",
                                   "TOBAK ED 11 FFM ED 3 N 2 180 460 UL607",
                                   "FFM ED 3 ROD ED 2 F 1 50 180 T161", "99"});
        const QString meta = write(QStringLiteral("earth_aptmeta.dat"),
                                   {"I", "1100 Version", "EDDF ED 50.03 8.57 364 LAND 13123 0 5000 FL70",
                                    "EDFE ED 49.96 8.64 364 LAND 4921 0 5000 FL70"});
        QDir().mkpath(m_dir.filePath(QStringLiteral("CIFP")));
        write(QStringLiteral("CIFP/EDDF.dat"),
              {cifpLeg("SID", 10, "TOBAK1A", "RW25C", "DF251"), cifpLeg("SID", 20, "TOBAK1A", "RW25C", "TOBAK"),
               cifpLeg("SID", 30, "TOBAK1A", "ALL", "ROD"), cifpLeg("SID", 40, "TOBAK1A", "ALL", "TOBAK"),
               cifpLeg("SID", 50, "TOBAK1A", "ALL", "ANEKI"), cifpLeg("STAR", 10, "ROD1B", "ALL", "ROD"),
               cifpLeg("STAR", 20, "ROD1B", "ALL", "FFM"), cifpLeg("STAR", 30, "ROD1B", "RW25C", "FFM"),
               cifpLeg("STAR", 40, "ROD1B", "RW25C", "DF252")});

        DatabaseBuilder builder;
        QVERIFY(builder.importXPlaneNavData(db, nav));
        QVERIFY(builder.importXPlaneWaypoints(db, fix));
        QVERIFY(builder.importXPlaneAirways(db, awy));
        QVERIFY(builder.importXPlaneScenery(db, apt, false, false));
        // The CIFP import writes procedures only for airports the database knows.
        QVERIFY(builder.importXPlaneCifp(db, m_dir.filePath(QStringLiteral("CIFP"))));
        QVERIFY(builder.importAptMeta(db, meta));
        QVERIFY(m_nav.loadFromDatabase(db));
    }

    void airportsAndMetadataFallback()
    {
        QCOMPARE(m_nav.airport(QStringLiteral("EDDF")).name, QStringLiteral("Frankfurt Main"));
        // The longest runway comes from the airport's own runway ends, not from the metadata row.
        int longest = 0;
        for (const RunwayRecord& end : m_nav.runways(QStringLiteral("EDDF")))
            longest = std::max(longest, end.length);
        QVERIFY(longest > 0);
        QCOMPARE(m_nav.airport(QStringLiteral("EDDF")).longestRunwayLength, longest);
        QVERIFY(longest != 13123);
        const AirportRecord egelsbach = m_nav.airport(QStringLiteral("EDFE"));
        QCOMPARE(egelsbach.name, QStringLiteral("EDFE"));
        QCOMPARE(egelsbach.city, QStringLiteral("ED"));
        QCOMPARE(egelsbach.longestRunway, QStringLiteral("4921 ft"));
        QVERIFY(egelsbach.isHardSurface);
        QCOMPARE(m_nav.airports().size(), 2);
    }

    void runwaysPairedByHeading()
    {
        const QList<RunwayRecord> ends = m_nav.runways(QStringLiteral("EDDF"));
        QCOMPARE(ends.size(), 4);
        for (const RunwayRecord& r : ends) {
            const QString expected = r.ident == QLatin1String("07C")   ? QStringLiteral("25C")
                                     : r.ident == QLatin1String("25C") ? QStringLiteral("07C")
                                     : r.ident == QLatin1String("18")  ? QStringLiteral("36")
                                                                       : QStringLiteral("18");
            QCOMPARE(r.reciprocalIdent, expected);
        }
    }

    void navaidsWaypointsAirways()
    {
        QCOMPARE(m_nav.findNavaid(QStringLiteral("FFM"), QStringLiteral("ED")).type, QStringLiteral("VOR"));
        QCOMPARE(m_nav.findNavaidNearest(QStringLiteral("ROD"), 50.0, 8.0, QStringLiteral("NDB")).lat, 50.10);
        QCOMPARE(m_nav.waypoint(QStringLiteral("TOBAK")).type, QStringLiteral("FIX"));
        const QList<AirwaySegment> airways = m_nav.airways();
        QCOMPARE(airways.size(), 2);
        QCOMPARE(airways.at(0).name, QStringLiteral("UL607"));
        QCOMPARE(airways.at(0).fromLat, 50.20);
        QCOMPARE(airways.at(0).toLon, 8.64);
        QCOMPARE(airways.at(0).level, QStringLiteral("HIGH"));
        QCOMPARE(airways.at(1).toLat, 50.10);
        QCOMPARE(m_nav.airwaysInBounds(50.0, 8.5, 50.25, 8.75).size(), 2);
    }

    void proceduresAndJoinedLegs()
    {
        QStringList names;
        for (const INavDataProvider::Procedure& p : m_nav.procedures(QStringLiteral("EDDF"), QStringLiteral("SID")))
            names << p.name + QLatin1Char('/') + p.runway;
        QVERIFY(names.contains(QStringLiteral("TOBAK1A/25C")));
        // Departure: runway part, then the common part after the fix where both meet.
        QCOMPARE(fixes(m_nav.procedureLegs("EDDF", "TOBAK1A", "SID", "25C")), QStringList({"DF251", "TOBAK", "ANEKI"}));
        // Arrival: common part, then the runway part without its repeated first fix.
        QCOMPARE(fixes(m_nav.procedureLegs("EDDF", "ROD1B", "STAR", "25C")), QStringList({"ROD", "FFM", "DF252"}));
    }
};

QTEST_GUILESS_MAIN(tst_XPlaneDatabase)
#include "tst_xplanedatabase.moc"
