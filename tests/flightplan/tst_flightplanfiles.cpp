#include "flightplan/flightplanfiles.h"
#include "flightplan/flightplanservice.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

FlightWaypoint point(const QString& ident, int type, double lat, double lon, double altitude = 0, int speed = 0)
{
    FlightWaypoint wp;
    wp.ident = ident;
    wp.type = type;
    wp.lat = lat;
    wp.lon = lon;
    wp.altitude = altitude;
    wp.speed = speed;
    return wp;
}

// ZSPD-ZBAA with one fix whose ident needs escaping, an altitude with a fraction and a speed.
FlightPlan smallPlan()
{
    FlightPlan plan;
    plan.origin = QStringLiteral("ZSPD");
    plan.destination = QStringLiteral("ZBAA");
    plan.waypoints = {point(QStringLiteral("ZSPD"), 0, 31.1434, -121.5),
                      point(QStringLiteral("A&B<C\"D"), 3, -33.5, 151.25, 12000.9, 250),
                      point(QStringLiteral("ZBAA"), 1, 0, 0, -5, -1)};
    return plan;
}

const char smallPln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<FlightPlan Version=\"2.0\" Title=\"ZSPD-ZBAA\">\n"
    "    <Departure>\n"
    "        <AirportIdent>ZSPD</AirportIdent>\n"
    "    </Departure>\n"
    "    <Destination>\n"
    "        <AirportIdent>ZBAA</AirportIdent>\n"
    "    </Destination>\n"
    "    <Route>\n"
    "        <ATCWaypoint id=\"ZSPD\" type=\"User\">\n"
    "            <WorldPosition>N31.143400,W121.500000,+0000</WorldPosition>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"A&amp;B&lt;C&quot;D\" type=\"User\">\n"
    "            <WorldPosition>S33.500000,E151.250000,+0000</WorldPosition>\n"
    "            <Altitude>12000</Altitude>\n"
    "            <Speed>250</Speed>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"ZBAA\" type=\"User\">\n"
    "            <WorldPosition>N0.000000,E0.000000,+0000</WorldPosition>\n"
    "        </ATCWaypoint>\n"
    "    </Route>\n"
    "</FlightPlan>\n";

const char smallFms[] =
    "I\n"
    "3 version\n"
    "1\n"
    "3\n"
    "1 ZSPD 0.000000 31.143400 -121.500000\n"
    "11 A&B<C\"D 0.000000 -33.500000 151.250000\n"
    "1 ZBAA 0.000000 0.000000 0.000000\n"
    "0 ---- 0 0.000000 0.000000\n"
    "0 ---- 0 0.000000 0.000000\n"
    "0 ---- 0 0.000000 0.000000\n"
    "0 ---- 0 0.000000 0.000000\n";

const char emptyFms[] =
    "I\n"
    "3 version\n"
    "1\n"
    "0\n"
    "0 ---- 0 0.000000 0.000000\n"
    "0 ---- 0 0.000000 0.000000\n"
    "0 ---- 0 0.000000 0.000000\n"
    "0 ---- 0 0.000000 0.000000\n";

// X-Plane's own version-3 layout: kind codes of airports, VORs, NDBs and fixes, the origin's field
// elevation in the altitude column, and a single trailing empty entry.
const char xplaneFms[] =
    "I\r\n"
    "3 version\r\n"
    "1\r\n"
    "5\r\n"
    "1 KSEA 433.000000 47.449889 -122.311778\r\n"
    "3 SEA 0.000000 47.435372 -122.309617\r\n"
    "11 SUMMA 12000.000000 46.616806 -122.291028\r\n"
    "2 BTG 0.000000 45.747750 -122.593578\r\n"
    "1 KPDX 31.000000 45.588722 -122.597500\r\n"
    "0 ---- 0 0.000000 0.000000\r\n";

// The simulator's own AceXML flight plan: its element names differ from the program's dialect and
// positions are in degrees, minutes and seconds, so only the waypoint idents carry over.
const char simulatorPln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n"
    "    <Descr>AceXML Document</Descr>\n"
    "    <FlightPlan.FlightPlan>\n"
    "        <Title>KSEA to KPDX</Title>\n"
    "        <FPType>IFR</FPType>\n"
    "        <RouteType>HighAlt</RouteType>\n"
    "        <CruisingAlt>12000</CruisingAlt>\n"
    "        <DepartureID>KSEA</DepartureID>\n"
    "        <DepartureLLA>N47° 26' 59.60\",W122° 18' 42.40\",+000433.00</DepartureLLA>\n"
    "        <DestinationID>KPDX</DestinationID>\n"
    "        <DestinationLLA>N45° 35' 19.40\",W122° 35' 51.00\",+000031.00</DestinationLLA>\n"
    "        <Descr>KSEA, KPDX</Descr>\n"
    "        <DepartureName>Seattle-Tacoma Intl</DepartureName>\n"
    "        <DestinationName>Portland Intl</DestinationName>\n"
    "        <AppVersion>\n"
    "            <AppVersionMajor>11</AppVersionMajor>\n"
    "            <AppVersionBuild>282174</AppVersionBuild>\n"
    "        </AppVersion>\n"
    "        <ATCWaypoint id=\"KSEA\">\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>N47° 26' 59.60\",W122° 18' 42.40\",+000433.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>KSEA</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"SUMMA\">\n"
    "            <ATCWaypointType>Intersection</ATCWaypointType>\n"
    "            <WorldPosition>N46° 37' 0.50\",W122° 17' 27.70\",+012000.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAORegion>K1</ICAORegion>\n"
    "                <ICAOIdent>SUMMA</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"KPDX\">\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>N45° 35' 19.40\",W122° 35' 51.00\",+000031.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>KPDX</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "    </FlightPlan.FlightPlan>\n"
    "</SimBase.Document>\n";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "ident@lat,lon,alt/speed:type" per waypoint, 6 decimals.
QString describe(const FlightPlan& plan)
{
    QStringList out;
    for (const FlightWaypoint& wp : plan.waypoints) {
        out.append(QStringLiteral("%1@%2,%3,%4/%5:%6")
                       .arg(wp.ident, QString::number(wp.lat, 'f', 6), QString::number(wp.lon, 'f', 6),
                            QString::number(wp.altitude, 'f', 0))
                       .arg(wp.speed)
                       .arg(wp.type));
    }
    return out.join(QLatin1Char(' '));
}

// A service holding a plan that a failed import must leave as it is.
void holdKeptPlan(FlightPlanService& service)
{
    service.newPlan(QStringLiteral("KEEP"), QStringLiteral("HOLD"));
    service.plan().name = QStringLiteral("kept");
}

} // namespace

class tst_FlightPlanFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exactText_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("pln") << false << "plan.pln" << QByteArray(smallPln);
        QTest::newRow("fms") << false << "plan.fms" << QByteArray(smallFms);
        QTest::newRow("fms of an empty plan") << true << "empty.fms" << QByteArray(emptyFms);
    }
    void exactText()
    {
        QFETCH(bool, empty);
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        FlightPlanService service;
        if (!empty)
            service.plan() = smallPlan();
        QSignalSpy exported(&service, &FlightPlanService::exportFinished);
        const QString path = dir.filePath(file);
        QVERIFY(service.exportToFile(path));
        QCOMPARE(readAll(path), expected);
        QCOMPARE(exported.count(), 1);
        QCOMPARE(exported.at(0).at(0).toString(), path);
        QCOMPARE(exported.at(0).at(1).toBool(), true);

        // A comma-decimal locale changes nothing in the file.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString again = dir.filePath(QStringLiteral("de_") + file);
        const bool ok = service.exportToFile(again);
        QLocale::setDefault(previous);
        QVERIFY(ok);
        QCOMPARE(readAll(again), expected);
    }

    void titleIsTheNameWhenSet()
    {
        FlightPlan plan = smallPlan();
        plan.name = QStringLiteral("Morning run");
        QVERIFY(flightplanfiles::writePln(plan).contains("Title=\"Morning run\""));
    }

    // Written and read again: the kinds become origin, en-route … destination; only what the format
    // carries comes back.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("waypoints");
        QTest::newRow("pln, upper-case suffix")
            << "plan.PLN" << "ZSPD-ZBAA"
            << "ZSPD@31.143400,121.805200,0/0:0 SHA@31.108333,121.806667,12000/250:2 "
               "A&B<C\"D@-33.500000,-151.250000,0/0:2 ZBAA@40.080100,116.584600,0/0:1";
        QTest::newRow("fms, mixed-case suffix")
            << "plan.Fms" << ""
            << "ZSPD@31.143400,121.805200,0/0:0 SHA@31.108333,121.806667,0/0:2 "
               "A&B<C\"D@-33.500000,-151.250000,0/0:2 ZBAA@40.080100,116.584600,0/0:1";
    }
    void roundTrip()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        FlightPlanService writer;
        FlightPlan& plan = writer.plan();
        plan.origin = QStringLiteral("ZSPD");
        plan.destination = QStringLiteral("ZBAA");
        plan.runwayOrigin = QStringLiteral("17L");
        plan.sid = QStringLiteral("PIK1A");
        plan.waypoints = {point(QStringLiteral("ZSPD"), 0, 31.1434, 121.8052),
                          point(QStringLiteral("SHA"), 3, 31.10833333, 121.80666667, 12000.7, 250),
                          point(QStringLiteral("A&B<C\"D"), 5, -33.5, -151.25, -30, -4),
                          point(QStringLiteral("ZBAA"), 1, 40.0801, 116.5846)};
        plan.waypoints[1].airway = QStringLiteral("B221");
        plan.waypoints[1].procedure = QStringLiteral("PIK1A");
        plan.waypoints[1].remarks = QStringLiteral("note");
        const QString path = dir.filePath(file);
        QVERIFY(writer.exportToFile(path));

        FlightPlanService reader;
        reader.plan().cruiseSpeed = 300;
        QStringList order;
        connect(&reader, &FlightPlanService::planChanged, this, [&] { order << QStringLiteral("changed"); });
        connect(&reader, &FlightPlanService::importFinished, this, [&](const QString& p, bool ok) {
            order << QStringLiteral("finished %1 %2").arg(p == path).arg(ok);
        });
        QVERIFY(reader.importFromFile(path));
        QCOMPARE(order, QStringList({QStringLiteral("changed"), QStringLiteral("finished 1 1")}));
        const FlightPlan back = reader.currentPlan();
        QTEST(back.name, "name");
        QCOMPARE(back.origin, QStringLiteral("ZSPD"));
        QCOMPARE(back.destination, QStringLiteral("ZBAA"));
        QTEST(describe(back), "waypoints");
        QVERIFY(back.runwayOrigin.isEmpty() && back.sid.isEmpty());
        for (const FlightWaypoint& wp : back.waypoints)
            QVERIFY(wp.airway.isEmpty() && wp.procedure.isEmpty() && wp.remarks.isEmpty());
        QCOMPARE(back.cruiseSpeed, 300);
        QVERIFY(back.created.isValid());
        QVERIFY(back.totalDistance() > 0);
        QCOMPARE(back.waypoints.at(1).legDistance,
                 FlightPlanService::distanceNm(31.1434, 121.8052, 31.108333, 121.806667));
    }

    // Files as other programs write them.
    void publishedLayouts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("waypoints");
        QTest::newRow("x-plane fms")
            << "route.fms" << QByteArray(xplaneFms) << "KSEA"
            << "KSEA@47.449889,-122.311778,433/0:0 SEA@47.435372,-122.309617,0/0:2 "
               "SUMMA@46.616806,-122.291028,12000/0:2 BTG@45.747750,-122.593578,0/0:2 "
               "KPDX@45.588722,-122.597500,31/0:1";
        QTest::newRow("simulator's own pln")
            << "route.pln" << QByteArray(simulatorPln) << ""
            << "KSEA@0.000000,0.000000,0/0:0 SUMMA@0.000000,0.000000,0/0:2 KPDX@0.000000,0.000000,0/0:1";
    }
    void publishedLayouts()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(writeAll(path, content));
        FlightPlanService service;
        QVERIFY(service.importFromFile(path));
        QTEST(service.currentPlan().origin, "origin");
        QTEST(describe(service.currentPlan()), "waypoints");
    }

    // Whatever the file holds, a failed import leaves the plan and emits nothing.
    void failedImports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // null: no file is written
        QTest::newRow("missing pln") << "missing.pln" << QByteArray();
        QTest::newRow("missing fms") << "missing.fms" << QByteArray();
        QTest::newRow("parent is a file") << "blocker/plan.pln" << QByteArray();
        QTest::newRow("folder named .pln") << "folder.pln" << QByteArray();
        QTest::newRow("unknown suffix") << "plan.xml" << QByteArray(smallPln);
        QTest::newRow("no suffix") << "plan" << QByteArray(smallFms);
        QTest::newRow("empty pln") << "empty.pln" << QByteArray("");
        QTest::newRow("empty fms") << "empty.fms" << QByteArray("");
        QTest::newRow("cut-off pln") << "cut.pln" << QByteArray(smallPln).left(int(qstrlen(smallPln)) - 40);
        QTest::newRow("cut inside the first waypoint") << "cut2.pln" << QByteArray(smallPln).left(330);
        QTest::newRow("not xml") << "text.pln" << QByteArray("I\n3 version\n1 ZSPD 0 31 121\n");
        QTest::newRow("pln without waypoints")
            << "none.pln" << QByteArray("<FlightPlan Title=\"x\"><Departure><AirportIdent>ZSPD</AirportIdent>"
                                        "</Departure><Route/></FlightPlan>");
        QTest::newRow("pln of an empty plan")
            << "emptyplan.pln" << flightplanfiles::writePln(FlightPlan());
        QTest::newRow("fms of an empty plan") << "emptyplan.fms" << QByteArray(emptyFms);
        QTest::newRow("fms cut after the header") << "cut.fms" << QByteArray("I\n3 version\n1\n3\n");
        QTest::newRow("fms of short lines") << "short.fms" << QByteArray("I\nA B\n\n1\nX\n");
        QTest::newRow("binary pln") << "binary.pln" << QByteArray("\x00\xff\xfe<\x01", 5);
        QTest::newRow("non-utf-8 pln")
            << "latin.pln" << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><FlightPlan><Route>"
                                         "<ATCWaypoint id=\"\xe9\xff\"><WorldPosition>N1,E1</WorldPosition>"
                                         "</ATCWaypoint></Route></FlightPlan>");
        QTest::newRow("too large fms")
            << "large.fms" << QByteArray("KSEA 47.4 -122.3\n").repeated(int(FlightPlanService::maxPlanFileBytes / 17 + 1));
    }
    void failedImports()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(QStringLiteral("blocker")), "a regular file"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pln")));
        const QString path = dir.filePath(file);
        if (!content.isNull())
            QVERIFY(writeAll(path, content));

        FlightPlanService service;
        holdKeptPlan(service);
        const FlightPlan before = service.currentPlan();
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        QSignalSpy finished(&service, &FlightPlanService::importFinished);
        QVERIFY(!service.importFromFile(path));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(finished.count(), 0);
        const FlightPlan after = service.currentPlan();
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.origin, before.origin);
        QCOMPARE(describe(after), describe(before));
        QCOMPARE(after.created, before.created);
    }

    void failedExports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("writeResult"); // -2: the real write; otherwise what the seam returns
        QTest::addColumn<QString>("ident");    // of the middle waypoint
        const QString plain = QStringLiteral("PIKAS");
        QTest::newRow("pln, parent is a file") << "blocker/plan.pln" << -2 << plain;
        QTest::newRow("fms, parent is a file") << "blocker/plan.fms" << -2 << plain;
        QTest::newRow("unknown suffix") << "plan.txt" << -2 << plain;
        QTest::newRow("pln, write fails") << "plan.pln" << -1 << plain;
        QTest::newRow("fms, write fails") << "plan.fms" << -1 << plain;
        QTest::newRow("pln, short write") << "plan.pln" << 10 << plain;
        QTest::newRow("pln, control character in an ident") << "plan.pln" << -2 << QStringLiteral("PI\x01KAS");
    }
    void failedExports()
    {
        QFETCH(QString, file);
        QFETCH(int, writeResult);
        QFETCH(QString, ident);
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(QStringLiteral("blocker")), "a regular file"));
        const QString path = dir.filePath(file);
        const QByteArray old("the old file\n");
        if (!file.startsWith(QLatin1String("blocker")))
            QVERIFY(writeAll(path, old));

        FlightPlanService service;
        service.plan() = smallPlan();
        service.plan().waypoints[1].ident = ident;
        if (writeResult != -2) {
            service.setFileWriter([writeResult](QIODevice& device, const QByteArray& bytes) -> qint64 {
                if (writeResult < 0)
                    return writeResult;
                return device.write(bytes.left(writeResult));
            });
        }
        QSignalSpy exported(&service, &FlightPlanService::exportFinished);
        QVERIFY(!service.exportToFile(path));
        QCOMPARE(exported.count(), 0);
        if (!file.startsWith(QLatin1String("blocker")))
            QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), file.startsWith(QLatin1String("blocker")) ? 1 : 2);
    }

    void exportReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plan.fms"));
        QVERIFY(writeAll(path, QByteArray("an older and much longer file than the plan would be\n").repeated(20)));
        FlightPlanService service;
        service.plan() = smallPlan();
        QVERIFY(service.exportFms(path));
        QCOMPARE(readAll(path), QByteArray(smallFms));
    }

    // Every entry of a written FMS file reads back as one entry, whatever its ident holds.
    void fmsIdentsStayOneField_data()
    {
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("written");
        QTest::newRow("blank") << "MY POINT" << "MY_POINT";
        QTest::newRow("line break") << "A\nI\nB" << "A_I_B";
        QTest::newRow("tab and control") << "A\tB\x01" << "A_B_";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("plain") << "PIKAS" << "PIKAS";
    }
    void fmsIdentsStayOneField()
    {
        QFETCH(QString, ident);
        QFETCH(QString, written);
        FlightPlan plan = smallPlan();
        plan.waypoints[1].ident = ident;
        FlightPlan back;
        flightplanfiles::readFms(flightplanfiles::writeFms(plan), &back);
        QCOMPARE(back.waypoints.size(), 3);
        QCOMPARE(back.waypoints.at(1).ident, written);
        QCOMPARE(back.waypoints.at(1).lat, -33.5);
        QCOMPARE(back.waypoints.at(1).lon, 151.25);
    }

    void worldPositions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("letters") << "N31.5,E121.25,+0000" << 31.5 << 121.25;
        QTest::newRow("south and west") << "S31.5,W121.25,+0000" << -31.5 << -121.25;
        QTest::newRow("no hemisphere letters") << "31.5,-121.25,+0000" << 31.5 << -121.25;
        QTest::newRow("signed without letters") << "-31.5,121.25" << -31.5 << 121.25;
        QTest::newRow("surrounding blanks") << "  N31.5,E121.25  " << 31.5 << 121.25;
        QTest::newRow("letters are case-sensitive") << "n31.5,w121.25" << 0.0 << 0.0;
        QTest::newRow("letters of the other axis") << "E31.5,N121.25" << 0.0 << 0.0;
        QTest::newRow("one part") << "N31.5" << 0.0 << 0.0;
        QTest::newRow("empty parts") << ",," << 0.0 << 0.0;
        QTest::newRow("nan and inf") << "Nnan,Einf" << 0.0 << 0.0;
        QTest::newRow("words") << "Nabc,Edef" << 0.0 << 0.0;
    }
    void worldPositions()
    {
        QFETCH(QString, text);
        const QByteArray doc = "<FlightPlan><Route><ATCWaypoint id=\"P\"><WorldPosition>" + text.toUtf8()
            + "</WorldPosition></ATCWaypoint></Route></FlightPlan>";
        FlightPlan plan;
        QVERIFY(flightplanfiles::readPln(doc, &plan));
        QCOMPARE(plan.waypoints.size(), 1);
        QTEST(plan.waypoints.at(0).lat, "lat");
        QTEST(plan.waypoints.at(0).lon, "lon");
    }

    void plnNumbers_data()
    {
        QTest::addColumn<QString>("altitude");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("expectedAltitude");
        QTest::addColumn<int>("expectedSpeed");
        QTest::newRow("plain") << "12000" << "250" << 12000.0 << 250;
        QTest::newRow("fractions") << "12000.5" << "250.9" << 12000.5 << 250;
        QTest::newRow("negative speed truncates toward zero") << "-10" << "-250.9" << -10.0 << -250;
        QTest::newRow("beyond int") << "1e20" << "1e20" << 1e20 << 0;
        QTest::newRow("just past int") << "0" << "2147483648" << 0.0 << 0;
        QTest::newRow("int max") << "0" << "2147483647" << 0.0 << 2147483647;
        QTest::newRow("nan") << "nan" << "nan" << 0.0 << 0;
        QTest::newRow("inf") << "inf" << "-inf" << 0.0 << 0;
        QTest::newRow("words") << "high" << "fast" << 0.0 << 0;
    }
    void plnNumbers()
    {
        QFETCH(QString, altitude);
        QFETCH(QString, speed);
        const QByteArray doc = "<FlightPlan><Route><ATCWaypoint id=\"P\"><WorldPosition>N1,E2</WorldPosition>"
                               "<Altitude>" + altitude.toUtf8() + "</Altitude><Speed>" + speed.toUtf8()
            + "</Speed></ATCWaypoint></Route></FlightPlan>";
        FlightPlan plan;
        QVERIFY(flightplanfiles::readPln(doc, &plan));
        QCOMPARE(plan.waypoints.size(), 1);
        QTEST(plan.waypoints.at(0).altitude, "expectedAltitude");
        QTEST(plan.waypoints.at(0).speed, "expectedSpeed");
    }

    void fmsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("waypoints");
        QTest::newRow("short form")
            << QByteArray("KSEA 47.449889 -122.311778\n") << "KSEA@47.449889,-122.311778,0/0:1";
        QTest::newRow("short form with a fourth field")
            << QByteArray("I\nKSEA 47.5 -122.5 extra\nKPDX 45.5 -122.5\n")
            << "KSEA@47.500000,-122.500000,0/0:0 KPDX@45.500000,-122.500000,0/0:1";
        QTest::newRow("fix beginning with I")
            << QByteArray("I\nIGOGO 47.4 -122.3\nINDIA 1 2\n")
            << "IGOGO@47.400000,-122.300000,0/0:0 INDIA@1.000000,2.000000,0/0:1";
        QTest::newRow("entries with further fields")
            << QByteArray("11 SUMMA 12000 46.6 -122.2 more fields\n1 KPDX 31 45.5 -122.5\n")
            << "SUMMA@46.600000,-122.200000,12000/0:0 KPDX@45.500000,-122.500000,31/0:1";
        QTest::newRow("empty entries skipped")
            << QByteArray("0 ---- 0 0.000000 0.000000\n1 KSEA 0 1 2\n0 ---- 0 0.000000 0.000000\n")
            << "KSEA@1.000000,2.000000,0/0:1";
        QTest::newRow("short and blank lines skipped")
            << QByteArray("\n   \nA B\n1\nKSEA 1 2\n\t\n") << "KSEA@1.000000,2.000000,0/0:1";
        QTest::newRow("words, nan and inf read as 0")
            << QByteArray("P1 north east\nP2 nan inf\n1 P3 inf 1e999 -nan\n")
            << "P1@0.000000,0.000000,0/0:0 P2@0.000000,0.000000,0/0:2 P3@0.000000,0.000000,0/0:1";
        QTest::newRow("several blanks between fields")
            << QByteArray("  KSEA    1.5   2.5  \n") << "KSEA@1.500000,2.500000,0/0:1";
    }
    void fmsLines()
    {
        QFETCH(QByteArray, content);
        FlightPlan plan;
        flightplanfiles::readFms(content, &plan);
        QTEST(describe(plan), "waypoints");
        QCOMPARE(plan.origin, plan.waypoints.constFirst().ident);
        QCOMPARE(plan.destination, plan.waypoints.constLast().ident);
    }

    void singleWaypointEndsAsDestination()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("one.pln"));
        QVERIFY(writeAll(path, "<FlightPlan><Route><ATCWaypoint id=\"ONE\"/></Route></FlightPlan>"));
        FlightPlanService service;
        QVERIFY(service.importPln(path));
        QCOMPARE(describe(service.currentPlan()), QStringLiteral("ONE@0.000000,0.000000,0/0:1"));
    }
};

QTEST_GUILESS_MAIN(tst_FlightPlanFiles)
#include "tst_flightplanfiles.moc"
