/*
 * Tracks which SimConnect connections exist and hands out the API in use. A connection registers a
 * serial when built and removes it when destroyed, so its existence can be checked from the number
 * without touching a pointer. While no override is set, opening a connection fails.
 */
#include "platform/simconnectapi.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <atomic>

namespace platform {

namespace {

struct LiveConnections
{
    QMutex mutex;
    QSet<quint64> serials;
    // Serials start at 1 and only count up, so an old one never matches a newer connection.
    quint64 next = 1;
};

LiveConnections& liveConnections()
{
    static LiveConnections live;
    return live;
}

} // namespace

SimConnectConnection::SimConnectConnection()
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    m_serial = live.next++;
    live.serials.insert(m_serial);
}

SimConnectConnection::~SimConnectConnection()
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    live.serials.remove(m_serial);
}

bool SimConnectConnection::isAlive(quint64 serial)
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    return live.serials.contains(serial);
}
ISimConnectApi::~ISimConnectApi() = default;

namespace {

class UnavailableSimConnectApi : public ISimConnectApi
{
public:
    qint32 open(const QByteArray&, quint32, std::unique_ptr<SimConnectConnection>* connection) override
    {
        connection->reset();
        return SimConnectResult::Fail;
    }
};

std::atomic<ISimConnectApi*> overrideApi{nullptr};

} // namespace

ISimConnectApi* simConnectApi()
{
    static UnavailableSimConnectApi machineApi;
    // Loaded once, so the null test and the returned pointer agree even if another thread changes
    // the override.
    ISimConnectApi* api = overrideApi.load();
    return api ? api : &machineApi;
}

void setSimConnectApiOverride(ISimConnectApi* api)
{
    overrideApi.store(api);
}

} // namespace platform
