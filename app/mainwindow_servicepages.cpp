// The pushback and failures pages: each is handed its service on arrival; the pushback page also
// the dispatcher, whose acted-on aircraft it shows.
#include "app/mainwindow.h"

#include "pages/failurestab.h"
#include "pages/pushbacktab.h"

QWidget* MainWindow::createPushbackPage()
{
    auto* page = new PushbackTab(this);
    m_pushbackTab = page;
    page->setPushbackController(m_pushback);
    page->setDispatcher(m_dispatcher);
    return page;
}

QWidget* MainWindow::createFailuresPage()
{
    auto* page = new FailuresTab(this);
    page->setFailureManager(m_failureManager);
    return page;
}
