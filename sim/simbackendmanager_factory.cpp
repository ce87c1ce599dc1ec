/*
 * Builds the back-end for a simulator type from the settings as they stand at that moment, so one
 * already made does not see later changes, except for the X-Plane folder, which is handed to the
 * current back-end.
 */
#include "sim/simbackendmanager.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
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
        backend->setHost(settings.value(keys::XPlaneHost, keys::XPlaneHostDefault).toString(),
                         quint16(settings.value(keys::XPlanePort, keys::XPlanePortDefault).toUInt()));
        backend->setSimPath(settings.value(keys::XPlanePath).toString());
        backend->setXPlaneVersion(type == XPlane12 ? 12 : 11);
        return backend;
    }
    case P3D:
    case FSX: {
        auto* client = new VantrelClient(parent);
        client->setPort(settings.value(keys::BridgePort, int(keys::BridgePortDefault)).toInt());
        return client;
    }
    // Types without a case, MSFS and NoSim among them, get SimConnect.
    default:
        break;
    }
    return new SimConnectBackend(parent);
}

void SimBackendManager::setXPlanePath(const QString& path)
{
    // The cast gives null for another kind of back-end or for none, and then nothing is done.
    if (auto* xplane = qobject_cast<XPlaneBackend*>(m_backend))
        xplane->setSimPath(path);
}
