#pragma once

#include "simtypes/remoteaircraft.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// The one place the agents' aircraft records live on the GUI thread: the agent server writes each
// agent's latest record here and every view (the remote page, the alert engine, the map and its
// radar overlay) reads it from here instead of keeping a copy of its own. The signals name the
// agents that changed; a reader looks the records up when it needs them. A record is present from
// the agent's first report until the agent leaves. GUI thread only.
class TrafficRegistry : public QObject
{
    Q_OBJECT
public:
    explicit TrafficRegistry(QObject* parent = nullptr);

    bool contains(const QString& agentId) const { return m_records.contains(agentId); }
    // Null when the agent has no record. Valid until the registry next changes.
    const RemoteAircraft* find(const QString& agentId) const;
    // The agent's record, or a default one (empty agentId) when there is none.
    RemoteAircraft record(const QString& agentId) const { return m_records.value(agentId); }
    // Every record, in ascending agent id.
    QList<RemoteAircraft> records() const { return m_records.values(); }
    QStringList agentIds() const { return m_records.keys(); }
    // Every record by agent id, for readers that walk them all without a copy.
    const QMap<QString, RemoteAircraft>& byAgent() const { return m_records; }
    int size() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }

    // Stores each record under its agentId (an empty one is ignored); `records` names each agent
    // at most once. Then `added` names the agents that had no record, and `updated` the others.
    void apply(const QList<RemoteAircraft>& records);
    // Forgets the agents' records; `removed` names those that had one.
    void remove(const QStringList& agentIds);
    void clear();

Q_SIGNALS:
    void added(const QStringList& agentIds);
    void updated(const QStringList& agentIds);
    void removed(const QStringList& agentIds);

private:
    QMap<QString, RemoteAircraft> m_records;
};
