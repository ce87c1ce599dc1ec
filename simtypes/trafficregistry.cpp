/*
 * Each change to the map is finished before its signals go out, so a slot that looks records up
 * sees the whole batch.
 */
#include "simtypes/trafficregistry.h"

TrafficRegistry::TrafficRegistry(QObject* parent)
    : QObject(parent)
{
}

const RemoteAircraft* TrafficRegistry::find(const QString& agentId) const
{
    const auto it = m_records.constFind(agentId);
    return it == m_records.constEnd() ? nullptr : &it.value();
}

void TrafficRegistry::apply(const QList<RemoteAircraft>& records)
{
    QStringList added;
    QStringList updated;
    for (const RemoteAircraft& record : records) {
        if (record.agentId.isEmpty())
            continue;
        auto it = m_records.find(record.agentId);
        if (it == m_records.end()) {
            m_records.insert(record.agentId, record);
            added.append(record.agentId);
        } else {
            *it = record;
            updated.append(record.agentId);
        }
    }
    // For a batch of one new and two known agents, `added` carries one id and then `updated`
    // carries two.
    if (!added.isEmpty())
        emit this->added(added);
    if (!updated.isEmpty())
        emit this->updated(updated);
}

void TrafficRegistry::remove(const QStringList& agentIds)
{
    QStringList gone;
    for (const QString& agentId : agentIds) {
        if (m_records.remove(agentId) > 0)
            gone.append(agentId);
    }
    if (!gone.isEmpty())
        emit removed(gone);
}

void TrafficRegistry::clear()
{
    // keys() returns a separate list, so remove() can empty the map while walking it; an empty
    // registry emits nothing.
    remove(m_records.keys());
}
