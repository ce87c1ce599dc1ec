#include "platform/simconnectapi.h"

#include <atomic>

namespace platform {

SimConnectConnection::~SimConnectConnection() = default;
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
    ISimConnectApi* api = overrideApi.load();
    return api ? api : &machineApi;
}

void setSimConnectApiOverride(ISimConnectApi* api)
{
    overrideApi.store(api);
}

} // namespace platform
