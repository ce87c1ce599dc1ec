/*
 * Keeps a table of alerts in step with the aircraft in the traffic registry. A registry change
 * starts the timer; each tick numbers the check, reads the clock once, runs the checks and sends
 * out the whole list. The conflict check gathers the record pointers that the other checks walk.
 * Alerts are found by an id made of a kind prefix and a subject, and raise() and clear() change
 * m_alerts and m_byId together. Conflicts end when a sweep sees that their pair was not found
 * again, the other kinds when their own check finds the condition gone.
 */
#include "instructor/alertengine.h"

#include "core/geo.h"
#include "instructor/conflictgrid.h"
#include "instructor/sectormanager.h"
#include "platform/clock.h"
#include "sim/bridgeserver.h"
#include "simtypes/trafficregistry.h"

#include <QSet>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// The integer part, for any finite value: an int cast would overflow on absurd reports. Adding
// 0.0 turns a negative zero into 0, which prints as "0".
double wholePart(double value)
{
    return std::trunc(value) + 0.0;
}

double levelPart(double altitudeFt)
{
    // Hundreds of feet, cut and not rounded: 35990 ft gives 359, and -50 ft gives 0 rather than a
    // negative zero.
    return wholePart(altitudeFt / 100.0);
}

QString whole(double value)
{
    return QString::number(wholePart(value), 'f', 0);
}

QString flightLevel(double altitudeFt)
{
    return QString::number(levelPart(altitudeFt), 'f', 0);
}

// A distance as its one-decimal text shows it, in tenths. Where the rounding is too close to call
// here it is NaN, which equals nothing, so the text is made again.
double shownTenths(double nm)
{
    // For 4.96 nm this is 50.1, so the result is 50 tenths, shown as "5.0". For 4.95 nm it lands
    // on a whole number, where printing could round either way, so the result is NaN.
    const double scaled = nm * 10.0 + 0.5;
    const double tenths = std::floor(scaled);
    const double fraction = scaled - tenths;
    return scaled >= 0.0 && scaled < 1e6 && fraction > 1e-6 && fraction < 1.0 - 1e-6
               ? tenths
               : std::numeric_limits<double>::quiet_NaN();
}

bool isFinite(double value)
{
    return std::isfinite(value);
}

// A report whose position or altitude is not a number, or was never sent, takes part in no check:
// it raises nothing and clears nothing of its own (an unreported value is unknown, never 0).
bool finitePosition(const RemoteAircraft& aircraft)
{
    return aircraft.has(RemoteAircraft::Position) && aircraft.has(RemoteAircraft::Altitude) && isFinite(aircraft.lat)
        && isFinite(aircraft.lon) && isFinite(aircraft.alt);
}

// An instruction is known when it is 0 or more; a value that is not a number never is.
bool instructed(double value)
{
    return isFinite(value) && value >= 0.0;
}

const QString conflictType = QStringLiteral("conflict");
const QString conflictPrefix = QStringLiteral("conflict_");
const QString deviationType = QStringLiteral("deviation");
const QString headingPrefix = QStringLiteral("devhdg_");
const QString altitudePrefix = QStringLiteral("devalt_");
const QString msaType = QStringLiteral("msa");
const QString msaPrefix = QStringLiteral("msa_");
const QString lowType = QStringLiteral("proximity");
const QString lowPrefix = QStringLiteral("proximity_");

} // namespace

AlertEngine::AlertEngine(QObject* parent)
    : QObject(parent)
    , m_checkTimer(new QTimer(this))
{
    m_checkTimer->setInterval(CheckIntervalMs);
    connect(m_checkTimer, &QTimer::timeout, this, &AlertEngine::onCheckTimer);
}

void AlertEngine::setBridgeServer(BridgeServer* server)
{
    setTrafficRegistry(server ? server->traffic() : nullptr);
}

void AlertEngine::setTrafficRegistry(const TrafficRegistry* traffic)
{
    // Cuts the signals of the former registry first, so that its later changes no longer start the
    // timer or clear alerts here.
    if (m_traffic)
        disconnect(m_traffic, nullptr, this, nullptr);
    m_traffic = traffic;
    if (!traffic)
        return;
    connect(traffic, &TrafficRegistry::added, this, &AlertEngine::onTrafficChanged);
    connect(traffic, &TrafficRegistry::updated, this, &AlertEngine::onTrafficChanged);
    connect(traffic, &TrafficRegistry::removed, this, &AlertEngine::onTrafficRemoved);
    // Records already present send no signal for this new connection, so the timer is started for
    // them here.
    if (!traffic->isEmpty())
        onTrafficChanged();
}

const QMap<QString, RemoteAircraft>& AlertEngine::records() const
{
    // A reference is returned, so the empty map has to outlive the call; callers can then loop
    // without testing for a registry.
    static const QMap<QString, RemoteAircraft> none;
    return m_traffic ? m_traffic->byAgent() : none;
}

void AlertEngine::setSectorManager(SectorManager* manager)
{
    m_sectorManager = manager;
}

void AlertEngine::setConflictDistanceNm(double nm)
{
    m_conflictDistanceNm = nm;
}

void AlertEngine::setConflictAltitudeFt(double ft)
{
    m_conflictAltitudeFt = ft;
}

void AlertEngine::setDeviationHdgDeg(double deg)
{
    m_deviationHdgDeg = deg;
}

void AlertEngine::setDeviationAltFt(double ft)
{
    m_deviationAltFt = ft;
}

void AlertEngine::setMsaEnabled(bool on)
{
    m_msaEnabled = on;
}

double AlertEngine::haversineNm(double lat1, double lon1, double lat2, double lon2) const
{
    return geo::distanceNm(lat1, lon1, lat2, lon2);
}

void AlertEngine::setTargetHeading(const QString& agentId, double headingDeg)
{
    // A first instruction creates the entry with its other value at -1, so setting only a heading
    // leaves the altitude unchecked.
    m_targets[agentId].heading = headingDeg;
}

void AlertEngine::setTargetAltitude(const QString& agentId, double altitudeFt)
{
    m_targets[agentId].altitude = altitudeFt;
}

void AlertEngine::clearTarget(const QString& agentId)
{
    m_targets.remove(agentId);
}

QList<Alert> AlertEngine::activeAlerts() const
{
    QList<Alert> alerts;
    alerts.reserve(qsizetype(m_alerts.size()));
    for (const auto& entry : m_alerts)
        alerts.append(entry.second.alert);
    return alerts;
}

void AlertEngine::acknowledgeAlert(const QString& alertId)
{
    Held* held = find(alertId);
    if (!held)
        return;
    // The mark lasts while the alert is held, since refreshing leaves it alone. Once cleared and
    // raised again, the alert starts unacknowledged.
    held->alert.acknowledged = true;
    emit alertsUpdated(activeAlerts());
}

void AlertEngine::onTrafficChanged()
{
    // start() on a running timer begins its interval anew, so without this test reports arriving
    // faster than every 2 s would put the check off again and again.
    if (!m_checkTimer->isActive())
        m_checkTimer->start();
}

// Looked up from the alerts, not from every pair of the agents that left with every other agent:
// a stop lets a thousand agents go at once.
void AlertEngine::onTrafficRemoved(const QStringList& agentIds)
{
    const QSet<QString> left(agentIds.cbegin(), agentIds.cend());
    // By now a departed agent may be gone from the registry, so an id counts as known when it is
    // in either place.
    const auto present = [&](const QString& agentId) { return left.contains(agentId) || records().contains(agentId); };
    QStringList gone;
    for (const auto& entry : m_alerts) {
        const Alert& alert = entry.second.alert;
        if (alert.type != conflictType) {
            if (left.contains(alert.agentId))
                gone << alert.id;
            continue;
        }
        // A pair with one of the agents that left. The key is split at each "|" in turn, since an
        // agent id may itself hold one.
        const QString& key = alert.agentId;
        // With the key "A|B|C" this tries "A" with "B|C", then "A|B" with "C". A split counts only
        // when both halves are known agents, one of them left, and pairKey() gives the same key
        // back.
        for (qsizetype at = key.indexOf(QLatin1Char('|')); at >= 0; at = key.indexOf(QLatin1Char('|'), at + 1)) {
            const QString first = key.left(at);
            const QString second = key.mid(at + 1);
            if (first != second && (left.contains(first) || left.contains(second)) && present(first)
                && present(second) && pairKey(first, second) == key) {
                gone << alert.id;
                break;
            }
        }
    }
    // clear() erases from m_alerts, which would invalidate the iterator of the loop above, so the
    // ids are collected first.
    for (const QString& id : std::as_const(gone))
        clear(id);
}

void AlertEngine::onCheckTimer()
{
    // The number and the time are set before any check runs: alerts found in this pass are stamped
    // with both, and the conflict sweep compares against the number.
    ++m_checks;
    m_now = platform::currentMSecsSinceEpoch();
    // Must stay first: it refills m_aircraft, whose pointers from the previous tick may no longer
    // be valid.
    checkConflicts();
    checkDeviations();
    if (m_msaEnabled && m_sectorManager)
        checkMsa();
    checkLowAltitude();
    emit alertsUpdated(activeAlerts());
}

QString AlertEngine::pairKey(const QString& first, const QString& second)
{
    // The smaller id goes first, so both orders of a pair name one conflict: "B7" with "A3" gives
    // "A3|B7".
    return first < second ? first + QLatin1Char('|') + second : second + QLatin1Char('|') + first;
}

const QString& AlertEngine::alertId(const QString& prefix, const QString& agentId)
{
    m_idBuffer.truncate(0);
    m_idBuffer.append(prefix).append(agentId);
    return m_idBuffer;
}

const QString& AlertEngine::conflictId(const QString& first, const QString& second)
{
    // Has to spell the same id as conflictPrefix plus pairKey(), under which the alert is stored.
    // Otherwise the look-up would miss and the conflict would be raised again at every check.
    const bool ordered = first < second;
    m_idBuffer.truncate(0);
    m_idBuffer.append(conflictPrefix)
        .append(ordered ? first : second)
        .append(QLatin1Char('|'))
        .append(ordered ? second : first);
    return m_idBuffer;
}

AlertEngine::Held* AlertEngine::find(const QString& alertId)
{
    return m_byId.value(alertId, nullptr);
}

void AlertEngine::raise(Alert alert, const Shown& shown)
{
    alert.firstSeen = m_now;
    alert.lastSeen = m_now;
    alert.acknowledged = false;
    const QString id = alert.id;
    // The map creates the element here and does not move it afterwards, which lets m_byId keep a
    // plain pointer to it.
    Held& held = m_alerts[id];
    held = Held{alert, m_checks, shown};
    m_byId.insert(id, &held);
    // Sent after both containers are filled, so a receiver that calls activeAlerts() already sees
    // the new alert.
    emit alertTriggered(alert);
}

template <typename Make, typename Text>
void AlertEngine::raiseOrRefresh(const QString& alertId, const Shown& shown, Make&& make, Text&& text)
{
    Held* held = find(alertId);
    // `make` runs only for a new alert. A held one keeps its firstSeen and its acknowledged mark
    // and gets the current check number, which saves a conflict from the sweep.
    if (!held) {
        raise(make(), shown);
        return;
    }
    held->foundIn = m_checks;
    held->alert.lastSeen = m_now;
    // A NaN among the numbers never compares equal, so a distance too close to a rounding edge has
    // its text made again.
    if (!(held->shown == shown)) {
        held->alert.message = text();
        held->shown = shown;
    }
}

template <typename Make>
void AlertEngine::raiseOnce(const QString& alertId, Make&& make)
{
    // The empty Shown is never compared, because these kinds are not refreshed. A heading alert
    // raised at 20 degrees still says 20 when the difference has grown to 40.
    if (!find(alertId))
        raise(make(), Shown());
}

void AlertEngine::clear(const QString& alertId)
{
    const auto it = m_byId.constFind(alertId);
    if (it == m_byId.constEnd())
        return;
    // The id the signal carries outlives the alert, and the buffer `alertId` may be.
    const QString id = it.value()->alert.id;
    // The index entry goes before the element it points to, and the signal comes last, when the
    // alert can no longer be found.
    m_byId.erase(it);
    m_alerts.erase(id);
    emit alertCleared(id);
}

void AlertEngine::checkConflicts()
{
    m_aircraft.clear();
    std::vector<conflictgrid::Position> positions;
    m_aircraft.reserve(size_t(records().size()));
    positions.reserve(size_t(records().size()));
    for (const RemoteAircraft& a : records()) {
        m_aircraft.push_back(&a);
        // An aircraft whose place is unknown is in no pair: a position that is no number is none.
        const double unknown = std::numeric_limits<double>::quiet_NaN();
        // Every record gets a position, even an unusable one, because the pairs come back as
        // indexes that must fit both lists.
        positions.push_back(finitePosition(a) ? conflictgrid::Position{a.lat, a.lon, a.alt}
                                              : conflictgrid::Position{unknown, unknown, unknown});
    }

    QString format; // translated once a text is needed, not once per pair
    for (const conflictgrid::Pair& pair :
         conflictgrid::conflictPairs(positions, m_conflictDistanceNm, m_conflictAltitudeFt)) {
        const RemoteAircraft& a = *m_aircraft[size_t(pair.first)];
        const RemoteAircraft& b = *m_aircraft[size_t(pair.second)];
        const auto text = [&] {
            if (format.isNull())
                format = tr("高度冲突: %1 FL%2 ↔ %3 FL%4 (%5nm)");
            // The arguments are filled in with a single arg() call, so a callsign that itself
            // contains "%2" is not taken for a placeholder.
            return format.arg(a.callsign, flightLevel(a.alt), b.callsign, flightLevel(b.alt),
                              QString::number(pair.distanceNm, 'f', 1));
        };
        // Holds the values as printed: a climb from 35010 to 35090 ft stays at level 350 and
        // causes no new text.
        const Shown shown{a.callsign, b.callsign,
                          {levelPart(a.alt), levelPart(b.alt), shownTenths(pair.distanceNm)}};
        raiseOrRefresh(conflictId(a.agentId, b.agentId), shown,
                       [&] {
                           Alert alert;
                           alert.agentId = pairKey(a.agentId, b.agentId);
                           alert.id = conflictPrefix + alert.agentId;
                           alert.callsign = a.callsign + QStringLiteral(" / ") + b.callsign;
                           alert.severity = 2;
                           alert.type = conflictType;
                           alert.message = text();
                           return alert;
                       },
                       text);
    }

    // The conflicts are the ids with their prefix, side by side in the table.
    QStringList ended;
    // Ids sort as text, so those sharing the prefix are neighbours and the walk can stop at the
    // first one without it.
    for (auto it = m_alerts.lower_bound(conflictPrefix); it != m_alerts.end() && it->first.startsWith(conflictPrefix);
         ++it) {
        // A conflict not found in this check has ended, unless one of its aircraft has no usable
        // position and the pair could not be judged.
        if (it->second.foundIn != m_checks && !unjudgedPair(it->first.mid(conflictPrefix.size())))
            ended << it->first;
    }
    for (const QString& id : std::as_const(ended))
        clear(id);
}

bool AlertEngine::unjudgedPair(const QString& key) const
{
    // A report whose position or altitude is not a number neither clears a conflict nor raises
    // one. The key is split at each "|" in turn, since an agent id may itself hold one.
    for (qsizetype at = key.indexOf(QLatin1Char('|')); at >= 0; at = key.indexOf(QLatin1Char('|'), at + 1)) {
        const QString first = key.left(at);
        const QString second = key.mid(at + 1);
        const auto a = records().constFind(first);
        const auto b = records().constFind(second);
        // Both agents must still have a record; a pair with a missing one is not held back from
        // clearing.
        if (first != second && a != records().cend() && b != records().cend()
            && pairKey(first, second) == key && (!finitePosition(*a) || !finitePosition(*b)))
            return true;
    }
    return false;
}

void AlertEngine::checkDeviations()
{
    for (const RemoteAircraft* each : m_aircraft) {
        const RemoteAircraft& aircraft = *each;
        const auto target = m_targets.constFind(aircraft.agentId);
        if (target == m_targets.cend() || !finitePosition(aircraft))
            continue;

        if (instructed(target->heading) && aircraft.has(RemoteAircraft::Heading) && isFinite(aircraft.hdg)) {
            // The shorter way round the compass: heading 350 against an instructed 10 differs by
            // 340, which becomes 20 and exceeds the default limit of 15. A difference equal to the
            // limit clears the alert.
            double difference = std::abs(aircraft.hdg - target->heading);
            if (difference > 180.0)
                difference = 360.0 - difference;
            if (difference > m_deviationHdgDeg) {
                raiseOnce(alertId(headingPrefix, aircraft.agentId), [&] {
                    return agentAlert(aircraft, headingPrefix, 1, deviationType,
                                      tr("偏航: %1 当前 HDG %2° 指令 %3° (差%4°)")
                                          .arg(aircraft.callsign, whole(aircraft.hdg), whole(target->heading),
                                               whole(difference)));
                });
            } else {
                clear(alertId(headingPrefix, aircraft.agentId));
            }
        }

        if (instructed(target->altitude)) {
            // With 35000 ft instructed, 34650 ft is 350 ft off and raises at the default limit of
            // 300; 34700 ft is exactly at the limit and clears.
            const double difference = std::abs(aircraft.alt - target->altitude);
            if (difference > m_deviationAltFt) {
                raiseOnce(alertId(altitudePrefix, aircraft.agentId), [&] {
                    return agentAlert(aircraft, altitudePrefix, 1, deviationType,
                                      tr("偏高度: %1 当前 FL%2 指令 FL%3 (差%4ft)")
                                          .arg(aircraft.callsign, flightLevel(aircraft.alt),
                                               flightLevel(target->altitude), whole(difference)));
                });
            } else {
                clear(alertId(altitudePrefix, aircraft.agentId));
            }
        }
    }
}

void AlertEngine::checkMsa()
{
    QString format;
    for (const RemoteAircraft* each : m_aircraft) {
        const RemoteAircraft& aircraft = *each;
        if (!finitePosition(aircraft))
            continue;
        const double msa
            = m_sectorManager->msaAt(geo::LatLon(geo::Latitude(aircraft.lat), geo::Longitude(aircraft.lon)));
        // Without a usable minimum for this place nothing is judged, so an alert already held is
        // neither renewed nor cleared.
        if (!isFinite(msa) || msa <= 0.0)
            continue;
        // Refers to the shared id buffer, so no other id may be built before its last use below.
        // agentAlert() makes its own string and leaves the buffer alone.
        const QString& id = alertId(msaPrefix, aircraft.agentId);
        // Compares the exact feet, not the printed level: 5950 ft under a minimum of 6000 raises
        // and reads FL59, while 6000 ft clears.
        if (msa > aircraft.alt) {
            const auto text = [&] {
                if (format.isNull())
                    format = tr("低于MSA: %1 FL%2 < MSA %3ft");
                return format.arg(aircraft.callsign, flightLevel(aircraft.alt), whole(msa));
            };
            raiseOrRefresh(id, Shown{aircraft.callsign, QString(), {levelPart(aircraft.alt), wholePart(msa), 0.0}},
                           [&] { return agentAlert(aircraft, msaPrefix, 2, msaType, text()); }, text);
        } else {
            clear(id);
        }
    }
}

void AlertEngine::checkLowAltitude()
{
    for (const RemoteAircraft* each : m_aircraft) {
        const RemoteAircraft& aircraft = *each;
        // An aircraft on the ground, or one without a usable height or position, is passed over:
        // it neither raises nor clears.
        if (aircraft.on_ground || !aircraft.has(RemoteAircraft::Agl) || !isFinite(aircraft.agl)
            || !finitePosition(aircraft))
            continue;
        // 999.6 ft raises and prints as 999; exactly 1000 ft clears.
        if (aircraft.agl < LowAltitudeFt) {
            raiseOnce(alertId(lowPrefix, aircraft.agentId), [&] {
                return agentAlert(aircraft, lowPrefix, 1, lowType,
                                  tr("低高度: %1 高度 %2ft AGL").arg(aircraft.callsign, whole(aircraft.agl)));
            });
        } else {
            clear(alertId(lowPrefix, aircraft.agentId));
        }
    }
}

Alert AlertEngine::agentAlert(const RemoteAircraft& aircraft, const QString& prefix, int severity,
                              const QString& type, const QString& message)
{
    Alert alert;
    // Must match what alertId() builds from the same prefix and agent, or later checks could not
    // find or clear the alert. The times and the acknowledged flag are left to raise().
    alert.id = prefix + aircraft.agentId;
    alert.agentId = aircraft.agentId;
    alert.callsign = aircraft.callsign;
    alert.severity = severity;
    alert.type = type;
    alert.message = message;
    return alert;
}

