#include "app/mainwindow.h"

#include "services/failuremanager.h"
#include "services/fuelbackendlink.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "sim/simoperationdispatcher.h"

// The services were given the dispatcher when the window built them; the failure manager follows
// this simulator's link through it.
void MainWindow::handBackendToServices(ISimBackend* backend)
{
    m_failureManager->setDispatcher(m_dispatcher);
    if (!backend)
        return;
    // The fuel manager learns the aircraft's tanks from the back-end itself.
    FuelBackendLink::attach(backend, m_fuelManager, this);
}
