/*
 * Paints airport diagrams into a recorder and checks what came out: how many lines, squares and
 * dots, which texts, and which airports the provider was asked to fetch. The offline slots share
 * one NavDataProvider read from a database that initTestCase writes, so that slot has to succeed
 * before the rest can mean anything. The online slot builds its own provider against a local HTTP
 * server and counts the requests that arrive. The remaining slots call the painter's static
 * helpers for pen, fill and tower label directly, without a map.
 */
#include "map/airportdiagrampainter.h"
#include "navdata/navdataprovider.h"
#include "navdata/onlinenavdataprovider.h"
#include "support/navfixturedb.h"
#include "support/onlinefixture.h"
#include "support/widgetpaint.h"

#include <QJsonArray>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 20000 pixels a degree around Shanghai, north up.
PaintContext diagramContext(NavDataProvider* nav, int zoom, bool dark = true)
{
    // The view is fixed whatever the zoom, so zoom decides what is drawn and asked for but does
    // not move or scale anything in these tests.
    PaintContext ctx;
    ctx.navData = nav;
    ctx.zoom = zoom;
    ctx.dark = dark;
    // QRectF takes x, y, width, height, so longitude comes first: this is 121.7 to 122.0 east and
    // 31.0 to 31.3 north.
    ctx.geoBounds = QRectF(121.7, 31.0, 0.3, 0.3);
    // Latitude is subtracted from the origin because screen y grows downwards. ZSPD at 31.14,
    // 121.80 lands at ((121.80 - 121.79) * 20000, (31.17 - 31.14) * 20000) = (200, 600).
    ctx.geoToScreen = [](double lat, double lon) { return QPointF((lon - 121.79) * 20000, (31.17 - lat) * 20000); };
    return ctx;
}

// Each call paints with a new AirportDiagramPainter, so nothing can pass from one repaint to the
// next in the painter's members. What was already asked for has to be remembered on the provider's
// side.
PaintRecord paintDiagrams(const PaintContext& ctx)
{
    return recordPainting(QSize(800, 800), [&ctx](QPainter& p) { AirportDiagramPainter().paint(p, ctx); });
}

// Takes the first argument of every recorded signal, in order of emission and with repeats kept,
// so an airport asked for twice shows up twice and fails the comparison.
QStringList neededFor(const QSignalSpy& spy)
{
    QStringList icaos;
    for (const QList<QVariant>& call : spy)
        icaos << call.value(0).toString();
    return icaos;
}

// Builds a search answer with the airports 0.01 degrees of latitude apart: three codes get 31.10,
// 31.11 and 31.12, all inside the bounds of diagramContext. The runway count is 2 because an
// airport without runways would be neither drawn nor asked for.
QByteArray airportsAnswer(const QStringList& icaos)
{
    QJsonArray airports;
    double lat = 31.10;
    for (const QString& icao : icaos) {
        airports.append(QJsonObject{{"icao", icao}, {"name", icao}, {"lat", lat}, {"lon", 121.80}, {"runway_count", 2}});
        lat += 0.01;
    }
    return OnlineFixture::json(QJsonObject{{"airports", airports}});
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order they are declared. A slot whose
// name ends in _data supplies the rows for the slot of the same name without that ending, which
// then runs once per row.
class TestAirportDiagramPainter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // ZSPD holds a taxi network of four nodes: an ordinary edge, a runway edge, a parking edge
        // and an edge to a node it does not have. ZERO counts no runways; ZNOD has no taxi path and a
        // tower without frequency.
        const QStringList rows = {
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZSPD','Pudong',31.14,121.80,2)",
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZERO','No runway',31.15,121.81,0)",
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZNOD','No diagram',31.16,121.82,1)",
            "INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('ZSPD',1,31.140,121.800)",
            "INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('ZSPD',2,31.141,121.801)",
            "INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('ZSPD',3,31.142,121.802)",
            "INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('ZSPD',4,31.143,121.803)",
            "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, restriction, taxiway_name) "
            "VALUES ('ZSPD',1,2,'','A')",
            "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, restriction, taxiway_name) "
            "VALUES ('ZSPD',2,3,'runway','B')",
            "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, restriction, taxiway_name) "
            "VALUES ('ZSPD',3,4,'parking','C')",
            "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, restriction, taxiway_name) "
            "VALUES ('ZSPD',1,99,'','X')",
            "INSERT INTO parkings (airport_icao, name, type, lat, lon) VALUES ('ZSPD','G1','GATE',31.1405,121.8005)",
            "INSERT INTO parkings (airport_icao, name, type, lat, lon) VALUES ('ZSPD','G2','gate',31.1406,121.8006)",
            "INSERT INTO parkings (airport_icao, name, type, lat, lon) VALUES ('ZSPD','','GATE_SMALL',31.1407,121.8007)",
            "INSERT INTO towers (airport_icao, lat, lon, frequency) VALUES ('ZSPD',31.141,121.799,118.1)",
            "INSERT INTO towers (airport_icao, lat, lon, frequency) VALUES ('ZERO',31.151,121.809,120.0)",
            "INSERT INTO towers (airport_icao, lat, lon, frequency) VALUES ('ZNOD',31.161,121.819,0)",
        };
        // ZLNG, far from the others: taxiway C as 25 edges of 20 px in a row at zoom 15.
        QStringList all = rows;
        all << "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZLNG','Long',35.0,120.0,1)";
        // One node more than there are edges: ids 100 to 125, at longitudes 120.000 to 120.025.
        // Three fixed decimals keep neighbouring nodes apart in the SQL text.
        for (int i = 0; i <= 25; ++i)
            all << QStringLiteral("INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('ZLNG',%1,35.0,%2)")
                       .arg(100 + i)
                       .arg(120.0 + 0.001 * i, 0, 'f', 3);
        // Edge i joins node 100 + i to node 101 + i, so the last one is 124 to 125 and every edge
        // has both its ends.
        for (int i = 0; i < 25; ++i)
            all << QStringLiteral("INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, restriction, "
                                  "taxiway_name) VALUES ('ZLNG',%1,%2,'','C')")
                       .arg(100 + i)
                       .arg(101 + i);
        const QString path = NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav.db")), all);
        QVERIFY(!path.isEmpty());
        QVERIFY(m_nav.loadFromDatabase(path));
        m_nav.setDbPath(path);
        // Kept so that offlineRepaints can read the same file again for each of its rows.
        m_path = path;
    }

    // A taxiway's name is written once or a few times along it, not on each of its edges.
    void taxiwayNamedAFewTimes()
    {
        PaintContext ctx = diagramContext(&m_nav, 15);
        // The default view around Shanghai does not reach ZLNG, so this test moves both the bounds
        // and the projection. Node 100 falls at (50, 200) and node 125 at (550, 200), which puts
        // the whole taxiway on the 800 pixel canvas.
        ctx.geoBounds = QRectF(119.99, 34.99, 0.04, 0.02);
        ctx.geoToScreen = [](double lat, double lon) { return QPointF((lon - 120.0) * 20000 + 50, (35.01 - lat) * 20000); };
        PaintRecord record;
        // Allows up to three repaints, handling pending events after each, and stops at the first
        // one that drew lines. The record checked below is therefore of a single repaint, not a
        // sum.
        for (int i = 0; i < 3 && record.lines == 0; ++i) {
            record = paintDiagrams(ctx);
            QCoreApplication::processEvents();
        }
        QCOMPARE(record.lines, 25);
        // The lower limit catches a name that is missing altogether, the upper one a name written
        // on each of the 25 edges.
        const int names = int(record.textStrings().count(QStringLiteral("C")));
        QVERIFY2(names >= 1 && names <= 3, qPrintable(QString::number(names)));
    }

    void offlineRepaints_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("squares");
        QTest::addColumn<int>("dots");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("needed");
        QTest::newRow("zoom 13: nothing, nothing asked") << 13 << 0 << 0 << 0 << QStringList() << QStringList();
        // The two lines are the edges 1-2 and 2-3 of ZSPD, the three squares its parkings. The two
        // dots are the towers of ZSPD and ZNOD; ZNOD's has frequency 0 and so gets no label. A
        // tower is thus drawn even where there is no taxi network.
        QTest::newRow("zoom 14: no names") << 14 << 2 << 3 << 2 << QStringList{"TWR 118.10"} << QStringList{"ZNOD"};
        // Expected texts stand in sorted order, as the test sorts what was painted. The third
        // parking has no name and adds no text, and the names C and X are absent because their
        // edges are not drawn.
        QTest::newRow("zoom 15: names") << 15 << 2 << 3 << 2 << QStringList{"A", "B", "G1", "G2", "TWR 118.10"}
                                        << QStringList{"ZNOD"};
    }
    // Unknown nodes and "parking" edges give no line; ZERO (no runways) is neither asked for nor
    // drawn; ZNOD, which has no diagram, is asked for once, however often the map repaints.
    void offlineRepaints()
    {
        QFETCH(int, zoom);
        QFETCH(int, lines);
        QFETCH(int, squares);
        QFETCH(int, dots);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, needed);
        // ZNOD is asked for once per read, yet the rows for zoom 14 and zoom 15 both expect that
        // one request. Without reading again, the second of them would depend on what the first
        // had already asked.
        QVERIFY(m_nav.loadFromDatabase(m_path)); // every row starts from a fresh read
        QSignalSpy spy(&m_nav, &NavDataProvider::airportDiagramNeeded);
        // The spy is not cleared between repaints, so the comparison with needed covers all
        // requests so far: still a single ZNOD after the third.
        for (int repaint = 1; repaint <= 3; ++repaint) {
            const PaintRecord record = paintDiagrams(diagramContext(&m_nav, zoom));
            QCOMPARE(record.lines, lines);
            QCOMPARE(record.rects, squares);
            QCOMPARE(record.ellipses, dots);
            QStringList painted = record.textStrings();
            painted.sort();
            QCOMPARE(painted, texts);
            QCOMPARE(neededFor(spy), needed);
        }
        // Below zoom 14 nothing is painted or asked for, so no claim is made there about ZSPD's
        // diagram. From 14 on, it must be present.
        QVERIFY(m_nav.hasAirportDiagram(QStringLiteral("ZSPD")) || zoom < 14);
        QVERIFY(!m_nav.hasAirportDiagram(QStringLiteral("ZERO")));
    }

    void nothingWithoutProviderOrProjection()
    {
        PaintContext noProvider = diagramContext(nullptr, 16);
        QCOMPARE(paintDiagrams(noProvider).lines + paintDiagrams(noProvider).rects, 0);
        PaintContext noProjection = diagramContext(&m_nav, 16);
        // Without a projection no point can be placed on the screen. The painter must then also
        // leave the provider alone, which the spy checks.
        noProjection.geoToScreen = nullptr;
        QSignalSpy spy(&m_nav, &NavDataProvider::airportDiagramNeeded);
        QCOMPARE(paintDiagrams(noProjection).rects, 0);
        QCOMPARE(spy.size(), 0);
    }

    void edgePen_data()
    {
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<double>("width");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("ordinary dark") << "" << true << true << 2.0 << QColor(100, 100, 100);
        QTest::newRow("ordinary light") << "TAXI" << false << true << 2.0 << QColor(80, 80, 80);
        QTest::newRow("runway dark") << "runway" << true << true << 4.0 << QColor(140, 140, 140);
        QTest::newRow("runway light") << "runway" << false << true << 4.0 << QColor(120, 120, 120);
        // The restriction is compared with its case: only the lower-case word gives the wide,
        // lighter pen, while other values such as TAXI fall back to the ordinary one.
        QTest::newRow("RUNWAY is ordinary") << "RUNWAY" << true << true << 2.0 << QColor(100, 100, 100);
        QTest::newRow("parking not drawn") << "parking" << true << false << 0.0 << QColor();
    }
    void edgePen()
    {
        QFETCH(QString, restriction);
        QFETCH(bool, dark);
        QFETCH(bool, drawn);
        QFETCH(double, width);
        QFETCH(QColor, colour);
        QPen pen;
        QCOMPARE(AirportDiagramPainter::edgePen(restriction, dark, &pen), drawn);
        // When edgePen returns false there is nothing to draw, so the pen is not looked at.
        if (!drawn)
            return;
        QCOMPARE(pen.widthF(), width);
        QCOMPARE(pen.color(), colour);
        QCOMPARE(pen.capStyle(), Qt::RoundCap);
        QCOMPARE(pen.style(), Qt::SolidLine);
    }

    void parkingFill_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("fill");
        // The fallback for types without a colour of their own. GATE has to match exactly: neither
        // the lower-case spelling nor GATE_SMALL turns green.
        const QColor grey(200, 200, 200, 100);
        QTest::newRow("GATE green") << "GATE" << QColor(100, 200, 100, 100);
        QTest::newRow("gate grey") << "gate" << grey;
        QTest::newRow("GATE_SMALL grey") << "GATE_SMALL" << grey;
        QTest::newRow("cargo") << "RAMP_CARGO" << QColor(200, 200, 100, 100);
        QTest::newRow("military") << "RAMP_MIL_COMBAT" << QColor(200, 150, 100, 100);
        QTest::newRow("unknown code") << "UNKNOWN" << grey;
    }
    void parkingFill()
    {
        QFETCH(QString, type);
        QFETCH(QColor, fill);
        QCOMPARE(AirportDiagramPainter::parkingFill(type), fill);
    }

    void towerLabel_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("label");
        QTest::newRow("118.1") << 118.1 << "TWR 118.10";
        QTest::newRow("none") << 0.0 << "";
        // NaN compares false with every number, so a check such as frequency <= 0 would not catch
        // it by itself.
        QTest::newRow("not a number") << qQNaN() << "";
    }
    void towerLabel()
    {
        QFETCH(double, frequency);
        QFETCH(QString, label);
        QCOMPARE(AirportDiagramPainter::towerLabel(frequency), label);
    }

    // Twenty forced repaints at zoom 14 with the service's answers in between: each airport is asked
    // for once whether its answer held a taxi network or not; a failed answer is asked again on a
    // later repaint, never in a loop of its own.
    void onlineAsksOncePerAirport()
    {
        LocalHttpServer service;
        OnlineFixture::answerVersion(service);
        const QByteArray api = OnlineFixture::apiPath;
        service.setReply(api + "search", airportsAnswer({"ZSPD", "ZSSS", "ZFAI"}));
        service.setReply(api + "airport/ZSPD/details",
                         OnlineFixture::json(QJsonObject{
                             {"taxiway_nodes", QJsonArray{QJsonObject{{"node_id", 1}, {"lat", 31.10}, {"lon", 121.80}},
                                                          QJsonObject{{"node_id", 2}, {"lat", 31.101}, {"lon", 121.801}}}},
                             {"taxiway_edges", QJsonArray{QJsonObject{{"from_node_id", 1}, {"to_node_id", 2}}}}}));
        service.setReply(api + "airport/ZSSS/details",
                         OnlineFixture::json(QJsonObject{{"parkings", QJsonArray{QJsonObject{
                                                             {"name", "P1"}, {"type", "GATE"}, {"lat", 31.11},
                                                             {"lon", 121.80}}}}}));
        service.setReply(api + "airport/ZFAI/details", "{}", 500);
        QTemporaryDir cache;
        // Declared after the server and the cache directory, and so destroyed before them; both
        // outlive the provider that uses them.
        NavDataProvider nav;
        nav.initializeOnline(service.baseAddress(), cache.path(), QString());
        QSignalSpy changed(&nav, &NavDataProvider::dataChanged);
        // The search is what gives the provider its airports. The spy is set up beforehand so that
        // the signal cannot be missed, and painting starts only after the three airports are found
        // in the bounds.
        nav.requestSearch(QStringLiteral("Z"), QStringLiteral("all"));
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(nav.airportsInBounds(31, 121.7, 31.3, 122).size(), 3);

        // The count of open requests belongs to the online provider, not to NavDataProvider, hence
        // the cast. It also proves that online mode is really active.
        auto* online = dynamic_cast<OnlineNavDataProvider*>(nav.activeProvider());
        QVERIFY(online);
        const PaintContext ctx = diagramContext(&nav, 14);
        for (int i = 0; i < 20; ++i) {
            paintDiagrams(ctx);
            // Whatever was asked has been answered before the next repaint.
            QTRY_COMPARE(online->openRequests(), 0);
        }
        QCOMPARE(service.requestsTo(api + "airport/ZSPD/details").size(), 1);
        QCOMPARE(service.requestsTo(api + "airport/ZSSS/details").size(), 1);
        // At least 2 shows that a failure is tried again, at most 20 that no repaint led to more
        // than one request on average.
        const qsizetype failed = service.requestsTo(api + "airport/ZFAI/details").size();
        QVERIFY2(failed >= 2 && failed <= 20, qPrintable(QString::number(failed)));
        QVERIFY(nav.hasAirportDiagram(QStringLiteral("ZSPD")));
        // The answer for ZSSS held a parking but no taxi network, so it has no diagram although it
        // was answered. Having been asked and having a diagram are separate facts; deciding by the
        // latter alone would request ZSSS at each repaint.
        QVERIFY(!nav.hasAirportDiagram(QStringLiteral("ZSSS")));
        QCOMPARE(paintDiagrams(ctx).lines, 1);
    }

private:
    // Declared before m_nav, so the directory with the database file is removed only after the
    // provider has been destroyed.
    QTemporaryDir m_dir;
    NavDataProvider m_nav;
    QString m_path;
};

QTEST_MAIN(TestAirportDiagramPainter)
#include "tst_airportdiagrampainter.moc"
