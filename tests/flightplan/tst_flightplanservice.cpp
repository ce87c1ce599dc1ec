/*
 * Checks the flight plan record and the service that edits it, without a window, a network or
 * files. A test of an edit writes a start plan, attaches a signal spy, calls one method and
 * compares a snapshot from currentPlan() with an expected text such as "ZSPD:0 S1:3 ZBAA:1". The
 * spy has to come after the setup, because newPlan() and the other editing calls announce
 * themselves too, while writing through plan() is silent. Rows supply the start plan, the call and
 * the result, so a new case is usually one more row. Services are local to the test that makes
 * them, so no plan passes from one test to the next.
 */
#include "flightplan/flightplanservice.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The position defaults to 0, 0, so tests about order and kind can leave it out; a test that
// depends on legs has to give it.
FlightWaypoint point(const QString& ident, int type, double lat = 0, double lon = 0)
{
    FlightWaypoint wp;
    wp.ident = ident;
    wp.type = type;
    wp.lat = lat;
    wp.lon = lon;
    return wp;
}

// "ZSPD:0 A:3 ZBAA:1" -> waypoints with those idents and kinds.
QList<FlightWaypoint> pointsFrom(const QString& text)
{
    QList<FlightWaypoint> out;
    // Empty parts are skipped, so an empty text gives an empty list rather than one point without
    // an ident.
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        // A missing kind reads as 2, so "E1" and "E1:2" give the same point.
        out.append(point(parts.at(0), parts.value(1, QStringLiteral("2")).toInt()));
    }
    return out;
}

// The reverse of pointsFrom(), except that the kind is always written out: "E1" comes back as
// "E1:2". Positions, remarks and procedures are not in the text and need checks of their own.
QString describe(const QList<FlightWaypoint>& wps)
{
    QStringList out;
    for (const FlightWaypoint& wp : wps)
        out.append(QStringLiteral("%1:%2").arg(wp.ident).arg(wp.type));
    return out.join(QLatin1Char(' '));
}

} // namespace

// QTest runs the private slots one after the other and first calls the slot with the same name
// plus _data to fill the table. The two names have to stay in step, or QFETCH finds no data.
class tst_FlightPlanService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A default record has usable cruise figures but no points and no creation time. A fresh
    // service returns those figures from currentPlan() although hasPlan() is false, so they are no
    // sign that a plan exists.
    void defaults()
    {
        const FlightPlan plan;
        QCOMPARE(plan.cruiseAltitude, 35000);
        QCOMPARE(plan.cruiseSpeed, 450);
        QVERIFY(plan.waypoints.isEmpty());
        QVERIFY(!plan.created.isValid());
        const FlightWaypoint wp;
        QCOMPARE(wp.type, 2);
        QCOMPARE(wp.lat, 0.0);
        QCOMPARE(wp.speed, 0);
        QVERIFY(wp.ident.isEmpty());
        FlightPlanService service;
        QVERIFY(!service.hasPlan());
        QCOMPARE(service.currentPlan().cruiseSpeed, 450);
    }

    // The expected figures are the flying time plus a fixed 15 minutes, cut to whole minutes, and
    // 33.3 kg for each of those minutes, cut again. For 450 NM at 450 kt that is 60 + 15 = 75
    // minutes and 75 * 33.3 = 2497.5, so 2497 kg.
    void estimates_data()
    {
        QTest::addColumn<double>("distance"); // < 0: no waypoint
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("fuel");
        QTest::newRow("450 NM at 450 kt") << 450.0 << 450 << 75 << 2497;
        // Without points the distance is 0 and the fixed part remains: 15 minutes, and 15 * 33.3 =
        // 499.5 is cut to 499.
        QTest::newRow("empty plan") << -1.0 << 450 << 15 << 499;
        // A speed of 0 or less gives 0 for both figures, the fixed 15 minutes included, whether or
        // not the plan has points.
        QTest::newRow("speed 0") << 450.0 << 0 << 0 << 0;
        QTest::newRow("negative speed") << 450.0 << -100 << 0 << 0;
        QTest::newRow("empty plan, speed 0") << -1.0 << 0 << 0 << 0;
        // 100 NM at 450 kt takes 13.33 minutes, with the fixed part 28.33, cut to 28. The fuel
        // follows the cut value: 28 * 33.3 = 932.4 gives 932, where 28.33 minutes would give 943.
        QTest::newRow("truncated minutes") << 100.0 << 450 << 28 << 932;
        // The minutes for this distance lie far outside the range of int, where a plain conversion
        // is undefined in C++; the expected answer is 0 for both figures.
        QTest::newRow("distance no int holds") << 1e300 << 1 << 0 << 0;
    }
    void estimates()
    {
        QFETCH(double, distance);
        QFETCH(int, speed);
        FlightPlan plan;
        plan.cruiseSpeed = speed;
        if (distance >= 0) {
            // Two points are added and only the last carries the distance, which shows that the
            // total is read from the last point's cumulativeDistance and not summed from the legs.
            plan.waypoints.append(FlightWaypoint());
            FlightWaypoint last;
            last.cumulativeDistance = distance;
            plan.waypoints.append(last);
        }
        QCOMPARE(plan.totalDistance(), distance < 0 ? 0.0 : distance);
        // QTEST compares with the column of that name in the current row, so the expected values
        // need no QFETCH.
        QTEST(plan.estimatedTime(), "minutes");
        QTEST(plan.estimatedFuel(), "fuel");
    }

    // Clearing empties the route with its names, runways and procedures, and keeps the aircraft,
    // the cruise figures and both times. The cruise values differ from the defaults of 35000 and
    // 450, so a clear() that reset them would fail here.
    void clearKeepsAircraftAndTimes()
    {
        FlightPlan plan;
        plan.name = QStringLiteral("n");
        plan.origin = QStringLiteral("ZSPD");
        plan.destination = QStringLiteral("ZBAA");
        plan.runwayOrigin = QStringLiteral("17L");
        plan.runwayDest = QStringLiteral("36R");
        plan.sid = QStringLiteral("S");
        plan.star = QStringLiteral("T");
        plan.approach = QStringLiteral("A");
        plan.waypoints = pointsFrom(QStringLiteral("ZSPD:0"));
        plan.aircraftType = QStringLiteral("A320");
        plan.cruiseAltitude = 31000;
        plan.cruiseSpeed = 420;
        plan.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
        // One minute after the creation time, so that mixing up the two times would show.
        plan.modified = plan.created.addSecs(60);
        const FlightPlan before = plan;
        plan.clear();
        QVERIFY(plan.name.isEmpty() && plan.origin.isEmpty() && plan.destination.isEmpty());
        QVERIFY(plan.runwayOrigin.isEmpty() && plan.runwayDest.isEmpty());
        QVERIFY(plan.sid.isEmpty() && plan.star.isEmpty() && plan.approach.isEmpty());
        QVERIFY(plan.waypoints.isEmpty());
        QCOMPARE(plan.aircraftType, before.aircraftType);
        QCOMPARE(plan.cruiseAltitude, 31000);
        QCOMPARE(plan.cruiseSpeed, 420);
        QCOMPARE(plan.created, before.created);
        QCOMPARE(plan.modified, before.modified);
    }

    void measures_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("distance"); // < 0: not checked
        QTest::addColumn<double>("bearing");
        // One degree of arc is about 60.04 NM, along the equator as well as along a meridian.
        QTest::newRow("east at the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 60.04 << 90.0;
        // West is 270 and not -90: a bearing lies in the range from 0 up to, but not including,
        // 360.
        QTest::newRow("west at the equator") << 0.0 << 0.0 << 0.0 << -1.0 << 60.04 << 270.0;
        QTest::newRow("south") << 10.0 << 20.0 << 9.0 << 20.0 << 60.04 << 180.0;
        QTest::newRow("north") << 10.0 << 20.0 << 11.0 << 20.0 << 60.04 << 0.0;
        // Two equal points have no direction between them; the bearing still has to be a plain 0.
        QTest::newRow("identical points") << 31.1434 << 121.8052 << 31.1434 << 121.8052 << 0.0 << 0.0;
        QTest::newRow("ZSPD to ZBAA") << 31.1434 << 121.8052 << 40.0801 << 116.5846 << 593.7 << -1.0;
    }
    void measures()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, distance);
        QFETCH(double, bearing);
        const double d = FlightPlanService::distanceNm(lat1, lon1, lat2, lon2);
        // Distances may differ by up to 1 NM, bearings below by no more than 1e-9 degrees.
        QVERIFY2(qAbs(d - distance) < 1.0, qPrintable(QString::number(d)));
        const double b = FlightPlanService::bearingDeg(lat1, lon1, lat2, lon2);
        QVERIFY(b >= 0 && b < 360);
        // A negative expected bearing skips this comparison. The ZSPD to ZBAA row uses that, so
        // its bearing is only held to the range above.
        if (bearing >= 0)
            QVERIFY2(qAbs(b - bearing) < 1e-9, qPrintable(QString::number(b, 'g', 17)));
    }

    // Puts A at 0,0, B at 0,1 and C at 1,1 through the service's own edits, since those
    // recalculate the legs. A leg is stored with the point it ends at: B holds the distance and
    // the 90 degrees from A, C holds the 0 degrees from B.
    void recalculationFillsLegs()
    {
        FlightPlanService service;
        service.newPlan(QStringLiteral("A"), QStringLiteral("C"));
        service.updateWaypoint(0, point(QStringLiteral("A"), 0, 0, 0));
        // newPlan() made only A and C, so inserting B at 1 moves C to index 2, the index used by
        // the next call.
        service.insertWaypoint(1, point(QStringLiteral("B"), 2, 0, 1));
        service.updateWaypoint(2, point(QStringLiteral("C"), 1, 1, 1));
        const FlightPlan plan = service.currentPlan();
        QCOMPARE(plan.waypoints.at(0).legDistance, 0.0);
        QCOMPARE(plan.waypoints.at(0).cumulativeDistance, 0.0);
        QCOMPARE(plan.waypoints.at(1).legDistance, FlightPlanService::distanceNm(0, 0, 0, 1));
        QVERIFY(qAbs(plan.waypoints.at(1).bearing - 90.0) < 1e-9);
        QVERIFY(qAbs(plan.waypoints.at(2).bearing - 0.0) < 1e-9);
        QCOMPARE(plan.totalDistance(), plan.waypoints.at(1).legDistance + plan.waypoints.at(2).legDistance);
        QVERIFY(plan.modified.isValid());
    }

    // The procedure setters insert their kind where it belongs; the rows give the plan before, the
    // setter, its new points and the plan after.
    void replaceParts_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("after");
        // The points in "given" carry no kind of their own that counts; the setter supplies it,
        // here 3, and places them right behind the origin.
        QTest::newRow("sid after the origin") << "sid" << "ZSPD:0" << "S1 S2" << "ZSPD:0 S1:3 S2:3";
        QTest::newRow("sid replaces sid") << "sid" << "ZSPD:0 X:3 E:2 ZBAA:1" << "S1" << "ZSPD:0 S1:3 E:2 ZBAA:1";
        // This plan holds nothing but the old SID, and the new points still go in. Only a plan
        // that is empty before the call takes none.
        QTest::newRow("sid on sid only") << "sid" << "X:3 Y:3" << "S1 S2" << "S1:3 S2:3";
        QTest::newRow("enroute after sid 1-3")
            << "enroute" << "ZSPD:0 S1:3 S2:3 S3:3 ZBAA:1" << "E1 E2" << "ZSPD:0 S1:3 S2:3 S3:3 E1:2 E2:2 ZBAA:1";
        QTest::newRow("enroute without sid") << "enroute" << "ZSPD:0 ZBAA:1" << "E1" << "ZSPD:0 E1:2 ZBAA:1";
        QTest::newRow("enroute on enroute only") << "enroute" << "A:2 B:2" << "E1" << "E1:2";
        // An empty list is the way to remove a kind: the old points go and nothing takes their
        // place.
        QTest::newRow("enroute empty list removes")
            << "enroute" << "ZSPD:0 A:2 B:2 ZBAA:1" << "" << "ZSPD:0 ZBAA:1";
        QTest::newRow("star before the destination") << "star" << "ZSPD:0 ZBAA:1" << "T1 T2" << "ZSPD:0 T1:4 T2:4 ZBAA:1";
        // With no destination to stand in front of, the points go to the end.
        QTest::newRow("star appends without destination") << "star" << "ZSPD:0 E:2" << "T1" << "ZSPD:0 E:2 T1:4";
        QTest::newRow("approach before the destination")
            << "approach" << "ZSPD:0 T1:4 ZBAA:1" << "P1" << "ZSPD:0 T1:4 P1:5 ZBAA:1";
        // A STAR goes directly in front of the destination even when an approach already stands
        // there. The order of the calls therefore decides the order of the points: STAR first and
        // approach second gives T1 before P1, as in the row above.
        QTest::newRow("star after approach stands nearer")
            << "star" << "ZSPD:0 P1:5 ZBAA:1" << "T1" << "ZSPD:0 P1:5 T1:4 ZBAA:1";
    }
    void replaceParts()
    {
        QFETCH(QString, setter);
        QFETCH(QString, before);
        QFETCH(QString, given);
        FlightPlanService service;
        service.plan().waypoints = pointsFrom(before);
        QList<FlightWaypoint> points = pointsFrom(given);
        // The points get a kind that no setter uses and a foreign procedure name. The setter has
        // to overwrite the kind, while the remarks have to come through untouched.
        for (FlightWaypoint& wp : points) {
            wp.type = 6;
            wp.remarks = QStringLiteral("kept");
            wp.procedure = QStringLiteral("other");
        }
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        const QString name = QStringLiteral("NAME1A");
        if (setter == QLatin1String("sid"))
            service.setSid(name, points);
        else if (setter == QLatin1String("star"))
            service.setStar(name, points);
        else if (setter == QLatin1String("approach"))
            service.setApproach(name, points);
        else
            service.setEnroute(points);
        QCOMPARE(changed.count(), 1);
        const FlightPlan plan = service.currentPlan();
        QTEST(describe(plan.waypoints), "after");
        // The signal has to carry the plan as it is after the edit, so its number of points must
        // match the final one.
        QCOMPARE(changed.at(0).at(0).value<FlightPlan>().waypoints.size(), plan.waypoints.size());
        for (const FlightWaypoint& wp : plan.waypoints) {
            // Points from the start plan carry no remarks to compare. In the row with an empty
            // list, split() returns one empty text, which matches no ident, so every point is
            // skipped.
            if (!given.split(QLatin1Char(' ')).contains(wp.ident))
                continue;
            QCOMPARE(wp.remarks, QStringLiteral("kept"));
            // The points of a procedure take its name; en-route points keep the one they came
            // with.
            QCOMPARE(wp.procedure, setter == QLatin1String("enroute") ? QStringLiteral("other") : name);
        }
        QCOMPARE(plan.sid, setter == QLatin1String("sid") ? name : QString());
        QCOMPARE(plan.star, setter == QLatin1String("star") ? name : QString());
        QCOMPARE(plan.approach, setter == QLatin1String("approach") ? name : QString());
    }

    void replacePartsOnEmptyPlanDoNothing_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::newRow("sid") << "sid";
        QTest::newRow("star") << "star";
        QTest::newRow("approach") << "approach";
        QTest::newRow("enroute") << "enroute";
    }
    // The refusal has to be complete: no points, no procedure name, no signal and no change time.
    // Otherwise the plan could name a procedure whose points it does not hold.
    void replacePartsOnEmptyPlanDoNothing()
    {
        QFETCH(QString, setter);
        FlightPlanService service;
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        const QList<FlightWaypoint> points = pointsFrom(QStringLiteral("X Y"));
        if (setter == QLatin1String("sid"))
            service.setSid(QStringLiteral("N"), points);
        else if (setter == QLatin1String("star"))
            service.setStar(QStringLiteral("N"), points);
        else if (setter == QLatin1String("approach"))
            service.setApproach(QStringLiteral("N"), points);
        else
            service.setEnroute(points);
        QCOMPARE(changed.count(), 0);
        const FlightPlan plan = service.currentPlan();
        QVERIFY(plan.waypoints.isEmpty());
        QVERIFY(plan.sid.isEmpty() && plan.star.isEmpty() && plan.approach.isEmpty());
        QVERIFY(!plan.modified.isValid());
    }

    // Index operations outside their ranges change nothing and emit nothing; inside, one signal.
    void indexOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("i");
        QTest::addColumn<int>("j");
        QTest::addColumn<QString>("after"); // empty: unchanged, no signal
        QTest::newRow("swap same") << "swap" << 2 << 2 << "";
        QTest::newRow("swap negative") << "swap" << -1 << 1 << "";
        QTest::newRow("swap past end") << "swap" << 0 << 3 << "";
        // The kinds travel with their points, so the destination can end up first; the service
        // itself does not hold the ends in place.
        QTest::newRow("swap") << "swap" << 0 << 2 << "C:1 B:2 A:0";
        QTest::newRow("remove -1") << "remove" << -1 << 0 << "";
        // The plan has three points, so 3 is the first index past the end. Remove and update
        // accept 0 to 2, insert accepts 0 to 3.
        QTest::newRow("remove count") << "remove" << 3 << 0 << "";
        QTest::newRow("remove middle") << "remove" << 1 << 0 << "A:0 C:1";
        QTest::newRow("update count") << "update" << 3 << 0 << "";
        QTest::newRow("update -1") << "update" << -1 << 0 << "";
        QTest::newRow("update keeps given type") << "update" << 1 << 0 << "A:0 N:6 C:1";
        QTest::newRow("insert -1") << "insert" << -1 << 0 << "";
        QTest::newRow("insert past count") << "insert" << 4 << 0 << "";
        QTest::newRow("insert at count appends") << "insert" << 3 << 0 << "A:0 B:2 C:1 N:6";
        QTest::newRow("insert at 0") << "insert" << 0 << 0 << "N:6 A:0 B:2 C:1";
        // A plain add goes to the very end, even behind the destination; i and j play no part in
        // it.
        QTest::newRow("add after destination") << "add" << 0 << 0 << "A:0 B:2 C:1 N:6";
    }
    void indexOperations()
    {
        QFETCH(QString, operation);
        QFETCH(int, i);
        QFETCH(int, j);
        QFETCH(QString, after);
        FlightPlanService service;
        service.plan().waypoints = pointsFrom(QStringLiteral("A:0 B:2 C:1"));
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        const FlightWaypoint n = point(QStringLiteral("N"), 6);
        if (operation == QLatin1String("swap"))
            service.swapWaypoints(i, j);
        else if (operation == QLatin1String("remove"))
            service.removeWaypoint(i);
        else if (operation == QLatin1String("update"))
            service.updateWaypoint(i, n);
        else if (operation == QLatin1String("insert"))
            service.insertWaypoint(i, n);
        else
            service.addWaypoint(n);
        QCOMPARE(changed.count(), after.isEmpty() ? 0 : 1);
        QCOMPARE(describe(service.currentPlan().waypoints), after.isEmpty() ? QStringLiteral("A:0 B:2 C:1") : after);
        // The start plan was written silently and has no change time, so a valid one can only come
        // from the operation.
        QCOMPARE(service.currentPlan().modified.isValid(), !after.isEmpty());
    }

    void newPlanRows_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("after");
        QTest::newRow("both") << "ZSPD" << "ZBAA" << "ZSPD:0 ZBAA:1";
        QTest::newRow("no destination") << "ZSPD" << "" << "ZSPD:0";
        // Empty idents produce no points, but the call still replaces the old plan and is still
        // announced.
        QTest::newRow("neither") << "" << "" << "";
    }
    void newPlanRows()
    {
        QFETCH(QString, origin);
        QFETCH(QString, destination);
        FlightPlanService service;
        // Remains of an earlier plan: the point and the SID have to go, the cruise speed of 300
        // has to stay.
        service.plan().waypoints = pointsFrom(QStringLiteral("OLD:2"));
        service.plan().sid = QStringLiteral("OLD1A");
        service.plan().cruiseSpeed = 300;
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        service.newPlan(origin, destination);
        QCOMPARE(changed.count(), 1);
        const FlightPlan plan = service.currentPlan();
        QTEST(describe(plan.waypoints), "after");
        QCOMPARE(plan.origin, origin);
        QCOMPARE(plan.destination, destination);
        QVERIFY(plan.sid.isEmpty());
        QCOMPARE(plan.cruiseSpeed, 300);
        QVERIFY(plan.created.isValid());
        // A fresh plan carries the same time as created and modified.
        QCOMPARE(plan.modified, plan.created);
    }

    void signalsOfSmallOperations()
    {
        FlightPlanService service;
        service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        QSignalSpy cleared(&service, &FlightPlanService::planCleared);

        service.setRunwayOrigin(QStringLiteral("17L"));
        service.setRunwayDest(QStringLiteral("36R"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).value<FlightPlan>().runwayDest, QStringLiteral("36R"));

        // Silent edits through plan() announce nothing.
        service.plan().origin = QStringLiteral("ZSSS");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(service.currentPlan().origin, QStringLiteral("ZSSS"));

        // Clearing has its own signal and planChanged stays at 2, so a listener that must notice
        // an emptied plan has to connect to planCleared too.
        service.clearPlan();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!service.hasPlan());
        QVERIFY(service.currentPlan().runwayOrigin.isEmpty());
    }

    // A latitude of 0 leaves its end as it is; a moved end brings its longitude along, whatever its
    // value, and the totals follow in one announced change.
    void airportPositions_data()
    {
        QTest::addColumn<QList<double>>("positions"); // origin lat, lon, destination lat, lon
        QTest::addColumn<QString>("expected");        // "lat,lon" of every waypoint
        QTest::addColumn<int>("changes");
        QTest::newRow("both") << QList<double>{31.14, 121.8, 40.08, 116.58} << "31.14,121.8 1,1 40.08,116.58" << 1;
        // The destination's latitude is 0, so its longitude of 116.58 is ignored and it stays at
        // 0,0. The origin moves and takes its longitude of 0 along.
        QTest::newRow("origin only") << QList<double>{31.14, 0, 0, 116.58} << "31.14,0 1,1 0,0" << 1;
        QTest::newRow("destination only") << QList<double>{0, 121.8, 40.08, 0} << "0,0 1,1 40.08,0" << 1;
        QTest::newRow("neither") << QList<double>{0, 121.8, 0, 116.58} << "0,0 1,1 0,0" << 0;
    }
    void airportPositions()
    {
        QFETCH(QList<double>, positions);
        QFETCH(QString, expected);
        QFETCH(int, changes);
        FlightPlanService service;
        service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        // A fixed point between the two ends gives each end a leg of its own, and it must not move
        // itself.
        service.setEnroute({point(QStringLiteral("E"), FlightWaypoint::Enroute, 1, 1)});
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        service.setAirportPositions(positions.at(0), positions.at(1), positions.at(2), positions.at(3));
        QStringList places;
        for (const FlightWaypoint& wp : service.currentPlan().waypoints)
            places.append(QStringLiteral("%1,%2").arg(wp.lat).arg(wp.lon));
        QCOMPARE(places.join(QLatin1Char(' ')), expected);
        QCOMPARE(int(changed.size()), changes);
        const FlightPlan plan = service.currentPlan();
        // Works out both legs again from the points as they now stand, so a total left over from
        // before the move would fail.
        QCOMPARE(plan.totalDistance(),
                 FlightPlanService::distanceNm(plan.waypoints.at(0).lat, plan.waypoints.at(0).lon, 1, 1)
                     + FlightPlanService::distanceNm(1, 1, plan.waypoints.at(2).lat, plan.waypoints.at(2).lon));
    }

    // A point added on the map goes into the leg it lengthens least, wherever that leg is; it
    // never splits a procedure of another kind, and a plan without a destination may end with it.
    // The routed plan runs east along the equator: ORIG, SID A, SID B, ENR C, ENR D, STAR E, DEST.
    void addIntoNearestLeg_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        const QString routed = QStringLiteral("ORIG:0 A:3 B:3 C:2 D:2 E:4 DEST:1");
        // The test sets each longitude to the point's index, so B stands at 2 and C at 3. P at 2.5
        // lengthens that leg by only about 0.08 degrees.
        QTest::newRow("beside the third leg")
            << routed << 0.2 << 2.5 << 6 << "ORIG:0 A:3 B:3 P:6 C:2 D:2 E:4 DEST:1";
        QTest::newRow("beside the fourth leg")
            << routed << -0.2 << 3.5 << 6 << "ORIG:0 A:3 B:3 C:2 P:6 D:2 E:4 DEST:1";
        // The leg from A to B would grow least, by about 0.11 degrees, but both its ends belong to
        // the SID. The next best is B to C with about 0.50.
        QTest::newRow("inside the SID: after it")
            << routed << 0.2 << 1.8 << 6 << "ORIG:0 A:3 B:3 P:6 C:2 D:2 E:4 DEST:1";
        // The same place as in the row above; with the SID's own kind the point may stand between
        // A and B.
        QTest::newRow("a SID point inside the SID")
            << routed << 0.2 << 1.8 << 3 << "ORIG:0 A:3 P:3 B:3 C:2 D:2 E:4 DEST:1";
        // The destination stays last. Of the legs on offer, E to DEST grows least: 4 + 3 - 1 = 6
        // degrees.
        QTest::newRow("past the destination: before it")
            << routed << 0.0 << 9.0 << 6 << "ORIG:0 A:3 B:3 C:2 D:2 E:4 P:6 DEST:1";
        // Going on from B at 2 to P at 5 costs 3 degrees; between A and B it would cost 4 + 3 - 1
        // = 6.
        QTest::newRow("past the end without a destination") << QStringLiteral("ORIG:0 A:2 B:2") << 0.0 << 5.0 << 6
                                                            << "ORIG:0 A:2 B:2 P:6";
        QTest::newRow("empty plan") << QString() << 1.0 << 1.0 << 6 << "P:6";
    }
    void addIntoNearestLeg()
    {
        QFETCH(QString, plan);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, type);
        QFETCH(QString, expected);
        FlightPlanService service;
        QList<FlightWaypoint> points = pointsFrom(plan);
        for (int i = 0; i < points.size(); ++i)
            points[i].lon = i;
        service.plan().waypoints = points;
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        service.addIntoNearestLeg(point(QStringLiteral("P"), type, lat, lon));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(describe(service.currentPlan().waypoints), expected);
    }

    void kindTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "ORIG";
        QTest::newRow("1") << 1 << "DEST";
        QTest::newRow("2") << 2 << "ENR";
        QTest::newRow("3") << 3 << "SID";
        QTest::newRow("4") << 4 << "STAR";
        QTest::newRow("5") << 5 << "APP";
        QTest::newRow("6") << 6 << "CUSTOM";
        // The first value past the known kinds gives an empty text, so a caller has to supply its
        // own sign for it.
        QTest::newRow("7") << 7 << "";
    }
    void kindTexts()
    {
        QFETCH(int, type);
        QTEST(FlightWaypoint::kindText(type), "text");
    }
};

QTEST_GUILESS_MAIN(tst_FlightPlanService)
#include "tst_flightplanservice.moc"
