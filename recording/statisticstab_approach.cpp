// The statistics page's approach analysis: the nearest-runway pick, automatic detection, the
// per-sample deviation plots with their end rules, and the great-circle geometry they share.
#include "recording/statisticstab.h"

#include "core/geo.h"
#include "core/units.h"
#include "navdata/navdataprovider.h"
#include "recording/linechartwidget.h"
#include "sim/isimbackend.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

constexpr double degToRad = 0.017453292519943295;
constexpr double metresPerNm = units::MetresPerNauticalMile;
constexpr double feetPerMetre = units::FeetPerMetre;
constexpr double tan3Deg = 0.052407779283041196;
// The window in which an aircraft counts as lined up with a runway for automatic detection.
constexpr double autoMinNm = 1.0;
constexpr double autoMaxNm = 15.0;
constexpr double autoMaxAngleDeg = 30.0;

// An aircraft more than twice as high above the field as the 3° glide path at its distance (a
// path steeper than 6°) is passing over, not approaching: cruising over an airport stays a cruise.
constexpr double autoMaxGlidePathMultiple = 2.0;

// Height of the 3° glide path above the threshold at that distance, in feet.
double glidePathHeightFt(double distanceNm)
{
    return distanceNm * metresPerNm * tan3Deg * feetPerMetre;
}

// |a − b| folded onto 0…180 degrees.
double angleApart(double a, double b)
{
    const double diff = std::fabs(a - b);
    return diff > 180 ? 360 - diff : diff;
}

} // namespace

double StatisticsTab::haversineM(double lat1, double lon1, double lat2, double lon2) const
{
    return geo::centralAngle(lat1, lon1, lat2, lon2) * geo::EarthRadiusM;
}

double StatisticsTab::calcBearing(double lat1, double lon1, double lat2, double lon2) const
{
    return geo::bearingDeg(lat1, lon1, lat2, lon2);
}

double StatisticsTab::crossTrackDistanceM(double distance, double bearing, double course) const
{
    return distance * std::sin((bearing - course) * degToRad);
}

// Only an airport within MaxAirportDistanceM can matter to either caller: the runway pick refuses
// a farther one and automatic detection wants one within 15 NM. The offline data answer a box
// around the point from memory, copied under their lock, in the same ICAO order as airports(), so
// the pick is the same as over every airport at a fraction of the cost (35,000 airports copied
// per sample otherwise). The online data keep the whole list: a box there means a service request.
QList<AirportRecord> StatisticsTab::candidateAirports(double lat, double lon) const
{
    if (!m_navData->isOffline())
        return m_navData->airports();
    // The box's half height, and its half width at the latitude nearest the pole it reaches,
    // each a little wider than the circle; near a pole every longitude is within reach.
    const double radiusDeg = MaxAirportDistanceM / geo::EarthRadiusM / degToRad * 1.001 + 1e-6;
    const double minLat = lat - radiusDeg;
    const double maxLat = lat + radiusDeg;
    const double poleward = std::fabs(lat) + radiusDeg;
    if (std::isnan(poleward))
        return {};
    if (poleward >= 89.0)
        return m_navData->airportsInBounds(minLat, -180, maxLat, 180);
    const double halfWidth = radiusDeg / std::cos(poleward * degToRad) * 1.001;
    const double centre = std::remainder(lon, 360.0);
    QList<AirportRecord> airports = m_navData->airportsInBounds(minLat, std::max(-180.0, centre - halfWidth), maxLat,
                                                                std::min(180.0, centre + halfWidth));
    // Across the antimeridian the rest of the box lies at the other end of the longitudes.
    if (centre - halfWidth < -180)
        airports += m_navData->airportsInBounds(minLat, centre - halfWidth + 360, maxLat, 180);
    else if (centre + halfWidth > 180)
        airports += m_navData->airportsInBounds(minLat, -180, maxLat, centre + halfWidth - 360);
    return airports;
}

bool StatisticsTab::nearestAirport(double lat, double lon, AirportRecord* airport, double* distanceM) const
{
    // Offline, the two halves of a box split at the antimeridian each come in ICAO order; equals
    // are decided by ICAO order, as the whole list would have decided them.
    const bool icaoOrder = m_navData->isOffline();
    bool found = false;
    double best = 0;
    for (const AirportRecord& a : candidateAirports(lat, lon)) {
        const double d = haversineM(lat, lon, a.lat, a.lon);
        // Only a strictly nearer airport replaces the best, so the first of equals stays. A
        // distance that cannot be computed never counts as near.
        if (std::isnan(d))
            continue;
        if (!found || d < best || (icaoOrder && d == best && a.icao < airport->icao)) {
            best = d;
            *airport = a;
            found = true;
        }
    }
    *distanceM = best;
    return found;
}

void StatisticsTab::detectNearestRunway()
{
    if (!m_backend || !m_navData)
        return;
    const AircraftData d = m_backend->aircraftData();
    AirportRecord airport;
    double distance = 0;
    if (!nearestAirport(d.latitude, d.longitude, &airport, &distance) || distance > MaxAirportDistanceM) {
        m_airportIcao.clear();
        return;
    }
    m_airportIcao = airport.icao;
    m_elevationFt = airport.elevation;
    const QList<RunwayRecord> runways = m_navData->runways(airport.icao);
    if (runways.isEmpty()) {
        m_airportIcao.clear();
        return;
    }
    // Facing the runway counts for much more than being close to it: 500 m per degree off.
    const RunwayRecord* best = nullptr;
    double bestCost = 0;
    for (const RunwayRecord& r : runways) {
        const double off = angleApart(calcBearing(d.latitude, d.longitude, r.lat, r.lon), r.heading);
        const double cost = off * 500 + haversineM(d.latitude, d.longitude, r.lat, r.lon);
        if (!best || cost < bestCost) {
            best = &r;
            bestCost = cost;
        }
    }
    m_runwayIdent = best->ident;
    m_thresholdLat = best->lat;
    m_thresholdLon = best->lon;
    m_runwayHeading = best->heading;
}

void StatisticsTab::setApproachButtons(bool running)
{
    m_startApproachButton->setEnabled(!running);
    m_stopApproachButton->setEnabled(running);
}

void StatisticsTab::onStartApproach()
{
    if (!m_backend)
        return;
    detectNearestRunway();
    if (m_airportIcao.isEmpty()) {
        m_airportLabel->setText(tr("机场: 未找到"));
        return;
    }
    m_approach = true;
    m_within05Nm = false;
    m_prevDistanceNm = 999;
    for (LineChartWidget* chart : {m_charts[LocChart], m_charts[GlidePathChart]}) {
        chart->clearAll();
        chart->setFixedXRange(0, 15);
    }
    m_approachPanel->show();
    setApproachButtons(true);
    m_airportLabel->setText(tr("机场: %1").arg(m_airportIcao));
    m_runwayLabel->setText(tr("跑道: %1").arg(m_runwayIdent));
}

void StatisticsTab::onStopApproach()
{
    m_approach = false;
    setApproachButtons(false);
    m_approachPanel->hide();
}

void StatisticsTab::checkAutoApproach()
{
    if (!m_backend || !m_navData)
        return;
    const AircraftData d = m_backend->aircraftData();
    if (d.onGround)
        return;
    AirportRecord airport;
    double distance = 0;
    if (!nearestAirport(d.latitude, d.longitude, &airport, &distance))
        return;
    const double airportNm = distance / metresPerNm;
    if (airportNm < autoMinNm || airportNm > autoMaxNm)
        return;
    const double heightFt = d.indicatedAltitude - airport.elevation;
    for (const RunwayRecord& r : m_navData->runways(airport.icao)) {
        const double nm = haversineM(d.latitude, d.longitude, r.lat, r.lon) / metresPerNm;
        const double reciprocal = std::fmod(r.heading + 180, 360);
        const double off = angleApart(calcBearing(d.latitude, d.longitude, r.lat, r.lon), reciprocal);
        const bool lowEnough = heightFt <= autoMaxGlidePathMultiple * glidePathHeightFt(nm);
        if (nm > autoMinNm && nm < autoMaxNm && off < autoMaxAngleDeg && lowEnough) {
            m_airportIcao = airport.icao;
            m_runwayIdent = r.ident;
            m_thresholdLat = r.lat;
            m_thresholdLon = r.lon;
            m_runwayHeading = r.heading;
            m_elevationFt = airport.elevation;
            onStartApproach();
            return;
        }
    }
}

void StatisticsTab::approachSample(const AircraftData& d)
{
    const double nm = haversineM(d.latitude, d.longitude, m_thresholdLat, m_thresholdLon) / metresPerNm;
    const double bearing = calcBearing(m_thresholdLat, m_thresholdLon, d.latitude, d.longitude);

    // The simulator's own localizer needle when it shows one; without it, the angle off the
    // extended centreline at 0.8° per dot.
    double dots = 0;
    if (d.cdi != 0) {
        dots = std::clamp(d.cdi, -2.5, 2.5);
    } else if (nm > 0.1) {
        double off = bearing - std::fmod(m_runwayHeading + 180, 360);
        if (off > 180)
            off -= 360;
        else if (off < -180)
            off += 360;
        dots = std::clamp(off / 0.8, -2.5, 2.5);
    }
    m_charts[LocChart]->appendPoint(0, nm, dots);
    LineChartWidget* glide = m_charts[GlidePathChart];
    glide->appendPoint(0, nm, d.indicatedAltitude);
    glide->appendPoint(1, nm, m_elevationFt + glidePathHeightFt(nm));
    glide->appendPoint(2, nm, m_elevationFt);

    // Too far out to be an approach, or going away again after passing close to the threshold.
    if (nm > 27 || (m_within05Nm && nm > m_prevDistanceNm + 1)) {
        onStopApproach();
    }
    if (nm < 0.5)
        m_within05Nm = true;
    m_prevDistanceNm = nm;
}
