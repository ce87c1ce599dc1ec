/*
 * Turns each step request into an absolute placement. A step calls prepareStep() to secure a kept
 * position, computes new coordinates from it and goes through stepTo() to slewTo(), which hands
 * them to the dispatcher and, on success, remembers them as the base for the next step. The kept
 * values count only while m_targetValid is set; the route and time stored with them decide whether
 * they may still be used.
 */
#include "services/slewcontroller.h"

#include "platform/clock.h"
#include "sim/simoperationdispatcher.h"
#include "simtypes/aircraftdata.h"

#include <QtMath>

#include <cmath>

namespace {

// Below this |cos(latitude)| a step east or west has no defined size: the kept point is a pole.
constexpr double PoleCosine = 1e-9;

bool allFinite(double a, double b, double c, double d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Into [lower, lower + 360).
double wrap(double value, double lower)
{
    // fmod keeps the sign of its input: -190 with a lower bound of -180 gives -10, then 350, and
    // the result is 170. A tiny negative remainder plus 360 can round to exactly 360, which the
    // second correction folds to 0 so that the upper bound stays excluded.
    double r = std::fmod(value - lower, 360.0);
    if (r < 0.0)
        r += 360.0;
    if (r >= 360.0)
        r = 0.0;
    return r + lower;
}

} // namespace

SlewController::SlewController(QObject* parent)
    : QObject(parent)
{
}

SlewController::~SlewController() = default;

void SlewController::enable()
{
    m_enabled = true;
    emit slewEnabled();
}

void SlewController::disable()
{
    m_enabled = false;
    // The next step after a disable reads the aircraft's position afresh instead of building on
    // the old one.
    m_targetValid = false;
    emit slewDisabled();
}

bool SlewController::hasTarget() const
{
    return m_targetValid && m_targetRoute == route();
}

QString SlewController::route() const
{
    if (!dispatcher)
        return QString();
    const ActedOnAircraft acted = dispatcher->actedOn();
    return acted.isAgent ? acted.agent.agentId : QStringLiteral("#%1").arg(dispatcher->localLinkSerial());
}

bool SlewController::localConnected() const
{
    return dispatcher && dispatcher->localConnected();
}

void SlewController::remember(double lat, double lon, double altFt, double hdg)
{
    m_targetLat = lat;
    m_targetLon = lon;
    m_targetAlt = altFt;
    m_targetHeading = hdg;
    m_targetValid = true;
    m_targetRoute = route();
    // Each remembered step renews this time, so a burst may outlast StaleAfterMs as long as the
    // gaps between its steps stay shorter.
    m_targetWrittenAt = platform::currentMSecsSinceEpoch();
}

void SlewController::ensureTarget()
{
    if (m_targetValid) {
        // A clock set back gives a negative age, which does not tell how old the position is, so
        // it counts as stale.
        const qint64 age = platform::currentMSecsSinceEpoch() - m_targetWrittenAt;
        if (route() != m_targetRoute || age < 0 || age >= StaleAfterMs)
            m_targetValid = false;
    }
    if (m_targetValid || !dispatcher)
        return;
    const ActedOnAircraft acted = dispatcher->actedOn();
    if (acted.isAgent) {
        // A student's position the agent has not reported is unknown: a step from it would put
        // the aircraft at 0 ft off West Africa.
        const QString missing = unreported(acted.agent);
        if (!missing.isEmpty()) {
            emit slewRefused(missing);
            return;
        }
        remember(acted.agent.lat, acted.agent.lon, acted.agent.alt, acted.agent.hdg);
    } else {
        const AircraftData& data = acted.local;
        remember(data.latitude, data.longitude, data.altitude, data.headingTrue);
    }
}

QString SlewController::unreported(const RemoteAircraft& aircraft)
{
    if (!aircraft.has(RemoteAircraft::Position))
        return tr("学员飞机未报告位置，无法微调");
    if (!aircraft.has(RemoteAircraft::Altitude))
        return tr("学员飞机未报告高度，无法微调");
    if (!aircraft.has(RemoteAircraft::Heading))
        return tr("学员飞机未报告航向，无法微调");
    return QString();
}

void SlewController::slewTo(double lat, double lon, double altFt, double hdg)
{
    if (!allFinite(lat, lon, altFt, hdg))
        return;
    // The kept position changes only once the placement has succeeded; after a failure the next
    // step starts from the same point.
    if (!dispatcher || !dispatcher->place({QStringLiteral("slew"), lat, lon, altFt, hdg, false, 0, QVariant()}))
        return;
    remember(lat, lon, altFt, hdg);
    emit positionUpdated(lat, lon, altFt, hdg);
}

bool SlewController::prepareStep()
{
    if (!localConnected())
        return false;
    ensureTarget();
    return m_targetValid;
}

void SlewController::stepTo(double lat, double lon, double altFt, double hdg)
{
    // qBound only compares, so a NaN latitude could come out as a limit and pass the check in
    // slewTo(); it has to be caught before.
    if (!allFinite(lat, lon, altFt, hdg))
        return;
    slewTo(qBound(-90.0, lat, 90.0), wrap(lon, -180.0), altFt, hdg);
}

void SlewController::moveAlong(double bearingOffsetDeg, double feet)
{
    if (!prepareStep())
        return;
    // A degree of longitude shrinks with cos(latitude): one nautical mile due east at 60° is 1 /
    // (60 * 0.5), about 0.033°. The test below is negated so that a NaN cosine also ends the step.
    const double cosLat = std::cos(qDegreesToRadians(m_targetLat));
    if (!(std::abs(cosLat) >= PoleCosine))
        return;
    const double h = qDegreesToRadians(m_targetHeading + bearingOffsetDeg);
    const double nm = feet / FeetPerNm;
    stepTo(m_targetLat + std::cos(h) * nm / NmPerDegreeLatitude,
           m_targetLon + std::sin(h) * nm / (NmPerDegreeLatitude * cosLat), m_targetAlt,
           m_targetHeading);
}

void SlewController::moveForward(double feet)
{
    moveAlong(0.0, feet);
}

void SlewController::moveRight(double feet)
{
    moveAlong(90.0, feet);
}

void SlewController::moveUp(double feet)
{
    if (!prepareStep())
        return;
    stepTo(m_targetLat, m_targetLon, m_targetAlt + feet, m_targetHeading);
}

void SlewController::rotateRight(double degrees)
{
    if (!prepareStep())
        return;
    // stepTo() passes headings on unwrapped, so it is done here: 350 plus 20 gives 730 with the
    // added turn, then 10.
    stepTo(m_targetLat, m_targetLon, m_targetAlt, wrap(m_targetHeading + degrees + 360.0, 0.0));
}

void SlewController::pitchUp(double degrees)
{
    Q_UNUSED(degrees)
}
