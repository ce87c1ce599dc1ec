/*
 * Runs the X-Plane importers on small hand-made data files and reads the resulting database back
 * through the offline provider. One database, built in initTestCase(), serves the tests for
 * airports, runways, navaids, airways and procedures; the ILS test builds a new one for each data
 * row, since the order of import is what it varies. The helpers at the top write the rows of the
 * airport, navaid and procedure files. The order of imports matters, and the provider loads last.
 */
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
    // The first piece is made a QByteArray because two plain character pointers cannot be added.
    // Eight decimals keep a threshold to about a millimetre, so rounding does not affect the
    // heading or length worked out from it.
    return QByteArray("100 45.00 1 0 0.25 1 2 1 ") + id1 + ' ' + QByteArray::number(lat1, 'f', 8) + ' '
        + QByteArray::number(lon1, 'f', 8) + " 0 0 2 0 0 1 " + id2 + ' ' + QByteArray::number(lat2, 'f', 8) + ' '
        + QByteArray::number(lon2, 'f', 8) + " 0 0 2 0 0 1";
}

// One CIFP leg: kind, sequence, procedure, runway (or transition, "ALL" for every runway) and fix.
QByteArray cifpLeg(const QByteArray& kind, int seq, const QByteArray& proc, const QByteArray& runway,
                   const QByteArray& fix)
{
    // Sequence numbers are padded to three digits, so the first departure leg begins
    // SID:010,5,TOBAK1A,RW25C,DF251. The row does not name its airport.
    return kind + ":" + QByteArray::number(seq).rightJustified(3, '0') + ",5," + proc + "," + runway + "," + fix
        + ",ED,E,A,E, , ,TF, , , , , , , , , , , , ;";
}

// KSEA (region K1) in the airport file's 1100 layout: three parallel runways.
QList<QByteArray> seattleAirport()
{
    return {"I", "1100 Version - data cycle 2401", "", "1 433 1 0 KSEA Seattle Tacoma Intl",
            runwayRow("16L", 47.46380000, -122.30788600, "34R", 47.43119200, -122.30802800),
            runwayRow("16C", 47.46380000, -122.31088600, "34C", 47.43119200, -122.31102800),
            runwayRow("16R", 47.46380000, -122.31788600, "34L", 47.43119200, -122.31802800), "99"};
}

// Its localizers and glide slopes as the navaid file lists them: field 6 is the bearing (a plain
// true bearing in the 1100 layout, with the magnetic course times 360 added from 1150 on; on a glide
// slope the angle times 100000 added), 7 the ident, 8 the airport, 9 the region, 10 the runway.
QList<QByteArray> seattleNavaids(const QByteArray& version)
{
    // Any version but 1100 gets the combined bearing, so 1150 and 1200 share one form and differ
    // in the header line alone.
    const bool magnetic = version != "1100";
    // With course 344 and bearing 343.609 the field becomes 344 * 360 + 343.609 = 124183.609; the
    // remainder after dividing by 360 is the true bearing again. In the 1100 layout it stays
    // 343.609.
    auto localizer = [&](double trueBearing, int magneticCourse) {
        return QByteArray::number(trueBearing + (magnetic ? magneticCourse * 360.0 : 0.0), 'f', 3);
    };
    // The glide slope of 34R ends in 343.610 and its localizer in 343.609, so the course read back
    // shows which row it came from. The frequency field is in hundredths: 11190 is 111.90.
    return {"I", version + " Version - data cycle 2401, build 20240101, metadata NavXP" + version + ".",
            " 3  47.43538889 -122.30961111    354 11680 130    19.000 SEA  ENRT K1 SEATTLE VORTAC",
            // 34R: its glide slope comes before the localizer, whose course counts.
            " 6  47.44112200 -122.30930000    425 11190  10 300343.610 IBEJ KSEA K1 34R GS",
            " 4  47.46474200 -122.30788600    425 11190  18 " + localizer(343.609, 344) + " IBEJ KSEA K1 34R ILS-cat-I",
            " 4  47.42939200 -122.30805600    338 11030  18 " + localizer(163.602, 179) + " ISNQ KSEA K1 16L ILS-cat-III",
            " 6  47.46081700 -122.30939400    425 11030  10 300163.602 ISNQ KSEA K1 16L GS",
            // 16C: a localizer without glide slope.
            " 5  47.42939200 -122.31105600    338 10890  18 " + localizer(163.7, 179) + " ISZI KSEA K1 16C LOC",
            // 16R: only its glide slope.
            " 6  47.46081700 -122.31939400    425 11150  10 300163.500 IGOO KSEA K1 16R GS",
            "99"};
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
    // Loaded at the end of initTestCase() and only read afterwards, so the tests that share it do
    // not depend on their order.
    OfflineNavDataProvider m_nav;

    // Ends the last line with a newline as well and hands back what writeFile() returns, which the
    // callers pass on as the path to import.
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
        // An airway row names its two ends by ident and region and has no coordinates. The
        // positions that the airway test expects can only come from the fix and navaid files
        // above, so the names must match theirs.
        const QString awy = write(QStringLiteral("earth_awy.dat"),
                                  {"I", "1100 Version - data cycle 2401", "",
                                   "TOBAK ED 11 FFM ED 3 N 2 180 460 UL607",
                                   "FFM ED 3 ROD ED 2 F 1 50 180 T161", "99"});
        // EDDF is also in apt.dat, but with a different runway length, so a value taken from the
        // wrong file shows. EDFE is listed here alone and tests the fallback.
        const QString meta = write(QStringLiteral("earth_aptmeta.dat"),
                                   {"I", "1100 Version", "EDDF ED 50.03 8.57 364 LAND 13123 0 5000 FL70",
                                    "EDFE ED 49.96 8.64 364 LAND 4921 0 5000 FL70"});
        // The import is given this directory, and the file name EDDF.dat is what ties the legs to
        // their airport.
        QDir().mkpath(m_dir.filePath(QStringLiteral("CIFP")));
        // In the departure, TOBAK ends the runway part and stands in the middle of the common part
        // ROD, TOBAK, ANEKI. In the arrival, FFM ends the common part and opens the runway part.
        // Each fix is thus stored twice and must be flown once.
        write(QStringLiteral("CIFP/EDDF.dat"),
              {cifpLeg("SID", 10, "TOBAK1A", "RW25C", "DF251"), cifpLeg("SID", 20, "TOBAK1A", "RW25C", "TOBAK"),
               cifpLeg("SID", 30, "TOBAK1A", "ALL", "ROD"), cifpLeg("SID", 40, "TOBAK1A", "ALL", "TOBAK"),
               cifpLeg("SID", 50, "TOBAK1A", "ALL", "ANEKI"), cifpLeg("STAR", 10, "ROD1B", "ALL", "ROD"),
               cifpLeg("STAR", 20, "ROD1B", "ALL", "FFM"), cifpLeg("STAR", 30, "ROD1B", "RW25C", "FFM"),
               cifpLeg("STAR", 40, "ROD1B", "RW25C", "DF252")});

        DatabaseBuilder builder;
        // Navaids and fixes go in before the airways that refer to them, and the airports before
        // the procedures. The metadata follows the scenery, so EDDF already has its own name and
        // runways by then.
        QVERIFY(builder.importXPlaneNavData(db, nav));
        QVERIFY(builder.importXPlaneWaypoints(db, fix));
        QVERIFY(builder.importXPlaneAirways(db, awy));
        QVERIFY(builder.importXPlaneScenery(db, apt, false, false));
        // The CIFP import writes procedures only for airports the database knows.
        QVERIFY(builder.importXPlaneCifp(db, m_dir.filePath(QStringLiteral("CIFP"))));
        QVERIFY(builder.importAptMeta(db, meta));
        QVERIFY(m_nav.loadFromDatabase(db));
    }

    // Localizer and glide-slope rows find their runway end by the airport and runway columns,
    // whichever of the two files is read first, and the runway reads back with the ILS.
    void runwaysCarryTheirIls_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("navaidsFirst");
        QTest::addColumn<QString>("runway");
        QTest::addColumn<double>("freq");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<double>("course");
        // Three versions, two import orders and five runway ends make 30 data rows. The expected
        // values are the same for each version and order, since neither may change the result.
        for (const QByteArray version : {"1100", "1150", "1200"}) {
            for (const bool navaidsFirst : {true, false}) {
                const QByteArray order = navaidsFirst ? " navaids first" : " airports first";
                // Version and order are added to the tag so that the 30 names stay distinct and a
                // failure tells which combination it was.
                auto row = [&](const char* name) -> QTestData& { return QTest::newRow(QByteArray(name + (" " + version) + order).constData()); };
                row("localizer with glide slope") << version << navaidsFirst << "16L" << 110.30 << "ISNQ" << 163.602;
                row("localizer after its glide slope")
                    << version << navaidsFirst << "34R" << 111.90 << "IBEJ" << 343.609;
                row("localizer only") << version << navaidsFirst << "16C" << 108.90 << "ISZI" << 163.7;
                // Without a localizer the glide slope has to supply everything. Its bearing field
                // 300163.500 is 3.00 degrees * 100000 + 163.500, which leaves 163.5 as the course.
                row("glide slope only") << version << navaidsFirst << "16R" << 111.50 << "IGOO" << 163.5;
                // Both neighbours at this end of the field are different cases: 34R has an ILS and
                // 34L has none, so a match by number without the letter would give 34C the wrong
                // values.
                row("end without ILS") << version << navaidsFirst << "34C" << 0.0 << "" << 0.0;
            }
        }
    }

    void runwaysCarryTheirIls()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, navaidsFirst);
        QFETCH(QString, runway);
        QFETCH(double, freq);
        QFETCH(QString, ident);
        QFETCH(double, course);

        // A new directory for each data row: a database left from an earlier row would already
        // hold both files' content and hide an effect of the order.
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("ils.db"));
        const QString apt = TestEnv::writeFile(dir.filePath(QStringLiteral("apt.dat")), seattleAirport().join('\n'));
        const QString nav =
            TestEnv::writeFile(dir.filePath(QStringLiteral("earth_nav.dat")), seattleNavaids(version).join('\n'));
        DatabaseBuilder builder;
        if (navaidsFirst) {
            QVERIFY(builder.importXPlaneNavData(db, nav));
            QVERIFY(builder.importXPlaneScenery(db, apt, true, false));
        } else {
            QVERIFY(builder.importXPlaneScenery(db, apt, true, false));
            QVERIFY(builder.importXPlaneNavData(db, nav));
        }

        OfflineNavDataProvider nav2;
        QVERIFY(nav2.loadFromDatabase(db));
        const QList<RunwayRecord> ends = nav2.runways(QStringLiteral("KSEA"));
        // Three runway rows with two ends each.
        QCOMPARE(ends.size(), 6);
        const auto end = std::find_if(ends.cbegin(), ends.cend(), [&](const RunwayRecord& r) { return r.ident == runway; });
        // Has to come before the reads below, as the end iterator must not be dereferenced.
        QVERIFY(end != ends.cend());
        QCOMPARE(end->ilsFreq, freq);
        QCOMPARE(end->ilsIdent, ident);
        // The tolerance leaves room for rounding when the multiple of 360 is taken off, yet is far
        // below the 0.001 degrees between the localizer and glide slope of 34R.
        QVERIFY2(qAbs(end->ilsCourse - course) < 1e-6, qPrintable(QString::number(end->ilsCourse)));
        // The ILS belongs to its airport, not to the region.
        QCOMPARE(nav2.findNavaid(QStringLiteral("ISNQ"), QStringLiteral("KSEA")).type, QStringLiteral("ILS"));
    }

    void airportsAndMetadataFallback()
    {
        QCOMPARE(m_nav.airport(QStringLiteral("EDDF")).name, QStringLiteral("Frankfurt Main"));
        // The longest runway comes from the airport's own runway ends, not from the metadata row.
        int longest = 0;
        for (const RunwayRecord& end : m_nav.runways(QStringLiteral("EDDF")))
            longest = std::max(longest, end.length);
        // Without this check, the comparison below would also pass if no runway had a length and
        // both sides were 0.
        QVERIFY(longest > 0);
        QCOMPARE(m_nav.airport(QStringLiteral("EDDF")).longestRunwayLength, longest);
        QVERIFY(longest != 13123);
        // Nothing but the metadata row describes this airport, so the code stands in for the name
        // and the region for the city, and the runway length is the one from that row.
        const AirportRecord egelsbach = m_nav.airport(QStringLiteral("EDFE"));
        QCOMPARE(egelsbach.name, QStringLiteral("EDFE"));
        QCOMPARE(egelsbach.city, QStringLiteral("ED"));
        QCOMPARE(egelsbach.longestRunway, QStringLiteral("4921 ft"));
        QVERIFY(egelsbach.isHardSurface);
        // EDDF occurs in both files and must still be one airport.
        QCOMPARE(m_nav.airports().size(), 2);
    }

    void runwaysPairedByHeading()
    {
        const QList<RunwayRecord> ends = m_nav.runways(QStringLiteral("EDDF"));
        QCOMPARE(ends.size(), 4);
        for (const RunwayRecord& r : ends) {
            // Each ident is mapped to the other end of its own runway row; the last branch is
            // reached by 36, whose partner is 18.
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
        // 50.20 is the latitude of TOBAK in the fix file and 8.64 the longitude of FFM in the
        // navaid file, so both kinds of end were found. The second airway ends at ROD, 50.10.
        QCOMPARE(airways.at(0).fromLat, 50.20);
        QCOMPARE(airways.at(0).toLon, 8.64);
        QCOMPARE(airways.at(0).level, QStringLiteral("HIGH"));
        QCOMPARE(airways.at(1).toLat, 50.10);
        // TOBAK and FFM lie in the box, but ROD at longitude 8.40 is west of it. The second airway
        // therefore counts although one of its ends is outside.
        QCOMPARE(m_nav.airwaysInBounds(50.0, 8.5, 50.25, 8.75).size(), 2);
    }

    void proceduresAndJoinedLegs()
    {
        QStringList names;
        for (const INavDataProvider::Procedure& p : m_nav.procedures(QStringLiteral("EDDF"), QStringLiteral("SID")))
            names << p.name + QLatin1Char('/') + p.runway;
        // The file writes the runway as RW25C; it is stored and asked for without the RW.
        QVERIFY(names.contains(QStringLiteral("TOBAK1A/25C")));
        // Departure: runway part, then the common part after the fix where both meet.
        QCOMPARE(fixes(m_nav.procedureLegs("EDDF", "TOBAK1A", "SID", "25C")), QStringList({"DF251", "TOBAK", "ANEKI"}));
        // Arrival: common part, then the runway part without its repeated first fix.
        QCOMPARE(fixes(m_nav.procedureLegs("EDDF", "ROD1B", "STAR", "25C")), QStringList({"ROD", "FFM", "DF252"}));
    }
};

QTEST_GUILESS_MAIN(tst_XPlaneDatabase)
#include "tst_xplanedatabase.moc"
