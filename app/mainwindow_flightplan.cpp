#include "app/mainwindow.h"

#include "flightplan/flightplanservice.h"
#include "flightplan/simbriefservice.h"
#include "navdata/navdataprovider.h"
#include "pages/flightplantab.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"

#include <QMetaObject>
#include <QTabWidget>

QWidget* MainWindow::createFlightPlanPage()
{
    auto* page = new FlightPlanTab(this);
    page->setFlightPlanService(m_flightPlanService);
    page->setNavData(m_navData);
    page->setSimBriefService(m_simBriefService);
    page->setSimBackend(m_backendManager->backend());
    page->setDispatcher(m_dispatcher);
    return page;
}

void MainWindow::handBackendToFlightPlanPage(ISimBackend* backend)
{
    if (auto* page = qobject_cast<FlightPlanTab*>(m_tabWidget->widget(FlightPlanPage))) {
        page->setSimBackend(backend);
        page->setDispatcher(m_dispatcher);
    }
}

// The menu asks the page by name, so the page stays the one place that knows how to import.
void MainWindow::importFlightPlan()
{
    if (auto* page = qobject_cast<FlightPlanTab*>(m_tabWidget->widget(FlightPlanPage)))
        QMetaObject::invokeMethod(page, "onImport");
}
