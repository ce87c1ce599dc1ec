/*
 * Checks how flight plans are written to and read from PLN and FMS text. Some tests go through
 * FlightPlanService with real files in a temporary folder, others hand byte arrays straight to the
 * flightplanfiles functions. The sample texts at the top serve as exact expected output, as import
 * input, and as raw material that rows cut or alter to get damaged files, so a change to one
 * sample reaches several tests. Table functions ending in _data supply the rows, and the test
 * function of the same name runs once per row. Waypoints are mostly compared as one string built
 * by describe, which shows a wrong ident, position, altitude, speed or type in a single failure
 * message.
 */
#include "flightplan/flightplanfiles.h"
#include "flightplan/flightplanservice.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

#include <sys/stat.h>

namespace {

// The defaults of 0 for altitude and speed stand for "not given": the program's own PLN leaves out
// the Altitude and Speed elements for such a point, as the ZSPD entry of smallPln shows.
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
    // The longitude of ZSPD is negative here, so the three points cover north with west, south
    // with east, and plain zero. The altitude 12000.9 has to come out as 12000, cut rather than
    // rounded. The last point's -5 and -1 are dropped by the program's own PLN, while the
    // simulators' layout writes the altitude as -000005.00.
    plan.waypoints = {point(QStringLiteral("ZSPD"), 0, 31.1434, -121.5),
                      point(QStringLiteral("A&B<C\"D"), 3, -33.5, 151.25, 12000.9, 250),
                      point(QStringLiteral("ZBAA"), 1, 0, 0, -5, -1)};
    return plan;
}

// Expected bytes of smallPlan in the program's own layout. The third part of WorldPosition stays
// +0000 and the altitude goes into its own element. The type attribute is User whatever the
// waypoint's type, so a reader has to take the ends of the route from the order of the points. Two
// rows of failedImports cut this text at fixed byte positions, so a change of its length moves
// those cuts.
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

// The same plan for the simulators: the layout FSX, Prepar3D and MSFS write and load.
const char smallSimulatorPln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n"
    "    <Descr>AceXML Document</Descr>\n"
    "    <FlightPlan.FlightPlan>\n"
    "        <Title>ZSPD-ZBAA</Title>\n"
    "        <FPType>IFR</FPType>\n"
    "        <CruisingAlt>35000</CruisingAlt>\n"
    "        <DepartureID>ZSPD</DepartureID>\n"
    "        <DepartureLLA>N31° 8' 36.24\",W121° 30' 0.00\",+000000.00</DepartureLLA>\n"
    "        <DestinationID>ZBAA</DestinationID>\n"
    "        <DestinationLLA>N0° 0' 0.00\",E0° 0' 0.00\",-000005.00</DestinationLLA>\n"
    "        <Descr>ZSPD, ZBAA</Descr>\n"
    "        <AppVersion>\n"
    "            <AppVersionMajor>10</AppVersionMajor>\n"
    "            <AppVersionBuild>61472</AppVersionBuild>\n"
    "        </AppVersion>\n"
    "        <ATCWaypoint id=\"ZSPD\">\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>N31° 8' 36.24\",W121° 30' 0.00\",+000000.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>ZSPD</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"A&amp;B&lt;C&quot;D\">\n"
    "            <ATCWaypointType>User</ATCWaypointType>\n"
    "            <WorldPosition>S33° 30' 0.00\",E151° 15' 0.00\",+012000.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>A&amp;B&lt;C\"D</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"ZBAA\">\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>N0° 0' 0.00\",E0° 0' 0.00\",-000005.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>ZBAA</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "    </FlightPlan.FlightPlan>\n"
    "</SimBase.Document>\n";

// The fourth line is one less than the number of entries the reader expects, and an empty "----"
// entry counts as one: 3 here stands for four, met by three waypoints and the first empty entry.
// Idents stay unescaped, since this is no XML. The altitude column is 0.000000 even for the point
// at 12000.9.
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

// A plan without waypoints can still be exported, giving the header, a count of 0 and the four
// empty entries. The way back is closed: failedImports expects this same text to be refused.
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

// FSX (and Prepar3D, which keeps its layout) as its planner saves a plan: the AceXML document,
// the airports in the header, every waypoint with its "id", its kind and its position in degrees,
// minutes and seconds with the altitude in feet, navaids with their region, Windows line ends.
const char fsxPln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "\r\n"
    "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\r\n"
    "    <Descr>AceXML Document</Descr>\r\n"
    "    <FlightPlan.FlightPlan>\r\n"
    "        <Title>KSEA to KPDX</Title>\r\n"
    "        <FPType>IFR</FPType>\r\n"
    "        <RouteType>LowAlt</RouteType>\r\n"
    "        <CruisingAlt>9000</CruisingAlt>\r\n"
    "        <DepartureID>KSEA</DepartureID>\r\n"
    "        <DepartureLLA>N47° 26' 59.60\",W122° 18' 42.40\",+000433.00</DepartureLLA>\r\n"
    "        <DestinationID>KPDX</DestinationID>\r\n"
    "        <DestinationLLA>N45° 35' 19.40\",W122° 35' 51.00\",+000031.00</DestinationLLA>\r\n"
    "        <Descr>KSEA, KPDX</Descr>\r\n"
    "        <DeparturePosition>PARKING 2</DeparturePosition>\r\n"
    "        <DepartureName>Seattle-Tacoma Intl</DepartureName>\r\n"
    "        <DestinationName>Portland Intl</DestinationName>\r\n"
    "        <AppVersion>\r\n"
    "            <AppVersionMajor>10</AppVersionMajor>\r\n"
    "            <AppVersionBuild>61472</AppVersionBuild>\r\n"
    "        </AppVersion>\r\n"
    "        <ATCWaypoint id=\"KSEA\">\r\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\r\n"
    "            <WorldPosition>N47° 26' 59.60\",W122° 18' 42.40\",+000433.00</WorldPosition>\r\n"
    "            <ICAO>\r\n"
    "                <ICAOIdent>KSEA</ICAOIdent>\r\n"
    "            </ICAO>\r\n"
    "        </ATCWaypoint>\r\n"
    "        <ATCWaypoint id=\"SEA\">\r\n"
    "            <ATCWaypointType>VOR</ATCWaypointType>\r\n"
    "            <WorldPosition>N47° 26' 7.34\",W122° 18' 34.62\",+009000.00</WorldPosition>\r\n"
    "            <ATCAirway>V23</ATCAirway>\r\n"
    "            <ICAO>\r\n"
    "                <ICAORegion>K1</ICAORegion>\r\n"
    "                <ICAOIdent>SEA</ICAOIdent>\r\n"
    "            </ICAO>\r\n"
    "        </ATCWaypoint>\r\n"
    "        <ATCWaypoint id=\"WP2\">\r\n"
    "            <ATCWaypointType>User</ATCWaypointType>\r\n"
    "            <WorldPosition>N46° 30' 0.00\",W122° 30' 0.00\",+009000.00</WorldPosition>\r\n"
    "        </ATCWaypoint>\r\n"
    "        <ATCWaypoint id=\"KPDX\">\r\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\r\n"
    "            <WorldPosition>N45° 35' 19.40\",W122° 35' 51.00\",+000031.00</WorldPosition>\r\n"
    "            <ICAO>\r\n"
    "                <ICAOIdent>KPDX</ICAOIdent>\r\n"
    "            </ICAO>\r\n"
    "        </ATCWaypoint>\r\n"
    "    </FlightPlan.FlightPlan>\r\n"
    "</SimBase.Document>\r\n";

// MSFS 2020 as its world map saves a plan: the same document with the procedure and runway
// details on the airports, speed limits and airways on the fixes; south and east.
const char msfs2020Pln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n"
    "    <Descr>AceXML Document</Descr>\n"
    "    <FlightPlan.FlightPlan>\n"
    "        <Title>YSSY to YMML</Title>\n"
    "        <FPType>IFR</FPType>\n"
    "        <RouteType>HighAlt</RouteType>\n"
    "        <CruisingAlt>33000.000</CruisingAlt>\n"
    "        <DepartureID>YSSY</DepartureID>\n"
    "        <DepartureLLA>S33° 56' 46.02\",E151° 10' 38.99\",+000021.00</DepartureLLA>\n"
    "        <DestinationID>YMML</DestinationID>\n"
    "        <DestinationLLA>S37° 40' 24.00\",E144° 50' 35.00\",+000434.00</DestinationLLA>\n"
    "        <Descr>YSSY, YMML</Descr>\n"
    "        <DepartureName>Sydney Kingsford Smith</DepartureName>\n"
    "        <DestinationName>Melbourne</DestinationName>\n"
    "        <AppVersion>\n"
    "            <AppVersionMajor>11</AppVersionMajor>\n"
    "            <AppVersionBuild>282174</AppVersionBuild>\n"
    "        </AppVersion>\n"
    "        <ATCWaypoint id=\"YSSY\">\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>S33° 56' 46.02\",E151° 10' 38.99\",+000021.00</WorldPosition>\n"
    "            <DepartureFP>ABBEY3</DepartureFP>\n"
    "            <RunwayNumberFP>34</RunwayNumberFP>\n"
    "            <RunwayDesignatorFP>LEFT</RunwayDesignatorFP>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>YSSY</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"WOL\">\n"
    "            <ATCWaypointType>VOR</ATCWaypointType>\n"
    "            <WorldPosition>S34° 33' 39.00\",E150° 47' 20.00\",+033000.00</WorldPosition>\n"
    "            <SpeedMaxFP>-1</SpeedMaxFP>\n"
    "            <ICAO>\n"
    "                <ICAORegion>YM</ICAORegion>\n"
    "                <ICAOIdent>WOL</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"TANTA\">\n"
    "            <ATCWaypointType>Intersection</ATCWaypointType>\n"
    "            <WorldPosition>S35° 7' 27.50\",E147° 22' 1.25\",+033000.00</WorldPosition>\n"
    "            <SpeedMaxFP>-1</SpeedMaxFP>\n"
    "            <ATCAirway>H65</ATCAirway>\n"
    "            <ICAO>\n"
    "                <ICAORegion>YM</ICAORegion>\n"
    "                <ICAOIdent>TANTA</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint id=\"YMML\">\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>S37° 40' 24.00\",E144° 50' 35.00\",+000434.00</WorldPosition>\n"
    "            <ArrivalFP>BOOIN1</ArrivalFP>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>YMML</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "    </FlightPlan.FlightPlan>\n"
    "</SimBase.Document>\n";

// MSFS 2024 as it saves a plan: the waypoints carry no "id" attribute, their idents stand only
// under ICAO; the route crosses the prime meridian (W0° … to E2° …).
const char msfs2024Pln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n"
    "    <Descr>AceXML Document</Descr>\n"
    "    <FlightPlan.FlightPlan>\n"
    "        <Title>EGLL - LFPG</Title>\n"
    "        <FPType>IFR</FPType>\n"
    "        <CruisingAlt>24000</CruisingAlt>\n"
    "        <DepartureID>EGLL</DepartureID>\n"
    "        <DepartureLLA>N51° 28' 39.00\",W0° 27' 41.00\",+000083.00</DepartureLLA>\n"
    "        <DestinationID>LFPG</DestinationID>\n"
    "        <DestinationLLA>N49° 0' 35.00\",E2° 32' 52.00\",+000392.00</DestinationLLA>\n"
    "        <Descr>Flight from EGLL to LFPG</Descr>\n"
    "        <AppVersion>\n"
    "            <AppVersionMajor>12</AppVersionMajor>\n"
    "        </AppVersion>\n"
    "        <DepartureDetails>\n"
    "            <RunwayNumberFP>27</RunwayNumberFP>\n"
    "            <RunwayDesignatorFP>RIGHT</RunwayDesignatorFP>\n"
    "            <DepartureFP>DET2F</DepartureFP>\n"
    "        </DepartureDetails>\n"
    "        <ATCWaypoint>\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>N51° 28' 39.00\",W0° 27' 41.00\",+000083.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>EGLL</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint>\n"
    "            <ATCWaypointType>VOR</ATCWaypointType>\n"
    "            <WorldPosition>N51° 18' 14.00\",E0° 35' 50.00\",+024000.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAORegion>EG</ICAORegion>\n"
    "                <ICAOIdent>DET</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint>\n"
    "            <ATCWaypointType>Intersection</ATCWaypointType>\n"
    "            <WorldPosition>N51° 0' 27.80\",E1° 11' 6.40\",+024000.00</WorldPosition>\n"
    "            <ATCAirway>UL9</ATCAirway>\n"
    "            <ICAO>\n"
    "                <ICAORegion>EG</ICAORegion>\n"
    "                <ICAOIdent>KONAN</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "        <ATCWaypoint>\n"
    "            <ATCWaypointType>Airport</ATCWaypointType>\n"
    "            <WorldPosition>N49° 0' 35.00\",E2° 32' 52.00\",+000392.00</WorldPosition>\n"
    "            <ICAO>\n"
    "                <ICAOIdent>LFPG</ICAOIdent>\n"
    "            </ICAO>\n"
    "        </ATCWaypoint>\n"
    "    </FlightPlan.FlightPlan>\n"
    "</SimBase.Document>\n";

// Another planner's file for the simulators: its own data in a comment, positions in decimal
// degrees after the hemisphere letter, one in degrees and decimal minutes.
const char plannerPln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n"
    "  <Descr>AceXML Document</Descr>\n"
    "  <!-- Planner data: cycle=2401|navdata=NAVIGRAPH -->\n"
    "  <FlightPlan.FlightPlan>\n"
    "    <Title>KSEA to KPDX</Title>\n"
    "    <FPType>VFR</FPType>\n"
    "    <RouteType>Direct</RouteType>\n"
    "    <CruisingAlt>4500</CruisingAlt>\n"
    "    <DepartureID>KSEA</DepartureID>\n"
    "    <DepartureLLA>N47.449889,W122.311778,+000433.00</DepartureLLA>\n"
    "    <DestinationID>KPDX</DestinationID>\n"
    "    <DestinationLLA>N45.588722,W122.597500,+000031.00</DestinationLLA>\n"
    "    <Descr>KSEA, KPDX</Descr>\n"
    "    <AppVersion>\n"
    "      <AppVersionMajor>11</AppVersionMajor>\n"
    "      <AppVersionBuild>282174</AppVersionBuild>\n"
    "    </AppVersion>\n"
    "    <ATCWaypoint id=\"KSEA\">\n"
    "      <ATCWaypointType>Airport</ATCWaypointType>\n"
    "      <WorldPosition>N47.449889,W122.311778,+000433.00</WorldPosition>\n"
    "      <ICAO>\n"
    "        <ICAOIdent>KSEA</ICAOIdent>\n"
    "      </ICAO>\n"
    "    </ATCWaypoint>\n"
    "    <ATCWaypoint id=\"LAKE\">\n"
    "      <ATCWaypointType>User</ATCWaypointType>\n"
    "      <WorldPosition>N47° 3.000',W122° 30.000',+004500.00</WorldPosition>\n"
    "      <ICAO>\n"
    "        <ICAOIdent>LAKE</ICAOIdent>\n"
    "      </ICAO>\n"
    "    </ATCWaypoint>\n"
    "    <ATCWaypoint id=\"KPDX\">\n"
    "      <ATCWaypointType>Airport</ATCWaypointType>\n"
    "      <WorldPosition>N45.588722,W122.597500,+000031.00</WorldPosition>\n"
    "      <ICAO>\n"
    "        <ICAOIdent>KPDX</ICAOIdent>\n"
    "      </ICAO>\n"
    "    </ATCWaypoint>\n"
    "  </FlightPlan.FlightPlan>\n"
    "</SimBase.Document>\n";

// A direct flight as some planners save it: the two airports in the header, no waypoint list.
const char headerOnlyPln[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n"
    "    <FlightPlan.FlightPlan>\n"
    "        <Title>KSEA to KPDX</Title>\n"
    "        <DepartureID>KSEA</DepartureID>\n"
    "        <DepartureLLA>N47° 26' 59.60\",W122° 18' 42.40\",+000433.00</DepartureLLA>\n"
    "        <DestinationID>KPDX</DestinationID>\n"
    "        <DestinationLLA>N45° 35' 19.40\",W122° 35' 51.00\",+000031.00</DestinationLLA>\n"
    "    </FlightPlan.FlightPlan>\n"
    "</SimBase.Document>\n";

// X-Plane 11 and 12 as their FMS saves a plan (version 1100): the cycle, the airports with runway
// and procedures, the entry count, then type, ident, via (the airway of the leg, or ADEP, DRCT,
// ADES), altitude, latitude and longitude.
const char xplane1100Fms[] =
    "I\n"
    "1100 Version\n"
    "CYCLE 2013\n"
    "ADEP KSEA\n"
    "DEPRWY RW16L\n"
    "SID SUMMA1\n"
    "SIDTRANS SEA\n"
    "ADES KPDX\n"
    "DESRWY RW10R\n"
    "APP I10R\n"
    "NUMENR 5\n"
    "1 KSEA ADEP 433.000000 47.449889 -122.311778\n"
    "3 SEA DRCT 0.000000 47.435372 -122.309617\n"
    "11 SUMMA V23 12000.000000 46.616806 -122.291028\n"
    "3 BTG V23 11000.000000 45.747750 -122.593578\n"
    "1 KPDX ADES 31.000000 45.588722 -122.597500\n";

// Version 1100 from and to navaids ("DEP"/"DES"), with a latitude/longitude point (type 28),
// Windows line ends and tabs between the fields.
const char navaidsFms[] =
    "A\r\n"
    "1100 Version\r\n"
    "CYCLE 2401\r\n"
    "DEP CTF\r\n"
    "DES PDX\r\n"
    "NUMENR 3\r\n"
    "3\tCTF\tDEP\t0.000000\t46.347003\t-122.787025\r\n"
    "28\t+46.000_-122.700\tDRCT\t6500.000000\t46.000000\t-122.700000\r\n"
    "3\tPDX\tDES\t0.000000\t45.619700\t-122.651400\r\n";

// A local training flight as X-Plane 11's FMS saves it (version 1100), with NUMENR standing for
// the entries that follow, the last of them the destination airport of the ADES line.
QByteArray localFlight1100(int announced, const QList<QByteArray>& entries)
{
    // The ADES line names the same airport as ADEP, which makes the flight a local one, and DESRWY
    // RW07 is what fmsCountRule later expects as runway 07.
    QByteArray text = "I\n1100 Version\nCYCLE 2309\nADEP EDDS\nDEPRWY RW25\nADES EDDS\nDESRWY RW07\n";
    // The announced number is written as given and not taken from the list, so a caller can make
    // the two disagree, for example 8 announced over 6 entries.
    text += "NUMENR " + QByteArray::number(announced) + "\n";
    for (const QByteArray& entry : entries)
        text += entry + "\n";
    return text;
}

// Origin and destination of the local flight are equal in kind, ident, altitude and position and
// differ just in the via column, ADEP against ADES. A reader that looked at the ident alone would
// take the departure for the arrival.
const QByteArray edds1100Origin = "1 EDDS ADEP 1276.000000 48.689877 9.221964";
const QByteArray edds1100Destination = "1 EDDS ADES 1276.000000 48.689877 9.221964";
// Four fixes that stand between the two airports. Rows of fmsCountRule cut the joined list by
// position, so the number of fixes here decides what those cuts leave.
const QList<QByteArray> edds1100Fixes = {"3 SUL DRCT 3500.000000 48.529167 9.218611",
                                         "28 SV001 DRCT 4500.000000 48.400000 9.500000",
                                         "28 SV002 DRCT 4500.000000 48.600000 9.700000",
                                         "2 LBU DRCT 3500.000000 48.906389 9.335000"};

// A file that cannot be opened gives an empty array, the same as an empty file. The comparisons
// with expected text then fail with a visible difference, without a separate check for the open.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives true when the file opened and the full number of bytes was taken. Opening with WriteOnly
// truncates what was there. The QFile is destroyed on return, which closes the file, so the caller
// can import the path straight away.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "ident@lat,lon,alt/speed:type" per waypoint, 6 decimals.
QString describe(const FlightPlan& plan)
{
    // Altitudes are printed without decimals, which rounds them. That makes truncation visible: an
    // altitude of 12000.7 that kept its fraction in the file would appear as 12001, while the
    // round trip expects 12000. Positions are cut to the six decimals that the program's own PLN
    // and FMS output carries.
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
    // The plan gets an origin, a destination and a name that occur in none of the sample files, so
    // anything taken over from a failed import shows up in the comparison.
    service.newPlan(QStringLiteral("KEEP"), QStringLiteral("HOLD"));
    // The plan method gives write access to the plan inside the service, so this assignment
    // changes the held plan itself and not a copy.
    service.plan().name = QStringLiteral("kept");
}

} // namespace

// Qt Test calls the private slots and pairs a slot with its _data function by name, so renaming
// one without the other loses the rows. The tests create their own services, plans and temporary
// folders, and so do not depend on the order in which they run or on what an earlier row left
// behind.
class tst_FlightPlanFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exactText_data()
    {
        // When set, the service's initial plan is exported untouched instead of smallPlan.
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        // Selects between the two PLN layouts. The FMS rows pass false, as that format has a
        // single layout here.
        QTest::addColumn<bool>("forSimulator");
        QTest::newRow("pln") << false << "plan.pln" << QByteArray(smallPln) << false;
        QTest::newRow("pln for the simulators") << false << "sim.pln" << QByteArray(smallSimulatorPln) << true;
        QTest::newRow("fms") << false << "plan.fms" << QByteArray(smallFms) << false;
        QTest::newRow("fms of an empty plan") << true << "empty.fms" << QByteArray(emptyFms) << false;
    }
    void exactText()
    {
        QFETCH(bool, empty);
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        QFETCH(bool, forSimulator);
        // The suffix of the path picks PLN or FMS, and this value picks the layout within PLN.
        const auto layout = forSimulator ? FlightPlanService::PlnLayout::Simulator : FlightPlanService::PlnLayout::Own;
        QTemporaryDir dir;
        FlightPlanService service;
        if (!empty)
            service.plan() = smallPlan();
        // The spy has to exist before the export, because exportFinished is emitted during the
        // call and a spy made later would count nothing.
        QSignalSpy exported(&service, &FlightPlanService::exportFinished);
        const QString path = dir.filePath(file);
        QVERIFY(service.exportToFile(path, layout));
        // Compares whole files byte by byte, so indentation, line ends, the number of decimals and
        // the final line break are part of what is fixed here.
        QCOMPARE(readAll(path), expected);
        // One successful export announces itself exactly once, with the path as it was passed in
        // and true.
        QCOMPARE(exported.count(), 1);
        QCOMPARE(exported.at(0).at(0).toString(), path);
        QCOMPARE(exported.at(0).at(1).toBool(), true);

        // A comma-decimal locale changes nothing in the file.
        const QLocale previous;
        // The default locale belongs to the whole process. With German as the default, number
        // formatting that follows the locale would turn 31.143400 into 31,143400, and the comma
        // would also break the separation of latitude and longitude.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString again = dir.filePath(QStringLiteral("de_") + file);
        // The result is kept and checked later, because a failing QVERIFY returns from the
        // function at once and would leave German as the default for the tests that follow.
        const bool ok = service.exportToFile(again, layout);
        // Put back before the first check that can leave the function.
        QLocale::setDefault(previous);
        QVERIFY(ok);
        QCOMPARE(readAll(again), expected);
    }

    void titleIsTheNameWhenSet()
    {
        FlightPlan plan = smallPlan();
        // Without a name the title is made from origin and destination, ZSPD-ZBAA in smallPln. A
        // set name takes its place entirely.
        plan.name = QStringLiteral("Morning run");
        QVERIFY(flightplanfiles::writePln(plan).contains("Title=\"Morning run\""));
    }

    // Written and read again: the kinds become origin, en-route … destination; only what the format
    // carries comes back.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("forSimulator");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("waypoints");
        // Expected losses in the program's own layout: 12000.7 becomes 12000, and the altitude of
        // -30 and speed of -4 come back as 0 because values below zero are not written. The types
        // 3 and 5 both return as 2, the en-route type. The upper-case suffix must be accepted for
        // writing as well as for reading.
        QTest::newRow("pln, upper-case suffix")
            << "plan.PLN" << false << "ZSPD-ZBAA"
            << "ZSPD@31.143400,121.805200,0/0:0 SHA@31.108333,121.806667,12000/250:2 "
               "A&B<C\"D@-33.500000,-151.250000,0/0:2 ZBAA@40.080100,116.584600,0/0:1";
        // The simulators' layout carries no speeds, and altitudes below sea level (airports) as
        // they are.
        QTest::newRow("pln for the simulators")
            << "sim.pln" << true << "ZSPD-ZBAA"
            << "ZSPD@31.143400,121.805200,0/0:0 SHA@31.108333,121.806667,12000/0:2 "
               "A&B<C\"D@-33.500000,-151.250000,-30/0:2 ZBAA@40.080100,116.584600,0/0:1";
        // FMS has no place for a plan name, so it comes back empty. The writer puts 0 in the
        // altitude column, so SHA loses its 12000 here, and speeds are not part of the entries.
        QTest::newRow("fms, mixed-case suffix")
            << "plan.Fms" << false << ""
            << "ZSPD@31.143400,121.805200,0/0:0 SHA@31.108333,121.806667,0/0:2 "
               "A&B<C\"D@-33.500000,-151.250000,0/0:2 ZBAA@40.080100,116.584600,0/0:1";
    }
    void roundTrip()
    {
        // The expected name and waypoints are not fetched here, since QTEST further down looks up
        // those columns by name.
        QFETCH(QString, file);
        QFETCH(bool, forSimulator);
        QTemporaryDir dir;
        FlightPlanService writer;
        FlightPlan& plan = writer.plan();
        plan.origin = QStringLiteral("ZSPD");
        plan.destination = QStringLiteral("ZBAA");
        // The runway and the SID are set so that their absence after reading proves something:
        // neither layout writes them, and the reader must hand back empty fields.
        plan.runwayOrigin = QStringLiteral("17L");
        plan.sid = QStringLiteral("PIK1A");
        // The positions have more digits than the files keep: 31.10833333 goes out as 31.108333 in
        // the six-decimal layouts. The third point combines characters that need escaping in XML
        // with a negative altitude and a negative speed.
        plan.waypoints = {point(QStringLiteral("ZSPD"), 0, 31.1434, 121.8052),
                          point(QStringLiteral("SHA"), 3, 31.10833333, 121.80666667, 12000.7, 250),
                          point(QStringLiteral("A&B<C\"D"), 5, -33.5, -151.25, -30, -4),
                          point(QStringLiteral("ZBAA"), 1, 40.0801, 116.5846)};
        // Airway, procedure and remarks sit on an en-route point and are expected to be gone
        // afterwards, just like the runway and the SID.
        plan.waypoints[1].airway = QStringLiteral("B221");
        plan.waypoints[1].procedure = QStringLiteral("PIK1A");
        plan.waypoints[1].remarks = QStringLiteral("note");
        const QString path = dir.filePath(file);
        QVERIFY(writer.exportToFile(path, forSimulator ? FlightPlanService::PlnLayout::Simulator
                                                       : FlightPlanService::PlnLayout::Own));

        FlightPlanService reader;
        // Neither format supplies this value, so it has to survive the import. It is checked after
        // reading to show that the import does not simply replace the whole plan with a fresh one.
        reader.plan().cruiseSpeed = 300;
        // Both handlers append to one list, which records the order between two different signals.
        // Two separate spies would give the counts but not which signal came first.
        QStringList order;
        connect(&reader, &FlightPlanService::planChanged, this, [&] { order << QStringLiteral("changed"); });
        // The handler reduces the arguments to 1 or 0, so "finished 1 1" means the same path and
        // success.
        connect(&reader, &FlightPlanService::importFinished, this, [&](const QString& p, bool ok) {
            order << QStringLiteral("finished %1 %2").arg(p == path).arg(ok);
        });
        QVERIFY(reader.importFromFile(path));
        // Listeners hear of the changed plan first and of the finished import second, so a handler
        // of importFinished already finds the new plan in place. One import gives one signal of
        // each kind.
        QCOMPARE(order, QStringList({QStringLiteral("changed"), QStringLiteral("finished 1 1")}));
        const FlightPlan back = reader.currentPlan();
        QTEST(back.name, "name");
        QCOMPARE(back.origin, QStringLiteral("ZSPD"));
        QCOMPARE(back.destination, QStringLiteral("ZBAA"));
        QTEST(describe(back), "waypoints");
        // These fields were filled in the writing service, and nothing in the file may be read as
        // them.
        QVERIFY(back.runwayOrigin.isEmpty() && back.sid.isEmpty());
        for (const FlightWaypoint& wp : back.waypoints)
            QVERIFY(wp.airway.isEmpty() && wp.procedure.isEmpty() && wp.remarks.isEmpty());
        QCOMPARE(back.cruiseSpeed, 300);
        // A creation time is expected although the file carries none, so the import has to supply
        // it.
        QVERIFY(back.created.isValid());
        QVERIFY(back.totalDistance() > 0);
        // Six decimals in the program's dialect; a hundredth of a second (about 0.3 m) for the
        // simulators.
        const double leg = FlightPlanService::distanceNm(31.1434, 121.8052, 31.108333, 121.806667);
        // In seconds, 31.10833333 is written as 31° 6' 30.00" and read back as 31.1083333, about
        // 0.0000003 degrees from the reference. That is some 0.00002 nautical miles, well within
        // the tolerance but not equal, so the exact comparison is kept for the other layouts.
        if (forSimulator)
            QVERIFY(qAbs(back.waypoints.at(1).legDistance - leg) < 0.001);
        else
            QCOMPARE(back.waypoints.at(1).legDistance, leg);
    }

    // Files as the simulators, X-Plane and other planners write them, and the program's own.
    void publishedLayouts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("route"); // origin > destination
        QTest::addColumn<QString>("waypoints");
        // Airways of the waypoints joined by commas, empty ones included, so the string also fixes
        // the number of waypoints: ",,,," stands for five points without an airway.
        QTest::addColumn<QString>("airways");
        // The header count of 5 stands for six entries, which the five points and the one empty
        // line supply. The kind codes 1, 2, 3 and 11 do not survive: the first point becomes type
        // 0, the last type 1, and those between type 2. The elevation of 433 in the altitude
        // column is taken over.
        QTest::newRow("x-plane fms version 3")
            << "route.fms" << QByteArray(xplaneFms) << "" << "KSEA>KPDX"
            << "KSEA@47.449889,-122.311778,433/0:0 SEA@47.435372,-122.309617,0/0:2 "
               "SUMMA@46.616806,-122.291028,12000/0:2 BTG@45.747750,-122.593578,0/0:2 "
               "KPDX@45.588722,-122.597500,31/0:1"
            << ",,,,";
        // In this version the column after the ident names the airway of the leg. V23 is kept,
        // while the markers ADEP, DRCT and ADES give an empty airway.
        QTest::newRow("x-plane 11 fms version 1100")
            << "route.fms" << QByteArray(xplane1100Fms) << "" << "KSEA>KPDX"
            << "KSEA@47.449889,-122.311778,433/0:0 SEA@47.435372,-122.309617,0/0:2 "
               "SUMMA@46.616806,-122.291028,12000/0:2 BTG@45.747750,-122.593578,11000/0:2 "
               "KPDX@45.588722,-122.597500,31/0:1"
            << ",,V23,V23,";
        // Navaids at both ends are treated like airports: the first point becomes the origin and
        // the last the destination. The ident made of coordinates stays whole, sign and underscore
        // included. Tabs separate fields as well as blanks do.
        QTest::newRow("fms version 1100 between navaids")
            << "navaids.fms" << QByteArray(navaidsFms) << "" << "CTF>PDX"
            << "CTF@46.347003,-122.787025,0/0:0 +46.000_-122.700@46.000000,-122.700000,6500/0:2 "
               "PDX@45.619700,-122.651400,0/0:1"
            << ",,";
        // A worked position: 47° 26' 59.60" is 47 + 26/60 + 59.60/3600 = 47.449889, and the letter
        // W makes the longitude negative. The altitude comes from the third part of WorldPosition.
        // The ATCAirway of SEA is not taken over, hence the empty airways.
        QTest::newRow("fsx pln")
            << "fsx.pln" << QByteArray(fsxPln) << "KSEA to KPDX" << "KSEA>KPDX"
            << "KSEA@47.449889,-122.311778,433/0:0 SEA@47.435372,-122.309617,9000/0:2 "
               "WP2@46.500000,-122.500000,9000/0:2 KPDX@45.588722,-122.597500,31/0:1"
            << ",,,";
        // South gives the negative latitude: 33° 56' 46.02" becomes -33.946117. The SpeedMaxFP of
        // -1 is not read as a speed, so the speeds are 0, and the airway H65 on TANTA is left out
        // as in the FSX row.
        QTest::newRow("msfs 2020 pln")
            << "msfs2020.PLN" << QByteArray(msfs2020Pln) << "YSSY to YMML" << "YSSY>YMML"
            << "YSSY@-33.946117,151.177497,21/0:0 WOL@-34.560833,150.788889,33000/0:2 "
               "TANTA@-35.124306,147.367014,33000/0:2 YMML@-37.673333,144.843056,434/0:1"
            << ",,,";
        // The idents come from ICAOIdent, as the waypoints have no id attribute. At W0° 27' 41.00"
        // the degrees are zero, so the sign has to come from the letter: 27/60 + 41/3600 =
        // 0.461389, taken as negative. A sign tied to the degree number would be lost here.
        QTest::newRow("msfs 2024 pln without ids")
            << "msfs2024.pln" << QByteArray(msfs2024Pln) << "EGLL - LFPG" << "EGLL>LFPG"
            << "EGLL@51.477500,-0.461389,83/0:0 DET@51.303889,0.597222,24000/0:2 "
               "KONAN@51.007722,1.185111,24000/0:2 LFPG@49.009722,2.547778,392/0:1"
            << ",,,";
        // Two notations occur in one file: decimal degrees for the airports, and 47° 3.000' for
        // LAKE, which is 47 + 3/60 = 47.05. The comment in the XML has to be passed over without
        // effect.
        QTest::newRow("planner pln, decimal degrees and minutes")
            << "planner.pln" << QByteArray(plannerPln) << "KSEA to KPDX" << "KSEA>KPDX"
            << "KSEA@47.449889,-122.311778,433/0:0 LAKE@47.050000,-122.500000,4500/0:2 "
               "KPDX@45.588722,-122.597500,31/0:1"
            << ",,";
        // With no waypoint list, the two points are made from the header's idents and positions,
        // so the route still has an origin and a destination.
        QTest::newRow("pln of the two airports only")
            << "direct.pln" << QByteArray(headerOnlyPln) << "KSEA to KPDX" << "KSEA>KPDX"
            << "KSEA@47.449889,-122.311778,433/0:0 KPDX@45.588722,-122.597500,31/0:1" << ",";
        // The altitude of 12000 comes from the Altitude element although the third part of
        // WorldPosition says +0000. The reader recognises this layout and the simulators' from the
        // content, since the suffix is the same.
        QTest::newRow("the program's own pln")
            << "own.pln" << QByteArray(smallPln) << "ZSPD-ZBAA" << "ZSPD>ZBAA"
            << "ZSPD@31.143400,-121.500000,0/0:0 A&B<C\"D@-33.500000,151.250000,12000/250:2 "
               "ZBAA@0.000000,0.000000,0/0:1"
            << ",,";
    }
    void publishedLayouts()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(writeAll(path, content));
        FlightPlanService service;
        // The service's own message is shown when an import fails unexpectedly, which tells which
        // row broke and why.
        QVERIFY2(service.importFromFile(path), qPrintable(service.importError()));
        const FlightPlan plan = service.currentPlan();
        QTEST(plan.name, "name");
        QTEST(plan.origin + QLatin1Char('>') + plan.destination, "route");
        QTEST(describe(plan), "waypoints");
        QStringList airways;
        for (const FlightWaypoint& wp : plan.waypoints)
            airways << wp.airway;
        // QTEST compares with the column of the given name in the current row, here the joined
        // airways.
        QTEST(airways.join(QLatin1Char(',')), "airways");
        // The files hold no distances, so a total above zero shows that the legs were worked out
        // from the positions that were read.
        QVERIFY(plan.totalDistance() > 0);
    }

    // Whatever the file holds, a failed import leaves the plan and emits nothing.
    void failedImports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // null: no file is written
        QTest::addColumn<QString>("reason");     // a part of the message for the user
        // Rows without a reason ask just for some message. Rows with one also fix a part of its
        // wording, which is shown to the user.
        QTest::newRow("missing pln") << "missing.pln" << QByteArray() << QString();
        QTest::newRow("missing fms") << "missing.fms" << QByteArray() << QString();
        // The test creates "blocker" as a regular file, so nothing can exist below it and opening
        // the path fails for a reason other than a plainly absent file.
        QTest::newRow("parent is a file") << "blocker/plan.pln" << QByteArray() << QString();
        // The test creates a folder of this name: a path that exists and has the right suffix, but
        // holds no readable bytes.
        QTest::newRow("folder named .pln") << "folder.pln" << QByteArray() << QString();
        // The content is a good PLN, yet the suffix alone decides the format, and xml is not one
        // of the known ones. The next row shows the same for a name without a suffix.
        QTest::newRow("unknown suffix") << "plan.xml" << QByteArray(smallPln) << QString();
        QTest::newRow("no suffix") << "plan" << QByteArray(smallFms) << QString();
        // An array made from "" is empty but not null. The test therefore writes a file of zero
        // bytes here, while the rows with a default-constructed array write no file.
        QTest::newRow("empty pln") << "empty.pln" << QByteArray("") << QString();
        QTest::newRow("empty fms") << "empty.fms" << QByteArray("") << QString();
        // The last 40 bytes hold the closing tags. The text left ends in "</" of the last
        // waypoint's end tag, with the three positions still complete. Points already read must
        // not be accepted from a document that ends too early.
        QTest::newRow("cut-off pln") << "cut.pln" << QByteArray(smallPln).left(int(qstrlen(smallPln)) - 40) << QString();
        // Byte 330 lies inside the first WorldPosition, just after "N31.14340", so not even one
        // point is complete.
        QTest::newRow("cut inside the first waypoint") << "cut2.pln" << QByteArray(smallPln).left(330) << QString();
        QTest::newRow("not xml") << "text.pln" << QByteArray("I\n3 version\n1 ZSPD 0 31 121\n") << QString();
        // A departure ident without a position is not enough to build a route from, unlike the
        // header with positions in headerOnlyPln.
        QTest::newRow("pln without waypoints")
            << "none.pln" << QByteArray("<FlightPlan Title=\"x\"><Departure><AirportIdent>ZSPD</AirportIdent>"
                                        "</Departure><Route/></FlightPlan>") << QString();
        // The input is produced by the writer itself: what it writes for an empty plan is
        // well-formed but holds no waypoint, and importing it must not wipe the plan in hand.
        QTest::newRow("pln of an empty plan")
            << "emptyplan.pln" << flightplanfiles::writePln(FlightPlan()) << QString();
        QTest::newRow("fms of an empty plan") << "emptyplan.fms" << QByteArray(emptyFms) << QString();
        // The header is complete and announces entries, but none follow.
        QTest::newRow("fms cut after the header") << "cut.fms" << QByteArray("I\n3 version\n1\n3\n") << QString();
        QTest::newRow("fms of short lines") << "short.fms" << QByteArray("I\nA B\n\n1\nX\n") << QString();
        // The length is passed explicitly because the text starts with a zero byte. Without it the
        // array would be taken as a C string and end up empty.
        QTest::newRow("binary pln") << "binary.pln" << QByteArray("\x00\xff\xfe<\x01", 5) << QString();
        // The two bytes in the id are no valid UTF-8 sequence although the declaration promises
        // UTF-8. The position itself is fine, so the refusal must come from the encoding.
        QTest::newRow("non-utf-8 pln")
            << "latin.pln" << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><FlightPlan><Route>"
                                         "<ATCWaypoint id=\"\xe9\xff\"><WorldPosition>N1,E1</WorldPosition>"
                                         "</ATCWaypoint></Route></FlightPlan>") << QString();
        // The line is 17 bytes long, so the limit divided by 17, plus one, is the smallest repeat
        // count that goes past it whatever the remainder. Working from the constant keeps the row
        // right when the limit changes.
        QTest::newRow("too large fms")
            << "large.fms" << QByteArray("KSEA 47.4 -122.3\n").repeated(int(FlightPlanService::maxPlanFileBytes / 17 + 1)) << QString();

        // Files that are not plans, or plans with a position that cannot be read.
        QTest::newRow("readme offered as fms")
            << "README.fms"
            << QByteArray("Flight plans\n\nCopy the .fms files into X-Plane 11/Output/FMS plans and load them\n"
                          "in the GPS of the aircraft. See the manual for more.\n")
            << "不是 FMS 飞行计划文件";
        // A saved error page can arrive under a plan's name. It has many short text lines, and the
        // missing FMS header has to give the reason rather than some line further down.
        QTest::newRow("html page offered as fms")
            << "page.fms"
            << QByteArray("<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                          "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p>\n"
                          "</body></html>\n")
            << "不是 FMS 飞行计划文件";
        // The first line and the entries would be readable, but without the version line the file
        // is not taken for an FMS plan.
        QTest::newRow("fms without its version line")
            << "noversion.fms" << QByteArray("I\nKSEA 47.449889 -122.311778\nKPDX 45.588722 -122.5975\n")
            << "不是 FMS 飞行计划文件";
        // The header has the right form, so the message names the version number it found instead
        // of calling the file no plan.
        QTest::newRow("fms of an unknown version")
            << "v9.fms" << QByteArray("I\n9 version\n1\n1\n1 KSEA 0 47.4 -122.3\n") << "不支持的 FMS 版本：9";
        // The short form of ident, latitude and longitude is accepted below a header, as fmsLines
        // shows, but a file consisting of it alone is refused.
        QTest::newRow("fms short form without a header")
            << "short.fms" << QByteArray("KSEA 47.449889 -122.311778\n") << "不是 FMS 飞行计划文件";
        QTest::newRow("fms 1100 entry with words for a position")
            << "words.fms" << QByteArray("I\n1100 Version\nCYCLE 2013\nNUMENR 1\n1 KSEA ADEP 433 north west\n")
            << "第 5 行";
        // One column short, the fields shift: 433 would stand as the via, 47.4 as the altitude and
        // -122.3 as the latitude, with nothing left for the longitude. The entry is refused rather
        // than guessed at.
        QTest::newRow("fms 1100 entry without its via column")
            << "novia.fms" << QByteArray("I\n1100 Version\nCYCLE 2013\nNUMENR 1\n1 KSEA 433 47.4 -122.3\n")
            << "第 5 行";
        // Number parsers commonly accept "nan" and "inf", and 1e999 is beyond the range of a
        // double. None of these may end up as a coordinate.
        QTest::newRow("fms 3 entries with nan and inf")
            << "nan.fms" << QByteArray("I\n3 version\n1\n1\n1 P3 inf nan 1e999\n") << "第 5 行";
        // A latitude of 95.0 is a proper number but lies outside -90 to 90.
        QTest::newRow("fms latitude beyond the pole")
            << "pole.fms" << QByteArray("I\n3 version\n1\n1\n1 KSEA 0 95.0 -122.3\n") << "第 5 行";
        // Just the longitude of WP2 is spoiled, and the message has to name that waypoint. The
        // replaced text must occur in fsxPln exactly as written here, or the file would stay
        // intact and import.
        QTest::newRow("pln with an unreadable position")
            << "unreadable.pln" << QByteArray(fsxPln).replace("N46° 30' 0.00\",W122° 30' 0.00\"", "N46° 30' 0.00\",somewhere")
            << "WP2";
        // One good waypoint does not save the file: TWO has no WorldPosition at all, and it is not
        // silently dropped or put at zero.
        QTest::newRow("pln waypoint without a position")
            << "noposition.pln"
            << QByteArray("<FlightPlan><Route><ATCWaypoint id=\"ONE\"><WorldPosition>N1,E1</WorldPosition>"
                          "</ATCWaypoint><ATCWaypoint id=\"TWO\"/></Route></FlightPlan>")
            << "TWO";
        // The waypoint has an ICAO ident and region but no position. A plain import has nothing
        // that could place it, so it refuses the file and names JOT. How the reader lists such
        // points is tested in unplacedWaypointsListed.
        QTest::newRow("msfs 2024 waypoints known by ident only")
            << "efb.pln"
            << QByteArray("<SimBase.Document><FlightPlan.FlightPlan><DepartureID>KDPA</DepartureID>"
                          "<DestinationID>KSTL</DestinationID><ATCWaypoint><ATCWaypointType>VOR</ATCWaypointType>"
                          "<ICAO><ICAORegion>K5</ICAORegion><ICAOIdent>JOT</ICAOIdent></ICAO></ATCWaypoint>"
                          "</FlightPlan.FlightPlan></SimBase.Document>")
            << "JOT";
        // Seconds of 67.80 could be carried into the minutes arithmetically, but they point to a
        // damaged value and are refused.
        QTest::newRow("pln with seconds past 60")
            << "seconds.pln" << QByteArray(msfs2024Pln).replace("51° 0' 27.80\"", "51° 0' 67.80\"") << "KONAN";
        // Cut off at a line end: the last entry left would pass for the destination.
        QTest::newRow("fms 3 cut off at a line end")
            << "cut3.fms"
            << QByteArray("I\n3 version\n1\n4\n1 KSEA 433.000000 47.449889 -122.311778\n"
                          "3 SEA 0.000000 47.435372 -122.309617\n11 SUMMA 12000.000000 46.616806 -122.291028\n")
            << "文件头说有 5 个条目，只找到 3 个";
        // In version 1100 NUMENR is the number of entries itself, so 4 means four, whereas version
        // 3 writes one less. The last entry left, SEA, is not the destination KPDX, so the file
        // counts as cut off.
        QTest::newRow("fms 1100 cut off at a line end")
            << "cut1100.fms"
            << QByteArray("I\n1100 Version\nCYCLE 2013\nADEP KSEA\nADES KPDX\nNUMENR 4\n"
                          "1 KSEA ADEP 433.000000 47.449889 -122.311778\n3 SEA DRCT 0.000000 47.435372 -122.309617\n")
            << "文件头说有 4 个条目，只找到 2 个";
        // Bounds crossed: reading stops there, before the bad line behind them.
        QTest::newRow("fms of more than 5000 entries")
            << "many.fms" << QByteArray("I\n3 version\n") + QByteArray("WPT 1.5 2.5\n").repeated(5001) + "BAD x y\n"
            << "超过 5000 个";
        // The announced number alone is enough to refuse the file. The entry behind it has words
        // for a position, so a reader that went on would complain about that line instead.
        QTest::newRow("fms 1100 announcing more than 5000 entries")
            << "announced.fms" << QByteArray("I\n1100 Version\nNUMENR 6000\n1 KSEA ADEP 0 north west\n")
            << "超过 5000 个";
        // The 5000 in the header stands for 5001 entries and is therefore just past the limit. The
        // unreadable entry again shows that reading stopped before it.
        QTest::newRow("fms 3 announcing more than 5000 entries")
            << "announced3.fms" << QByteArray("I\n3 version\n1\n5000\n1 KSEA 0 north west\n") << "超过 5000 个";
        // After 5001 good waypoints comes one with an unreadable position. The message must speak
        // of the limit and not of BAD, which proves that the rest was not worked through.
        QTest::newRow("pln of more than 5000 waypoints")
            << "many.pln"
            << QByteArray("<FlightPlan><Route>")
                   + QByteArray("<ATCWaypoint id=\"P\"><WorldPosition>N1,E1</WorldPosition></ATCWaypoint>").repeated(5001)
                   + "<ATCWaypoint id=\"BAD\"><WorldPosition>x</WorldPosition></ATCWaypoint></Route></FlightPlan>"
            << "超过 5000 个";
        // Sixty-five open elements are one more than allowed. The "<<<" behind them is no XML, so
        // a reader that went further would report a syntax error instead of the depth.
        QTest::newRow("pln nested deeper than 64")
            << "deep.pln" << QByteArray("<a>").repeated(65) + "<<<" << "嵌套超过 64 层";
        // Blanks after the root element are allowed in XML, so the plan would be readable. The
        // padding alone is 4 x 1024 x 1024 = 4194304 bytes, and the plan's own text takes the file
        // past the limit.
        QTest::newRow("pln over 4 MiB")
            << "padded.pln" << QByteArray(smallPln) + QByteArray(4 * 1024 * 1024, ' ') << "文件大于 4194304 字节";
        // A word after the seconds makes the departure position unreadable. Since this file has no
        // waypoint list, the header position is needed, and the message names the airport it
        // belongs to.
        QTest::newRow("pln departure position unreadable")
            << "lla.pln" << QByteArray(headerOnlyPln).replace("W122° 18' 42.40\"", "W122° 18' 42.40\" east") << "KSEA";
    }

    void failedImports()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Both obstacles are made for every row, which keeps the function free of special cases.
        // Rows that do not name them are not affected.
        QVERIFY(writeAll(dir.filePath(QStringLiteral("blocker")), "a regular file"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pln")));
        const QString path = dir.filePath(file);
        // A null array means that the path stays absent, or is the folder made above. An empty
        // array that is not null is written as an empty file.
        if (!content.isNull())
            QVERIFY(writeAll(path, content));

        FlightPlanService service;
        holdKeptPlan(service);
        // A copy taken before the attempt, so that the comparison at the end is not made against
        // the same object.
        const FlightPlan before = service.currentPlan();
        // The spies are set up after the kept plan, so signals from creating that plan are not
        // counted.
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        QSignalSpy finished(&service, &FlightPlanService::importFinished);
        QVERIFY(!service.importFromFile(path));
        // A failure gives neither signal, so importFinished is not sent with false either. The
        // result of the call and importError carry the news.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!service.importError().isEmpty());
        // The full message is printed on a mismatch, since it tells which other check refused the
        // file first.
        QVERIFY2(service.importError().contains(reason), qPrintable(service.importError()));
        const FlightPlan after = service.currentPlan();
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.origin, before.origin);
        QCOMPARE(describe(after), describe(before));
        // The creation time shows that the plan was left alone and not rebuilt with equal
        // contents.
        QCOMPARE(after.created, before.created);
    }

    // An import brings the file's own runways, procedures and cruise altitude; what the file does
    // not name is cleared, never left from the plan before. The aircraft and speed stay.
    void importReplacesChoices_data()
    {
        // Before the import the test fills the plan with old runways, procedures and a cruise
        // altitude of 31000, so the expected values tell apart what is replaced, what is cleared
        // and what is kept.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        // Written as origin>destination SID/STAR/approach. A plan without any of them gives ">
        // //".
        QTest::addColumn<QString>("choices"); // runways, SID, STAR, approach
        QTest::addColumn<int>("cruise");
        // The runway lines lose their RW prefix: RW16L becomes 16L. The file has no STAR line, so
        // the old STAR has to disappear, hence the two slashes in a row. Entry altitudes such as
        // 12000 are not taken for a cruise altitude, and the 31000 from before stays.
        QTest::newRow("fms 1100 naming runways and procedures")
            << "route.fms" << QByteArray(xplane1100Fms) << "16L>10R SUMMA1//I10R" << 31000;
        // The counterpart of the row above: a STAR and no SID, so the old SID is cleared. RW13
        // shows a runway without a side letter.
        QTest::newRow("fms 1100 with a STAR")
            << "star.fms"
            << QByteArray("I\n1100 Version\nCYCLE 1710\nADEP KCUB\nDEPRWY RW13\nADES KRDU\nDESRWY RW05L\n"
                          "STAR TWIN3\nAPP I05L\nNUMENR 2\n1 KCUB ADEP 0.000000 33.970470 -80.995247\n"
                          "1 KRDU ADES 435.000000 35.877640 -78.787476\n")
            << "13>05L /TWIN3/I05L" << 31000;
        // This version has no lines for runways or procedures, so the old ones are cleared rather
        // than mixed with the new route.
        QTest::newRow("fms 3 naming nothing") << "route.fms" << QByteArray(xplaneFms) << "> //" << 31000;
        // The runway is put together from number 34 and the designator LEFT on the departure
        // airport. The DepartureFP and ArrivalFP names in that file are not taken as SID and STAR.
        // The altitude "33000.000" is read with its decimals and stored as 33000.
        QTest::newRow("msfs 2020 pln with its cruise altitude and departure runway")
            << "route.pln" << QByteArray(msfs2020Pln) << "34L> //" << 33000;
        // The DeparturePosition of this file is a parking spot, so it yields no runway, while
        // CruisingAlt replaces the old 31000.
        QTest::newRow("fsx pln with its cruise altitude") << "route.pln" << QByteArray(fsxPln) << "> //" << 9000;
        // The program's own layout has no cruise altitude. Unlike runways and procedures, the old
        // value is kept in that case and not cleared.
        QTest::newRow("own pln without one") << "route.pln" << QByteArray(smallPln) << "> //" << 31000;
    }
    void importReplacesChoices()
    {
        FlightPlanService service;
        service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        // Old choices that occur in none of the files. If one of them appears in the result, it
        // was left over from the plan before.
        service.setRunwayOrigin(QStringLiteral("35L"));
        service.setRunwayDest(QStringLiteral("36R"));
        // The procedures are set through the service together with a waypoint each, as a user's
        // choice would be, and not just as names in the plan.
        service.setSid(QStringLiteral("OLD1"), {point(QStringLiteral("S1"), 3, 31, 121)});
        service.setStar(QStringLiteral("OLD2"), {point(QStringLiteral("S2"), 4, 39, 116)});
        service.setApproach(QStringLiteral("OLD3"), {point(QStringLiteral("A1"), 5, 40, 116)});
        service.plan().cruiseAltitude = 31000;
        // Speed and aircraft type belong to the user's setup and not to the route, so they have to
        // come through an import unchanged.
        service.plan().cruiseSpeed = 420;
        service.plan().aircraftType = QStringLiteral("A320");
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(writeAll(path, content));
        QVERIFY2(service.importFromFile(path), qPrintable(service.importError()));
        const FlightPlan plan = service.currentPlan();
        // Five fields are joined into one string, so a value that lands in the wrong field is
        // caught as well as a wrong value.
        QTEST(QStringLiteral("%1>%2 %3/%4/%5").arg(plan.runwayOrigin, plan.runwayDest, plan.sid, plan.star, plan.approach),
              "choices");
        QTEST(plan.cruiseAltitude, "cruise");
        QCOMPARE(plan.cruiseSpeed, 420);
        QCOMPARE(plan.aircraftType, QStringLiteral("A320"));
    }

    // MSFS 2024 leaves out the positions its own data knows: the reader lists them for placing,
    // with the header's airports added where the route lacks them; alone it refuses them by name.
    void unplacedWaypointsListed()
    {
        // Three cases in one route: TOBIS without a position, DET with one, and LCY without one
        // but with the airport it belongs to. The two header airports have no position and do not
        // appear among the waypoints.
        const QByteArray doc =
            "<SimBase.Document><FlightPlan.FlightPlan><DepartureID>EKRK</DepartureID>"
            "<DestinationID>EGLC</DestinationID><CruisingAlt>43000</CruisingAlt>"
            "<ATCWaypoint><ATCWaypointType>Intersection</ATCWaypointType><ICAO><ICAORegion>EK</ICAORegion>"
            "<ICAOIdent>TOBIS</ICAOIdent></ICAO></ATCWaypoint>"
            "<ATCWaypoint><ATCWaypointType>VOR</ATCWaypointType><WorldPosition>N51° 18' 14.00\",E0° 35' 50.00\","
            "+024000.00</WorldPosition><ICAO><ICAORegion>EG</ICAORegion><ICAOIdent>DET</ICAOIdent></ICAO></ATCWaypoint>"
            "<ATCWaypoint><ATCWaypointType>NDB</ATCWaypointType><ICAO><ICAORegion>EG</ICAORegion>"
            "<ICAOIdent>LCY</ICAOIdent><ICAOAirport>EGLC</ICAOAirport></ICAO></ATCWaypoint>"
            "</FlightPlan.FlightPlan></SimBase.Document>";
        FlightPlan plan;
        QString error;
        // Passing this object changes what the reader does with points that have no position: it
        // lists them here and succeeds, instead of refusing the document.
        flightplanfiles::ReadDetails details;
        QVERIFY2(flightplanfiles::readPln(doc, &plan, &error, &details), qPrintable(error));
        // The header airports were added at both ends, giving five points. Those without a
        // position stand at 0,0 for the time being, and just DET has real coordinates. These zeros
        // must not be used as positions before the list of unplaced points has been dealt with.
        QCOMPARE(describe(plan), QStringLiteral("EKRK@0.000000,0.000000,0/0:0 TOBIS@0.000000,0.000000,0/0:2 "
                                                "DET@51.303889,0.597222,24000/0:2 LCY@0.000000,0.000000,0/0:2 "
                                                "EGLC@0.000000,0.000000,0/0:1"));
        QStringList listed;
        // One text per listed point: index, ident, kind, region, airport, and 1 for optional.
        for (const flightplanfiles::ReadDetails::Unplaced& u : details.unplaced)
            listed << QStringLiteral("%1:%2:%3:%4:%5:%6").arg(u.index).arg(u.ident, u.kind, u.region, u.airport).arg(int(u.optional));
        // The indexes refer to the finished plan and not to the order in the file: TOBIS comes
        // first in the file but has index 1, since EKRK was put before it. Index 2 is absent
        // because DET has its position. The added airports are marked optional, the fixes of the
        // route are not.
        QCOMPARE(listed, QStringList({QStringLiteral("0:EKRK:Airport:::1"), QStringLiteral("1:TOBIS:Intersection:EK::0"),
                                      QStringLiteral("3:LCY:NDB:EG:EGLC:0"), QStringLiteral("4:EGLC:Airport:::1")}));
        // The flag tells a cruise altitude named in the file apart from a field that merely holds
        // its default. It lets an importer keep the old altitude when the file names none.
        QVERIFY(details.hasCruiseAltitude);
        QCOMPARE(plan.cruiseAltitude, 43000);

        // Nobody placed them: the header airports are left out, the fixes refuse the import.
        QVERIFY(!flightplanfiles::settleUnplaced(&plan, details.unplaced, &error));
        // Both fixes are named together and in route order, so the user learns of them at once and
        // not one per attempt.
        QVERIFY2(error.contains(QLatin1String("TOBIS, LCY")), qPrintable(error));
        FlightPlan alone;
        // Without the details object a caller has no way to learn of unplaced points, so the same
        // document is refused outright.
        QVERIFY(!flightplanfiles::readPln(doc, &alone, &error));
        QVERIFY2(error.contains(QLatin1String("TOBIS")), qPrintable(error));
    }

    void failedExports_data()
    {
        QTest::addColumn<QString>("file");
        // The special value -2 leaves the real writer in place. -1 imitates a write error, and 10
        // a device that takes ten bytes and then no more.
        QTest::addColumn<int>("writeResult"); // -2: the real write; otherwise what the seam returns
        QTest::addColumn<QString>("ident");    // of the middle waypoint
        const QString plain = QStringLiteral("PIKAS");
        // The target folder is really a regular file, so no file can be created there. These rows
        // also have no old file whose content could be compared.
        QTest::newRow("pln, parent is a file") << "blocker/plan.pln" << -2 << plain;
        QTest::newRow("fms, parent is a file") << "blocker/plan.fms" << -2 << plain;
        // The suffix decides the format for exports too. An unknown one is refused, and the file
        // already at that path stays as it is.
        QTest::newRow("unknown suffix") << "plan.txt" << -2 << plain;
        QTest::newRow("pln, write fails") << "plan.pln" << -1 << plain;
        QTest::newRow("fms, write fails") << "plan.fms" << -1 << plain;
        // A write that returns fewer bytes than it was given is no success, although the value is
        // not negative. A check for errors below zero alone would let a truncated plan replace the
        // old file.
        QTest::newRow("pln, short write") << "plan.pln" << 10 << plain;
        // The character U+0001 is not allowed in XML 1.0, not even escaped. Writing it would
        // produce a file that the reader could not open again, so the export is refused.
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
        // A recognisable earlier file at the target, to show that a failed export does not destroy
        // it.
        const QByteArray old("the old file\n");
        if (!file.startsWith(QLatin1String("blocker")))
            QVERIFY(writeAll(path, old));

        FlightPlanService service;
        service.plan() = smallPlan();
        // The middle waypoint is changed because it is neither the origin nor the destination, so
        // the control character enters the file through a waypoint alone.
        service.plan().waypoints[1].ident = ident;
        // The replacement writer is installed just for the rows that simulate a failure. It
        // captures the number by value, as the service keeps the function beyond this block.
        if (writeResult != -2) {
            service.setFileWriter([writeResult](QIODevice& device, const QByteArray& bytes) -> qint64 {
                if (writeResult < 0)
                    return writeResult;
                // Writes the first bytes for real and returns their number, so the output device
                // truly holds a partial plan when the export has to give up.
                return device.write(bytes.left(writeResult));
            });
        }
        QSignalSpy exported(&service, &FlightPlanService::exportFinished);
        QVERIFY(!service.exportToFile(path));
        // As with imports, a failure sends no finished signal. The result of the call is what
        // tells.
        QCOMPARE(exported.count(), 0);
        if (!file.startsWith(QLatin1String("blocker")))
            QCOMPARE(readAll(path), old);
        // Counts the files to catch leftovers such as a half-written temporary file: "blocker"
        // alone in the rows that point below it, otherwise "blocker" and the old plan.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), file.startsWith(QLatin1String("blocker")) ? 1 : 2);
    }

    void exportReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plan.fms"));
        // The old file is made longer than the new text on purpose. If the bytes were merely
        // written over its beginning, the old tail would remain and the comparison would fail.
        QVERIFY(writeAll(path, QByteArray("an older and much longer file than the plan would be\n").repeated(20)));
        FlightPlanService service;
        service.plan() = smallPlan();
        // Calls the FMS export directly instead of letting the suffix choose, so this entry point
        // is covered as well.
        QVERIFY(service.exportFms(path));
        QCOMPARE(readAll(path), QByteArray(smallFms));
    }

    // Every entry of a written FMS file reads back as one entry, whatever its ident holds.
    void fmsIdentsStayOneField_data()
    {
        // The fields of an FMS entry are separated by white space and the entries by line breaks.
        // Such characters in an ident would shift the columns or start a new entry.
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("written");
        QTest::newRow("blank") << "MY POINT" << "MY_POINT";
        // Written as it is, this ident would split the entry over three lines, the middle one
        // looking like the file's first header line. The replacement is one underscore per
        // character.
        QTest::newRow("line break") << "A\nI\nB" << "A_I_B";
        // A control character that is no white space is replaced as well, so the ident ends in an
        // underscore.
        QTest::newRow("tab and control") << "A\tB\x01" << "A_B_";
        // An empty ident would leave a gap that reading takes for ordinary spacing, and the
        // altitude would move into the ident's place. The underscore holds the column.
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
        // Goes through text in memory, as just the agreement between writer and reader matters
        // here.
        flightplanfiles::readFms(flightplanfiles::writeFms(plan), &back);
        QCOMPARE(back.waypoints.size(), 3);
        QCOMPARE(back.waypoints.at(1).ident, written);
        // The coordinates follow the ident in the entry, so a shift by one field would show here
        // even if the number of waypoints were right.
        QCOMPARE(back.waypoints.at(1).lat, -33.5);
        QCOMPARE(back.waypoints.at(1).lon, 151.25);
    }

    // Positions as the program, the simulators and other planners write them. A position that is
    // none of these is refused, never read as 0 (rows marked "refused").
    void worldPositions_data()
    {
        // The text is placed inside a WorldPosition element as it stands, so the rows test the
        // whole field with its two or three parts and not a single coordinate.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("altitude");
        QTest::newRow("letters") << "N31.5,E121.25,+0000" << true << 31.5 << 121.25 << 0.0;
        QTest::newRow("south and west") << "S31.5,W121.25,+0000" << true << -31.5 << -121.25 << 0.0;
        // Without letters the sign of the number counts, and the order of the parts tells latitude
        // from longitude.
        QTest::newRow("no hemisphere letters") << "31.5,-121.25,+0000" << true << 31.5 << -121.25 << 0.0;
        QTest::newRow("signed without letters") << "-31.5,121.25" << true << -31.5 << 121.25 << 0.0;
        QTest::newRow("surrounding blanks") << "  N31.5,E121.25  " << true << 31.5 << 121.25 << 0.0;
        // Worked through: 8/60 + 37.20/3600 = 0.1436667, so the latitude is 31.1436667. The
        // altitude has leading zeros and decimals, as the simulators write it.
        QTest::newRow("degrees, minutes, seconds")
            << "N31° 8' 37.20\",E121° 47' 33.60\",+000013.00" << true << 31.1436666666666667 << 121.7926666666666667
            << 13.0;
        // The longitude has zero degrees and is still west, so the letter decides the sign. The
        // altitude carries its own sign.
        QTest::newRow("south and west in seconds")
            << "S33° 56' 46.02\",W0° 27' 41.00\",-000011.50" << true << -33.9461166666666667 << -0.4613888888888889
            << -11.5;
        // The last part of a coordinate may have decimals: 3.5 minutes are 0.0583333 degrees.
        // Seconds may be left out.
        QTest::newRow("degrees and decimal minutes") << "N47° 3.5',W122° 30'" << true << 47.0583333333333333 << -122.5
                                                      << 0.0;
        // A blank between degrees and minutes is enough when the degree sign is absent.
        QTest::newRow("without the degree sign") << "N47 3' 30\",W122 30' 0\"" << true << 47.0583333333333333
                                                  << -122.5 << 0.0;
        // An altitude that cannot be read becomes 0 and the point is kept. Latitude and longitude
        // are treated strictly, since a wrong zero there would move the point.
        QTest::newRow("unreadable altitude") << "N1,E2,high" << true << 1.0 << 2.0 << 0.0;
        QTest::newRow("letters are case-sensitive, refused") << "n31.5,w121.25" << false << 0.0 << 0.0 << 0.0;
        // The letters fix the axis. Swapped parts are refused and not put in order, even though
        // the numbers would fit.
        QTest::newRow("letters of the other axis, refused") << "E31.5,N121.25" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("one part, refused") << "N31.5" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("empty parts, refused") << ",," << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("nan and inf, refused") << "Nnan,Einf" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("words, refused") << "Nabc,Edef" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("latitude beyond 90, refused") << "N90.5,E1" << false << 0.0 << 0.0 << 0.0;
        // The range is checked on the combined value: 180 degrees are allowed, but the added 0.01
        // seconds go past the limit.
        QTest::newRow("longitude beyond 180, refused") << "N1,W180° 0' 0.01\"" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("minutes past 60, refused") << "N31° 61' 0\",E1" << false << 0.0 << 0.0 << 0.0;
        // Degree marks and roundings as real planners and editors left them.
        QTest::newRow("asterisk for the degree")
            << "S33* 58' 19.00\",E18* 36' 14.00\",+0000148.00" << true << -33.9719444444444444
            << 18.6038888888888889 << 148.0;
        // This is the ordinal sign, which looks much like the degree sign but is a different
        // character.
        QTest::newRow("ordinal sign after the degrees") << "N47º 3' 30\",W122º 30' 0\"" << true
                                                        << 47.0583333333333333 << -122.5 << 0.0;
        // The degree sign takes two bytes in UTF-8. Read as Latin-1 and saved again, they become
        // the two characters seen here, and together they count as one degree mark.
        QTest::newRow("UTF-8 degree read as Latin-1")
            << "N47Â° 3' 30.00\",W122Â° 30' 0.00\",+000433.00" << true << 47.0583333333333333 << -122.5 << 433.0;
        // Rounding to two decimals can turn 59.999 into 60.00. The value is accepted and carried:
        // 78 + 20/60 + 60/3600 = 78.35.
        QTest::newRow("seconds rounded up to 60")
            << "N40° 30' 24.00\",W78° 20' 60.00\",+001715.88" << true << 40.5066666666666667
            << -78.3500000000000000 << 1715.88;
        // The same for minutes: 31 degrees and 60.00 minutes are 32 degrees, and 1° 59' 60" is 2
        // degrees.
        QTest::newRow("minutes rounded up to 60") << "N31° 60.00',E1° 59' 60\"" << true << 32.0 << 2.0 << 0.0;
        // Sixty minutes are accepted as a rounding result, which leaves nothing over for the
        // seconds. With one more second the value cannot have come from rounding.
        QTest::newRow("60 minutes and seconds, refused") << "N31° 60' 1\",E1" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("seconds past 60, refused") << "N1° 2' 60.01\",E1" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("two degree marks, refused") << "N1** 2',E1" << false << 0.0 << 0.0 << 0.0;
        // A fraction belongs in the last part given. Half a degree followed by minutes would state
        // the same thing twice.
        QTest::newRow("fraction before minutes, refused") << "N31.5° 8',E1" << false << 0.0 << 0.0 << 0.0;
        // As a general number 1e1 would be 10. Coordinates are limited to plain digits with a
        // decimal point.
        QTest::newRow("exponent, refused") << "N1e1,E1" << false << 0.0 << 0.0 << 0.0;
    }
    void worldPositions()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        // The text is encoded as UTF-8 because the document has no declaration and XML then
        // defaults to that encoding. Quotation marks and apostrophes may stand unescaped in
        // element text.
        const QByteArray doc = "<FlightPlan><Route><ATCWaypoint id=\"P\"><WorldPosition>" + text.toUtf8()
            + "</WorldPosition></ATCWaypoint></Route></FlightPlan>";
        FlightPlan plan;
        QString error;
        // The result of reading is itself compared with the row, so accepting a bad position fails
        // just like refusing a good one.
        QCOMPARE(flightplanfiles::readPln(doc, &plan, &error), readable);
        if (!readable) {
            QVERIFY(error.contains(QLatin1String("P")));
            // A refused row has no point to look at, and the zeros in its remaining columns are
            // fillers.
            return;
        }
        QCOMPARE(plan.waypoints.size(), 1);
        QTEST(plan.waypoints.at(0).lat, "lat");
        QTEST(plan.waypoints.at(0).lon, "lon");
        QTEST(plan.waypoints.at(0).altitude, "altitude");
    }

    // The simulators' form rounds to a hundredth of a second and carries into the minutes and
    // degrees; it is read back by the same reader.
    void degreesMinutesSeconds_data()
    {
        // One value is used for both axes, with a separate expected text for each.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::newRow("zero") << 0.0 << "N0° 0' 0.00\"" << "E0° 0' 0.00\"";
        // 0.1434 degrees are 8.604 minutes, and the 0.604 minutes left are 36.24 seconds.
        QTest::newRow("north, east") << 31.1434 << "N31° 8' 36.24\"" << "E31° 8' 36.24\"";
        QTest::newRow("south, west") << -33.9461166667 << "S33° 56' 46.02\"" << "W33° 56' 46.02\"";
        // The fraction comes to 3599.99964 seconds, which rounds to 3600.00. Rounding minutes and
        // seconds separately would print 47° 59' 60.00", so the carry has to run up to the
        // degrees.
        QTest::newRow("carry into the degree") << 47.9999999 << "N48° 0' 0.00\"" << "E48° 0' 0.00\"";
        // The hemisphere is chosen after rounding. A value that rounds to zero gets N or E, so no
        // S0° 0' 0.00" is written.
        QTest::newRow("tiny negative rounds to zero") << -0.000000001 << "N0° 0' 0.00\"" << "E0° 0' 0.00\"";
        // The value is out of range as a latitude, and the empty text marks that axis as not to be
        // tested.
        QTest::newRow("far west") << -179.9999 << "" << "W179° 59' 59.64\"";
    }
    void degreesMinutesSeconds()
    {
        QFETCH(double, value);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        // An axis is described by its expected text, the letters for positive and negative values,
        // and its limit. One loop then handles latitude and longitude alike.
        const QList<std::tuple<QString, QChar, QChar, double>> axes = {
            {latitude, QLatin1Char('N'), QLatin1Char('S'), 90.0}, {longitude, QLatin1Char('E'), QLatin1Char('W'), 180.0}};
        for (const auto& [text, positive, negative, limit] : axes) {
            if (text.isEmpty())
                continue;
            QCOMPARE(flightplanfiles::degreesMinutesSeconds(value, positive, negative), text);
            // Reads the written text with the same letters and limit, so the writer and the reader
            // are checked against each other and not just against the table.
            const std::optional<double> back = flightplanfiles::coordinateFromPart(text, positive, negative, limit);
            QVERIFY(back.has_value());
            // One degree has 360000 hundredths of a second, and rounding can be off by half of
            // one, about 0.0000014 degrees. The 1e-12 allows for floating-point error at exactly
            // that edge.
            QVERIFY(qAbs(*back - value) < 0.5 / 360000.0 + 1e-12);
        }
    }

    void plnNumbers_data()
    {
        // Altitude is kept as a floating-point value and speed as an int, so the same text can
        // give different results in the two columns.
        QTest::addColumn<QString>("altitude");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("expectedAltitude");
        QTest::addColumn<int>("expectedSpeed");
        QTest::newRow("plain") << "12000" << "250" << 12000.0 << 250;
        QTest::newRow("fractions") << "12000.5" << "250.9" << 12000.5 << 250;
        // The speed loses its fraction toward zero, -250.9 becoming -250. Rounding down would give
        // -251.
        QTest::newRow("negative speed truncates toward zero") << "-10" << "-250.9" << -10.0 << -250;
        // The altitude is a finite double and is kept, while the speed does not fit an int and
        // becomes 0.
        QTest::newRow("beyond int") << "1e20" << "1e20" << 1e20 << 0;
        // One past the largest int. Converted without a range check, it could turn into a negative
        // speed or something unpredictable, so 0 is required. The next row shows that the largest
        // value itself is still accepted.
        QTest::newRow("just past int") << "0" << "2147483648" << 0.0 << 0;
        QTest::newRow("int max") << "0" << "2147483647" << 0.0 << 2147483647;
        // Text that parses as "not a number" or infinity is treated like words: 0 in both fields.
        QTest::newRow("nan") << "nan" << "nan" << 0.0 << 0;
        QTest::newRow("inf") << "inf" << "-inf" << 0.0 << 0;
        QTest::newRow("words") << "high" << "fast" << 0.0 << 0;
    }
    void plnNumbers()
    {
        QFETCH(QString, altitude);
        QFETCH(QString, speed);
        // The position has no third part, so the altitude that is compared can come from the
        // Altitude element alone.
        const QByteArray doc = "<FlightPlan><Route><ATCWaypoint id=\"P\"><WorldPosition>N1,E2</WorldPosition>"
                               "<Altitude>" + altitude.toUtf8() + "</Altitude><Speed>" + speed.toUtf8()
            + "</Speed></ATCWaypoint></Route></FlightPlan>";
        FlightPlan plan;
        // A bad altitude or speed must not refuse the plan. The position is readable, and the two
        // numbers fall back to 0.
        QVERIFY(flightplanfiles::readPln(doc, &plan));
        QCOMPARE(plan.waypoints.size(), 1);
        QTEST(plan.waypoints.at(0).altitude, "expectedAltitude");
        QTEST(plan.waypoints.at(0).speed, "expectedSpeed");
    }

    // Lines of a version-3 file after its header; files without the header are refused
    // (failedImports), and so are positions that are not numbers.
    void fmsLines_data()
    {
        // The test puts the first two header lines before this content, but no count, so a row may
        // hold as many or as few entries as it needs.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("waypoints");
        // Three fields are read as ident, latitude and longitude, with altitude 0. A single point
        // is both ends of the route and is typed as the destination.
        QTest::newRow("short form")
            << QByteArray("KSEA 47.449889 -122.311778\n") << "KSEA@47.449889,-122.311778,0/0:1";
        // A fourth field does not turn the line into the long form, which needs a kind, an ident,
        // an altitude and two coordinates. The extra word is ignored.
        QTest::newRow("short form with a fourth field")
            << QByteArray("KSEA 47.5 -122.5 extra\nKPDX 45.5 -122.5\n")
            << "KSEA@47.500000,-122.500000,0/0:0 KPDX@45.500000,-122.500000,0/0:1";
        // The lone "I" is skipped for having too few fields. Names that begin with that letter
        // must not be mistaken for it.
        QTest::newRow("fix beginning with I")
            << QByteArray("I\nIGOGO 47.4 -122.3\nINDIA 1 2\n")
            << "IGOGO@47.400000,-122.300000,0/0:0 INDIA@1.000000,2.000000,0/0:1";
        // What follows the fifth field is ignored. The fix with kind 11 becomes the origin because
        // it stands first: the place in the list decides and not the kind code.
        QTest::newRow("entries with further fields")
            << QByteArray("11 SUMMA 12000 46.6 -122.2 more fields\n1 KPDX 31 45.5 -122.5\n")
            << "SUMMA@46.600000,-122.200000,12000/0:0 KPDX@45.500000,-122.500000,31/0:1";
        // The empty entries are dropped before the ends are determined. Otherwise the trailing one
        // would become the destination in place of KSEA.
        QTest::newRow("empty entries skipped")
            << QByteArray("0 ---- 0 0.000000 0.000000\n1 KSEA 0 1 2\n0 ---- 0 0.000000 0.000000\n")
            << "KSEA@1.000000,2.000000,0/0:1";
        // Lines with one or two fields hold no position and are passed over, unlike full lines
        // with an unreadable position, which refuse the file.
        QTest::newRow("short and blank lines skipped")
            << QByteArray("\n   \nA B\n1\nKSEA 1 2\n\t\n") << "KSEA@1.000000,2.000000,0/0:1";
        // A wrong altitude is tolerated in FMS files as it is in PLN files. The second row line
        // shows that infinity counts as wrong too.
        QTest::newRow("altitude that is not a number reads as 0")
            << QByteArray("1 P1 high 1 2\n1 P3 inf 3 4\n")
            << "P1@1.000000,2.000000,0/0:0 P3@3.000000,4.000000,0/0:1";
        QTest::newRow("several blanks and tabs between fields")
            << QByteArray("  KSEA    1.5 \t  2.5  \n") << "KSEA@1.500000,2.500000,0/0:1";
    }
    void fmsLines()
    {
        QFETCH(QByteArray, content);
        FlightPlan plan;
        QString error;
        QVERIFY2(flightplanfiles::readFms("I\n3 version\n" + content, &plan, &error), qPrintable(error));
        QTEST(describe(plan), "waypoints");
        // Version 3 has no lines for the airports, so origin and destination are taken from the
        // first and last waypoint. The comparison above has already failed if the list is empty,
        // so reading its ends is allowed here.
        QCOMPARE(plan.origin, plan.waypoints.constFirst().ident);
        QCOMPARE(plan.destination, plan.waypoints.constLast().ident);
    }

    // A waypoint under the name of the format's empty entry would vanish on reading and leave the
    // count wrong: it is not written.
    void fmsLeavesOutTheEmptyEntryName()
    {
        FlightPlan plan = smallPlan();
        plan.waypoints[1].ident = QStringLiteral("----");
        const QByteArray text = flightplanfiles::writeFms(plan);
        // The count is 2 and the first entry follows directly: the point left out must not be
        // counted either.
        QVERIFY(text.startsWith("I\n3 version\n1\n2\n1 ZSPD "));
        // Just the four closing empty entries carry the name, so the waypoint is not among them.
        QCOMPARE(text.count("----"), 4);
        FlightPlan back;
        // The count of 2 stands for three entries. Two waypoints and an empty entry satisfy it, so
        // leaving the point out produces a file that the strict count check of version 3 accepts.
        QVERIFY(flightplanfiles::readFms(text, &back));
        QCOMPARE(describe(back), QStringLiteral("ZSPD@31.143400,-121.500000,0/0:0 ZBAA@0.000000,0.000000,0/0:1"));
    }

    // FMS 1100: fewer entries than NUMENR is a file cut off, unless its last entry is the
    // destination airport of its ADES line: then the file is whole and only its count is wrong,
    // and it is read with a warning. Version 3 keeps its count strictly.
    void fmsCountRule_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("waypoints"); // -1: refused
        QTest::addColumn<QString>("message"); // a part of the warning, or of the refusal
        // Six entries in all: the departure, four fixes and the arrival. The rows below cut this
        // list or replace its end.
        const QList<QByteArray> whole = QList<QByteArray>{edds1100Origin} + edds1100Fixes
            + QList<QByteArray>{edds1100Destination};
        QTest::newRow("count as announced") << localFlight1100(6, whole) << 6 << "";
        // Eight are announced and six found, but the last one is the EDDS arrival named by ADES.
        // The plan is accepted in full, and the difference goes into a warning.
        QTest::newRow("announcing more, ending at its destination")
            << localFlight1100(8, whole) << 6 << "文件头说有 8 个条目，只找到 6 个";
        // The first four entries are the departure and three fixes, so the file ends in the middle
        // of the route.
        QTest::newRow("cut off after a fix")
            << localFlight1100(6, whole.mid(0, 4)) << -1 << "文件头说有 6 个条目，只找到 4 个";
        // The one entry left is an airport with the ident of the destination, since the flight
        // returns to where it began. It is the departure all the same, and must not pass as a
        // completed route.
        QTest::newRow("cut off after the departure of a local flight")
            << localFlight1100(6, whole.mid(0, 1)) << -1 << "文件头说有 6 个条目，只找到 1 个";
        // The last entry is an airport marked ADES, but EDDM is not the airport of the ADES line.
        // The marker alone is not enough.
        QTest::newRow("ending at another airport")
            << localFlight1100(7, whole.mid(0, 5) + QList<QByteArray>{"1 EDDM ADES 1487.000000 48.353783 11.786086"})
            << -1 << "文件头说有 7 个条目，只找到 6 个";
        // The ident matches this time, but the entry is a fix reached by DRCT. Ident and airport
        // kind have to agree before a short file is accepted.
        QTest::newRow("ending at the destination's ident as a fix")
            << localFlight1100(7, whole.mid(0, 5) + QList<QByteArray>{"11 EDDS DRCT 0.000000 48.689877 9.221964"})
            << -1 << "文件头说有 7 个条目，只找到 6 个";
        // The header value 5 stands for six entries. The last one found is the destination, yet
        // version 3 gets no allowance, as it has no ADES line to confirm it.
        QTest::newRow("version 3 ending at its destination")
            << QByteArray("I\n3 version\n1\n5\n1 EDDS 1276.000000 48.689877 9.221964\n"
                          "3 SUL 3500.000000 48.529167 9.218611\n1 EDDS 1276.000000 48.689877 9.221964\n")
            << -1 << "文件头说有 6 个条目，只找到 3 个";
    }
    void fmsCountRule()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, waypoints);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("local.fms"));
        QVERIFY(writeAll(path, content));
        // Reading is a separate step that needs no service object: it returns the plan, the
        // details and the error together, and nothing is replaced until adoptFile is called.
        const FlightPlanService::ReadFile file = FlightPlanService::readFile(path);
        QCOMPARE(file.ok, waypoints >= 0);
        if (waypoints < 0) {
            QVERIFY2(file.error.contains(message), qPrintable(file.error));
            return;
        }
        QCOMPARE(file.plan.waypoints.size(), waypoints);
        QCOMPARE(file.plan.waypoints.constLast().ident, QStringLiteral("EDDS"));
        // The runway comes from the DESRWY line in the header and is there whether or not the
        // count was right.
        QCOMPARE(file.plan.runwayDest, QStringLiteral("07"));
        if (message.isEmpty()) {
            QVERIFY(file.details.warnings.isEmpty());
        } else {
            // A wrong count gives a single warning, which stands beside the accepted plan and not
            // in the error text.
            QCOMPARE(file.details.warnings.size(), 1);
            QVERIFY2(file.details.warnings.first().contains(message), qPrintable(file.details.warnings.first()));
        }
        FlightPlanService service;
        // The expected log message has to be registered before the call that prints it. Qt Test
        // also fails the test if the message does not appear, so this checks that the warning is
        // logged when the plan is adopted.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("read with a warning")));
        // The plan read earlier is handed over as it is. A warning must not stop it from becoming
        // the current plan.
        QVERIFY(service.adoptFile(path, file));
        QCOMPARE(service.currentPlan().waypoints.size(), waypoints);
    }

    // The runways of a PLN as the simulators write them: on the route's airport ends, in MSFS
    // 2024's procedure details and as the departure position; nothing that names no runway (a
    // parking spot, a side no ident has) gives one.
    void plnRunways_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("runways"); // origin>destination
        // Builds a three-point plan with gaps for text in the header, inside the departure airport
        // and inside the destination airport. The fix in the middle carries runway 8 RIGHT in
        // every row. No row expects 08R, so a reader that took runways from points along the route
        // would fail.
        auto simulatorPlan = [](const QByteArray& header, const QByteArray& first, const QByteArray& last) {
            return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimBase.Document Type=\"AceXML\" "
                              "version=\"1,0\">\n<FlightPlan.FlightPlan>\n<Title>KEYW to KMIA</Title>\n"
                              "<DepartureID>KEYW</DepartureID>\n"
                              "<DepartureLLA>N24° 33' 22.03\",W81° 45' 35.84\",+000003.00</DepartureLLA>\n"
                              "<DestinationID>KMIA</DestinationID>\n"
                              "<DestinationLLA>N25° 47' 43.30\",W80° 17' 24.42\",+000009.00</DestinationLLA>\n")
                + header
                + "<ATCWaypoint id=\"KEYW\">\n<ATCWaypointType>Airport</ATCWaypointType>\n"
                  "<WorldPosition>N24° 33' 22.03\",W81° 45' 35.84\",+000003.00</WorldPosition>\n"
                + first
                + "<ICAO><ICAOIdent>KEYW</ICAOIdent></ICAO>\n</ATCWaypoint>\n"
                  "<ATCWaypoint id=\"CARNU\">\n<ATCWaypointType>Intersection</ATCWaypointType>\n"
                  "<WorldPosition>N25° 8' 18.13\",W81° 19' 32.12\",+025000.00</WorldPosition>\n"
                  "<ArrivalFP>SNDBR3</ArrivalFP>\n<RunwayNumberFP>8</RunwayNumberFP>\n"
                  "<RunwayDesignatorFP>RIGHT</RunwayDesignatorFP>\n</ATCWaypoint>\n"
                  "<ATCWaypoint id=\"KMIA\">\n<ATCWaypointType>Airport</ATCWaypointType>\n"
                  "<WorldPosition>N25° 47' 43.30\",W80° 17' 24.42\",+000009.00</WorldPosition>\n"
                + last + "<ICAO><ICAOIdent>KMIA</ICAOIdent></ICAO>\n</ATCWaypoint>\n"
                         "</FlightPlan.FlightPlan>\n</SimBase.Document>\n";
        };
        // A number without a designator gives a plain runway, and LEFT becomes the letter L.
        QTest::newRow("on the airport ends")
            << simulatorPlan("", "<RunwayNumberFP>27</RunwayNumberFP>\n",
                             "<RunwayNumberFP>26</RunwayNumberFP>\n<RunwayDesignatorFP>LEFT</RunwayDesignatorFP>\n")
            << "27>26L";
        // Numbers below ten get a leading zero, so 9 becomes 09. NONE means no side letter, and
        // CENTER gives C.
        QTest::newRow("designators none and center")
            << simulatorPlan("", "<RunwayNumberFP>9</RunwayNumberFP>\n<RunwayDesignatorFP>NONE</RunwayDesignatorFP>\n",
                             "<RunwayNumberFP>30</RunwayNumberFP>\n<RunwayDesignatorFP>CENTER</RunwayDesignatorFP>\n")
            << "09>30C";
        // A bare number as the departure position names a runway. It tells nothing about the
        // arrival, so the destination side stays empty.
        QTest::newRow("departure position of a runway")
            << simulatorPlan("<DeparturePosition>9</DeparturePosition>\n", "", "") << "09>";
        // Both places name a runway and disagree. The one on the airport waypoint wins over the
        // header's departure position.
        QTest::newRow("the airport's own runway before the position")
            << simulatorPlan("<DeparturePosition>27</DeparturePosition>\n", "<RunwayNumberFP>9</RunwayNumberFP>\n", "")
            << "09>";
        QTest::newRow("departure position of a parking spot")
            << simulatorPlan("<DeparturePosition>PARKING 2</DeparturePosition>\n", "", "") << ">";
        // The text contains a number, but it belongs to a gate. Picking out digits alone would
        // wrongly give runway 01.
        QTest::newRow("departure position of a gate")
            << simulatorPlan("<DeparturePosition>Gate 01</DeparturePosition>\n", "", "") << ">";
        // Runway numbers run from 1 to 36, so the values on both sides of that range give none.
        // The import itself still succeeds.
        QTest::newRow("runway numbers beyond 36 and 0")
            << simulatorPlan("", "<RunwayNumberFP>37</RunwayNumberFP>\n", "<RunwayNumberFP>0</RunwayNumberFP>\n")
            << ">";
        // A designator with no matching letter discards the number too. Plain 13 would be a
        // different runway from the one the file names.
        QTest::newRow("a water runway's side")
            << simulatorPlan("", "<RunwayNumberFP>13</RunwayNumberFP>\n<RunwayDesignatorFP>WATER</RunwayDesignatorFP>\n",
                             "")
            << ">";
        // The arrival says 12 and the approach 9 LEFT. The approach decides the landing runway, so
        // 09L is expected.
        QTest::newRow("msfs 2024 procedure details")
            << simulatorPlan("<DepartureDetails>\n<RunwayNumberFP>11</RunwayNumberFP>\n</DepartureDetails>\n"
                             "<ArrivalDetails>\n<RunwayNumberFP>12</RunwayNumberFP>\n<ArrivalFP>SUMU1C</ArrivalFP>\n"
                             "</ArrivalDetails>\n<ApproachDetails>\n<ApproachTypeFP>ILS</ApproachTypeFP>\n"
                             "<RunwayNumberFP>9</RunwayNumberFP>\n<RunwayDesignatorFP>LEFT</RunwayDesignatorFP>\n"
                             "</ApproachDetails>\n",
                             "", "")
            << "11>09L";
        // With no approach given, the runway of the arrival details is used for the destination.
        QTest::newRow("msfs 2024 arrival details only")
            << simulatorPlan("<ArrivalDetails>\n<RunwayNumberFP>12</RunwayNumberFP>\n</ArrivalDetails>\n", "", "")
            << ">12";
    }
    void plnRunways()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keyw.pln"));
        QVERIFY(writeAll(path, content));
        FlightPlanService service;
        QVERIFY2(service.importFromFile(path), qPrintable(service.importError()));
        const FlightPlan plan = service.currentPlan();
        QTEST(plan.runwayOrigin + QLatin1Char('>') + plan.runwayDest, "runways");
        // The runway details add or remove no waypoints, even in the rows where they are not
        // usable.
        QCOMPARE(plan.waypoints.size(), 3);
    }

    // A path that is no regular file (a pipe, a device, a link to one) is refused before it is
    // read, saying so: a pipe would wait for a writer and a device would never end.
    void nonRegularPathsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("link to /dev/null") << "null";
    }
    void nonRegularPathsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plan.fms"));
        // The path has a valid plan suffix, so the refusal comes from the kind of file and not
        // from its name. The pipe has no writer, so simply opening it for reading would block the
        // test run.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/") + kind, path));
        FlightPlanService service;
        holdKeptPlan(service);
        const FlightPlan before = service.currentPlan();
        QSignalSpy changed(&service, &FlightPlanService::planChanged);
        // Both log lines are required as well as silenced: the test fails if one of them is not
        // printed. The first comes with the reason and the second with the abandoned import.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a regular file")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not imported")));
        QVERIFY(!service.importFromFile(path));
        // The user's message has to name the real cause. A general read error, or a complaint
        // about an empty plan from /dev/null, would not match.
        QVERIFY2(service.importError().contains(QStringLiteral("不是普通文件")), qPrintable(service.importError()));
        // The kept plan stays as it was, just as with the other failed imports.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(describe(service.currentPlan()), describe(before));
    }

    void singleWaypointEndsAsDestination()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("one.pln"));
        QVERIFY(writeAll(path, "<FlightPlan><Route><ATCWaypoint id=\"ONE\"><WorldPosition>N1,E2</WorldPosition>"
                               "</ATCWaypoint></Route></FlightPlan>"));
        FlightPlanService service;
        // Calls the PLN import directly. The one point is first and last at once, and the type 1
        // of a destination takes precedence over the 0 of an origin.
        QVERIFY(service.importPln(path));
        QCOMPARE(describe(service.currentPlan()), QStringLiteral("ONE@1.000000,2.000000,0/0:1"));
    }
};

// Provides main with a QCoreApplication and no graphical application, so the tests run without a
// display. The moc file is included because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_FlightPlanFiles)
#include "tst_flightplanfiles.moc"
