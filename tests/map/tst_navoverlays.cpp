/*
 * Tests the map's overlay painters, the manager that runs them and the map widget that owns the
 * manager. A fixture database is loaded once into a shared provider, and contexts with simple
 * linear projections turn its degrees into pixels that can be worked out by hand. Most tests
 * record what a painter sends to its QPainter and compare counts, texts, colours and origins,
 * while others paint into an image and probe pixels. Tests that need a special layout, such as
 * crossing runways, a crowded cluster or the antimeridian, build a database of their own. The
 * expected counts depend on how many rows initTestCase inserts, so a change there moves numbers in
 * many of the tables.
 */
#include "map/airportpainter.h"
#include "map/airspacepainter.h"
#include "map/labelspace.h"
#include "map/navaidpainter.h"
#include "map/mapwidget.h"
#include "map/navoverlaymanager.h"
#include "map/runwaypainter.h"
#include "map/waypointpainter.h"
#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"
#include "support/navfixturedb.h"
#include "support/sectorfixture.h"
#include "support/widgetpaint.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Writes down when it paints, what pen it found and when it dies, so the manager's order,
// skipping, save/restore and ownership can be read back.
class ProbePainter : public NavOverlayPainter
{
public:
    // The log is borrowed and also written to by the destructor, so it has to outlive the manager
    // that deletes the probes.
    ProbePainter(const QString& layer, QStringList* log)
        : layer(layer)
        , log(log)
    {
    }
    ~ProbePainter() override { log->append(QStringLiteral("~") + layer); }
    void paint(QPainter& painter, const PaintContext&) override
    {
        log->append(QStringLiteral("%1 pen %2").arg(layer).arg(painter.pen().widthF()));
        // Left dirty on purpose: if the manager did not restore the painter, the next probe would
        // log "pen 9" instead of the caller's pen.
        painter.setPen(QPen(Qt::red, 9));
    }
    QString layerName() const override { return layer; }

    QString layer;
    QStringList* log;
};

// 1 degree = 10 pixels, north up, (0, 0) at the image's top-left corner.
PaintContext contextAt(NavDataProvider* nav, int zoom, bool hitTest = false)
{
    PaintContext ctx;
    ctx.navData = nav;
    ctx.zoom = zoom;
    // Longitude -1 to 101 and latitude -60 to 2, given as west, south, width and height. That is a
    // little more than the 1000 x 600 image shows, so the fixture's rows are inside while
    // longitude 150 or latitude 45 is not.
    ctx.geoBounds = QRectF(-1, -60, 102, 62);
    ctx.hitTest = hitTest;
    ctx.geoToScreen = [](double lat, double lon) { return QPointF(lon * 10, -lat * 10); };
    return ctx;
}

// 2000 pixels a degree with A001's first runway end at pixel (200, 200).
PaintContext runwayContext(int zoom, bool hitTest = false, NavDataProvider* nav = nullptr)
{
    // At this scale A001's second end, 0.0274 degree further south, lands about 55 px below the
    // first. The provider may be left out because the ILS tests hand their runway straight to
    // drawIlsFeather.
    PaintContext ctx;
    ctx.navData = nav;
    ctx.zoom = zoom;
    ctx.geoBounds = QRectF(-1, -60, 102, 62);
    ctx.hitTest = hitTest;
    ctx.geoToScreen = [](double lat, double lon) {
        return QPointF((lon - 4.2) * 2000 + 200, -(lat + 1) * 2000 + 200);
    };
    return ctx;
}

RunwayRecord ilsRunway(double freq, const QString& ident, bool tip)
{
    // Stands where runwayContext projects to pixel (200, 200). The course is not set here;
    // ilsFeatherPixels sets it itself.
    RunwayRecord rwy;
    rwy.ident = QStringLiteral("36");
    rwy.lat = -1;
    rwy.lon = 4.2;
    rwy.heading = 0;
    rwy.length = 10000;
    rwy.ilsFreq = freq;
    rwy.ilsIdent = ident;
    rwy.ilsWidth = 0;
    rwy.ilsExtraLine = tip;
    return rwy;
}

AirportRecord airport(int runways, bool hard)
{
    AirportRecord a;
    a.icao = QStringLiteral("ZSPD");
    a.name = QStringLiteral("Shanghai Pudong");
    a.runwayCount = runways;
    a.isHardSurface = hard;
    return a;
}

QImage symbolImage(const AirportRecord& a, float size, bool hitTest = false)
{
    // The black ground makes blended colours predictable: a translucent colour ends up as its
    // channels times alpha / 255.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    AirportPainter().drawSymbol(painter, a, 20, 20, size, true, hitTest);
    return image;
}

// Counts the paint events of the widget it filters.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
    int count = 0;
};

bool near(QRgb pixel, const QColor& wanted, int tolerance = 8)
{
    // Each channel is compared separately, so a deviation in one is not made up for by another.
    // Alpha is ignored.
    return std::abs(qRed(pixel) - wanted.red()) <= tolerance && std::abs(qGreen(pixel) - wanted.green()) <= tolerance
        && std::abs(qBlue(pixel) - wanted.blue()) <= tolerance;
}

} // namespace

class TestNavOverlays : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests and skips them all if it fails. From here on
    // m_nav holds the data that most of the tests share.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // 600 airports on a 30 x 20 grid in the box, named so the provider's ICAO order is known.
        QStringList rows;
        // Integer division picks the row and the remainder the column: i = 31 gives latitude -3.5,
        // longitude 4.2 and one runway. Latitudes end at -48.5 and longitudes at 93.8, so all 600
        // fall inside contextAt's box and just a cap can reduce them. Three padded digits make
        // text order the same as number order.
        for (int i = 0; i < 600; ++i) {
            rows << QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES "
                                   "('A%1','Field %1',%2,%3,%4)")
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(-1 - (i / 30) * 2.5)
                        .arg(1 + (i % 30) * 3.2)
                        .arg(i % 2);
        }
        // Lies outside the box, so drawing it would show that the bounds were not applied.
        rows << QStringLiteral("INSERT INTO airports (icao, name, lat, lon) VALUES ('ZZZZ','Far away',45,-120)");
        // A001 has two ends 10000 ft apart; A003's only end lies at (0, 0); A000 counts no
        // runways, so its end must never be asked for.
        const QString runway = QStringLiteral("INSERT INTO runways (airport_icao, ident, length, heading, lat, lon) "
                                              "VALUES ('%1','%2',10000,%3,%4,%5)");
        // A001's first end stands on the airport itself. 0.0274 degree of latitude is 1.64
        // nautical miles, or about 10000 ft, which agrees with the stored length.
        rows << runway.arg("A001", "18").arg(180).arg(-1).arg(4.2)
             << runway.arg("A001", "36").arg(0).arg(-1.0274).arg(4.2)
             << runway.arg("A003", "27").arg(270).arg(0).arg(0)
             << runway.arg("A000", "09").arg(90).arg(-1).arg(1);
        // 100 VOR and 50 DME alone (one group of 150), 90 NDB, 3 markers, and types drawn by nobody.
        // The first 20 VORs have a DME of their own on the same spot (as X-Plane lists a VOR/DME):
        // those make the VOR a VOR-DME and are no stations of their own.
        const QString navaid = QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq) "
                                              "VALUES ('%1','%2',%3,%4,%5)");
        // Ten to a row, 4 degrees apart, rows 1 degree apart: latitudes -2 to -25 and longitudes 2
        // to 38, all within the box.
        for (int i = 0; i < 240; ++i) {
            const QString type = i < 100 ? "VOR" : (i < 150 ? "DME" : "NDB");
            rows << navaid.arg(QStringLiteral("N%1").arg(i)).arg(type).arg(-2 - i / 10).arg(2 + (i % 10) * 4).arg(113.1);
        }
        // Ident, place and frequency repeat those of N0 to N19 exactly, which is what pairs a DME
        // with its VOR; dmeBesideItsVor tries the near misses.
        for (int i = 0; i < 20; ++i)
            rows << navaid.arg(QStringLiteral("N%1").arg(i)).arg("DME").arg(-2 - i / 10).arg(2 + (i % 10) * 4).arg(113.1);
        for (int kind = 0; kind < 3; ++kind)
            rows << navaid.arg(QStringLiteral("M%1").arg(kind)).arg("MARKER").arg(-50).arg(10 + kind).arg(75);
        // Other spellings and lower-case forms of known types. They share the ident BAD so that
        // one search through the drawn texts can show that none was labelled.
        for (const char* type : {"VORDME", "VOR-DME", "TACAN", "ILS", "vor", "ndb", "marker"})
            rows << navaid.arg(QStringLiteral("BAD")).arg(QString::fromLatin1(type)).arg(-3).arg(3).arg(110);
        // The same 30-column grid as the airports, moved by one degree and inside the box to its
        // last row at latitude -49.5, so the waypoint counts come from the caps alone.
        for (int i = 0; i < 600; ++i) {
            rows << QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('W%1',%2,%3,'FIX')")
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(-2 - i / 30 * 2.5)
                        .arg(2 + (i % 30) * 3.2);
        }
        // One leg a row, 2 degrees apart, from longitude 10 to 30; Z1 starts at (0, 0).
        const QString airway = QStringLiteral("INSERT INTO airways (name, level, from_lat, from_lon, to_lat, to_lon, "
                                              "from_ident) VALUES ('%1','%2',%3,%4,%5,%6,'X')");
        // Levels as a database may spell them: the three that the filters know, then J, an empty
        // text and a lower-case word that neither filter accepts.
        const QList<QPair<QString, QString>> legs{{"H1", "H"}, {"L1", "L"}, {"B1", "BOTH"},
                                                  {"J1", "J"}, {"E1", ""},  {"LO", "low"}};
        // With contextAt, leg i lies on pixel row 100 + 20 * i between x = 100 and x = 300.
        // airwayColoursAndWidth relies on those rows, for example 140 for B1 and 200 for LO.
        for (int i = 0; i < legs.size(); ++i)
            rows << airway.arg(legs[i].first, legs[i].second).arg(-10 - 2 * i).arg(10).arg(-10 - 2 * i).arg(30);
        // Level H would pass the HIGH filter, so its absence from the counts comes from the (0, 0)
        // start, which is taken as no position.
        rows << airway.arg("Z1", "H").arg(0).arg(0).arg(-22).arg(30);
        const QString airspace = QStringLiteral("INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) "
                                                "VALUES ('%1','%2',%3,%4,'%5')");
        // In contextAt's pixels CTR is the square from (300, 300) to (320, 320) and FIRX the one
        // from (400, 400) to (440, 440). TWO has too few points to form an area.
        rows << airspace.arg("CTR", "CLASS_D").arg(0).arg(2500).arg("-30,30;-30,32;-32,32;-32,30")
             << airspace.arg("FIRX", "FIR").arg(0).arg(0).arg("-40,40;-40,44;-44,44;-44,40")
             << airspace.arg("TWO", "MOA").arg(0).arg(0).arg("-35,35;-36,36");
        // repaintsWhenDataArrives loads this same file again by its name, so the two names have to
        // agree.
        const QString path = NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav.db")), rows);
        QVERIFY(!path.isEmpty());
        QVERIFY(m_nav.loadFromDatabase(path));
    }

    void managerPaintsInOrderAndSkips_data()
    {
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("disabled");
        QTest::addColumn<QStringList>("painted");
        QTest::newRow("all") << QString() << QString() << QStringList{"one", "two", "three"};
        QTest::newRow("hidden layer") << "two" << QString() << QStringList{"one", "three"};
        QTest::newRow("disabled painter") << QString() << "one" << QStringList{"two", "three"};
        // Hiding a key that no painter carries must change nothing.
        QTest::newRow("unknown key") << "route" << QString() << QStringList{"one", "two", "three"};
    }

    void managerPaintsInOrderAndSkips()
    {
        QFETCH(QString, hidden);
        QFETCH(QString, disabled);
        QFETCH(QStringList, painted);
        QStringList log;
        {
            // The inner scope ends the manager's life before the log is read; otherwise the three
            // deletion entries would be missing from it.
            NavOverlayManager manager;
            // Plain observers: the manager owns the probes, so these pointers are good just as
            // long as it lives.
            QList<ProbePainter*> probes;
            for (const char* name : {"one", "two", "three"}) {
                probes << new ProbePainter(QString::fromLatin1(name), &log);
                manager.addPainter(probes.last());
                probes.last()->enabled = probes.last()->layer != disabled;
            }
            if (!hidden.isEmpty())
                manager.setLayerVisible(hidden, false);
            QImage image(10, 10, QImage::Format_RGB32);
            QPainter painter(&image);
            // A width of 2 differs from the 9 a probe leaves behind, so the log tells a restored
            // pen from a leaked one.
            painter.setPen(QPen(Qt::black, 2));
            manager.paint(painter, PaintContext());
            // Hiding a layer leaves the painter's own flag alone.
            for (ProbePainter* p : probes)
                QCOMPARE(p->enabled, p->layer != disabled);
            // A key nobody has set counts as visible, so new layers show without being registered
            // first.
            QCOMPARE(manager.isLayerVisible(QStringLiteral("never set")), true);
        }
        QStringList expected;
        for (const QString& name : painted)
            expected << name + QStringLiteral(" pen 2"); // each starts from the pen the caller left
        // Hidden and disabled probes are deleted too. With "two" hidden the log reads: one pen 2,
        // three pen 2, ~one, ~two, ~three.
        expected << "~one" << "~two" << "~three";     // each deleted once, in list order
        QCOMPARE(log, expected);
    }

    void widgetHandsLayersToTheManager()
    {
        MapWidget widget;
        QStringList layers;
        for (const NavOverlayPainter* painter : widget.overlays()->painterList())
            layers << painter->layerName();
        QCOMPARE(layers.first(), QStringLiteral("airports"));
        widget.setLayerVisible(QStringLiteral("airports"), false);
        QVERIFY(!widget.overlays()->isLayerVisible(QStringLiteral("airports")));
        // The widget's switch works through the manager's visibility table. The painter's own flag
        // is a separate condition, and a layer needs both to be drawn.
        QVERIFY(widget.overlays()->painterList().first()->enabled);
    }

    void airportCapsAndLabels_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("hitTest");
        QTest::addColumn<int>("symbols");
        QTest::addColumn<int>("textsPerAirport");
        // The box holds 600 airports, more than either cap, so the symbol count is the cap itself.
        QTest::newRow("zoom 4: no labels") << 4 << false << 200 << 0;
        QTest::newRow("zoom 7: code only") << 7 << false << 200 << 1;
        QTest::newRow("zoom 8: cap 500") << 8 << false << 500 << 1;
        QTest::newRow("zoom 10: code and name") << 10 << false << 500 << 2;
        // The symbol cap stays at that of zoom 10, so the same airports are drawn for a hit test
        // as on the map, just without text.
        QTest::newRow("hit test: no labels") << 10 << true << 500 << 0;
    }

    void airportCapsAndLabels()
    {
        QFETCH(int, zoom);
        QFETCH(bool, hitTest);
        QFETCH(int, symbols);
        QFETCH(int, textsPerAirport);
        AirportPainter painter;
        const PaintRecord record =
            recordPainting(QSize(1000, 600), [&](QPainter& p) { painter.paint(p, contextAt(&m_nav, zoom, hitTest)); });
        QCOMPARE(record.ellipses, symbols);
        QCOMPARE(record.texts.size(), symbols * textsPerAirport);
        // The first row draws no texts, so there is no order to read from it.
        if (textsPerAirport > 0 && symbols < 600) {
            // The airports with runways (A000, A001, A003: 10000 ft) first, then the others in
            // ident order; the rest are left out (A003 was among the first idents anyway).
            QCOMPARE(record.texts.first().text, QStringLiteral("A000"));
            // Texts come airport by airport, code first. At zoom 10, with two texts each, index 4
            // is the code of the third airport; at zoom 7 that is index 2.
            QCOMPARE(record.texts.at(2 * textsPerAirport).text, QStringLiteral("A003"));
            QCOMPARE(record.texts.at(3 * textsPerAirport).text, QStringLiteral("A002"));
            // Moving A003 forward does not change which airports are kept, so with a cap of 500
            // the last one is A499.
            QCOMPARE(record.texts.at((symbols - 1) * textsPerAirport).text,
                     QStringLiteral("A%1").arg(symbols - 1, 3, 10, QLatin1Char('0')));
            // A000 stands at longitude 1, pixel 10. The label starts 3 px beyond the symbol's
            // edge, so at zoom 8, with size 6, at 10 + 3 + 3 = 16.
            QCOMPARE(record.texts.first().origin.x(), 10 + AirportPainter::sizeForZoom(zoom) / 2 + 3);
        }
    }

    // A wide view keeps the big airports: longest runway first, then the ident.
    void airportCapOrder_data()
    {
        QTest::addColumn<QStringList>("airports"); // ident:longest runway in feet
        QTest::addColumn<int>("cap");
        QTest::addColumn<QStringList>("kept");
        const QStringList chicago{"0IL:2000", "1IL:0", "C09:3500", "KMDW:6522", "KORD:13000", "KRFD:10004"};
        // Kept for 13000, 10004 and 6522 ft, and returned in that order, not in the order of the
        // list.
        QTest::newRow("strips give way") << chicago << 3 << QStringList{"KORD", "KRFD", "KMDW"};
        // Both have 11000 ft, so the ident decides and ZSPD moves ahead of ZSSS although it was
        // listed second.
        QTest::newRow("equal runways by ident") << QStringList{"ZSSS:11000", "ZSPD:11000", "AAAA:0"} << 2
                                                << QStringList{"ZSPD", "ZSSS"};
        QTest::newRow("under the cap: all, as listed") << chicago.mid(0, 2) << 3 << QStringList{"0IL", "1IL"};
        QTest::newRow("cap 0") << chicago << 0 << QStringList();
    }
    void airportCapOrder()
    {
        QFETCH(QStringList, airports);
        QFETCH(int, cap);
        QFETCH(QStringList, kept);
        QList<AirportRecord> list;
        for (const QString& entry : airports) {
            AirportRecord a;
            a.icao = entry.section(QLatin1Char(':'), 0, 0);
            a.longestRunwayLength = entry.section(QLatin1Char(':'), 1).toInt();
            list.append(a);
        }
        // Works on the list in place, so what is left in it afterwards is the result.
        AirportPainter::keepMostImportant(list, cap);
        QStringList idents;
        for (const AirportRecord& a : list)
            idents << a.icao;
        QCOMPARE(idents, kept);
    }

    void airportNothingWithoutProviderOrProjection_data()
    {
        QTest::addColumn<bool>("provider");
        QTest::newRow("no provider") << false;
        QTest::newRow("no projection") << true;
    }

    void airportNothingWithoutProviderOrProjection()
    {
        QFETCH(bool, provider);
        // The flag says which half is present: with the provider the projection is taken away, and
        // without it the projection stays.
        PaintContext ctx = contextAt(provider ? &m_nav : nullptr, 10);
        if (provider)
            ctx.geoToScreen = nullptr;
        AirportPainter painter;
        const PaintRecord record = recordPainting(QSize(100, 100), [&](QPainter& p) { painter.paint(p, ctx); });
        // None of the three counts can be negative, so a sum of 0 means that each of them is 0.
        QCOMPARE(record.ellipses + record.lines + int(record.texts.size()), 0);
    }

    void airportSizeByZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<float>("size");
        // Sizes change every second zoom from 5 on, so both zooms of each step are listed. Zooms 1
        // and 18 show that the size holds level below and above the steps.
        const QList<QPair<int, float>> table{{1, 4}, {4, 4},  {5, 5},   {6, 5},   {7, 6},  {8, 6},
                                             {9, 8}, {10, 8}, {11, 10}, {12, 10}, {13, 12}, {18, 12}};
        for (const auto& row : table)
            QTest::newRow(qPrintable(QStringLiteral("zoom %1").arg(row.first))) << row.first << row.second;
    }

    void airportSizeByZoom()
    {
        QFETCH(int, zoom);
        QFETCH(float, size);
        QCOMPARE(AirportPainter::sizeForZoom(zoom), size);
    }

    void airportNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20 characters whole") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOPQRST";
        // A longer name keeps its first 18 characters and gets two dots, so the shown text is 20
        // characters again.
        QTest::newRow("21 characters cut") << "ABCDEFGHIJKLMNOPQRSTU" << "ABCDEFGHIJKLMNOPQR..";
    }

    void airportNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        AirportRecord a = airport(1, true);
        a.name = name;
        const PaintRecord record = recordPainting(QSize(100, 100), [&](QPainter& p) {
            // Size 8 at zoom 10, as sizeForZoom pairs them. The zoom matters: at 8 or below the
            // name would be left out.
            AirportPainter().drawText(p, a, 20, 20, 8, 10, false);
        });
        QCOMPARE(record.textStrings(), QStringList({"ZSPD", shown}));
        QCOMPARE(record.texts.at(0).colour, QColor(60, 70, 90));
        QCOMPARE(record.texts.at(1).colour, QColor(60, 70, 90).darker(120));
    }

    void airportSymbolPixels_data()
    {
        QTest::addColumn<int>("runways");
        QTest::addColumn<bool>("hard");
        QTest::addColumn<bool>("centreFilled");
        QTest::addColumn<bool>("edgeDrawn");
        // Size 12: radius 6 with runways, 4.8 without; with the outline (2.4 px) the pixel 6.5 px out tells them apart.
        QTest::newRow("hard, runways") << 1 << true << true << true;
        // A soft surface is filled with translucent white instead of the symbol's colour, so the
        // centre pixel tells the surfaces apart.
        QTest::newRow("soft, runways") << 1 << false << false << true;
        QTest::newRow("hard, no runways: smaller") << 0 << true << true << false;
    }

    void airportSymbolPixels()
    {
        QFETCH(int, runways);
        QFETCH(bool, hard);
        QFETCH(bool, centreFilled);
        QFETCH(bool, edgeDrawn);
        const AirportRecord a = airport(runways, hard);
        const QImage image = symbolImage(a, 12);
        const QColor colour = AirportPainter::symbolColour(a, true);
        QCOMPARE(near(image.pixel(20, 20), colour), centreFilled);
        if (!centreFilled)
            QVERIFY(near(image.pixel(20, 20), QColor(200, 200, 200), 12)); // white at alpha 200 over black
        // Pixel 26 has its middle at 26.5, which is 6.5 px from the centre. Half of the 2.4 px
        // outline takes radius 6 out to 7.2, past that point, but radius 4.8 just to 6.0.
        QCOMPARE(qGray(image.pixel(26, 20)) > 40, edgeDrawn);
    }

    void airportMarks_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<bool>("hitTest");
        QTest::addColumn<int>("ellipses");
        QTest::addColumn<int>("lines");
        // A closed, ticked, ring-marked heliport: ring and cross only (ticks need no ring, no closure).
        QTest::newRow("size 12") << 12.f << false << 2 << 5;
        // The marks drop out as the symbol shrinks: at 6 the lines are gone but the ring remains,
        // and at 5 the ring is gone as well.
        QTest::newRow("size 6: inner ring only") << 6.f << false << 2 << 0;
        QTest::newRow("size 5: bare circle") << 5.f << false << 1 << 0;
        QTest::newRow("hit test: bare circle") << 12.f << true << 1 << 0;
    }

    void airportMarks()
    {
        QFETCH(float, size);
        QFETCH(bool, hitTest);
        QFETCH(int, ellipses);
        QFETCH(int, lines);
        AirportRecord a = airport(2, true);
        // All flags at once, so the row shows which marks give way to which when they would share
        // one symbol.
        a.isClosed = a.hasTicks = a.hasRing = a.isHeliport = true;
        const PaintRecord record = recordPainting(QSize(40, 40), [&](QPainter& p) {
            AirportPainter().drawSymbol(p, a, 20, 20, size, false, hitTest);
        });
        QCOMPARE(record.ellipses, ellipses);
        QCOMPARE(record.lines, lines);
        QCOMPARE(AirportPainter::symbolColour(a, false), QColor(140, 140, 140));
    }

    void airportRunwayBar()
    {
        // Heading 90 lays the white bar across a hard-surfaced symbol; heading 0 draws none.
        AirportRecord a = airport(2, true);
        a.longestRunwayHeading = 90;
        const QImage across = symbolImage(a, 12);
        a.longestRunwayHeading = 0;
        const QImage none = symbolImage(a, 12);
        // Pixel (22, 20) lies 2 px right of the centre, on a bar that runs east to west. The pixel
        // 3 px below the centre is clear of it and has to look the same in both images.
        QVERIFY(qGray(across.pixel(22, 20)) > qGray(none.pixel(22, 20)) + 40);
        QCOMPARE(qGray(across.pixel(20, 23)), qGray(none.pixel(20, 23)));
    }

    void airportNotFiniteNotDrawn()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        PaintContext ctx = contextAt(&m_nav, 10);
        // A projection that fails for one place must not draw a symbol at a junk pixel.
        ctx.geoToScreen = [nan](double lat, double lon) {
            // Grid rows 8 to 19 lie south of latitude -20 and fail. Rows 0 to 7, the last at
            // -18.5, are 240 airports that can be drawn, between the two limits checked below.
            return lat < -20 ? QPointF(nan, nan) : QPointF(lon * 10, -lat * 10);
        };
        AirportPainter painter;
        const PaintRecord record = recordPainting(QSize(1000, 600), [&](QPainter& p) { painter.paint(p, ctx); });
        QVERIFY(record.ellipses > 0);
        QVERIFY(record.ellipses < 500);
        for (const PaintedText& t : record.texts)
            QVERIFY(std::isfinite(t.origin.x()) && std::isfinite(t.origin.y()));
    }

    // At zooms 8 and 9 the runways' lines go to the engine in batches, yet the picture is that
    // of runway after runway, casing then centre line: crossing runways, close parallel ones and
    // runways of airports side by side, whatever the batch holds.
    void runwayLinesAsDrawnOneByOne_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("zoom 8") << 8;
        QTest::newRow("zoom 9") << 9;
    }
    void runwayLinesAsDrawnOneByOne()
    {
        QFETCH(int, zoom);
        QStringList rows;
        const QString field = QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES "
                                             "('%1','%1',%2,%3,2)");
        const QString runway = QStringLiteral("INSERT INTO runways (airport_icao, ident, length, heading, lat, lon) "
                                              "VALUES ('%1','%2',10000,%3,%4,%5)");
        // R0 crosses its runways; R1 has two a few pixels apart; R2 to R99 lie side by side,
        // every other one touching its neighbour.
        rows << field.arg("R0").arg(50.0).arg(10.0) << runway.arg("R0", "09").arg(90).arg(50.0).arg(9.99)
             << runway.arg("R0", "36").arg(0).arg(49.99).arg(10.0) << field.arg("R1").arg(50.05).arg(10.05)
             << runway.arg("R1", "09L").arg(90).arg(50.05).arg(10.05)
             << runway.arg("R1", "09R").arg(90).arg(50.0515).arg(10.05);
        // Ten to a row, rows 50 px apart. Odd columns step by 0.02 degree and even ones by 0.03,
        // which makes the gaps uneven; for example i = 23 lies at (50.14, 9.96), pixel (275, 650).
        // The heading changes with i, so neighbours are not parallel.
        for (int i = 2; i < 100; ++i) {
            const QString ident = QStringLiteral("R%1").arg(i);
            const double lat = 50.1 + (i / 10) * 0.02, lon = 9.9 + (i % 10) * (i % 2 ? 0.02 : 0.03);
            rows << field.arg(ident).arg(lat).arg(lon) << runway.arg(ident, "04").arg(40 + i).arg(lat).arg(lon);
        }
        QTemporaryDir dir;
        const QString path = NavFixtureDb::create(dir.filePath(QStringLiteral("runways.db")), rows);
        QVERIFY(!path.isEmpty());
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(path));
        PaintContext ctx;
        ctx.navData = &nav;
        ctx.zoom = zoom;
        ctx.geoBounds = QRectF(9.5, 49.5, 1.5, 1.5);
        // 0.0015 degree between R1's two runways is 3.75 px here, close enough for their casings
        // to matter to each other.
        ctx.geoToScreen = [](double lat, double lon) { return QPointF((lon - 9.85) * 2500, (50.4 - lat) * 2500); };
        // Both ways of drawing start from the same size, ground and render hint, so a differing
        // pixel can come just from the order or the grouping of the lines.
        const auto drawn = [&](const std::function<void(QPainter&)>& draw) {
            QImage image(800, 1000, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(242, 239, 233));
            QPainter painter(&image);
            // With antialiasing a half-covered edge pixel blends with what is below it, so joining
            // or reordering lines can change it. That makes the exact comparison a sharp one.
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter);
            return image;
        };
        const QImage batched = drawn([&](QPainter& p) { RunwayPainter().paint(p, ctx); });
        const QImage oneByOne = drawn([&](QPainter& p) {
            RunwayPainter painter;
            // The same box as geoBounds, given as south, west, north, east. It fetches the same
            // airports in the provider's order, which the batched picture has to reproduce.
            for (const AirportRecord& airport : nav.airportsInBounds(49.5, 9.5, 51, 11))
                painter.drawRunwayOverview(p, airport, nav.runways(airport.icao), ctx);
        });
        QImage empty(batched.size(), batched.format());
        empty.fill(QColor(242, 239, 233));
        // Two blank images would be equal as well, so first make sure that something was drawn.
        QVERIFY(batched != empty);
        QVERIFY(batched == oneByOne);
    }

    void runwaysByZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("rects");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("zoom 7: nothing") << 7 << 0 << 0 << QStringList();
        // Three ends are drawn, 18 and 36 of A001 and 27 of A003, with a casing and a centre line
        // each: 6 lines. The end stored for A000 would make it 8.
        QTest::newRow("zoom 8: overview") << 8 << 6 << 0 << QStringList();
        QTest::newRow("zoom 9: overview") << 9 << 6 << 0 << QStringList();
        QTest::newRow("zoom 10: overview idents") << 10 << 6 << 0 << QStringList({"18", "36", "27"});
        QTest::newRow("zoom 11: overview idents") << 11 << 6 << 0 << QStringList({"18", "36", "27"});
        // The (0, 0) end gets no rectangle; each drawn one its dashed centre line and ident.
        QTest::newRow("zoom 12: detail") << 12 << 2 << 2 << QStringList({"18", "36"});
    }

    void runwaysByZoom()
    {
        QFETCH(int, zoom);
        QFETCH(int, lines);
        QFETCH(int, rects);
        QFETCH(QStringList, texts);
        const PaintRecord record = recordPainting(QSize(400, 400), [&](QPainter& p) {
            // The provider is passed in because paint looks up airports and runways itself, unlike
            // the feather tests below.
            RunwayPainter().paint(p, runwayContext(zoom, false, &m_nav));
        });
        QCOMPARE(record.lines, lines);
        QCOMPARE(record.rects, rects);
        QCOMPARE(record.textStrings(), texts);
        QCOMPARE(record.polygons, 0); // the provider holds no ILS
    }

    void ilsFeather_data()
    {
        QTest::addColumn<double>("freq");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("hitTest");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<int>("polygons");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("texts");
        // The frequency decides whether there is an ILS at all: with 0 even a given ident draws
        // nothing.
        QTest::newRow("no frequency") << 0.0 << "ISHP" << 12 << false << false << 0 << 0 << QStringList();
        // The generic word stands in for the missing ident, and the frequency is shown although
        // the zoom is below 12.
        QTest::newRow("no ident") << 109.5 << "" << 10 << false << false << 1 << 0 << QStringList({"ILS 109.50"});
        QTest::newRow("ident below 12") << 109.5 << "ISHP" << 11 << false << false << 1 << 1 << QStringList({"ISHP"});
        QTest::newRow("ident from 12") << 109.5 << "ISHP" << 12 << false << false << 1 << 1
                                       << QStringList({"ISHP 109.50"});
        // The tip is a second polygon. The single line of the rows at zoom 11 and 12 is absent at
        // zoom 10, with or without a tip.
        QTest::newRow("tip line") << 109.5 << "ISHP" << 10 << false << true << 2 << 0 << QStringList({"ISHP"});
        // The bare shape is left for a hit test: neither the line nor the text of the same runway
        // at zoom 12.
        QTest::newRow("hit test") << 109.5 << "ISHP" << 12 << true << false << 1 << 0 << QStringList();
    }

    void ilsFeather()
    {
        QFETCH(double, freq);
        QFETCH(QString, ident);
        QFETCH(int, zoom);
        QFETCH(bool, hitTest);
        QFETCH(bool, tip);
        QFETCH(int, polygons);
        QFETCH(int, lines);
        QFETCH(QStringList, texts);
        const RunwayRecord rwy = ilsRunway(freq, ident, tip);
        const PaintRecord record = recordPainting(QSize(400, 600), [&](QPainter& p) {
            RunwayPainter().drawIlsFeather(p, rwy, runwayContext(zoom, hitTest));
        });
        QCOMPARE(record.polygons, polygons);
        QCOMPARE(record.lines, lines);
        QCOMPARE(record.textStrings(), texts);
    }

    void ilsFeatherPixels_data()
    {
        QTest::addColumn<double>("course");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("outside");
        // The end at pixel (200, 200), heading north: the feather reaches 300 px out behind it.
        QTest::newRow("along the heading") << 0.0 << QPoint(200, 400) << QPoint(100, 200);
        // The runway still heads 0, so a feather to the west shows that a course of its own takes
        // precedence over the heading.
        QTest::newRow("own course 90") << 90.0 << QPoint(20, 200) << QPoint(200, 400);
    }

    void ilsFeatherPixels()
    {
        QFETCH(double, course);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        RunwayRecord rwy = ilsRunway(109.5, QString(), false);
        rwy.ilsCourse = course;
        QImage image(400, 600, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The block ends the painter before the pixels are read.
            QPainter painter(&image);
            RunwayPainter().drawIlsFeather(painter, rwy, runwayContext(10));
        }
        // Alpha 50 of 255 over black: 100 * 50 / 255 = 20, 160 gives 31 and 255 gives 50.
        const QColor fill(20, 31, 50); // rgba(100,160,255,50) over black
        QVERIFY(near(image.pixel(inside), fill, 4));
        QCOMPARE(image.pixel(outside), qRgb(0, 0, 0));
    }

    void ilsFeatherTooShort()
    {
        PaintContext ctx = runwayContext(12);
        // A hundredth of runwayContext's scale, at which the 300 px feather shrinks to about 3 px.
        // Frequency and tip are both set, so the length alone keeps it from being drawn.
        ctx.geoToScreen = [](double lat, double lon) { return QPointF(lon * 20, -lat * 20); };
        const RunwayRecord rwy = ilsRunway(109.5, QString(), true);
        const PaintRecord record =
            recordPainting(QSize(400, 600), [&](QPainter& p) { RunwayPainter().drawIlsFeather(p, rwy, ctx); });
        QCOMPARE(record.polygons + record.lines + int(record.texts.size()), 0);
    }

    void navaidGroupsCapsAndLabels_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("hitTest");
        QTest::addColumn<int>("ellipses");
        QTest::addColumn<int>("polygons");
        QTest::addColumn<int>("rects");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("texts");
        // VOR: circle and hexagon (+36 rose ticks at 12 px), with a DME a small square beside the
        // hexagon; DME alone: a square; NDB: circle (+ inner ring and 8 dots). The VOR group is
        // the 100 VORs, then the 50 lone DMEs: the 20 DMEs of VORs are in their VOR's symbol.
        // Under the cap of 80 only VORs are drawn (DMEs share the VOR group's cap); from zoom 8
        // all 150: 100 circles and hexagons, 20 + 50 squares.
        QTest::newRow("zoom 6: caps 80, no labels") << 6 << false << 160 << 80 << 20 << 0 << 0;
        // 80 VOR circles and 80 NDB circles make 160. The 20 squares belong to the VORs that have
        // a DME, all of which are among the first 80.
        QTest::newRow("zoom 7: idents") << 7 << false << 160 << 80 << 20 << 0 << 160;
        // 100 VORs, 50 lone DMEs and 90 NDBs all fit under 200, and each has one label: 240.
        QTest::newRow("zoom 8: cap 200") << 8 << false << 190 << 100 << 70 << 0 << 240;
        QTest::newRow("zoom 9: frequency lines") << 9 << false << 190 << 100 << 70 << 0 << 480;
        // An NDB takes 10 ellipses here, its circle, the inner ring and 8 dots. The 3 markers add
        // 3 polygons and 3 texts, which gives 103 and 483.
        QTest::newRow("zoom 10: roses, dots, markers") << 10 << false << 100 + 90 * 10 << 103 << 70 << 100 * 36 << 483;
        // Markers stay, so they can still be hit; rose ticks, rings, dots and texts go, which
        // brings the ellipses back to 190.
        QTest::newRow("zoom 10 hit test: bare") << 10 << true << 190 << 103 << 70 << 0 << 0;
    }

    void navaidGroupsCapsAndLabels()
    {
        QFETCH(int, zoom);
        QFETCH(bool, hitTest);
        QFETCH(int, ellipses);
        QFETCH(int, polygons);
        QFETCH(int, rects);
        QFETCH(int, lines);
        QFETCH(int, texts);
        const PaintRecord record = recordPainting(QSize(1000, 600), [&](QPainter& p) {
            NavaidPainter().paint(p, contextAt(&m_nav, zoom, hitTest));
        });
        QCOMPARE(record.ellipses, ellipses);
        QCOMPARE(record.polygons, polygons);
        QCOMPARE(record.rects, rects);
        QCOMPARE(record.lines, lines);
        QCOMPARE(int(record.texts.size()), texts);
        QVERIFY(!record.textStrings().contains(QStringLiteral("BAD")));
        if (zoom >= 9 && !hitTest) {
            // Each VOR with its DME is labelled once, as a VOR/DME; the lone DMEs as DMEs.
            const QStringList strings = record.textStrings();
            // The database has N0 twice, as a VOR and as a DME. One label shows that the second
            // row was merged into the first.
            QCOMPARE(strings.count(QStringLiteral("N0")), 1);
            QCOMPARE(strings.count(QStringLiteral("113.10 MHz VOR/DME")), 20);
            // Navaids N100 to N149, which have no VOR to belong to.
            QCOMPARE(strings.count(QStringLiteral("113.10 MHz DME")), 50);
        }
        if (zoom >= 10 && !hitTest) {
            QVERIFY(record.textStrings().contains(QStringLiteral("OM")));
            for (const PaintedText& t : record.texts) {
                if (t.text == QLatin1String("IM"))
                    QCOMPARE(t.colour, QColor(0, 0, 0));
            }
        }
    }

    void navaidFrequencyTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("freq");
        // Bits that add up: 5 is a DME with TACAN. 15 sets all four and still reads VORTAC, so
        // that flag outranks the others.
        QTest::addColumn<int>("flags"); // 1 has DME, 2 DME only, 4 TACAN, 8 VORTAC
        QTest::addColumn<QString>("text");
        QTest::newRow("VOR") << "VOR" << 113.1 << 0 << "113.10 MHz VOR";
        QTest::newRow("VOR/DME") << "VOR" << 113.1 << 1 << "113.10 MHz VOR/DME";
        QTest::newRow("DME only") << "DME" << 113.1 << 3 << "113.10 MHz DME";
        QTest::newRow("TACAN") << "VOR" << 113.1 << 5 << "113.10 MHz TACAN";
        QTest::newRow("VORTAC") << "VOR" << 113.1 << 15 << "113.10 MHz VORTAC";
        QTest::newRow("X-Plane's 10 kHz units") << "VOR" << 11690.0 << 1 << "116.90 MHz VOR/DME";
        // An NDB is shown in whole kHz and without its type.
        QTest::newRow("NDB") << "NDB" << 352.0 << 0 << "352 kHz";
    }

    void navaidFrequencyTexts()
    {
        QFETCH(QString, type);
        QFETCH(double, freq);
        QFETCH(int, flags);
        QFETCH(QString, text);
        NavaidRecord n;
        n.ident = QStringLiteral("PEK");
        n.type = type;
        n.freq = freq;
        // Each mask gives 0 or a bit value, and anything but 0 converts to true.
        n.hasDme = flags & 1;
        n.isDme = flags & 2;
        n.isTacan = flags & 4;
        n.isVortac = flags & 8;
        const PaintRecord record = recordPainting(QSize(100, 100), [&](QPainter& p) {
            NavaidPainter painter;
            if (type == QLatin1String("NDB"))
                painter.drawNdbText(p, n, 20, 20, 8, 9, true);
            else
                painter.drawVorText(p, n, 20, 20, 8, 9, true);
        });
        QCOMPARE(record.textStrings(), QStringList({"PEK", text}));
        // The second line starts half the symbol's size of 8 plus 4 px to the right of the centre,
        // and 8 px below it.
        QCOMPARE(record.texts.at(1).origin, QPointF(20 + 4 + 4, 20 + 7 + 1));
        // A DME-only station is a square; a "DME" record without the flag the full VOR symbol.
        const PaintRecord symbol = recordPainting(QSize(100, 100), [&](QPainter& p) {
            NavaidPainter().drawVorSymbol(p, n, 20, 20, 12, false, false);
        });
        // Both forms have one rectangle: the whole symbol for a DME alone, the small square beside
        // the hexagon for a VOR with DME. The ellipse count below tells them apart. The NDB row
        // has no flags and is drawn here as a plain VOR.
        QCOMPARE(symbol.rects, (flags & 2) ? 1 : ((flags & 1) ? 1 : 0));
        QCOMPARE(symbol.ellipses, (flags & 2) ? 0 : 1);
    }

    // A DME is its VOR's DME only where it has the VOR's ident and frequency and stands on (or
    // next to) the VOR; any other DME is a station of its own. The VOR "SEA" is at (-10, 10).
    void dmeBesideItsVor_data()
    {
        QTest::addColumn<QString>("dme"); // ident, lat, lon, freq of the DME row
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stations"); // labelled symbols
        QTest::newRow("on the VOR") << "SEA,-10,10,116.8" << "116.80 MHz VOR/DME" << 1;
        // 0.008 degree of latitude is 0.48 nautical miles, so a small offset between the two
        // antennas still makes one station.
        QTest::newRow("half a mile aside") << "SEA,-10.008,10,116.8" << "116.80 MHz VOR/DME" << 1;
        // Same ident and place, so it is the frequency alone that keeps the two apart.
        QTest::newRow("an ILS's DME of the ident") << "SEA,-10,10,110.3" << "116.80 MHz VOR" << 2;
        // Half a degree of latitude is 30 nautical miles; ident and frequency agree, and the
        // distance decides.
        QTest::newRow("same ident 30 miles away") << "SEA,-10.5,10,116.8" << "116.80 MHz VOR" << 2;
        QTest::newRow("another ident") << "SEB,-10,10,116.8" << "116.80 MHz VOR" << 2;
    }

    void dmeBesideItsVor()
    {
        QFETCH(QString, dme);
        QFETCH(QString, kind);
        QFETCH(int, stations);
        const QStringList d = dme.split(',');
        QTemporaryDir dir;
        const QString row = QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('%1','%2',%3,%4,%5)");
        // The DME is listed before the VOR it may belong to.
        const QStringList rows{row.arg(d[0], "DME", d[1], d[2], d[3]), row.arg("SEA", "VOR", "-10", "10", "116.8")};
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(NavFixtureDb::create(dir.filePath(QStringLiteral("dme.db")), rows)));
        const PaintRecord record = recordPainting(QSize(1000, 600), [&](QPainter& p) {
            // Zoom 9 draws both label lines but no rose ticks or markers, so the counts stay small
            // enough to read a station from them.
            NavaidPainter().paint(p, contextAt(&nav, 9));
        });
        QCOMPARE(record.ellipses, 1); // one VOR rose, never a second one for the DME
        // One rectangle is right in either case, so this does not show whether the two were
        // joined. The frequency text and the number of labels below do.
        QCOMPARE(record.rects, 1);    // the DME: in the VOR's symbol or a square of its own
        QVERIFY2(record.textStrings().contains(kind), qPrintable(record.textStrings().join('|')));
        QCOMPARE(int(record.texts.size()), 2 * stations); // ident and frequency line each
    }

    void waypointCapsAndLabels_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("symbols");
        QTest::addColumn<int>("texts");
        QTest::newRow("zoom 6: nothing") << 6 << 0 << 0;
        // The box holds 600 waypoints, so these counts are the caps. Labels come in together with
        // the higher cap, at zoom 9.
        QTest::newRow("zoom 7: cap 200") << 7 << 200 << 0;
        QTest::newRow("zoom 8: cap 200") << 8 << 200 << 0;
        QTest::newRow("zoom 9: cap 500, idents") << 9 << 500 << 500;
    }

    void waypointCapsAndLabels()
    {
        QFETCH(int, zoom);
        QFETCH(int, symbols);
        QFETCH(int, texts);
        const PaintRecord record = recordPainting(QSize(1000, 600), [&](QPainter& p) {
            WaypointPainter().paint(p, contextAt(&m_nav, zoom));
        });
        // A waypoint is one polygon, so polygons count symbols.
        QCOMPARE(record.polygons, symbols);
        QCOMPARE(int(record.texts.size()), texts);
        // The first one drawn is the lowest ident, so the cap cuts from the end of the ident
        // order.
        if (texts > 0)
            QCOMPARE(record.texts.first().text, QStringLiteral("W000"));
    }

    void airwayLevels_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("lines");
        QTest::newRow("high, zoom 6") << "HIGH" << 6 << "airways_high" << QStringList() << 0;
        // The legs appear before their names: at zoom 8 there are two lines and no text.
        QTest::newRow("high, zoom 8") << "HIGH" << 8 << "airways_high" << QStringList() << 2;
        // HIGH takes H1 and the leg marked BOTH. J1, E1 and LO count as neither high nor low, so
        // they show up just in the unfiltered row.
        QTest::newRow("high") << "HIGH" << 9 << "airways_high" << QStringList({"H1", "B1"}) << 2;
        QTest::newRow("low") << "LOW" << 9 << "airways_low" << QStringList({"L1", "B1"}) << 2;
        // Without a filter every text passes, the leg from (0, 0) still not.
        QTest::newRow("no filter") << "" << 9 << "airways" << QStringList({"H1", "L1", "B1", "J1", "E1", "LO"}) << 6;
    }

    void airwayLevels()
    {
        QFETCH(QString, filter);
        QFETCH(int, zoom);
        QFETCH(QString, layer);
        QFETCH(QStringList, names);
        QFETCH(int, lines);
        AirwayPainter painter(filter);
        // The layer name follows from the filter, which lets the manager hide the two airway
        // painters separately.
        QCOMPARE(painter.layerName(), layer);
        const PaintRecord record =
            recordPainting(QSize(1000, 600), [&](QPainter& p) { painter.paint(p, contextAt(&m_nav, zoom)); });
        QCOMPARE(record.lines, lines);
        QCOMPARE(record.textStrings(), names);
    }

    void airwayColoursAndWidth_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("zoom");
        // Pixel row of the leg under test: 100 + 20 * its index in the fixture's list.
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("thickness");
        QTest::newRow("H as high") << "HIGH" << 9 << 100 << QColor(130, 130, 255) << 1;
        QTest::newRow("high from zoom 10") << "HIGH" << 10 << 100 << QColor(130, 130, 255) << 2;
        QTest::newRow("L as low") << "LOW" << 10 << 120 << QColor(80, 220, 80) << 2;
        QTest::newRow("BOTH by high") << "HIGH" << 10 << 140 << QColor(255, 180, 80) << 2;
        QTest::newRow("BOTH by low") << "LOW" << 10 << 140 << QColor(255, 180, 80) << 2;
        // With thickness 0 nothing may be lit on that row, and the colour given here is not looked
        // at.
        QTest::newRow("J by neither") << "HIGH" << 10 << 160 << QColor(0, 0, 0) << 0;
        QTest::newRow("low text by neither") << "LOW" << 10 << 200 << QColor(0, 0, 0) << 0;
    }

    void airwayColoursAndWidth()
    {
        QFETCH(QString, filter);
        QFETCH(int, zoom);
        QFETCH(int, row);
        QFETCH(QColor, colour);
        QFETCH(int, thickness);
        // Wide and high enough for the probes, which sit at x = 200 and go down to row 205.
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            PaintContext ctx = contextAt(&m_nav, zoom, true); // no names over the probes
            ctx.dark = true;
            AirwayPainter(filter).paint(painter, ctx);
        }
        int lit = 0;
        // Column 200 is the middle of each leg. The window of 11 rows is narrower than the 20
        // between legs, so a neighbour cannot be counted.
        for (int y = row - 5; y <= row + 5; ++y) {
            if (image.pixel(200, y) != qRgb(0, 0, 0)) {
                ++lit;
                // Every lit pixel has to carry the full colour, so a blurred or blended edge would
                // fail as well as a wrong colour.
                QVERIFY(near(image.pixel(200, y), colour, 2));
            }
        }
        QCOMPARE(lit, thickness);
    }

    void managerHidesAirwayLayersApart_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<int>("lines");
        // Each painter draws its own leg and B1, so B1 is drawn twice: 2 + 2 lines. That is why
        // hiding one of the layers still leaves it on the map.
        QTest::newRow("both shown") << QStringList() << 4;
        QTest::newRow("high hidden: BOTH still drawn") << QStringList({"airways_high"}) << 2;
        QTest::newRow("low hidden") << QStringList({"airways_low"}) << 2;
        QTest::newRow("both hidden") << QStringList({"airways_high", "airways_low"}) << 0;
    }

    void managerHidesAirwayLayersApart()
    {
        QFETCH(QStringList, hidden);
        QFETCH(int, lines);
        NavOverlayManager manager;
        manager.addPainter(new AirwayPainter(QStringLiteral("HIGH")));
        manager.addPainter(new AirwayPainter(QStringLiteral("LOW")));
        for (const QString& key : hidden)
            manager.setLayerVisible(key, false);
        // At zoom 8 the legs are drawn without names, which is enough for counting lines.
        const PaintRecord record =
            recordPainting(QSize(1000, 600), [&](QPainter& p) { manager.paint(p, contextAt(&m_nav, 8)); });
        QCOMPARE(record.lines, lines);
    }

    void airspacesByZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("hitTest");
        QTest::addColumn<int>("polygons");
        QTest::addColumn<QStringList>("texts");
        // The two-point airspace is never drawn.
        QTest::newRow("zoom 5: nothing") << 5 << false << 0 << QStringList();
        QTest::newRow("zoom 6: outlines") << 6 << false << 2 << QStringList();
        // Both limits of FIRX are 0 and its label is just the name, while CTR with 0 and 2500
        // shows the range.
        QTest::newRow("zoom 9: labels") << 9 << false << 2 << QStringList({"CTR 0-2500ft", "FIRX"});
        QTest::newRow("hit test") << 9 << true << 2 << QStringList();
    }

    void airspacesByZoom()
    {
        QFETCH(int, zoom);
        QFETCH(bool, hitTest);
        QFETCH(int, polygons);
        QFETCH(QStringList, texts);
        const PaintRecord record = recordPainting(QSize(1000, 600), [&](QPainter& p) {
            AirspacePainter().paint(p, contextAt(&m_nav, zoom, hitTest));
        });
        QCOMPARE(record.polygons, polygons);
        QStringList shown = record.textStrings();
        // Sorted because this test is about which labels appear, not about the order in which
        // airspaces are painted.
        shown.sort();
        QCOMPARE(shown, texts);
        for (const PaintedText& t : record.texts) {
            if (t.text == QLatin1String("CTR 0-2500ft"))
                QCOMPARE(t.origin, QPointF(310, 310)); // the centre of its box on screen
        }
    }

    void airspaceStyles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("style");
        QTest::newRow("class prefix") << "CLASS_D" << QColor(0, 0, 255) << int(Qt::SolidLine);
        QTest::newRow("restricted") << "RESTRICTED" << QColor(255, 0, 0) << int(Qt::SolidLine);
        QTest::newRow("prohibited") << "PROHIBITED" << QColor(255, 0, 0) << int(Qt::SolidLine);
        // Danger areas share the red of restricted and prohibited ones, so the dashes are what
        // sets them apart.
        QTest::newRow("danger") << "DANGER" << QColor(255, 0, 0) << int(Qt::DashLine);
        QTest::newRow("moa") << "MOA" << QColor(255, 128, 0) << int(Qt::DashLine);
        QTest::newRow("fir") << "FIR" << QColor(128, 128, 128) << int(Qt::DashLine);
        QTest::newRow("uir") << "UIR" << QColor(128, 128, 128) << int(Qt::DashLine);
        // The match is case-sensitive: the lower-case form falls back to the grey, solid style of
        // an unknown type.
        QTest::newRow("lower-case class") << "class_d" << QColor(128, 128, 128) << int(Qt::SolidLine);
        QTest::newRow("other") << "CTA" << QColor(128, 128, 128) << int(Qt::SolidLine);
    }

    void airspaceStyles()
    {
        QFETCH(QString, type);
        QFETCH(QColor, colour);
        QFETCH(int, style);
        const AirspacePainter painter;
        QCOMPARE(painter.colorForType(type, true), colour);
        // The colour has to be the same for both values of the flag, unlike that of the airport
        // labels or symbols, which have tests of their own.
        QCOMPARE(painter.colorForType(type, false), colour);
        QCOMPARE(int(painter.penStyleForType(type)), style);
        QCOMPARE(painter.fillColorForType(type, 20).alpha(), 20);
    }

    void firIsGreyAndDashed()
    {
        QImage image(500, 500, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            // Zoom 6 draws the outlines without labels, so no text covers the probed pixels.
            AirspacePainter().paint(painter, contextAt(&m_nav, 6));
        }
        // FIRX spans pixels 400 to 440 both ways: a faint grey fill inside, gaps in its edge.
        QVERIFY(near(image.pixel(405, 405), QColor(10, 10, 10), 2));
        int edge = 0;
        // The edge is 41 pixels long, both corners included. A solid line would fill all 41, and
        // fewer than 20 would mean the edge is mostly missing.
        for (int x = 400; x <= 440; ++x)
            edge += near(image.pixel(x, 400), QColor(128, 128, 128), 12) ? 1 : 0;
        QVERIFY2(edge >= 20 && edge < 41, qPrintable(QString::number(edge)));
        // The solid class D edge has no gap.
        int solid = 0;
        // Leaves out the 2 px next to each corner, so 17 pixels remain, and every one of them has
        // to be blue.
        for (int x = 302; x <= 318; ++x)
            solid += near(image.pixel(x, 300), QColor(0, 0, 255), 12) ? 1 : 0;
        QCOMPARE(solid, 17);
    }

    void sectors_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("hitTest");
        QTest::addColumn<int>("polygons");
        QTest::addColumn<QStringList>("texts");
        // The far sector lies outside the view box and is never drawn.
        QTest::newRow("no manager") << false << 9 << false << 0 << QStringList();
        QTest::newRow("zoom 4: nothing") << true << 4 << false << 0 << QStringList();
        QTest::newRow("zoom 5: outline") << true << 5 << false << 1 << QStringList();
        // The limit of 900.7 is shown as 900: the fraction is cut off, not rounded.
        QTest::newRow("zoom 7: label") << true << 7 << false << 1 << QStringList({"APP", "119.1", "MSA 900ft"});
        QTest::newRow("hit test") << true << 7 << true << 1 << QStringList();
    }

    void sectors()
    {
        QFETCH(bool, withManager);
        QFETCH(int, zoom);
        QFETCH(bool, hitTest);
        QFETCH(int, polygons);
        QFETCH(QStringList, texts);
        SectorFixture fixture;
        // GeoJSON puts longitude first, so this is 50 to 52 east and 20 to 22 south: pixels 500 to
        // 520 across and 200 to 220 down.
        const QByteArray square = R"({"type":"Polygon","coordinates":[[[50,-20],[52,-20],[52,-22],[50,-22],[50,-20]]]})";
        // Starts at longitude 150, while contextAt's box ends at 101.
        const QByteArray far = R"({"type":"Polygon","coordinates":[[[150,-20],[152,-20],[152,-22],[150,-20]]]})";
        QVERIFY(fixture.load(QStringLiteral("s.geojson"),
                             R"({"type":"FeatureCollection","features":[)"
                                 R"({"type":"Feature","properties":{"name":"APP","frequency":"119.1","msa":900.7},)"
                                 R"("geometry":)" + square + "},"
                                 R"({"type":"Feature","properties":{"name":"FAR"},"geometry":)" + far + "}]}"));
        SectorPainter painter;
        // The painter borrows the manager. The fixture is declared earlier and so outlives the
        // painter.
        if (withManager)
            painter.setSectorManager(&fixture.manager);
        const PaintRecord record = recordPainting(QSize(1000, 600), [&](QPainter& p) {
            painter.paint(p, contextAt(nullptr, zoom, hitTest)); // needs no navigation data itself
        });
        QCOMPARE(record.polygons, polygons);
        QCOMPARE(record.textStrings(), texts);
        if (!texts.isEmpty()) {
            // Centre (510, 210): the block starts 15 px above it, 14 px a line.
            QCOMPARE(record.texts.at(0).origin, QPointF(450, 195));
            // Third line: 195 + 2 * 14 = 223. All lines share the left edge 60 px left of the
            // centre.
            QCOMPARE(record.texts.at(2).origin, QPointF(450, 223));
            QCOMPARE(record.texts.at(0).colour, QColor(0, 80, 200));
        }
    }

    // The label shows the limit as the file wrote it, here a flight level that the store keeps
    // in feet; a bare number is shown in feet.
    void sectorLabelAsWritten_data()
    {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("flight level") << QByteArray("AH FL95") << "MSA FL95";
        QTest::newRow("feet as written") << QByteArray("AH 2500ft") << "MSA 2500ft";
        QTest::newRow("bare number") << QByteArray("AH 2500") << "MSA 2500ft";
        // The metres are kept as text and not converted, unit and reference included.
        QTest::newRow("metres as written") << QByteArray("AH 1050M AMSL") << "MSA 1050M AMSL";
        // Heights above ground and no limit at all are shown as written, never as an MSA.
        QTest::newRow("height above ground") << QByteArray("AH 300ft ASFC") << "300ft ASFC";
        QTest::newRow("feet above GND") << QByteArray("AH 2500ft GND") << "2500ft GND";
        QTest::newRow("unlimited") << QByteArray("AH UNL") << "UNL";
    }
    void sectorLabelAsWritten()
    {
        QFETCH(QByteArray, limit);
        QFETCH(QString, shown);
        SectorFixture fixture;
        // The same square as in the sectors test, here as OpenAir text: AN is the name, AH the
        // upper limit and each DP a corner. No lower limit is given.
        QVERIFY(fixture.load(QStringLiteral("s.txt"), "AC C\nAN APP\n" + limit
                                                          + "\nDP 20:00:00 S 050:00:00 E\nDP 20:00:00 S 052:00:00 E\n"
                                                            "DP 22:00:00 S 052:00:00 E\nDP 22:00:00 S 050:00:00 E\n"));
        SectorPainter painter;
        painter.setSectorManager(&fixture.manager);
        const PaintRecord record = recordPainting(QSize(1000, 600), [&](QPainter& p) {
            painter.paint(p, contextAt(nullptr, 7, false));
        });
        // There is no frequency in the data, so the label has two lines; no empty line takes its
        // place.
        QCOMPARE(record.textStrings(), (QStringList{"APP", shown}));
    }

    void notFinitePolygonsNotDrawn()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        PaintContext ctx = contextAt(&m_nav, 9);
        // A projection that fails inside the FIR: that polygon goes, the class D stays.
        ctx.geoToScreen = [nan](double lat, double lon) {
            // Just x is not a number and y stays finite, so a check of one coordinate would not be
            // enough. CTR ends at latitude -32 and projects normally.
            return lat < -39 ? QPointF(nan, lon) : QPointF(lon * 10, -lat * 10);
        };
        const PaintRecord record =
            recordPainting(QSize(1000, 600), [&](QPainter& p) { AirspacePainter().paint(p, ctx); });
        QCOMPARE(record.polygons, 1);
        // The label has to go together with its polygon, since its place is worked out from the
        // same broken points.
        QCOMPARE(record.textStrings(), QStringList({"CTR 0-2500ft"}));
    }

    void widgetPainterOrder()
    {
        MapWidget widget;
        SectorFixture fixture;
        widget.setSectorManager(&fixture.manager);
        // After both calls the list must still end with a single "sectors" entry.
        widget.setSectorManager(nullptr); // nothing appended
        QStringList layers;
        for (const NavOverlayPainter* painter : widget.overlays()->painterList()) {
            layers << painter->layerName();
            QVERIFY(painter->enabled);
        }
        // The order is the order of painting, so later layers lie over earlier ones. It is also
        // why other tests may take the first painter to be the airports.
        QCOMPARE(layers, QStringList({"airports", "runways", "navaids", "waypoints", "airways_high", "airways_low",
                                      "airspaces", "airport_diagram", "sectors"}));
    }

    void widgetDrawsAirportsOnlyWithProvider()
    {
        MapWidget widget;
        widget.resize(400, 300);
        widget.setMapStyle(MapWidget::Dark);
        widget.setZoom(10);
        // The widget takes its centre as (latitude, longitude), so x is the latitude here. This is
        // where A000 stands.
        widget.setCenter(QPointF(-1, 1));
        // A baseline, because the widget may draw texts of its own that have nothing to do with
        // the provider.
        const int without = int(paintedTexts(&widget).size());
        widget.setNavData(&m_nav);
        // Serves just as a holder, to get at textStrings() for the list that paintedTexts returns.
        PaintRecord shown;
        shown.texts = paintedTexts(&widget);
        const QStringList with = shown.textStrings();
        QVERIFY(with.contains(QStringLiteral("A000")));
        QCOMPARE(int(with.size()) > without, true);
        widget.setLayerVisible(QStringLiteral("airports"), false);
        shown.texts = paintedTexts(&widget);
        const QStringList hidden = shown.textStrings();
        QVERIFY(!hidden.contains(QStringLiteral("A000")));
    }

    // A database that arrives while the map shows (a load finishing, offline as online) is drawn
    // at once: the facade's change signal repaints the map without any input.
    void repaintsWhenDataArrives_data()
    {
        QTest::addColumn<bool>("loadFirst");
        QTest::newRow("the load's rows, then the signal") << true;
        QTest::newRow("the signal alone") << false;
    }
    void repaintsWhenDataArrives()
    {
        QFETCH(bool, loadFirst);
        // Declared before the widget that points to it, so it is still alive when the widget is
        // destroyed.
        NavDataProvider nav; // offline, empty until loaded
        MapWidget widget;
        widget.resize(400, 300);
        widget.setMapStyle(MapWidget::Dark);
        widget.setZoom(7);
        widget.setCenter(QPointF(-1, 1));
        widget.setNavData(&nav);
        PaintCounter paints;
        widget.installEventFilter(&paints);
        widget.show();
        // Paint events arrive once the window is really on screen; without waiting, the first of
        // them could be mistaken for the answer to the signal.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 2000);
        // Lets repaints still in the queue run before the count goes back to 0, so that what is
        // counted afterwards comes from the data or its signal.
        QCoreApplication::processEvents();
        paints.count = 0;
        if (loadFirst)
            QVERIFY(nav.loadFromDatabase(m_dir.filePath(QStringLiteral("nav.db"))));
        Q_EMIT nav.dataChanged();
        // The repaint is asynchronous, so the event loop has to turn until it arrives or two
        // seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 2000);
    }

    // At the wide views a label that would cover a more important one is left out: the biggest
    // field of a crowded cluster keeps its code, and no two drawn labels overlap.
    void labelsDoNotOverprint_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("navaidLabels");
        // Navaids get their labels from zoom 7 on, so LONE is expected there and not at the two
        // wider views.
        QTest::newRow("zoom 5") << 5 << false;
        QTest::newRow("zoom 6") << 6 << false;
        QTest::newRow("zoom 7, with the navaids") << 7 << true;
    }
    void labelsDoNotOverprint()
    {
        QFETCH(int, zoom);
        QFETCH(bool, navaidLabels);
        QTemporaryDir dir;
        QStringList rows, idents;
        // 60 fields 0.08 x 0.12 degree apart round (50, 10), runways growing with the index, and
        // in their middle the longest runway of all; VORs among them and one on its own.
        const QString field = QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) "
                                             "VALUES ('%1','%1',%2,%3,1)");
        const QString runway = QStringLiteral("INSERT INTO runways (airport_icao, ident, length, heading, lat, lon) "
                                              "VALUES ('%1','09',%2,90,%3,%4)");
        // Six rows of ten. At zoom 6 a degree of longitude is 256 * 64 / 360 = 45.5 px, so
        // neighbours are about 5.5 px apart, far less than the width of a code.
        for (int i = 0; i < 60; ++i) {
            const bool big = i == 33;
            // By ident alone EBIG would come last, since letters sort after digits. It can keep
            // its label just through its 13000 ft; the longest of the others is 6900.
            const QString icao = big ? QStringLiteral("EBIG") : QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
            const double lat = 49.8 + (i / 10) * 0.08, lon = 9.5 + (i % 10) * 0.12;
            rows << field.arg(icao).arg(lat).arg(lon)
                 << runway.arg(icao).arg(big ? 13000 : 1000 + i * 100).arg(lat).arg(lon);
            idents << icao;
        }
        const QString vor =
            QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('%1','VOR',%2,%3,113.1)");
        for (int i = 0; i < 12; ++i) {
            const QString ident = QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0'));
            rows << vor.arg(ident).arg(49.84 + (i / 4) * 0.16).arg(9.56 + (i % 4) * 0.24);
            idents << ident;
        }
        // Well away from the cluster, so no other label of this fixture competes with it and its
        // presence depends on the zoom.
        rows << vor.arg("LONE").arg(51.0).arg(12.5);
        idents << QStringLiteral("LONE");
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(NavFixtureDb::create(dir.filePath(QStringLiteral("crowd.db")), rows)));
        MapWidget widget;
        widget.resize(800, 600);
        widget.setMapStyle(MapWidget::Dark);
        widget.setZoom(zoom);
        widget.setCenter(QPointF(50.3, 10.5));
        widget.setNavData(&nav);

        QList<PaintedText> labels;
        for (const PaintedText& t : paintedTexts(&widget)) {
            // Keeps the codes of this fixture and drops whatever else the widget writes, which may
            // well overlap them.
            if (idents.contains(t.text))
                labels << t;
        }
        QStringList drawn;
        for (const PaintedText& t : labels)
            drawn << t.text;
        QVERIFY2(drawn.contains(QStringLiteral("EBIG")), qPrintable(drawn.join(' ')));
        // Has to match in both directions: present at zoom 7 and absent below.
        QCOMPARE(drawn.contains(QStringLiteral("LONE")), navaidLabels);
        QVERIFY(drawn.size() < 60); // crowded indeed: some had to give way
        for (int i = 0; i < labels.size(); ++i) {
            for (int j = i + 1; j < labels.size(); ++j) {
                // Half a pixel of slack for the rounding of the two ways the advance is measured.
                const QRectF overlap = labels[i].box().intersected(labels[j].box());
                // Two boxes cover each other just where they overlap in both directions, so a
                // negligible overlap in one of them is enough to pass.
                QVERIFY2(overlap.width() <= 0.5 || overlap.height() <= 0.5,
                         qPrintable(labels[i].text + " over " + labels[j].text));
            }
        }
    }

    // A view across the antimeridian shows both sides of it, wherever the pan left the centre's
    // longitude; a click opens the card of what lies on the far side.
    void viewAcrossTheAntimeridian_data()
    {
        QTest::addColumn<double>("centreLon");
        QTest::newRow("centre east of it") << 179.9;
        QTest::newRow("centre west of it") << -179.9;
        // 539.9 is 179.9 + 360 and -540.1 is 179.9 - 720, so both show the same place as the first
        // row.
        QTest::newRow("centre panned a world on") << 539.9;
        QTest::newRow("centre panned a world back") << -540.1;
    }
    void viewAcrossTheAntimeridian()
    {
        QFETCH(double, centreLon);
        QTemporaryDir dir;
        const QStringList rows{
            QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('EAST','East',0,179,1)"),
            QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('WEST','West',0,-179,1)"),
            QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('DATL','VOR',1.5,-179.5,113.1)"),
            QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('WWPT',-1.5,-179.5,'FIX')"),
        };
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(NavFixtureDb::create(dir.filePath(QStringLiteral("dateline.db")), rows)));
        MapWidget widget;
        widget.resize(800, 600);
        widget.setMapStyle(MapWidget::Dark);
        widget.setZoom(7);
        widget.setCenter(QPointF(0, centreLon));
        widget.setNavData(&nav);

        // Where each lies: its longitude's copy nearest the centre, at 256 * 2^7 / 360 px a degree.
        const double perDegree = 256.0 * 128 / 360;
        // std::remainder gives the signed distance to the nearest copy. With the centre at 179.9
        // and longitude -179 the difference of -358.9 becomes 1.1 degrees, which at 91 px a degree
        // puts WEST at about x = 500.
        const auto expectedX = [&](double lon) { return 400 + std::remainder(lon - centreLon, 360.0) * perDegree; };
        for (const double lon : {179.0, -179.0, -179.5})
            QVERIFY(std::abs(widget.geoToScreen(0, lon).x() - expectedX(lon)) < 0.5);

        QMap<QString, double> at;
        // The map keeps one position for a text; a second drawing of the same text would replace
        // the first.
        for (const PaintedText& t : paintedTexts(&widget))
            at.insert(t.text, t.origin.x());
        QVERIFY(at.contains(QStringLiteral("EAST")));
        QVERIFY(at.contains(QStringLiteral("WEST")));
        QVERIFY(at.contains(QStringLiteral("DATL")));
        // By number -179 is less than 179, yet on screen it lies to the right: the order has to
        // follow the view.
        QVERIFY(at.value(QStringLiteral("EAST")) < at.value(QStringLiteral("WEST")));
        // The label starts a few pixels beside its symbol, hence the slack of 20 px. A copy on the
        // wrong side of the world would be off by thousands.
        QVERIFY(std::abs(at.value(QStringLiteral("WEST")) - expectedX(-179)) < 20);
        QVERIFY(std::abs(at.value(QStringLiteral("DATL")) - expectedX(-179.5)) < 20);

        QSignalSpy clicked(&widget, &MapWidget::airportClicked);
        // The airport lies on the equator and so does the centre, which puts it at y = 300, half
        // the widget's height.
        QTest::mouseClick(&widget, Qt::LeftButton, {}, QPointF(expectedX(-179), 300).toPoint());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().value(0).toString(), QStringLiteral("WEST"));
    }

    // A label is left out exactly where it overlaps one placed before, anywhere about the device,
    // also left of and above it where the labels of symbols at its edge begin.
    void labelSpace_data()
    {
        QTest::addColumn<QRectF>("placed");
        QTest::addColumn<QRectF>("next");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("apart") << QRectF(10, 10, 30, 10) << QRectF(50, 10, 30, 10) << true;
        // The second box starts at (35, 15) and the first ends at (40, 20), so they share 5 x 5
        // px.
        QTest::newRow("overlapping") << QRectF(10, 10, 30, 10) << QRectF(35, 15, 30, 10) << false;
        // The first box ends at x = 40, where the second begins: a shared edge covers nothing, so
        // labels may stand side by side.
        QTest::newRow("touching edges") << QRectF(10, 10, 30, 10) << QRectF(40, 10, 30, 10) << true;
        QTest::newRow("across cells") << QRectF(60, 60, 30, 10) << QRectF(50, 62, 100, 4) << false;
        // Both lie at negative coordinates and share x from -60 to -50. The row after it keeps the
        // coordinates negative but the boxes apart, so neither refusing nor accepting everything
        // there would pass.
        QTest::newRow("left of and above the device") << QRectF(-90, -30, 40, 10) << QRectF(-60, -25, 40, 10) << false;
        QTest::newRow("apart, negative") << QRectF(-90, -30, 40, 10) << QRectF(-200, -300, 40, 10) << true;
        // A box without a usable position is refused, even though it cannot be said to overlap
        // anything.
        QTest::newRow("not finite") << QRectF(10, 10, 30, 10) << QRectF(qQNaN(), 10, 30, 10) << false;
    }
    void labelSpace()
    {
        QFETCH(QRectF, placed);
        QFETCH(QRectF, next);
        QFETCH(bool, claimed);
        LabelSpace space;
        // A successful claim also reserves the place, which is what the second claim is tested
        // against.
        QVERIFY(space.claim(placed));
        QCOMPARE(space.claim(next), claimed);
    }

    // The view's box as the provider's queries take it, split where it crosses the antimeridian.
    void queryBoxes_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QList<QRectF>>("boxes"); // x = west, y = south, as the bounds
        QTest::newRow("within the world") << QRectF(-10, 40, 30, 20) << QList<QRectF>{QRectF(-10, 40, 30, 20)};
        // Exactly 360 degrees wide and touching both edges, yet it must stay one box.
        QTest::newRow("the world's edges") << QRectF(-180, -85, 360, 170)
                                           << QList<QRectF>{QRectF(-180, -85, 360, 170)};
        QTest::newRow("over 180 east") << QRectF(175, 0, 10, 5)
                                       << QList<QRectF>{QRectF(175, 0, 5, 5), QRectF(-180, 0, 5, 5)};
        // -186 is the same meridian as 174, so the western part has 6 degrees up to 180 and the
        // rest 4 from -180 on. The part further west on screen comes first.
        QTest::newRow("over -180 west") << QRectF(-186, 0, 10, 5)
                                        << QList<QRectF>{QRectF(174, 0, 6, 5), QRectF(-180, 0, 4, 5)};
        // Taken back by 360 degrees as a whole, since it does not touch the antimeridian.
        QTest::newRow("a world on, whole") << QRectF(370, 0, 10, 5) << QList<QRectF>{QRectF(10, 0, 10, 5)};
        // 400 degrees would cover some longitudes twice. One box round the world keeps a record
        // from being fetched more than once.
        QTest::newRow("wider than the world") << QRectF(-200, 0, 400, 5) << QList<QRectF>{QRectF(-180, 0, 360, 5)};
    }
    void queryBoxes()
    {
        QFETCH(QRectF, bounds);
        QFETCH(QList<QRectF>, boxes);
        PaintContext ctx;
        ctx.geoBounds = bounds;
        QList<QRectF> got;
        // A query box holds its edges, a QRectF its corner and size, so the differences are taken
        // to compare the two.
        for (const PaintContext::QueryBox& b : ctx.queryBoxes())
            got << QRectF(b.minLon, b.minLat, b.maxLon - b.minLon, b.maxLat - b.minLat);
        QCOMPARE(got, boxes);
    }

private:
    // Declared before the provider, so the directory is removed after the provider is gone.
    QTemporaryDir m_dir;
    // Filled once by initTestCase and read by the tests after it. A test that needs other rows
    // makes its own provider, so this one stays the same for all.
    NavDataProvider m_nav;
};

QTEST_MAIN(TestNavOverlays)
#include "tst_navoverlays.moc"
