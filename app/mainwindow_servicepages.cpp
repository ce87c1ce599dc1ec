// The pushback and failures pages: each is handed its service on arrival; the pushback page also
// follows the back-end, whose position it shows.
#include "app/mainwindow.h"

#include "pages/failurestab.h"
#include "pages/pushbacktab.h"
#include "sim/simbackendmanager.h"

#include <QTabWidget>

PushbackTab* MainWindow::pushbackTab() const
{
    return m_tabWidget ? qobject_cast<PushbackTab*>(m_tabWidget->widget(PushbackPage)) : nullptr;
}

QWidget* MainWindow::createPushbackPage()
{
    auto* page = new PushbackTab(this);
    page->setPushbackController(m_pushback);
    page->dispatcher = m_dispatcher;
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
    if (PushbackTab* page = pushbackTab())
        page->setSimBackend(backend);
}
