// The weather page's wiring: its creation with the weather service, the dispatcher and the
// navigation data (station elevations), and the back-end it follows.
#include "app/mainwindow.h"

#include "online/weatherservice.h"
#include "online/weathertab.h"
#include "sim/simbackendmanager.h"

QWidget* MainWindow::createWeatherPage()
{
    auto* page = new WeatherTab(this);
    m_weatherTab = page;
    page->setWeatherService(m_weatherService);
    page->setDispatcher(m_dispatcher);
    page->setNavData(m_navData);
    return page;
}

void MainWindow::handBackendToWeatherPage(ISimBackend* backend)
{
    WeatherTab* page = m_weatherTab;
    if (!page)
        return;
    if (backend)
        page->setDispatcher(m_dispatcher);
}
