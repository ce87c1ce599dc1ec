/*
 * Tests the map page as a whole: which settings it restores and writes, how its controls act on
 * the map, how aircraft from a TrafficRegistry become targets and tracks, and how a route becomes
 * an elevation profile. The tests find controls by object name, operate them and compare the page,
 * the map widget, the radar overlay and the settings file. A TestEnv is created before the page,
 * because the page reads its settings while it is constructed. Where a file must stay untouched,
 * the page lives in an inner block, so that its destruction is covered by the check too.
 */
#include "core/appsettings.h"
#include "map/elevationprofilewidget.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "map/radaroverlay.h"
#include "navdata/navdataprovider.h"
#include "platform/appdir.h"
#include "simtypes/trafficregistry.h"
#include "support/onlinefixture.h"
#include "support/testenv.h"
#include "support/widgetpaint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// A file that cannot be opened gives a marker text instead of an empty array, so a missing file
// does not pass for an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString iniPath(const TestEnv& env)
{
    return env.appPath(QStringLiteral("Tolmar.ini"));
}

// Returns null for an unknown name, and the callers use the result unchecked: the names here have
// to follow the object names set in the page.
QCheckBox* box(MapTab& page, const char* name)
{
    return page.findChild<QCheckBox*>(QLatin1String(name));
}

QComboBox* combo(MapTab& page, const char* name)
{
    return page.findChild<QComboBox*>(QLatin1String(name));
}

// "A1@30,120 B2@31,121" → one record per agent; "nan" reads as a number that is not finite.
QList<RemoteAircraft> records(const QString& text)
{
    QList<RemoteAircraft> list;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList idAndPlace = item.split(QLatin1Char('@'));
        // value() gives an empty string for a missing part, which reads as 0, so an item without a
        // position does not go out of range.
        const QStringList place = idAndPlace.value(1).split(QLatin1Char(','));
        RemoteAircraft r;
        r.agentId = idAndPlace.value(0);
        // The markup shows whether a callsign reaches the map as the literal text it was reported
        // as.
        r.callsign = QStringLiteral("<b>%1</b>").arg(r.agentId);
        r.lat = place.value(0) == QLatin1String("nan") ? qQNaN() : place.value(0).toDouble();
        r.lon = place.value(1).toDouble();
        // Altitude and ground speed are the same for all records; remoteTracks() compares them as
        // 9000 and 240.
        r.alt = 9000;
        r.gs = 240;
        list << r;
    }
    return list;
}

// "A1@30,120 B2@31,121" reports in one batch, "-B2" an agent that leaves, "clear" every agent gone.
void applyStep(TrafficRegistry& traffic, const QString& step)
{
    // The word "clear" and the leading minus are tested first; what is left is taken as a list of
    // reports. "-B2" removes the agent B2.
    if (step == QLatin1String("clear"))
        traffic.clear();
    else if (step.startsWith(QLatin1Char('-')))
        traffic.remove({step.mid(1)});
    else
        traffic.apply(records(step));
}

// Gives for example "A1:2 B2:1". QMap iterates in key order, so the text does not depend on which
// agent reported first.
QString trackSizes(const QMap<QString, QList<QPointF>>& tracks)
{
    QStringList parts;
    for (auto it = tracks.begin(); it != tracks.end(); ++it)
        parts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value().size());
    return parts.join(QLatin1Char(' '));
}

QImage render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; filling it gives a known colour wherever the widget
    // paints nothing.
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

} // namespace

// The map page: what a start restores and writes, what the controls change, the agents' tracks
// and the elevation profile.
class tst_MapTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartShowsDefaultsAndWritesNothing()
    {
        TestEnv env;
        {
            // The checks run on a page with no settings file at all, so they pin down the built-in
            // defaults.
            MapTab page;
            MapWidget* map = page.mapWidget();
            QCOMPARE(combo(page, "styleBox")->currentIndex(), 0);
            QCOMPARE(combo(page, "styleBox")->currentText(), QStringLiteral("🌙 暗色"));
            QCOMPARE(map->currentMapStyle(), MapWidget::Dark);
            for (const char* shown : {"airports", "runways", "route", "aircraft", "online"})
                QVERIFY2(map->isLayerVisible(QLatin1String(shown)), shown);
            for (const char* hidden : {"airspaces", "navaids", "waypoints", "airways_high", "airways_low"})
                QVERIFY2(!map->isLayerVisible(QLatin1String(hidden)), hidden);
            QCOMPARE(map->centerLatLon(), QPointF(31.14, 121.81));
            QCOMPARE(map->zoomLevel(), 7);
            QVERIFY(!box(page, "remoteBox")->isChecked());
            QVERIFY(!page.radarOverlay()->isVisible());
            QVERIFY(box(page, "dataBlockBox")->isChecked());
            // The box is on from the start but out of sight: the radar options appear when the
            // remote box is checked.
            QVERIFY(box(page, "dataBlockBox")->isHidden());
            QCOMPARE(combo(page, "radarRangeBox")->currentText(), QStringLiteral("20 nm"));
            QVERIFY(combo(page, "radarRangeBox")->isHidden());
            QCOMPARE(box(page, "layer_navaids")->text(), QStringLiteral("Navaid"));
            QCOMPARE(box(page, "layer_airports")->text(), QStringLiteral("机场"));
            QVERIFY(page.findChild<QListWidget*>(QStringLiteral("searchResults"))->isHidden());
            QCOMPARE(page.profileWidget()->objectName(), QStringLiteral("elevationProfile"));
            QCOMPARE(page.profileWidget()->height(), 80);
        }
        // The page is already destroyed here, so neither starting nor closing it may have created
        // the file.
        QVERIFY(!QFile::exists(iniPath(env)));
    }

    void restore_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("styleIndex");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<bool>("airspaces");
        QTest::addColumn<bool>("airports");
        const QPointF home(31.14, 121.81);
        QTest::newRow("stored layers, style and view")
            << QByteArray("mapStyle=1\nlayer_airspaces=true\nlayer_airports=false\nmapCenterLat=40.5\n"
                          "mapCenterLon=-73.25\nmapZoom=9\n")
            << 1 << 1 << 9 << QPointF(40.5, -73.25) << true << false;
        // A stored style outside the list is kept by the map as it is, 7 here, while the list
        // shows no selection, index -1.
        QTest::newRow("mapStyle 7") << QByteArray("mapStyle=7\n") << -1 << 7 << 7 << home << false << true;
        QTest::newRow("mapStyle -1") << QByteArray("mapStyle=-1\n") << -1 << -1 << 7 << home << false << true;
        // Text that is no number falls back to the default zoom 7, whereas the number 40 in the
        // next row is kept in range and becomes 18.
        QTest::newRow("mapZoom abc") << QByteArray("mapZoom=abc\n") << 0 << 0 << 7 << home << false << true;
        QTest::newRow("mapZoom 40 clamps") << QByteArray("mapZoom=40\n") << 0 << 0 << 18 << home << false << true;
        // "nan" can be parsed as a number but is not finite, so parsing alone is not enough to
        // accept a centre; the view stays at home.
        QTest::newRow("centre not a number") << QByteArray("mapCenterLat=north\nmapCenterLon=nan\n") << 0 << 0 << 7
                                             << home << false << true;
        // QVariant::toBool() would read "yes" as true. The airspaces stay off all the same, so
        // such a value counts as missing and the layer keeps its default.
        QTest::newRow("layer values not boolean")
            << QByteArray("layer_airspaces=yes\nlayer_airports=2\n") << 0 << 0 << 7 << home << false << true;
    }
    void restore()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, styleIndex);
        QFETCH(int, style);
        QFETCH(int, zoom);
        QFETCH(QPointF, centre);
        QFETCH(bool, airspaces);
        QFETCH(bool, airports);
        TestEnv env;
        TestEnv::writeFile(iniPath(env), ini);
        {
            MapTab page;
            QCOMPARE(combo(page, "styleBox")->currentIndex(), styleIndex);
            // Compared as int, because the stored values 7 and -1 need not match an enumerator.
            QCOMPARE(int(page.mapWidget()->currentMapStyle()), style);
            QCOMPARE(page.mapWidget()->zoomLevel(), zoom);
            QCOMPARE(page.mapWidget()->centerLatLon(), centre);
            QCOMPARE(box(page, "layer_airspaces")->isChecked(), airspaces);
            QCOMPARE(page.mapWidget()->isLayerVisible(QStringLiteral("airspaces")), airspaces);
            QCOMPARE(box(page, "layer_airports")->isChecked(), airports);
            QCOMPARE(page.mapWidget()->isLayerVisible(QStringLiteral("airports")), airports);
        }
        // Byte for byte the same: the page uses replaced or clamped values, such as zoom 18 for
        // 40, without writing them back.
        QCOMPARE(fileBytes(iniPath(env)), ini);
    }

    void togglesWriteTheirKeys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("layer");
        // The value is what one click leads to from the default: navaids start off and become
        // true, airports start on and become false.
        QTest::newRow("Navaid box") << "layer_navaids" << "layer_navaids" << QVariant(true) << "navaids";
        QTest::newRow("airports box") << "layer_airports" << "layer_airports" << QVariant(false) << "airports";
        QTest::newRow("online box") << "layer_online" << "layer_online" << QVariant(false) << "online";
        QTest::newRow("style list") << "styleBox" << "mapStyle" << QVariant(1) << "";
    }
    void togglesWriteTheirKeys()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, layer);
        TestEnv env;
        MapTab page;
        // The lookup is typed, so it gives null for the name of a check box and thereby chooses
        // the branch for the row.
        if (auto* styles = page.findChild<QComboBox*>(control)) {
            styles->setCurrentIndex(value.toInt());
            QCOMPARE(int(page.mapWidget()->currentMapStyle()), value.toInt());
            QCOMPARE(appSettings().value(key).toInt(), value.toInt());
        } else {
            page.findChild<QCheckBox*>(control)->click();
            QCOMPARE(page.mapWidget()->isLayerVisible(layer), value.toBool());
            QCOMPARE(appSettings().value(key).toBool(), value.toBool());
        }
        // The store was empty before, so a single key proves that the change did not write other
        // settings along with it.
        QCOMPARE(appSettings().allKeys(), QStringList{key});
    }

    void radarOptionsAreNeverWritten()
    {
        TestEnv env;
        {
            MapTab page;
            MapWidget* map = page.mapWidget();
            box(page, "remoteBox")->click();
            QVERIFY(page.radarOverlay()->isVisible());
            QVERIFY(map->isLayerVisible(QStringLiteral("remote")));
            for (const char* name : {"dataBlockBox", "trackBox", "vectorBox", "rangeRingBox"})
                QVERIFY2(box(page, name)->isVisibleTo(&page), name);
            QVERIFY(combo(page, "radarRangeBox")->isVisibleTo(&page));
            // One click each turns the default around: the data blocks, on at the start, go off,
            // and the other three options go on.
            for (const char* name : {"dataBlockBox", "trackBox", "vectorBox", "rangeRingBox"})
                box(page, name)->click();
            QVERIFY(!map->dataBlocksShown());
            QVERIFY(map->trackHistoryShown());
            QVERIFY(map->speedVectorShown());
            QVERIFY(map->rangeRingShown());
            combo(page, "radarRangeBox")->setCurrentIndex(4);
            QCOMPARE(map->radarRange(), 80.0);
            // Index -1 means no selection, as when a list is emptied. The map has to keep its 80
            // nm rather than take over a range of 0.
            combo(page, "radarRangeBox")->setCurrentIndex(-1);
            QCOMPARE(map->radarRange(), 80.0);
            // The list sets the map's range alone; the overlay stays at its own 20 nm.
            QCOMPARE(page.radarOverlay()->rangeNm(), 20.0);

            // Unchecking hides every target and track at once and forgets the tracks; the registry
            // goes on feeding the map meanwhile.
            TrafficRegistry traffic;
            page.setTrafficRegistry(&traffic);
            traffic.apply(records("A1@30,120"));
            // This click unchecks the box, which was checked above. The map and the page each hold
            // tracks, so both are checked for leftovers.
            box(page, "remoteBox")->click();
            QVERIFY(!map->isLayerVisible(QStringLiteral("remote")));
            QVERIFY(!box(page, "trackBox")->isVisibleTo(&page));
            QVERIFY(map->remoteAircraftList().isEmpty());
            QVERIFY(map->remoteTrackMap().isEmpty());
            QVERIFY(page.remoteTrackMap().isEmpty());
            traffic.apply(records("A1@30.1,120"));
            // The hidden layer still receives the new report, so hiding empties the lists once and
            // does not block the feed.
            QCOMPARE(map->remoteAircraftList().size(), 1);
            // The option is hidden but keeps its state for the next time the radar is shown.
            QVERIFY(box(page, "trackBox")->isChecked());
            // Checked again, every record is a target at once, its track starting anew.
            box(page, "remoteBox")->click();
            // Switched on and off again with no report in between, which leaves the lists empty
            // while the registry still holds A1.
            box(page, "remoteBox")->click();
            QVERIFY(map->remoteAircraftList().isEmpty());
            box(page, "remoteBox")->click();
            QVERIFY(map->isLayerVisible(QStringLiteral("remote")));
            // No report came since the lists were emptied, so this target was built from the
            // record held by the registry. Its track has one point, the current position, though
            // A1 had moved before.
            QCOMPARE(map->remoteAircraftList().size(), 1);
            QCOMPARE(trackSizes(page.remoteTrackMap()), QStringLiteral("A1:1"));
            // The registry is declared after the page and so is destroyed first; the page has to
            // let go of it before that.
            page.setTrafficRegistry(nullptr);
        }
        QVERIFY(!QFile::exists(iniPath(env)));
        // A second page in the same environment starts with the defaults, which shows that the
        // options lasted no longer than the first page.
        MapTab again;
        QVERIFY(again.mapWidget()->dataBlocksShown());
        QVERIFY(!again.mapWidget()->trackHistoryShown());
        QCOMPARE(combo(again, "radarRangeBox")->currentText(), QStringLiteral("20 nm"));
    }

    void saveMapStateWritesCentreAndZoom()
    {
        TestEnv env;
        MapTab page;
        page.mapWidget()->setCenter(QPointF(22.3, 113.9));
        page.mapWidget()->setZoom(11);
        // Moving and zooming the map writes nothing by itself; the view reaches the file when
        // saveMapState() is called.
        QVERIFY(!QFile::exists(iniPath(env)));
        page.saveMapState();
        QCOMPARE(appSettings().value(QStringLiteral("mapCenterLat")).toDouble(), 22.3);
        QCOMPARE(appSettings().value(QStringLiteral("mapCenterLon")).toDouble(), 113.9);
        QCOMPARE(appSettings().value(QStringLiteral("mapZoom")).toInt(), 11);
        // The second page reads the stored view in its constructor, which closes the circle from
        // saving to restoring.
        MapTab next;
        QCOMPARE(next.mapWidget()->centerLatLon(), QPointF(22.3, 113.9));
        QCOMPARE(next.mapWidget()->zoomLevel(), 11);
    }

    void centerOnAircraft_data()
    {
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("before any position") << QList<QPointF>{} << false << QPointF();
        QTest::newRow("after a position") << QList<QPointF>{{30.5, 120.25}} << true << QPointF(30.5, 120.25);
        QTest::newRow("the last position") << QList<QPointF>{{30.5, 120.25}, {29, 119}} << true << QPointF(29, 119);
        // One bad coordinate rejects the whole position: the longitude 119 is not combined with
        // the earlier latitude, and (30.5, 120.25) remains.
        QTest::newRow("a position not finite is not kept")
            << QList<QPointF>{{30.5, 120.25}, {qQNaN(), 119}} << true << QPointF(30.5, 120.25);
        QTest::newRow("only positions not finite") << QList<QPointF>{{qInf(), 1}} << false << QPointF();
    }
    void centerOnAircraft()
    {
        QFETCH(QList<QPointF>, positions);
        QFETCH(bool, moves);
        QFETCH(QPointF, centre);
        TestEnv env;
        MapTab page;
        for (const QPointF& p : positions)
            page.setAircraftPosition(p.x(), p.y(), 90);
        // Zoomed closer than the locate zoom: locating still sets 12.
        page.mapWidget()->setZoom(15);
        // Taken after the positions are set, so it is the view that must survive locating when
        // there is no usable position.
        const QPointF before = page.mapWidget()->centerLatLon();
        page.centerOnAircraft();
        QCOMPARE(page.mapWidget()->centerLatLon(), moves ? centre : before);
        QCOMPARE(page.mapWidget()->zoomLevel(), moves ? 12 : 15);
        // The locate button does the same.
        page.mapWidget()->setCenter(QPointF(0, 0));
        // The call above has already moved the map to the aircraft, so it was sent to 0, 0 first
        // to make the effect of the button visible.
        page.findChild<QPushButton*>(QStringLiteral("locateButton"))->click();
        QCOMPARE(page.mapWidget()->centerLatLon(), moves ? centre : QPointF(0, 0));
    }

    void oneRefreshPerDataChange_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("handOvers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("online provider once") << true << 1 << "ZSPD" << 1;
        // Handing over the same provider again must not connect it a second time, or one change
        // would refresh the search twice.
        QTest::newRow("same online provider twice") << true << 2 << "ZSPD" << 1;
        QTest::newRow("blank search text") << true << 2 << "   " << 0;
        // The provider was not set up for online use, so a data change does not repeat the search
        // even though the box holds text.
        QTest::newRow("offline provider") << false << 2 << "ZSPD" << 0;
    }
    void oneRefreshPerDataChange()
    {
        QFETCH(bool, online);
        QFETCH(int, handOvers);
        QFETCH(QString, text);
        QFETCH(int, refreshes);
        TestEnv env;
        LocalHttpServer service;
        OnlineFixture::answerVersion(service);
        service.setReply(OnlineFixture::apiPath + "query", "{}");
        QTemporaryDir cache;
        NavDataProvider nav;
        if (online)
            nav.initializeOnline(service.baseAddress(), cache.path(), QStringLiteral("tok"));
        MapTab page;
        for (int i = 0; i < handOvers; ++i)
            page.setNavData(&nav);
        QCOMPARE(page.mapWidget()->navDataProvider(), &nav);
        page.findChild<QLineEdit*>(QStringLiteral("searchEdit"))->setText(text);
        // Emitted by hand and counted right away. The event loop does not run in between, so an
        // answer from the server cannot add a refresh.
        Q_EMIT nav.dataChanged();
        QCOMPARE(page.searchRefreshCount(), refreshes);
        // Taking the provider away also ends the connection: the next signal leaves the count
        // where it was.
        page.setNavData(nullptr);
        Q_EMIT nav.dataChanged();
        QCOMPARE(page.searchRefreshCount(), refreshes);
    }

    void languageChangeKeepsTheStyle()
    {
        TestEnv env;
        MapTab page;
        QComboBox* styles = combo(page, "styleBox");
        styles->setCurrentIndex(1);
        // The file as it stands after the choice of style, for comparison once the texts have been
        // renewed.
        const QByteArray written = fileBytes(iniPath(env));
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the page has handled the change when the call returns.
        QCoreApplication::sendEvent(&page, &change);
        QCOMPARE(styles->currentIndex(), 1);
        QCOMPARE(styles->currentText(), QStringLiteral("☀ 亮色"));
        QCOMPARE(styles->itemText(2), QStringLiteral("🏙 街景"));
        QCOMPARE(page.mapWidget()->currentMapStyle(), MapWidget::Light);
        // Renewing the entries of a combo box can move its current index; that must neither change
        // the style nor be stored as a user's choice.
        QCOMPARE(fileBytes(iniPath(env)), written);
        // A real choice afterwards still reaches the map and the settings, so the list is still
        // connected after the texts were renewed.
        styles->setCurrentIndex(2);
        QCOMPARE(page.mapWidget()->currentMapStyle(), MapWidget::Street);
        QCOMPARE(appSettings().value(QStringLiteral("mapStyle")).toInt(), 2);
    }

    // The settings file cannot be made: the page starts with its defaults and its writes fail quietly.
    void settingsFolderUnderARegularFile()
    {
        TestEnv env;
        // A folder named "sub" cannot exist below a regular file, so creating the settings folder
        // there fails on any platform.
        const QString file = TestEnv::writeFile(env.appPath(QStringLiteral("plain")), "x");
        platform::setApplicationDirectoryOverride(file + QStringLiteral("/sub"));
        {
            MapTab page;
            QCOMPARE(page.mapWidget()->zoomLevel(), 7);
            box(page, "layer_navaids")->click();
            combo(page, "styleBox")->setCurrentIndex(1);
            page.saveMapState();
            // The layer switches although its setting could not be stored: what the page shows
            // does not depend on the write.
            QVERIFY(page.mapWidget()->isLayerVisible(QStringLiteral("navaids")));
        }
        QCOMPARE(fileBytes(file), QByteArray("x"));
        // Leads the override back to the test's own folder, so the path below the plain file does
        // not stay in force.
        platform::setApplicationDirectoryOverride(env.appDir());
    }

    // Steps as applyStep takes them.
    void remoteTracks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("tracks");
        QTest::addColumn<int>("targets");
        QStringList many;
        // 121 different latitudes from 30.00 to 31.20, one more than a track holds, so the count
        // stops at 120.
        for (int i = 0; i < 121; ++i)
            many << QStringLiteral("A1@%1,120").arg(30.0 + i * 0.01);
        // A repeated position adds no point to the track, so an aircraft standing still does not
        // fill it.
        QTest::newRow("same position twice") << QStringList{"A1@30,120", "A1@30,120"} << "A1:1" << 1;
        QTest::newRow("121 positions keep 120") << many << "A1:120" << 1;
        QTest::newRow("two agents") << QStringList{"A1@30,120 B2@31,121", "A1@30.1,120 B2@31,121"} << "A1:2 B2:1" << 2;
        QTest::newRow("a leaving agent loses its track")
            << QStringList{"A1@30,120 B2@31,121", "A1@30.1,120", "-B2"} << "A1:2" << 1;
        // B2 leaves and comes back with one point, while A1, present throughout, has collected
        // three.
        QTest::newRow("a returning agent starts again")
            << QStringList{"A1@30,120 B2@31,121", "-B2", "A1@30.1,120", "A1@30.2,120 B2@31.5,121"} << "A1:3 B2:1" << 2;
        QTest::newRow("everyone gone") << QStringList{"A1@30,120 B2@31,121", "clear"} << "" << 0;
        // The agent is still a target and has an entry in the track map, but the track holds no
        // point: a position that is not finite is not recorded.
        QTest::newRow("position not finite") << QStringList{"A1@nan,120"} << "A1:0" << 1;
    }
    void remoteTracks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, tracks);
        QFETCH(int, targets);
        TestEnv env;
        // Declared before the page, so it is destroyed after it and the page need not be detached
        // first.
        TrafficRegistry traffic;
        MapTab page;
        page.setTrafficRegistry(&traffic);
        for (const QString& step : steps)
            applyStep(traffic, step);
        QCOMPARE(trackSizes(page.remoteTrackMap()), tracks);
        MapWidget* map = page.mapWidget();
        // The page keeps the tracks and the map has them for drawing; both must agree after the
        // last step.
        QCOMPARE(trackSizes(map->remoteTrackMap()), tracks);
        QCOMPARE(map->remoteAircraftList().size(), targets);
        QCOMPARE(page.radarOverlay()->aircraftMap().keys(), traffic.agentIds());
        // first() must not be called on an empty list, and without targets there are no values
        // left to compare.
        if (targets == 0)
            return;
        const RemoteAircraftDisplay first = map->remoteAircraftList().first();
        QCOMPARE(first.callsign, QStringLiteral("<b>A1</b>"));
        QCOMPARE(first.altitude, 9000.0);
        QCOMPARE(first.groundSpeed, 240.0);
        QVERIFY(!first.isLocal && !first.highlightYellow && !first.highlightRed);
    }

    // The map's targets are the registry's records, in agent order with their values, whatever the
    // order in which agents report, leave and come back; a page given the registry late shows the
    // same as one that had it from the start.
    void targetsFollowTheRegistry_data()
    {
        QTest::addColumn<QStringList>("steps");
        // C3 reports first and A1 second, so a list kept in order of arrival would differ from the
        // registry's order.
        QTest::newRow("agents join in any order")
            << QStringList{"C3@32,122", "A1@30,120", "B2@31,121", "A1@30.1,120", "C3@32,122"};
        QTest::newRow("a track moves on") << QStringList{"A1@30,120", "A1@30.1,120", "A1@30.1,120", "A1@30.2,120"};
        QTest::newRow("a leaving agent takes only its own target")
            << QStringList{"A1@30,120", "B2@31,121", "C3@32,122", "-B2", "C3@32.1,122", "A1@30.1,120"};
        QTest::newRow("the last agent leaves, another joins") << QStringList{"A1@30,120", "-A1", "B2@31,121"};
        QTest::newRow("everyone gone and back")
            << QStringList{"A1@30,120", "B2@31,121", "clear", "B2@31.5,121", "A1@30.5,120"};
        // The registry holds NaN after the first step. QCOMPARE treats two NaN values as equal, so
        // the comparison of latitudes still works.
        QTest::newRow("position not finite") << QStringList{"A1@nan,120", "A1@30,120", "B2@31,121"};
    }
    void targetsFollowTheRegistry()
    {
        QFETCH(QStringList, steps);
        TestEnv env;
        TrafficRegistry traffic;
        MapTab page;
        page.setTrafficRegistry(&traffic);
        for (const QString& step : steps) {
            applyStep(traffic, step);
            // Compared after each step and index by index, so a target that is stale, missing or
            // out of order for a moment is noticed even if later steps would put it right.
            const QList<RemoteAircraft> held = traffic.records();
            const QList<RemoteAircraftDisplay> shown = page.mapWidget()->remoteAircraftList();
            // Equal sizes are checked first, because the loop uses one index for both lists.
            QCOMPARE(shown.size(), held.size());
            for (int i = 0; i < shown.size(); ++i) {
                QCOMPARE(shown.at(i).agentId, held.at(i).agentId);
                QCOMPARE(shown.at(i).callsign, held.at(i).callsign);
                QCOMPARE(shown.at(i).lat, held.at(i).lat);
                QCOMPARE(shown.at(i).lon, held.at(i).lon);
                QCOMPARE(shown.at(i).altitude, held.at(i).alt);
                QCOMPARE(shown.at(i).groundSpeed, held.at(i).gs);
            }
            QCOMPARE(page.remoteTrackMap().keys(), traffic.agentIds());
            QCOMPARE(page.radarOverlay()->aircraftMap().keys(), traffic.agentIds());
        }
        // This page saw none of the reports and has to build its targets and tracks from the
        // records the registry holds now.
        MapTab late;
        late.setTrafficRegistry(&traffic);
        QCOMPARE(late.mapWidget()->remoteAircraftList().size(), traffic.size());
        QCOMPARE(late.remoteTrackMap().keys(), traffic.agentIds());
    }

    void profileAltitude_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("feet");
        QTest::newRow("start") << 0.0 << 100.0 << 0.0;
        // The climb takes the first tenth of the way: 5 of 10 nm gives half of 10000 ft. The
        // descent mirrors it, so 95 is 5 nm before the end and gives 5000 again.
        QTest::newRow("5 %") << 5.0 << 100.0 << 5000.0;
        QTest::newRow("exactly 10 %") << 10.0 << 100.0 << 10000.0;
        QTest::newRow("half way") << 50.0 << 100.0 << 10000.0;
        QTest::newRow("exactly 90 %") << 90.0 << 100.0 << 10000.0;
        QTest::newRow("95 %") << 95.0 << 100.0 << 5000.0;
        QTest::newRow("end") << 100.0 << 100.0 << 0.0;
        // With a total of 0 there is no share of the way to work out; the altitude is 0 instead of
        // the result of a division by zero.
        QTest::newRow("zero length") << 0.0 << 0.0 << 0.0;
    }
    void profileAltitude()
    {
        QFETCH(double, x);
        QFETCH(double, total);
        QFETCH(double, feet);
        // A NaN fails this check too, since comparisons with NaN are false.
        QVERIFY(std::abs(ElevationProfileWidget::profileAltitude(x, total) - feet) < 1e-6);
    }

    void profileFromRoute_data()
    {
        QTest::addColumn<QList<QList<QPointF>>>("routes");
        QTest::addColumn<QList<double>>("altitudes");
        // On one meridian distance grows evenly with latitude, so of 10 degrees the points lie at
        // 0, 5, 95 and 100 % and get 0, 5000, 5000 and 0 ft.
        const QList<QPointF> meridian{{0, 0}, {0.5, 0}, {9.5, 0}, {10, 0}};
        const QList<QPointF> pair{{31, 121}, {32, 122}};
        QTest::newRow("5 and 95 % on one meridian") << QList<QList<QPointF>>{meridian}
                                                    << QList<double>{0, 5000, 5000, 0};
        // Start and end both lie on the ground, and with no point between them nothing reaches the
        // cruise altitude.
        QTest::newRow("two points lie flat") << QList<QList<QPointF>>{pair} << QList<double>{0, 0};
        QTest::newRow("one point keeps the old profile") << QList<QList<QPointF>>{meridian, {{5, 5}}}
                                                         << QList<double>{0, 5000, 5000, 0};
        // The two finite points would be enough for a profile, but one bad point rejects the whole
        // route.
        QTest::newRow("a point not finite keeps the old profile")
            << QList<QList<QPointF>>{meridian, {{0, 0}, {qQNaN(), 1}, {2, 2}}} << QList<double>{0, 5000, 5000, 0};
        // Nothing was drawn before, so a route of one point leaves the profile empty.
        QTest::newRow("no route yet") << QList<QList<QPointF>>{{{1, 1}}} << QList<double>{};
    }
    void profileFromRoute()
    {
        QFETCH(QList<QList<QPointF>>, routes);
        QFETCH(QList<double>, altitudes);
        TestEnv env;
        MapTab page;
        // The routes are set one after the other, and the profile is looked at after the last,
        // which is how a kept profile shows.
        for (const QList<QPointF>& route : routes)
            page.setElevationProfileData(route);
        const QList<double> got = page.profileWidget()->profileAltitudes();
        QCOMPARE(got.size(), altitudes.size());
        // One foot of tolerance allows for rounding in the distances from which the altitudes
        // follow.
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got.at(i) - altitudes.at(i)) < 1.0, qPrintable(QString::number(got.at(i))));
        // Distances and altitudes are parallel lists: one entry of each per point.
        QCOMPARE(page.profileWidget()->profileDistances().size(), altitudes.size());
    }

    void profileDrawing_data()
    {
        QTest::addColumn<QList<double>>("distances");
        QTest::addColumn<QList<double>>("altitudes");
        QTest::addColumn<QStringList>("across");
        QTest::addColumn<QStringList>("upwards");
        QTest::addColumn<int>("lineHeight"); // pixels above the plot bottom; -1 for the placeholder
        QTest::newRow("placeholder") << QList<double>{} << QList<double>{} << QStringList{} << QStringList{} << -1;
        // The distance is labelled in quarters, rounded to whole miles: 12.5 becomes 13 and 37.5
        // becomes 38. A flat profile still gets an altitude scale above zero, split in thirds:
        // 1833, 3667, 5500.
        QTest::newRow("two points lie flat")
            << QList<double>{0, 50} << QList<double>{0, 0} << QStringList{"0nm", "13nm", "25nm", "38nm", "50nm"}
            << QStringList{"0ft", "1833ft", "3667ft", "5500ft"} << 0;
        // The scale ends a tenth above the highest point, 10000 * 1.1 = 11000 ft, so the level
        // part stays below the top of the plot.
        QTest::newRow("100 nm at 10000 ft")
            << QList<double>{0, 10, 90, 100} << QList<double>{0, 10000, 10000, 0}
            << QStringList{"0nm", "25nm", "50nm", "75nm", "100nm"} << QStringList{"0ft", "3667ft", "7333ft", "11000ft"}
            << 55;
    }
    void profileDrawing()
    {
        QFETCH(QList<double>, distances);
        QFETCH(QList<double>, altitudes);
        QFETCH(QStringList, across);
        QFETCH(QStringList, upwards);
        QFETCH(int, lineHeight);
        ElevationProfileWidget strip;
        strip.resize(450, 80);
        // For the placeholder setProfile() is not called, so the widget is painted as it was
        // constructed.
        if (!altitudes.isEmpty()) {
            strip.setProfile(distances, altitudes);
            QCOMPARE(ElevationProfileWidget::distanceLabels(distances), across);
            QCOMPARE(ElevationProfileWidget::altitudeLabels(altitudes), upwards);
        }
        const QImage image = render(strip);
        const QColor background(26, 26, 46);
        const QColor line(100, 200, 100);
        // Looks in the middle of the plot, x 240, one pixel up and down. Smoothing blends the line
        // with its surroundings, so red and green may each be up to 40 off.
        auto hasLine = [&](int y) {
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(240, y + dy);
                if (std::abs(c.green() - line.green()) < 40 && std::abs(c.red() - line.red()) < 40)
                    return true;
            }
            return false;
        };
        // The lowest 15 of the 80 pixels lie below the plot, so heights are counted upwards from y
        // 65.
        const int bottom = 80 - 15;
        QCOMPARE(image.pixelColor(2, 78), background);
        if (lineHeight < 0) {
            QVERIFY(!hasLine(bottom));
            // The placeholder, grey and centred on the plot (x 40 to 440), by what was painted: the
            // line may reach the engine in several runs (one per script).
            const QList<PaintedText> texts = paintedTexts(&strip);
            QVERIFY(!texts.isEmpty());
            QString line;
            // The extent is gathered over all runs: the smallest start and the largest start plus
            // width, whichever run they come from.
            double left = texts.first().origin.x();
            double right = left;
            for (const PaintedText& t : texts) {
                // The runs are joined in the order they were painted, which has to give the
                // sentence again for the comparison below.
                line += t.text;
                left = std::min(left, t.origin.x());
                right = std::max(right, t.origin.x() + t.width);
                QCOMPARE(t.colour, QColor(100, 100, 100));
            }
            // It tells what is missing: a route, not the navigation data.
            QCOMPARE(line, QCoreApplication::translate("ElevationProfileWidget", "航路剖面 (航路有两个以上航路点时显示)"));
            // The middle of the plot is (40 + 440) / 2 = 240; the middle of the text may be less
            // than one pixel away from it.
            QVERIFY2(std::abs((left + right) / 2 - 240.0) < 1.0, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
            return;
        }
        QVERIFY(hasLine(bottom));
        QVERIFY(hasLine(bottom - lineHeight));
        // Ten pixels up lies between the two lines of the 10000 ft case and must not have their
        // colour, so they are separate lines rather than one solid area.
        if (lineHeight > 0)
            QVERIFY(!hasLine(bottom - 10));
    }
};

// Creates the QApplication that the widgets need, then runs the private slots in the order of
// their declaration.
QTEST_MAIN(tst_MapTab)
#include "tst_maptab.moc"
