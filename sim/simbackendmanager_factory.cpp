#include "sim/simbackendmanager.h"

#include "app/appsettings.h"
#include "sim/simconnectbackend.h"
#include "sim/vantrelclient.h"
#include "sim/xplanebackend.h"

// Which back-end serves which simulator, configured from the settings file.
ISimBackend* SimBackendManager::createDefaultBackend(SimType type, QObject* parent)
{
    QSettings settings = appSettings();
    switch (type) {
    case XPlane11:
    case XPlane12: {
        auto* backend = new XPlaneBackend(parent);
        backend->setHost(settings.value(QStringLiteral("xplaneHost"), QStringLiteral("127.0.0.1")).toString(),
                         quint16(settings.value(QStringLiteral("xplanePort"), 49000).toUInt()));
        backend->setSimPath(settings.value(QStringLiteral("xplanePath")).toString());
        backend->setXPlaneVersion(type == XPlane12 ? 12 : 11);
        return backend;
    }
    case P3D:
    case FSX: {
        auto* client = new VantrelClient(parent);
        client->setPort(settings.value(QStringLiteral("bridgePort"), int(DefaultBridgePort)).toInt());
        return client;
    }
    default:
        break;
    }
    return new SimConnectBackend(parent);
}
