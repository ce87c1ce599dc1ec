/*
 * Fills in simulator airports by value, so a test can change its copy, or pass it through
 * withTaxiLayout(), before use.
 */
#include "support/msfs2024airports.h"

namespace msfs2024airports {

using Sim = FakeFacilitySimulator;

Sim::Airport airport(const QByteArray& ident, double lat, double lon)
{
    Sim::Airport a;
    a.ident = ident;
    a.region = "EN";
    a.name = ident + " Field";
    a.lat = lat;
    a.lon = lon;
    a.altitude = 100;
    Sim::Runway r;
    r.lat = lat;
    r.lon = lon;
    // Heading 10 fits runway number 1, and the opposite end, 190, fits 19.
    r.heading = 10;
    r.length = 2500;
    r.width = 45;
    r.primaryNumber = 1;
    r.secondaryNumber = 19;
    a.runways = {r};
    return a;
}

Sim::Airport withTaxiLayout(Sim::Airport a)
{
    Sim::TaxiPoint p1;
    Sim::TaxiPoint p2;
    p2.biasX = 100;
    a.taxiPoints = {p1, p2};
    Sim::TaxiPath path;
    path.type = 1;
    // Start and end are positions in taxiPoints: the path runs from p1 to p2, whose biasX of 100
    // keeps the two apart.
    path.start = 0;
    path.end = 1;
    a.taxiPaths = {path};
    a.taxiNames = {"A"};
    Sim::TaxiParking parking;
    parking.type = 5;
    parking.number = 1;
    a.parkings = {parking};
    return a;
}

} // namespace msfs2024airports
