/*
 * Creates the default back-end, then shortens the polling only if the cast finds a
 * SimConnectBackend; others return unchanged.
 */
#include "support/fastsimconnect.h"

#include "sim/simbackendmanager.h"
#include "sim/simconnectbackend.h"

ISimBackend* fastSimConnectBackend(SimType type, QObject* parent)
{
    ISimBackend* backend = SimBackendManager::createDefaultBackend(type, parent);
    if (auto* simConnect = qobject_cast<SimConnectBackend*>(backend))
        simConnect->setDispatchInterval(5);
    return backend;
}
