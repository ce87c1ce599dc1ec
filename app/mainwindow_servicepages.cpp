// The pushback and failures pages: each is handed its service on arrival; the pushback page also
// follows the back-end, whose position it shows.
#include "app/mainwindow.h"

#include "pages/failurestab.h"
#include "pages/pushbacktab.h"
#include "sim/simbackendmanager.h"

QWidget* MainWindow::createPushbackPage()
{
    auto* page = new PushbackTab(this);
    m_pushbackTab = page;
    page->setPushbackController(m_pushback);
    page->setDispatcher(m_dispatcher);
    page->setSimBackend(m_backendManager->backend());
    return page;
}

QWidget* MainWindow::createFailuresPage()
{
    auto* page = new FailuresTab(this);
    page->setFailureManager(m_failureManager);
    return page;
}

void MainWindow::handBackendToPushbackPage(ISimBackend* backend)
{
    if (PushbackTab* page = m_pushbackTab)
        page->setSimBackend(backend);
}
