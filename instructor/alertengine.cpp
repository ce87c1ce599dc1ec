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

namespace {

// The integer part as text, for any finite value: an int cast would overflow on absurd reports.
// Adding 0.0 turns a negative zero into "0".
QString whole(double value)
{
    return QString::number(std::trunc(value) + 0.0, 'f', 0);
}

QString flightLevel(double altitudeFt)
{
    return whole(altitudeFt / 100.0);
}

bool isFinite(double value)
{
    return std::isfinite(value);
}

// A report whose position or altitude is not a number takes part in no check: it raises
// nothing and clears nothing of its own.
bool finitePosition(const RemoteAircraft& aircraft)
{
    return isFinite(aircraft.lat) && isFinite(aircraft.lon) && isFinite(aircraft.alt);
}

// An instruction is known when it is 0 or more; a value that is not a number never is.
bool instructed(double value)
{
    return isFinite(value) && value >= 0.0;
}

const QString conflictType = QStringLiteral("conflict");
const QString conflictPrefix = QStringLiteral("conflict_");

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
    if (m_traffic)
        disconnect(m_traffic, nullptr, this, nullptr);
    m_traffic = traffic;
    if (!traffic)
        return;
    connect(traffic, &TrafficRegistry::added, this, &AlertEngine::onTrafficChanged);
    connect(traffic, &TrafficRegistry::updated, this, &AlertEngine::onTrafficChanged);
    connect(traffic, &TrafficRegistry::removed, this, &AlertEngine::onTrafficRemoved);
    if (!traffic->isEmpty())
        onTrafficChanged();
}

const QMap<QString, RemoteAircraft>& AlertEngine::records() const
{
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
    return m_alerts.values();
}

void AlertEngine::acknowledgeAlert(const QString& alertId)
{
    const auto it = m_alerts.find(alertId);
    if (it == m_alerts.end())
        return;
    it->acknowledged = true;
    emit alertsUpdated(activeAlerts());
}

void AlertEngine::onTrafficChanged()
{
    if (!m_checkTimer->isActive())
        m_checkTimer->start();
}

// Looked up from the alerts, not from every pair of the agents that left with every other agent:
// a stop lets a thousand agents go at once.
void AlertEngine::onTrafficRemoved(const QStringList& agentIds)
{
    const QSet<QString> left(agentIds.cbegin(), agentIds.cend());
    const auto present = [&](const QString& agentId) { return left.contains(agentId) || records().contains(agentId); };
    QStringList gone;
    for (const Alert& alert : std::as_const(m_alerts)) {
        if (alert.type != conflictType) {
            if (left.contains(alert.agentId))
                gone << alert.id;
            continue;
        }
        // A pair with one of the agents that left. The key is split at each "|" in turn, since an
        // agent id may itself hold one.
        const QString& key = alert.agentId;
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
    for (const QString& id : std::as_const(gone))
        clear(id);
}

void AlertEngine::onCheckTimer()
{
    checkConflicts();
    checkDeviations();
    if (m_msaEnabled && m_sectorManager)
        checkMsa();
    checkLowAltitude();
    emit alertsUpdated(activeAlerts());
}

QString AlertEngine::pairKey(const QString& first, const QString& second)
{
    return first < second ? first + QLatin1Char('|') + second : second + QLatin1Char('|') + first;
}

void AlertEngine::checkConflicts()
{
    const QList<RemoteAircraft> aircraft = records().values(); // ascending agent id
    std::vector<conflictgrid::Position> positions;
    positions.reserve(aircraft.size());
    for (const RemoteAircraft& a : aircraft)
        positions.push_back({a.lat, a.lon, a.alt});

    QSet<QString> found;
    for (const conflictgrid::Pair& pair :
         conflictgrid::conflictPairs(positions, m_conflictDistanceNm, m_conflictAltitudeFt)) {
        const RemoteAircraft& a = aircraft.at(pair.first);
        const RemoteAircraft& b = aircraft.at(pair.second);
        const QString key = pairKey(a.agentId, b.agentId);
        found.insert(key);
        Alert alert;
        alert.id = conflictPrefix + key;
        alert.agentId = key;
        alert.callsign = a.callsign + QStringLiteral(" / ") + b.callsign;
        alert.severity = 2;
        alert.type = conflictType;
        alert.message = tr("高度冲突: %1 FL%2 ↔ %3 FL%4 (%5nm)")
                            .arg(a.callsign, flightLevel(a.alt), b.callsign, flightLevel(b.alt),
                                 QString::number(pair.distanceNm, 'f', 1));
        raiseOrRefresh(alert);
    }

    QStringList ended;
    for (const Alert& alert : std::as_const(m_alerts)) {
        if (alert.type != conflictType)
            continue;
        const QString key = alert.id.mid(conflictPrefix.size());
        if (!found.contains(key) && !unjudgedPair(key))
            ended << alert.id;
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
        if (first != second && a != records().cend() && b != records().cend()
            && pairKey(first, second) == key && (!finitePosition(*a) || !finitePosition(*b)))
            return true;
    }
    return false;
}

void AlertEngine::checkDeviations()
{
    for (const RemoteAircraft& aircraft : records()) {
        const auto target = m_targets.constFind(aircraft.agentId);
        if (target == m_targets.cend() || !finitePosition(aircraft))
            continue;

        if (instructed(target->heading) && isFinite(aircraft.hdg)) {
            double difference = std::abs(aircraft.hdg - target->heading);
            if (difference > 180.0)
                difference = 360.0 - difference;
            if (difference > m_deviationHdgDeg) {
                raiseOnce(agentAlert(aircraft, QStringLiteral("devhdg_"), 1, QStringLiteral("deviation"),
                                     tr("偏航: %1 当前 HDG %2° 指令 %3° (差%4°)")
                                         .arg(aircraft.callsign, whole(aircraft.hdg), whole(target->heading),
                                              whole(difference))));
            } else {
                clear(QStringLiteral("devhdg_") + aircraft.agentId);
            }
        }

        if (instructed(target->altitude)) {
            const double difference = std::abs(aircraft.alt - target->altitude);
            if (difference > m_deviationAltFt) {
                raiseOnce(agentAlert(aircraft, QStringLiteral("devalt_"), 1, QStringLiteral("deviation"),
                                     tr("偏高度: %1 当前 FL%2 指令 FL%3 (差%4ft)")
                                         .arg(aircraft.callsign, flightLevel(aircraft.alt),
                                              flightLevel(target->altitude), whole(difference))));
            } else {
                clear(QStringLiteral("devalt_") + aircraft.agentId);
            }
        }
    }
}

void AlertEngine::checkMsa()
{
    for (const RemoteAircraft& aircraft : records()) {
        if (!finitePosition(aircraft))
            continue;
        const double msa
            = m_sectorManager->msaAt(geo::LatLon(geo::Latitude(aircraft.lat), geo::Longitude(aircraft.lon)));
        if (!isFinite(msa) || msa <= 0.0)
            continue;
        if (msa > aircraft.alt) {
            raiseOrRefresh(agentAlert(aircraft, QStringLiteral("msa_"), 2, QStringLiteral("msa"),
                                      tr("低于MSA: %1 FL%2 < MSA %3ft")
                                          .arg(aircraft.callsign, flightLevel(aircraft.alt), whole(msa))));
        } else {
            clear(QStringLiteral("msa_") + aircraft.agentId);
        }
    }
}

void AlertEngine::checkLowAltitude()
{
    for (const RemoteAircraft& aircraft : records()) {
        if (aircraft.on_ground || !isFinite(aircraft.agl) || !finitePosition(aircraft))
            continue;
        if (aircraft.agl < LowAltitudeFt) {
            raiseOnce(agentAlert(aircraft, QStringLiteral("proximity_"), 1, QStringLiteral("proximity"),
                                 tr("低高度: %1 高度 %2ft AGL").arg(aircraft.callsign, whole(aircraft.agl))));
        } else {
            clear(QStringLiteral("proximity_") + aircraft.agentId);
        }
    }
}

Alert AlertEngine::agentAlert(const RemoteAircraft& aircraft, const QString& prefix, int severity,
                              const QString& type, const QString& message)
{
    Alert alert;
    alert.id = prefix + aircraft.agentId;
    alert.agentId = aircraft.agentId;
    alert.callsign = aircraft.callsign;
    alert.severity = severity;
    alert.type = type;
    alert.message = message;
    return alert;
}

void AlertEngine::raise(Alert alert)
{
    const qint64 now = platform::currentMSecsSinceEpoch();
    alert.firstSeen = now;
    alert.lastSeen = now;
    alert.acknowledged = false;
    m_alerts.insert(alert.id, alert);
    emit alertTriggered(alert);
}

void AlertEngine::raiseOrRefresh(const Alert& alert)
{
    const auto it = m_alerts.find(alert.id);
    if (it == m_alerts.end()) {
        raise(alert);
        return;
    }
    it->lastSeen = platform::currentMSecsSinceEpoch();
    it->message = alert.message;
}

void AlertEngine::raiseOnce(const Alert& alert)
{
    if (!m_alerts.contains(alert.id))
        raise(alert);
}

void AlertEngine::clear(const QString& alertId)
{
    if (m_alerts.remove(alertId))
        emit alertCleared(alertId);
}
