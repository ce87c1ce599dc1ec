// The weather page's wiring: its creation with the weather service and the dispatcher, and the
// back-end it follows (and hands on to the service).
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
