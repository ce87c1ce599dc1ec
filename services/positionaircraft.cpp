/*
 * Works out where an aircraft should stand or fly relative to a runway, free point or parking
 * stand, and asks the dispatcher to put it there. The calc methods are plain geometry in degrees,
 * feet and nautical miles: they step from the given runway point along bearings derived from the
 * runway heading and touch no simulator. The positionAt methods pass the result to place, which
 * checks it, sends it and emits either positionSet or positionFailed. Only the gate placement
 * needs navigation data, and it does its own checks before reaching place.
 */
#include "services/positionaircraft.h"

#include "core/geo.h"
#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"
#include "sim/simoperationdispatcher.h"

#include <cmath>

namespace {

// The texts show coordinates with 4 decimals, distances with 1, altitudes and headings with none.
QString coord(double value)
{
    return QString::number(value, 'f', 4);
}

QString distance(double value)
{
    return QString::number(value, 'f', 1);
}

// Rounds rather than truncates, so a heading of 359.6 reads as 360.
QString whole(double value)
{
    return QString::number(value, 'f', 0);
}

// Floating-point remainder; callers add 360 first where the value could be negative.
double mod360(double value)
{
    return std::fmod(value, 360.0);
}

// One bad number is enough to reject the whole target.
bool isFinite(const PositionResult& p)
{
    return std::isfinite(p.lat) && std::isfinite(p.lon) && std::isfinite(p.alt)
        && std::isfinite(p.hdg);
}

} // namespace

PositionAircraft::PositionAircraft(QObject* parent)
    : QObject(parent)
{
}

PositionAircraft::~PositionAircraft() = default;

// With a null provider positionAtGate reports a failure; the other placements do not use it.
void PositionAircraft::setNavDataProvider(NavDataProvider* provider)
{
    m_navData = provider;
}

double PositionAircraft::bearing(double lat1, double lon1, double lat2, double lon2)
{
    return geo::bearingDeg(lat1, lon1, lat2, lon2);
}

void PositionAircraft::destination(double lat, double lon, double bearingDeg, double distanceNm,
                                   double& latOut, double& lonOut)
{
    const geo::LatLon point = geo::destination(lat, lon, bearingDeg, distanceNm);
    latOut = point.lat;
    // Brings the longitude back into -180 up to, but not including, 180. For example, 181 + 540 is
    // 721, the remainder is 1, and the result is -179.
    double out = mod360(point.lon + 540.0) - 180.0;
    // A longitude just below -180 before the shift comes back as 180 after it.
    if (out >= 180.0)
        out -= 360.0;
    lonOut = out;
}

PositionResult PositionAircraft::calcFinalPosition(double lat, double lon, double runwayHeading,
                                                   double fieldElevationFt, double distanceNm,
                                                   double extraHeightFt) const
{
    PositionResult r;
    r.hdg = mod360(runwayHeading + 360.0);
    // An aircraft on final is still short of the runway, so the point lies on the reverse of the
    // runway heading: for runway heading 90 it is placed on bearing 270, facing 90.
    destination(lat, lon, mod360(runwayHeading + 180.0), distanceNm, r.lat, r.lon);
    // The approach slope is measured from the field elevation. Close in, the minimum height takes
    // over; the extra height raises only the slope value, so a small one may not show.
    r.alt = std::max(fieldElevationFt + MinFinalHeightFt,
                     distanceNm * FeetPerNmOnApproach + fieldElevationFt + extraHeightFt);
    return r;
}

// Starts from a point on the extended centreline, moves sideways by VectorsOffsetNm and turns the
// aircraft back towards the centreline by the intercept angle.
PositionResult PositionAircraft::calcVectorsPosition(double lat, double lon, double runwayHeading,
                                                     double fieldElevationFt, const QString& side,
                                                     double distanceNm, double interceptAngle) const
{
    double centreLat = 0.0;
    double centreLon = 0.0;
    destination(lat, lon, mod360(runwayHeading + 180.0), distanceNm, centreLat, centreLon);
    PositionResult r;
    // For runway heading 90 and an intercept of 30, "right" moves the point on bearing 180 and
    // heads 60. Any other text means left: bearing 0, heading 120.
    if (side == QLatin1String("right")) {
        destination(centreLat, centreLon, mod360(runwayHeading + 90.0), VectorsOffsetNm, r.lat, r.lon);
        r.hdg = mod360(runwayHeading - interceptAngle + 360.0);
    } else {
        destination(centreLat, centreLon, mod360(runwayHeading - 90.0 + 360.0), VectorsOffsetNm,
                    r.lat, r.lon);
        r.hdg = mod360(runwayHeading + interceptAngle);
    }
    // Height follows the distance along the centreline; the sideways offset does not count.
    r.alt = std::max(fieldElevationFt + MinVectorsHeightFt,
                     distanceNm * FeetPerNmOnApproach + fieldElevationFt);
    return r;
}

// The start of the leg text picks the leg and "left" anywhere in it picks the hand; without "left"
// the pattern is right-hand. The examples below use runway heading 90 and a left-hand pattern, so
// the pattern side is bearing 0.
PositionResult PositionAircraft::calcPatternPosition(double lat, double lon, double runwayHeading,
                                                     double fieldElevationFt, const QString& leg,
                                                     double patternHeightFt, double distanceNm) const
{
    const double h = runwayHeading;
    const bool leftHand = leg.contains(QLatin1String("left"));
    const double side = leftHand ? mod360(h - 90.0 + 360.0) : mod360(h + 90.0);
    PositionResult r;
    r.alt = fieldElevationFt + patternHeightFt;
    double qLat = 0.0;
    double qLon = 0.0;
    if (leg.startsWith(QLatin1String("downwind"))) {
        destination(lat, lon, side, distanceNm, qLat, qLon);
        // Opposite to the runway heading, here 270. It must be set before the next step, which
        // uses it as the bearing to move on from the point abeam.
        r.hdg = mod360(h + 180.0);
        destination(qLat, qLon, r.hdg, PatternLegOffsetNm, r.lat, r.lon);
    } else if (leg.startsWith(QLatin1String("base"))) {
        destination(lat, lon, mod360(h + 180.0), distanceNm, qLat, qLon);
        // The base leg flies back towards the centreline, so its turn is opposite to the pattern
        // side: heading 180 while the aircraft sits to the north.
        r.hdg = leftHand ? mod360(h + 90.0) : mod360(h - 90.0 + 360.0);
        destination(qLat, qLon, side, distanceNm, r.lat, r.lon);
    } else if (leg.startsWith(QLatin1String("crosswind"))) {
        destination(lat, lon, h, distanceNm, qLat, qLon);
        r.hdg = leftHand ? mod360(h - 90.0 + 360.0) : mod360(h + 90.0);
        // The crosswind leg leads away from the centreline, and here the offset scales with the
        // distance, while on downwind it is a fixed length.
        destination(qLat, qLon, r.hdg, PatternLegOffsetNm * distanceNm, r.lat, r.lon);
    } else {
        // An unrecognised leg falls back to the runway point itself at field elevation, dropping
        // the pattern height and keeping the heading as passed in.
        r.lat = lat;
        r.lon = lon;
        r.alt = fieldElevationFt;
        r.hdg = h;
    }
    return r;
}

void PositionAircraft::place(const QString& kind, const PositionResult& target, bool onGround,
                             int speed, const QString& message, const QVariant& agentAltitude)
{
    // NaN or infinity from the caller or the spherical formulas must never reach a simulator.
    if (!isFinite(target)) {
        emit positionFailed(tr("位置无效"));
        return;
    }
    const SimPlacement where{kind, target.lat, target.lon, target.alt, target.hdg, onGround, speed, agentAltitude};
    // A missing dispatcher and a refused placement give the same failure text. The success message
    // is emitted only after the dispatcher has accepted the target.
    if (!dispatcher || !dispatcher->place(where)) {
        emit positionFailed(tr("模拟器未连接"));
        return;
    }
    emit positionSet(message);
}

// The caller's coordinates, heading and altitude go out unchanged, marked as on the ground with
// speed 0.
void PositionAircraft::positionAtRunway(const QString& icao, double lat, double lon,
                                        double heading, double altitudeFt)
{
    place(QStringLiteral("runway"), {lat, lon, altitudeFt, heading}, true, 0,
          tr("%1 跑道 %2° @ %3ft").arg(icao, whole(heading), whole(altitudeFt)));
}

void PositionAircraft::positionAt(double lat, double lon, double altitudeFt, double heading)
{
    place(QStringLiteral("free"), {lat, lon, altitudeFt, heading}, false, 0,
          QStringLiteral("%1,%2 @ %3ft hdg %4°")
              .arg(coord(lat), coord(lon), whole(altitudeFt), whole(heading)));
}

void PositionAircraft::positionAtFinal(const QString& icao, double lat, double lon,
                                       double runwayHeading, double fieldElevationFt,
                                       double distanceNm, double extraHeightFt)
{
    const PositionResult r = calcFinalPosition(lat, lon, runwayHeading, fieldElevationFt,
                                               distanceNm, extraHeightFt);
    // The message shows the computed altitude and heading, so a minimum height that took effect is
    // visible to the user.
    place(QStringLiteral("final"), r, false, 200,
          QStringLiteral("%1 Final %2nm @ %3ft hdg %4°")
              .arg(icao, distance(distanceNm), whole(r.alt), whole(r.hdg)));
}

void PositionAircraft::positionAtPattern(const QString& icao, double lat, double lon,
                                         double runwayHeading, double fieldElevationFt,
                                         const QString& leg, double patternHeightFt,
                                         double distanceNm)
{
    const PositionResult r = calcPatternPosition(lat, lon, runwayHeading, fieldElevationFt, leg,
                                                 patternHeightFt, distanceNm);
    // All values go into the text through one arg call, so a percent sign inside the leg or
    // airport text is not taken for a placeholder.
    place(QStringLiteral("pattern"), r, false, 150,
          QStringLiteral("%1 Pattern %2 @ %3ft hdg %4°").arg(icao, leg, whole(r.alt), whole(r.hdg)));
}

void PositionAircraft::positionAtVectors(const QString& icao, double lat, double lon,
                                         double runwayHeading, double fieldElevationFt,
                                         const QString& side, double distanceNm,
                                         double interceptAngle)
{
    const PositionResult r = calcVectorsPosition(lat, lon, runwayHeading, fieldElevationFt, side,
                                                 distanceNm, interceptAngle);
    place(QStringLiteral("vectors"), r, false, 200,
          QStringLiteral("%1 Vector %2 %3nm @ %4ft hdg %5°")
              .arg(icao, side, distance(distanceNm), whole(r.alt), whole(r.hdg)));
}

void PositionAircraft::positionAtGate(const QString& icao, const QString& parkingName)
{
    // Checked ahead of the data lookups, so a missing connection is reported before missing
    // navigation data or an unknown stand.
    if (!dispatcher || !dispatcher->localConnected()) {
        emit positionFailed(tr("模拟器未连接"));
        return;
    }
    if (!m_navData) {
        emit positionFailed(tr("导航数据未加载"));
        return;
    }
    // This list must stay alive and unchanged until place is called, because the chosen pointer
    // refers to an element inside it.
    const QList<ParkingRecord> parkings = m_navData->parkings(icao);
    if (parkings.isEmpty()) {
        emit positionFailed(tr("%1 无停机位数据").arg(icao));
        return;
    }
    const ParkingRecord* chosen = nullptr;
    // Without a name the first stand in the provider's order is taken.
    if (parkingName.isEmpty()) {
        chosen = &parkings.first();
    } else {
        for (const ParkingRecord& p : parkings) {
            // Case is ignored but the whole name must match: "a1" finds "A1", not "A10". If names
            // repeat, the first one wins.
            if (p.name.compare(parkingName, Qt::CaseInsensitive) == 0) {
                chosen = &p;
                break;
            }
        }
    }
    // Reached only with a requested name, since an empty one has already taken the first stand.
    if (!chosen) {
        emit positionFailed(tr("未找到停机位 %1").arg(parkingName));
        return;
    }
    // The gate's agent command carries the altitude as the integer 0: on the ground at the stand.
    place(QStringLiteral("gate"), {chosen->lat, chosen->lon, 0.0, chosen->heading}, true, 0,
          QStringLiteral("%1 %2 hdg %3°").arg(icao, chosen->name, whole(chosen->heading)), 0);
}
