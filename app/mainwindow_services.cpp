#include "app/mainwindow.h"

#include "services/failuremanager.h"
#include "services/fuelbackendlink.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "services/pushbackcontroller.h"
#include "services/slewcontroller.h"
#include "sim/simoperationdispatcher.h"

// The services write through the dispatcher alone; the failure manager follows this simulator's
// link through it. After a loss they keep their dispatcher, so an agent target still receives what
// they send.
void MainWindow::handBackendToServices(ISimBackend* backend)
{
    m_failureManager->setDispatcher(m_dispatcher);
    if (!backend)
        return;
    m_pushback->dispatcher = m_dispatcher;
    m_slew->dispatcher = m_dispatcher;
    // The fuel manager learns the aircraft's tanks from the back-end itself.
    FuelBackendLink::attach(backend, m_fuelManager, this);
}
