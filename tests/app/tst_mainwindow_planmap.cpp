/*
 * Drives the flight plan and the map page against each other in a real main window. Changes made
 * through the plan service must show up in the map's route list and in the elevation profile
 * strip, while signals emitted on the map page must come back as inserted or moved waypoints. The
 * tests build a fresh window each time, mostly fill it with a synthetic route of evenly spaced
 * points, and read the results straight after the call or signal, without waiting. The plan, the
 * route and the profile therefore have to be updated synchronously.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplan.h"
#include "flightplan/flightplanservice.h"
#include "map/elevationprofilewidget.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QImage>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A window on its own application folder, without a simulator link.
struct Window
{
    // The members are already constructed when this body runs, so the setting is written inside
    // the test environment, and before the window is created.
    Window()
    {
        appSettings().setValue(keys::AutoConnect, false);
        window = std::make_unique<MainWindow>();
    }
    // Gives null if the page at that index is not a MapTab; the callers here use the result
    // without checking, apart from routeKinds, which verifies it first.
    MapTab* map() const { return qobject_cast<MapTab*>(window->tabWidget()->widget(MainWindow::MapPage)); }
    FlightPlanService* plans() const { return window->flightPlanService(); }
    QList<MapRoutePoint> route() const { return map()->mapWidget()->routeList(); }

    // The member order matters: destruction runs in reverse, so the window goes first, while the
    // environment and the back-end scope still exist.
    RecordingBackendScope backends;
    TestEnv env{true};
    std::unique_ptr<MainWindow> window;
};

FlightWaypoint waypoint(const QString& ident, int type, double lat, double lon)
{
    FlightWaypoint w;
    w.ident = ident;
    w.type = type;
    w.lat = lat;
    w.lon = lon;
    return w;
}

// Waypoints one degree of latitude apart, one per type.
void fillPlan(FlightPlanService& plans, const QList<int>& types)
{
    // The index fixes both name and place, so tests can compute what to expect: point 2 is "P2" at
    // 32.0, 121.0. Each call is a plan change of its own, so the map passes through all the
    // shorter routes on the way.
    for (int i = 0; i < types.size(); ++i)
        plans.addWaypoint(waypoint(QStringLiteral("P%1").arg(i), types.at(i), 30.0 + i, 120.0 + 0.5 * i));
}

// Grabbing renders the widget even though the window is never shown, which lets a test compare
// what is painted pixel by pixel.
QImage shot(QWidget* widget)
{
    return widget->grab().toImage();
}

} // namespace

// The flight plan on the map page inside the window: the route and its elevation profile follow
// each plan change, and the map's route editing reaches the plan.
class tst_MainWindowPlanMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void routeKinds_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("kinds");
        // The plan's numeric types map to route kinds: 0 to ORIG, 1 to DEST, 2 and 6 both to ENR,
        // 3 to SID, 4 to STAR and 5 to APP. The map thus no longer tells a custom point from an
        // en-route one.
        QTest::newRow("origin, en-route, custom, approach, destination")
            << QList<int>{0, 2, 6, 5, 1} << QStringList{"ORIG", "ENR", "ENR", "APP", "DEST"};
        QTest::newRow("procedures") << QList<int>{0, 3, 4, 1} << QStringList{"ORIG", "SID", "STAR", "DEST"};
        QTest::newRow("unknown types as en-route") << QList<int>{7, -1} << QStringList{"ENR", "ENR"};
        QTest::newRow("one waypoint") << QList<int>{0} << QStringList{"ORIG"};
    }
    void routeKinds()
    {
        QFETCH(QList<int>, types);
        QFETCH(QStringList, kinds);
        Window w;
        QVERIFY(w.map());
        fillPlan(*w.plans(), types);

        const QList<MapRoutePoint> route = w.route();
        QCOMPARE(route.size(), kinds.size());
        for (int i = 0; i < route.size(); ++i) {
            QCOMPARE(route.at(i).type, kinds.at(i));
            QCOMPARE(route.at(i).ident, QStringLiteral("P%1").arg(i));
            QCOMPARE(route.at(i).lat, 30.0 + i);
            QCOMPARE(route.at(i).lon, 120.0 + 0.5 * i);
        }
        // The profile has one distance per waypoint, starting at the first; one point makes none.
        const QList<double> distances = w.map()->profileWidget()->profileDistances();
        if (types.size() < 2) {
            QVERIFY(distances.isEmpty());
        } else {
            QCOMPARE(distances.size(), types.size());
            QCOMPARE(distances.first(), 0.0);
            const FlightWaypoint last = w.plans()->currentPlan().waypoints.last();
            // Compared with an absolute tolerance, as the two distances are floating-point sums
            // that may differ in rounding.
            QVERIFY(qAbs(distances.last() - last.cumulativeDistance) < 1e-6);
        }
    }

    // Removals from a plan of three waypoints: down to one the last profile stays; an emptied
    // plan clears the route and the strip shows its placeholder as before the first route.
    void shrinkingPlan_data()
    {
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("routeSize");
        QTest::addColumn<int>("profileSize");
        QTest::newRow("two left") << 1 << 2 << 2;
        // Two removals leave one route point, yet the profile still holds two distances: they date
        // from the step before, when two waypoints were left, because a single point makes no new
        // profile.
        QTest::newRow("one left keeps the last profile") << 2 << 1 << 2;
        QTest::newRow("emptied") << 3 << 0 << 0;
    }
    void shrinkingPlan()
    {
        QFETCH(int, removals);
        QFETCH(int, routeSize);
        QFETCH(int, profileSize);
        Window w;
        ElevationProfileWidget* strip = w.map()->profileWidget();
        // A fixed size keeps the later shots comparable, since images of different sizes are never
        // equal. The placeholder has to be taken now, before any waypoint gives the strip
        // something to draw.
        strip->resize(400, 80);
        const QImage placeholder = shot(strip);
        fillPlan(*w.plans(), {0, 2, 1});
        QCOMPARE(strip->profileDistances().size(), 3);
        QVERIFY(shot(strip) != placeholder);

        // The size is read again on each pass, so the last waypoint is removed each time: index 2,
        // then 1, then 0.
        for (int i = 0; i < removals; ++i)
            w.plans()->removeWaypoint(w.plans()->currentPlan().waypoints.size() - 1);

        QCOMPARE(w.route().size(), routeSize);
        QCOMPARE(strip->profileDistances().size(), profileSize);
        QCOMPARE(strip->profileAltitudes().size(), profileSize);
        // Checks both directions: the strip must look like the placeholder after three removals
        // and must differ from it after one or two.
        QCOMPARE(shot(strip) == placeholder, profileSize == 0);
    }

    void newEmptyPlanClearsTheMap()
    {
        Window w;
        fillPlan(*w.plans(), {0, 1});
        QCOMPARE(w.route().size(), 2);
        // Without an origin and a destination the new plan has no waypoints. With both given, as
        // in addFromMap, it starts with two.
        w.plans()->newPlan(QString(), QString());
        QVERIFY(w.route().isEmpty());
        QVERIFY(w.map()->profileWidget()->profileDistances().isEmpty());
    }

    void addFromMap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("routeKind");
        // Only the exact strings APT, SID and STAR select a type of their own. Other kinds,
        // including lower-case "apt" and the empty one, fall back to the custom type 6, which the
        // route shows as ENR.
        QTest::newRow("airport en-route") << "APT" << 2 << "ENR";
        QTest::newRow("SID") << "SID" << 3 << "SID";
        QTest::newRow("STAR") << "STAR" << 4 << "STAR";
        QTest::newRow("navaid custom") << "NAV" << 6 << "ENR";
        QTest::newRow("waypoint custom") << "WPT" << 6 << "ENR";
        QTest::newRow("lower-case apt custom") << "apt" << 6 << "ENR";
        QTest::newRow("empty kind custom") << "" << 6 << "ENR";
    }
    void addFromMap()
    {
        QFETCH(QString, kind);
        QFETCH(int, type);
        QFETCH(QString, routeKind);
        Window w;
        w.plans()->newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        // Attached after newPlan so that its signals are not counted. The insertion, including the
        // recomputed legs, must then announce itself exactly once.
        QSignalSpy changes(w.plans(), &FlightPlanService::planChanged);

        Q_EMIT w.map()->addToFlightPlanRequested(QStringLiteral("PIKAS"), 32.5, 121.25, kind);

        QCOMPARE(changes.size(), 1);
        const QList<FlightWaypoint> points = w.plans()->currentPlan().waypoints;
        QCOMPARE(points.size(), 3);
        // Before the destination, which stays the end of the route.
        QCOMPARE(points.last().ident, QStringLiteral("ZBAA"));
        // The new plan holds ZSPD at index 0 and ZBAA at index 1, so inserting before the
        // destination puts PIKAS at index 1 and moves ZBAA to index 2.
        const FlightWaypoint added = points.at(1);
        QCOMPARE(added.ident, QStringLiteral("PIKAS"));
        QCOMPARE(added.type, type);
        QCOMPARE(added.lat, 32.5);
        QCOMPARE(added.lon, 121.25);
        QCOMPARE(added.altitude, 0.0);
        QCOMPARE(added.speed, 0);
        QVERIFY(added.airway.isEmpty() && added.procedure.isEmpty() && added.remarks.isEmpty());
        QVERIFY(added.legDistance > 0); // the service recomputed the legs
        QCOMPARE(w.route().size(), 3);
        QCOMPARE(w.route().at(1).type, routeKind);
        QCOMPARE(w.window->statusBar()->currentMessage(), MainWindow::tr("已添加 %1 到飞行计划").arg("PIKAS"));
    }

    // On a routed plan a point added on the map goes into the leg it lengthens least (here the
    // one it lies in the middle of); a plan without a destination gets it at its end when that is
    // shorter.
    void addFromMapOnARoutedPlan_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        const QList<int> routed = {0, 3, 2, 2, 4, 5, 1};
        // The index column gives the expected position and also sets where the point lies. Index 4
        // yields 33.5, 121.75, halfway between P3 at 33.0, 121.5 and P4 at 34.0, 122.0.
        QTest::newRow("fix before the arrival") << routed << "WPT" << 4;
        QTest::newRow("airport before the arrival") << routed << "APT" << 4;
        QTest::newRow("STAR point before the destination") << routed << "STAR" << 6;
        QTest::newRow("without arrival legs") << QList<int>{0, 2, 2, 1} << "WPT" << 3;
        // Index 3 lies past the last waypoint here: the point is at 32.5, 121.25, half a leg
        // beyond P2 at 32.0, 121.0. Appending it adds half a leg, about 33 nautical miles, which
        // stays under the limit of 40. Putting it before P2 would add a whole leg, about 65.
        QTest::newRow("without a destination") << QList<int>{0, 2, 2} << "WPT" << 3;
    }
    void addFromMapOnARoutedPlan()
    {
        QFETCH(QList<int>, types);
        QFETCH(QString, kind);
        QFETCH(int, index);
        Window w;
        fillPlan(*w.plans(), types);
        const double before = w.plans()->currentPlan().totalDistance();
        Q_EMIT w.map()->addToFlightPlanRequested(QStringLiteral("NEAR"), 30.0 + index - 0.5, 120.0 + 0.5 * index - 0.25,
                                                 kind);
        const QList<FlightWaypoint> points = w.plans()->currentPlan().waypoints;
        QCOMPARE(points.size(), types.size() + 1);
        QCOMPARE(points.at(index).ident, QStringLiteral("NEAR"));
        QCOMPARE(w.route().at(index).ident, QStringLiteral("NEAR"));
        // No detour past the end of the route and back.
        QVERIFY(w.plans()->currentPlan().totalDistance() < before + 40);
    }

    // The profile climbs to the plan's cruise altitude and the strip's scale follows it.
    void profileAtTheCruiseAltitude_data()
    {
        QTest::addColumn<int>("cruise");
        QTest::newRow("FL250") << 25000;
        QTest::newRow("8,500 ft") << 8500;
    }
    void profileAtTheCruiseAltitude()
    {
        QFETCH(int, cruise);
        Window w;
        w.plans()->setCruiseAltitude(cruise);
        fillPlan(*w.plans(), {0, 2, 2, 2, 1});
        const QList<double> altitudes = w.map()->profileWidget()->profileAltitudes();
        QCOMPARE(altitudes.size(), 5);
        // The size check above must come first, since dereferencing the maximum of an empty list
        // is undefined. Only the peak is tested, not the point at which it is reached.
        QCOMPARE(*std::max_element(altitudes.begin(), altitudes.end()), double(cruise));
        // The top label sits 10 % above the peak: 25000 gives "27500ft" and 8500 gives "9350ft".
        QCOMPARE(ElevationProfileWidget::altitudeLabels(altitudes).last(),
                 QStringLiteral("%1ft").arg(cruise * 1.1, 0, 'f', 0));
    }

    // A SID or STAR point's published constraint holds the profile there: "at" pins it, "at or
    // above" lifts a lower climb, "at or below" caps it, a window keeps it inside; an en-route
    // point's altitude is no constraint.
    void profileHoldsConstraints_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rule");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("expected"); // at the second point; -1: the plain climb
        QTest::newRow("SID at 4000") << 3 << int(FlightWaypoint::AtAltitude) << 4000.0 << 0.0 << 4000.0;
        QTest::newRow("SID at or above 8000") << 3 << int(FlightWaypoint::AtOrAbove) << 8000.0 << 0.0 << 8000.0;
        // The climb is already at about 5,000 ft at this point, well above the 1,000 ft minimum,
        // so the constraint changes nothing and the plain value is expected.
        QTest::newRow("SID at or above 1000") << 3 << int(FlightWaypoint::AtOrAbove) << 1000.0 << 0.0 << -1.0;
        QTest::newRow("STAR at or below 3000") << 4 << int(FlightWaypoint::AtOrBelow) << 3000.0 << 0.0 << 3000.0;
        // For a window, the altitude is the upper limit and the low value the lower one. The
        // climb's 5,000 ft or so lies below both, so it is raised just to the lower limit, 6000.
        QTest::newRow("STAR between 6000 and 7000")
            << 4 << int(FlightWaypoint::Between) << 7000.0 << 6000.0 << 6000.0;
        QTest::newRow("en-route 3000") << 2 << int(FlightWaypoint::AtAltitude) << 3000.0 << 0.0 << -1.0;
    }
    void profileHoldsConstraints()
    {
        QFETCH(int, type);
        QFETCH(int, rule);
        QFETCH(double, altitude);
        QFETCH(double, low);
        QFETCH(double, expected);
        Window w;
        w.plans()->setCruiseAltitude(10000);
        QList<QPointF> points;
        // The points lie on one meridian, 0.2 degrees or about 12 nautical miles apart. That puts
        // the second one in the middle of the climb, where a constraint can either lift or lower
        // it.
        for (int i = 0; i < 21; ++i) {
            const int kind = i == 0    ? FlightWaypoint::Origin
                             : i == 20 ? FlightWaypoint::Destination
                                       : FlightWaypoint::Enroute;
            FlightWaypoint point = waypoint(QStringLiteral("P%1").arg(i), kind, 30.0 + 0.2 * i, 120.0);
            if (i == 1) {
                point.type = type;
                point.altitude = altitude;
                point.altitudeRule = rule;
                point.altitudeLow = low;
            }
            points.append(QPointF(point.lat, point.lon));
            w.plans()->addWaypoint(point);
        }
        QList<double> distances;
        QList<double> plain;
        // Computes the reference from the same coordinates and the same cruise altitude of 10000,
        // but without any constraints. The two cruise values must stay equal or the comparisons
        // below lose their meaning.
        QVERIFY(ElevationProfileWidget::computeProfile(points, &distances, &plain, 10000));
        // The plain climb passes the second point at about 5,000 ft.
        QVERIFY(plain.at(1) > 4500 && plain.at(1) < 5500);
        const QList<double> altitudes = w.map()->profileWidget()->profileAltitudes();
        QCOMPARE(altitudes.size(), 21);
        QCOMPARE(altitudes.at(1), expected < 0 ? plain.at(1) : expected);
        // A constraint acts at its own point only: from the third point on, the profile must equal
        // the plain climb again.
        QCOMPARE(altitudes.mid(2), plain.mid(2));
    }

    void moveRoutePoint_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("moves");
        QTest::newRow("first") << 0 << true;
        QTest::newRow("middle") << 1 << true;
        QTest::newRow("last") << 2 << true;
        // Valid indexes run from 0 to 2 for three waypoints. The values just outside, -1 and 3,
        // must be ignored without a change signal.
        QTest::newRow("minus one") << -1 << false;
        QTest::newRow("the count") << 3 << false;
    }
    void moveRoutePoint()
    {
        QFETCH(int, index);
        QFETCH(bool, moves);
        Window w;
        fillPlan(*w.plans(), {0, 2, 1});
        // Kept as a copy, so the plan as it was can be compared point by point after the move.
        const FlightPlan before = w.plans()->currentPlan();
        QSignalSpy changes(w.plans(), &FlightPlanService::planChanged);

        Q_EMIT w.map()->routePointMoved(index, 45.5, -73.25);

        const FlightPlan after = w.plans()->currentPlan();
        QCOMPARE(after.waypoints.size(), before.waypoints.size());
        QCOMPARE(changes.size(), moves ? 1 : 0);
        for (int i = 0; i < after.waypoints.size(); ++i) {
            // Only the addressed waypoint takes the new coordinates. The others keep theirs, and
            // all of them keep their name and type.
            const bool moved = moves && i == index;
            const FlightWaypoint& was = before.waypoints.at(i);
            const FlightWaypoint& now = after.waypoints.at(i);
            QCOMPARE(now.ident, was.ident);
            QCOMPARE(now.type, was.type);
            QCOMPARE(now.lat, moved ? 45.5 : was.lat);
            QCOMPARE(now.lon, moved ? -73.25 : was.lon);
            QCOMPARE(w.route().at(i).lat, now.lat);
            QCOMPARE(w.route().at(i).lon, now.lon);
        }
        // A refused move must not mark the plan as modified; for an accepted one the flag is not
        // checked.
        if (!moves)
            QCOMPARE(after.modified, before.modified);
    }
};

QTEST_MAIN(tst_MainWindowPlanMap)
#include "tst_mainwindow_planmap.moc"
