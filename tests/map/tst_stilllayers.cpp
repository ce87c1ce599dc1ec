#include "map/mapwidget.h"
#include "map/navoverlaymanager.h"
#include "map/navoverlaypainter.h"
#include "map/tiledownloader.h"
#include "navdata/navdataprovider.h"
#include "support/navfixturedb.h"
#include "support/scopedenv.h"
#include "support/sectorfixture.h"
#include "support/tileservers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Counts its repaints and draws a mark where the painted context puts (50, 10).
class CountingPainter : public NavOverlayPainter
{
public:
    explicit CountingPainter(bool still)
        : still(still)
    {
    }
    void paint(QPainter& painter, const PaintContext& ctx) override
    {
        ++paints;
        painter.fillRect(QRectF(ctx.geoToScreen(50, 10), QSizeF(6, 6)), Qt::magenta);
    }
    QString layerName() const override { return QStringLiteral("counting"); }
    bool drawsStill(const PaintContext&) const override { return still; }

    const bool still;
    int paints = 0;
};

QImage render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

QStringList airportRows(const QString& prefix, double lat)
{
    QStringList rows;
    for (int i = 0; i < 12; ++i) {
        rows << QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) "
                               "VALUES ('%1%2','Field %2',%3,%4,%5)")
                    .arg(prefix)
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(lat + (i / 4) * 0.4)
                    .arg(9 + (i % 4) * 0.6)
                    .arg(i % 2);
    }
    rows << QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('%1V','VOR',%2,10.4,113.1)")
                .arg(prefix)
                .arg(lat + 0.2);
    return rows;
}

const QByteArray sectorsJson = R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                               R"("properties":{"name":"SEC1","frequency":"121.5"},"geometry":{"type":"Polygon",)"
                               R"("coordinates":[[[9.2,49.6],[10.8,49.6],[10.8,50.4],[9.2,50.4],[9.2,49.6]]]}}]})";

} // namespace

// The map keeps its background, tiles and navigation layers while only its aircraft move, and
// draws them anew on every change of what they show: whatever it kept, a frame looks exactly as
// a map that never kept anything draws it.
class tst_StillLayers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_first = NavFixtureDb::create(m_dir.filePath(QStringLiteral("first.db")), airportRows("EA", 49.6));
        m_second = NavFixtureDb::create(m_dir.filePath(QStringLiteral("second.db")), airportRows("EB", 49.8));
        QVERIFY(!m_first.isEmpty() && !m_second.isEmpty());
    }

    // Several repaints for the traffic draw the still layers twice: once straight away, once
    // into the kept image.
    void stillLayersKeptWhileTrafficMoves()
    {
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(m_first));
        MapWidget map;
        setUp(map, &nav);
        auto* still = new CountingPainter(true);
        map.overlays()->addPainter(still);
        for (int i = 0; i < 5; ++i) {
            map.setAircraftPosition(50.0 + i * 0.05, 10.0, 90);
            render(map);
        }
        QCOMPARE(still->paints, 2);
        // A painter that draws what it finds at the moment draws every time, and so does every
        // painter after it.
        auto* fresh = new CountingPainter(false);
        auto* after = new CountingPainter(true);
        map.overlays()->addPainter(fresh);
        map.overlays()->addPainter(after);
        for (int i = 0; i < 3; ++i) {
            map.setAircraftPosition(50.0 + i * 0.05, 10.2, 90);
            render(map);
        }
        QCOMPARE(fresh->paints, 3);
        QCOMPARE(after->paints, 3);
    }

    void keptDrawingFollowsEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("aircraft moved") << "aircraft";
        QTest::newRow("database reloaded") << "reload";
        QTest::newRow("provider replaced") << "provider";
        QTest::newRow("sectors loaded") << "sectors";
        QTest::newRow("layer hidden") << "layer";
        QTest::newRow("layer hidden at the overlays") << "overlay";
        QTest::newRow("painter switched off") << "painter";
        QTest::newRow("style changed") << "style";
        QTest::newRow("view panned") << "pan";
        QTest::newRow("zoomed in") << "zoom";
        QTest::newRow("resized") << "resize";
    }

    void keptDrawingFollowsEveryChange()
    {
        QFETCH(QString, change);
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(m_first));
        SectorFixture sectors;
        MapWidget map;
        setUp(map, &nav);
        map.setSectorManager(&sectors.manager);
        for (int i = 0; i < 3; ++i)
            render(map); // the third from the kept image
        const std::function<void(MapWidget&)> apply = changeNamed(change, &nav, &sectors);
        QVERIFY(apply);
        apply(map);
        const QImage kept = render(map);

        // A map that never drew before, in the state the first one reached.
        MapWidget plain;
        setUp(plain, &nav);
        plain.setSectorManager(&sectors.manager);
        apply(plain);
        const QImage expected = render(plain);
        QCOMPARE(kept.size(), expected.size());
        QVERIFY2(kept == expected, qPrintable(change));
        // And again from the image kept after the change.
        render(map);
        QVERIFY(render(map) == expected);
    }

    // A tile that arrives after the view was kept is drawn at the next repaint.
    void tileArrivalRedraws()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const ScopedEnv cache("XDG_CACHE_HOME", home.path());
        QVERIFY(TileDownloader::cacheDirectory().startsWith(home.path()));
        TileServers servers;
        QVERIFY(servers.isListening());
        LocalHttpServer::Reply stalled;
        stalled.stall = true;
        servers.setReply(stalled);
        platform::TileEndpoint::install(servers.endpoint());
        MapWidget map;
        map.resize(500, 360);
        map.setMapStyle(MapWidget::Satellite);
        map.setZoom(8);
        map.setCenter(QPointF(50.0, 10.0));
        const QPoint nearMiddle(270, 200); // off the crosshair
        for (int i = 0; i < 3; ++i)
            QCOMPARE(render(map).pixelColor(nearMiddle), QColor(Qt::white)); // asked for, not there yet
        QSignalSpy arrived(map.tiles(), &TileDownloader::tileReady);
        servers.setTile(TileServers::png(QColor(200, 0, 0)));
        map.tiles()->clearCache(); // forgets the stalled requests, so the next repaint asks again
        render(map);
        QTRY_VERIFY_WITH_TIMEOUT(arrived.count() >= 1, 5000);
        // Every repaint here would take the kept image, were the arrivals not heard.
        QTRY_COMPARE_WITH_TIMEOUT(render(map).pixelColor(nearMiddle), QColor(200, 0, 0), 5000);
        platform::TileEndpoint::reset();
    }

    void panMovesTheKeptDrawing_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("step");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("tiles");
        QTest::newRow("a pixel a frame") << 8 << QPoint(1, 0) << 12 << false;
        QTest::newRow("diagonal, beyond the kept margin") << 8 << QPoint(-23, 17) << 14 << false;
        QTest::newRow("upwards, closer in") << 10 << QPoint(0, -40) << 9 << false;
        QTest::newRow("back and forth") << 9 << QPoint(3, 2) << 10 << false;
        QTest::newRow("street tiles") << 8 << QPoint(37, -11) << 12 << true;
    }

    // A view dragged by whole pixels is the kept drawing placed further over, drawn anew only
    // once the drag has gone past what it holds beyond the view; every frame is exactly what a
    // map that never kept anything draws at that centre.
    void panMovesTheKeptDrawing()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, step);
        QFETCH(int, frames);
        QFETCH(bool, tiles);
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(m_first));
        SectorFixture sectors;
        QVERIFY(sectors.load(QStringLiteral("one.geojson"), sectorsJson));
        // Tiles of a colour and a stripe of their own in the disk cache, wide around the drag,
        // so one drawn a pixel off shows; anything else asked for stalls on this test's server.
        // The cache folder is fixed at its first use in the process: this test's, or that of the
        // test before it, never the user's.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const ScopedEnv cache("XDG_CACHE_HOME", home.path());
        const QString tileCache = tiles ? TileDownloader::cacheDirectory() : QString();
        QVERIFY(!tiles || tileCache.startsWith(QDir::tempPath()));
        TileServers servers;
        LocalHttpServer::Reply stalled;
        stalled.stall = true;
        servers.setReply(stalled);
        platform::TileEndpoint::install(servers.endpoint());
        const MapWidget::MapStyle style = tiles ? MapWidget::Street : MapWidget::Dark;
        MapWidget map;
        setUp(map, &nav);
        map.setMapStyle(style);
        map.setZoom(zoom);
        if (tiles)
            QVERIFY(writeTilesAround(map, 4));
        map.setSectorManager(&sectors.manager);
        auto* still = new CountingPainter(true);
        map.overlays()->addPainter(still);
        render(map);
        QPoint mouse(250, 180);
        const auto send = [&map](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), QPointF(map.mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(&map, &event);
        };
        send(QEvent::MouseButtonPress, mouse, Qt::LeftButton);
        const bool backAndForth = QTest::currentDataTag() == QByteArray("back and forth");
        int travelled = 0; // pixels along the drag, both ways counted
        for (int frame = 0; frame < frames; ++frame) {
            mouse += backAndForth && frame % 2 ? -step : step;
            travelled += std::abs(step.x()) + std::abs(step.y());
            send(QEvent::MouseMove, mouse, Qt::LeftButton);
            const QImage panned = render(map);
            MapWidget plain;
            setUp(plain, &nav);
            plain.setMapStyle(style);
            plain.setZoom(zoom);
            plain.setSectorManager(&sectors.manager);
            plain.overlays()->addPainter(new CountingPainter(true));
            plain.setCenter(map.centerLatLon());
            QVERIFY2(sameUpToEdgeRounding(panned, render(plain)), qPrintable(QStringLiteral("frame %1").arg(frame + 1)));
        }
        send(QEvent::MouseButtonRelease, mouse, Qt::NoButton);
        // The first frame straight, the first moved one into the kept drawing, and one more each
        // time the drag went past its margin (over a hundred pixels).
        const int redrawn = 2 + travelled / 100;
        QVERIFY2(still->paints <= redrawn,
                 qPrintable(QStringLiteral("%1 drawings for %2 frames").arg(still->paints).arg(frames + 1)));
        platform::TileEndpoint::reset();
        if (tiles)
            QDir(tileCache).removeRecursively();
    }

private:
    // The same picture, but for the last step of an edge's coverage: a pan's centre comes back
    // from degrees a few billionths of a pixel off the whole pixel the view moved by, which can
    // round a shape's edge one step the other way. Anything drawn a pixel off differs by far more.
    // A border of a label's height is left out: a symbol or label lying across the view's edge
    // is drawn whole into the kept drawing (its margin) and cut at the device in a fresh one,
    // and the two may round apart there.
    static bool sameUpToEdgeRounding(const QImage& a, const QImage& b)
    {
        constexpr int border = 12;
        if (a.size() != b.size() || a.format() != b.format())
            return false;
        for (int y = border; y < a.height() - border; ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = border; x < a.width() - border; ++x) {
                if (std::abs(qRed(p[x]) - qRed(q[x])) > 2 || std::abs(qGreen(p[x]) - qGreen(q[x])) > 2
                    || std::abs(qBlue(p[x]) - qBlue(q[x])) > 2 || std::abs(qAlpha(p[x]) - qAlpha(q[x])) > 2)
                    return false;
            }
        }
        return true;
    }

    // Every tile of the view and `around` more on each side, into the map's disk cache.
    static bool writeTilesAround(MapWidget& map, int around)
    {
        int minX = 0, minY = 0, maxX = -1, maxY = -1;
        map.getVisibleTileRange(minX, minY, maxX, maxY);
        for (int x = minX - around; x <= maxX + around; ++x) {
            for (int y = minY - around; y <= maxY + around; ++y) {
                QImage tile(256, 256, QImage::Format_RGB32);
                tile.fill(QColor((x * 37) % 256, (y * 59) % 256, 140));
                QPainter stripe(&tile);
                stripe.setRenderHint(QPainter::Antialiasing);
                stripe.setPen(QPen(Qt::white, 3));
                stripe.drawLine(QPointF(0, 17.5), QPointF(256, 201.25));
                stripe.end();
                const QString path = map.tiles()->tileCachePath(x, y, map.zoomLevel());
                if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()) || !tile.save(path, "PNG"))
                    return false;
            }
        }
        return true;
    }

    static void setUp(MapWidget& map, NavDataProvider* nav)
    {
        map.resize(500, 360);
        map.setMapStyle(MapWidget::Dark);
        map.setZoom(8);
        map.setCenter(QPointF(50.0, 10.0));
        map.setNavData(nav);
        map.setAircraftPosition(50.0, 10.0, 90);
    }

    std::function<void(MapWidget&)> changeNamed(const QString& change, NavDataProvider* nav, SectorFixture* sectors)
    {
        if (change == QLatin1String("aircraft"))
            return [](MapWidget& m) { m.setAircraftPosition(50.1, 10.3, 45); };
        if (change == QLatin1String("reload")) {
            // Loaded once for both maps: the second map starts from the new data.
            if (!nav->loadFromDatabase(m_second))
                return {};
            return [](MapWidget&) {};
        }
        if (change == QLatin1String("provider")) {
            nav->initializeOffline();
            return [](MapWidget&) {};
        }
        if (change == QLatin1String("sectors")) {
            if (!sectors->load(QStringLiteral("one.geojson"), sectorsJson))
                return {};
            return [](MapWidget&) {};
        }
        if (change == QLatin1String("layer"))
            return [](MapWidget& m) { m.setLayerVisible(QStringLiteral("airports"), false); };
        if (change == QLatin1String("overlay"))
            return [](MapWidget& m) { m.overlays()->setLayerVisible(QStringLiteral("navaids"), false); };
        if (change == QLatin1String("painter"))
            return [](MapWidget& m) { m.overlays()->painterList().first()->enabled = false; };
        if (change == QLatin1String("style"))
            return [](MapWidget& m) { m.setMapStyle(MapWidget::Light); };
        if (change == QLatin1String("pan"))
            return [](MapWidget& m) { m.setCenter(QPointF(50.05, 10.1)); };
        if (change == QLatin1String("zoom"))
            return [](MapWidget& m) { m.setZoom(9); };
        if (change == QLatin1String("resize"))
            return [](MapWidget& m) { m.resize(520, 340); };
        return {};
    }

    QTemporaryDir m_dir;
    QString m_first;
    QString m_second;
};

QTEST_MAIN(tst_StillLayers)
#include "tst_stilllayers.moc"
