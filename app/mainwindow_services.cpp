#include "app/mainwindow.h"

#include "services/failuremanager.h"
#include "services/fuelbackendlink.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "services/pushbackcontroller.h"
#include "services/slewcontroller.h"
#include "sim/simoperationdispatcher.h"

// The services that write to the simulator follow the back-end manager. After a loss they hold
// none and keep their dispatcher, so an agent target still receives what they send.
void MainWindow::handBackendToServices(ISimBackend* backend)
{
    m_failureManager->setBackend(backend);
    m_fuelManager->setBackend(backend);
    m_positionAircraft->setBackend(backend);
    m_pushback->setBackend(backend);
    m_slew->setBackend(backend);
    if (!backend)
        return;
    m_pushback->dispatcher = m_dispatcher;
    m_slew->dispatcher = m_dispatcher;
    // The fuel manager learns the aircraft's tanks from the back-end itself.
    FuelBackendLink::attach(backend, m_fuelManager, this);
}
