/*
 * Loads one small fixed area into a provider and checks what its box queries, searches and lookups
 * give back. initTestCase() fills the stores once and the tests then just read them, so their
 * order does not matter, but a changed record in the area text can shift the expected values of
 * several tests. Airports come back sorted by code, while navaids and waypoints keep the order of
 * the answer.
 */
#include "support/onlinefixture.h"

namespace {

// Stores for the queries: airports, aids and fixes on box edges and across the date line.
const QByteArray area = R"({
  "airports":[{"icao":"ZSPD","name":"Pudong","city":"Shanghai","lat":31,"lon":121},
              {"icao":"ZSSS","name":"Hongqiao","city":"Shanghai","lat":31.2,"lon":121.3},
              {"icao":"KZSX","name":"Zs field","city":"Elsewhere","lat":40,"lon":-100},
              {"icao":"NFFN","name":"Nadi","city":"Nadi","lat":-17.7,"lon":177.4}],
  "navaids":[{"ident":"PD","type":"VOR","lat":30,"lon":120,"airport_icao":""},
             {"ident":"PD","type":"NDB","lat":30,"lon":122},
             {"ident":"PD","type":"VOR","lat":35,"lon":121},
             {"ident":"IPD","type":"ILS","lat":31,"lon":121,"airport_icao":"ZSPD"},
             {"ident":"ZSX","type":"VOR","lat":10,"lon":10}],
  "waypoints":[{"ident":"PIKAS","lat":31,"lon":121},{"ident":"PIKAS","lat":40,"lon":130},
               {"ident":"pikus","lat":31,"lon":121}],
  "airways":[{"name":"W1","from_ident":"W","to_ident":"E","from_lat":31,"from_lon":100,"to_lat":31,"to_lon":140},
             {"name":"A1","from_ident":"IN","to_ident":"OUT","from_lat":31,"from_lon":121,"to_lat":50,"to_lon":50}],
  "airspaces":[{"id":1,"name":"touch","boundary":[{"lat":35,"lon":125},{"lat":40,"lon":130}]},
               {"id":2,"name":"empty","boundary":[]},
               {"id":3,"name":"dateline","boundary":[{"lat":-20,"lon":-175},{"lat":-10,"lon":175}]}]
})";

QStringList idents(const QList<AirportRecord>& list)
{
    QStringList r;
    for (const AirportRecord& a : list)
        r << a.icao;
    return r;
}

// Works for records with ident, lat and lon. arg() prints a whole double without decimals, so
// PIKAS at 31.0 and 121.0 becomes "PIKAS@31,121".
template <typename T>
QStringList names(const QList<T>& list)
{
    QStringList r;
    for (const T& x : list)
        r << QStringLiteral("%1@%2,%3").arg(x.ident).arg(x.lat).arg(x.lon);
    return r;
}

} // namespace

class tst_OnlineQueries : public QObject
{
    Q_OBJECT
    std::unique_ptr<OnlineFixture> m_f;
    // Borrowed from m_f, so it is valid from initTestCase() until cleanupTestCase() resets the
    // fixture.
    OnlineNavDataProvider* p = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<OnlineFixture>();
        QCOMPARE(m_f->provider->status(), INavDataProvider::Connecting);
        QVERIFY(m_f->connected());
        QVERIFY(m_f->area(area));
        p = m_f->provider.get();
        QTRY_COMPARE_WITH_TIMEOUT(p->airports().size(), 4, 3000);
    }
    void cleanupTestCase() { m_f.reset(); }

    void boxQueries()
    {
        QCOMPARE(idents(p->airportsInBounds(31, 121, 31.2, 121.3)), QStringList({"ZSPD", "ZSSS"})); // edges inside
        QVERIFY(p->airportsInBounds(35, 100, 30, 130).isEmpty());                                  // min > max
        // NFFN at 177.4 lies inside this box on the globe, but 170 as minimum is above -170 as
        // maximum, so nothing matches.
        QVERIFY(p->airportsInBounds(-30, 170, 0, -170).isEmpty());                                 // across 180°
        QCOMPARE(names(p->navaidsInBounds(30, 120, 31, 121)), QStringList({"PD@30,120", "IPD@31,121"}));
        QCOMPARE(names(p->waypointsInBounds(31, 121, 31, 121)), QStringList({"PIKAS@31,121", "pikus@31,121"}));
        // A leg is found by its ends, not by crossing the box.
        QCOMPARE(p->airwaysInBounds(30, 110, 32, 130).size(), 1);
        // One end inside is enough: A1 starts at 31,121 and ends far off at 50,50. W1 passes
        // through along latitude 31, but its ends at 100 and 140 lie outside 110 to 130.
        QCOMPARE(p->airwaysInBounds(30, 110, 32, 130).first().name, QStringLiteral("A1"));
        QVERIFY(p->airwaysInBounds(-30, 170, 0, -170).isEmpty());
    }

    void airspaceOverlap()
    {
        auto found = [this](double a, double b, double c, double d) {
            QStringList r;
            for (const AirspaceRecord& s : p->airspacesInBounds(a, b, c, d))
                r << s.name;
            return r;
        };
        QCOMPARE(found(30, 120, 35, 125), QStringList({"touch"})); // touches along one corner
        QCOMPARE(found(0, 0, 90, 180).contains(QStringLiteral("empty")), false);
        // The bounds are compared unordered, so a box across 180° finds only what spans -170..170.
        QCOMPARE(found(-30, 170, 0, -170), QStringList({"dateline"}));
    }

    void searches()
    {
        QCOMPARE(idents(p->searchAirports(QStringLiteral("zs"))), QStringList({"KZSX", "ZSPD", "ZSSS"}));
        QCOMPARE(idents(p->searchAirports(QStringLiteral("shang"))), QStringList({"ZSPD", "ZSSS"}));
        QCOMPARE(p->searchAirports(QString()).size(), 4);
        QCOMPARE(names(p->searchNavaids(QStringLiteral("zspd"))), QStringList({"IPD@31,121"})); // by airport
        // The three PD aids match at their start; IPD does not, though its ident and its airport
        // ZSPD both hold a P.
        QCOMPARE(p->searchNavaids(QStringLiteral("p")).size(), 3);
        // The case of the query is ignored but that of the stored ident counts, so "pikus" is left
        // out.
        QCOMPARE(names(p->searchWaypoints(QStringLiteral("pik"))), QStringList({"PIKAS@31,121", "PIKAS@40,130"}));
    }

    void lookups()
    {
        // Lookup by code is exact, and a record with an empty key stands for "not found".
        QVERIFY(p->airport(QStringLiteral("zspd")).icao.isEmpty());
        QCOMPARE(p->airport(QStringLiteral("ZSPD")).name, QStringLiteral("Pudong"));
        // Equal distance: the first stored wins; a type narrows the candidates.
        QCOMPARE(p->findNavaidNearest(QStringLiteral("PD"), 30, 121, QString()).type, QStringLiteral("VOR"));
        QCOMPARE(p->findNavaidNearest(QStringLiteral("PD"), 30, 121, QStringLiteral("NDB")).lon, 122.0);
        QCOMPARE(p->findNavaidNearest(QStringLiteral("PD"), 34, 121, QString()).lat, 35.0);
        QVERIFY(p->findNavaidNearest(QStringLiteral("XX"), 0, 0, QString()).ident.isEmpty());
        QCOMPARE(p->findNavaid(QStringLiteral("IPD"), QStringLiteral("ZSPD")).type, QStringLiteral("ILS"));
        // The PD aids carry no airport, so naming one rules them out.
        QVERIFY(p->findNavaid(QStringLiteral("PD"), QStringLiteral("ZSPD")).ident.isEmpty());
        QCOMPARE(p->waypoint(QStringLiteral("PIKAS")).lat, 31.0);
        QCOMPARE(p->findWaypoint(QStringLiteral("PIKAS")).lat, 31.0);
        QCOMPARE(p->findWaypointNearest(QStringLiteral("PIKAS"), 39, 129).lat, 40.0);
        // No details or procedures were fetched for ZSPD, so the getters give empty containers and
        // a default tower.
        QVERIFY(p->taxiwayNodes(QStringLiteral("ZSPD")).isEmpty());
        QVERIFY(p->taxiwayEdges(QStringLiteral("ZSPD")).isEmpty());
        QVERIFY(p->procedureLegs(QStringLiteral("ZSPD"), QStringLiteral("X"), QStringLiteral("SID"), QString()).isEmpty());
        QCOMPARE(p->tower(QStringLiteral("ZSPD")).name, QString());
    }
};

// The network needs an event loop but no window system.
QTEST_GUILESS_MAIN(tst_OnlineQueries)
#include "tst_onlinequeries.moc"
