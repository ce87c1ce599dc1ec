// The weather page's wiring: its creation with the weather service and the dispatcher, and the
// back-end it follows (and hands on to the service).
#include "app/mainwindow.h"

#include "online/weatherservice.h"
#include "online/weathertab.h"
#include "sim/simbackendmanager.h"

#include <QTabWidget>

WeatherTab* MainWindow::weatherTab() const
{
    return m_tabWidget ? qobject_cast<WeatherTab*>(m_tabWidget->widget(WeatherPage)) : nullptr;
}

QWidget* MainWindow::createWeatherPage()
{
    auto* page = new WeatherTab(this);
    page->setWeatherService(m_weatherService);
    page->setSimBackend(m_backendManager->backend());
    page->setDispatcher(m_dispatcher);
    return page;
}

void MainWindow::handBackendToWeatherPage(ISimBackend* backend)
{
    WeatherTab* page = weatherTab();
    if (!page)
        return;
    page->setSimBackend(backend);
    if (backend)
        page->setDispatcher(m_dispatcher);
}
