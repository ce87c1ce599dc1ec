/*
 * Sets up the update manager, runs a first check shortly after start and shows what it finds. A
 * check may come from the timer or from the user; both use the same manager signals, and
 * m_userCheckPending tells them apart, so a background check that finds nothing or fails stays
 * silent. An offer sets the link in the window and, unless that version was skipped, opens a
 * dialog wired to the manager for download and installation.
 */
#include "app/mainwindow.h"

#include "app/settingstab.h"
#include "core/settingskeys.h"
#include "online/updatedialog.h"
#include "online/updatemanager.h"
#include "platform/appdir.h"
#include "platform/userprompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>

#include <utility>

namespace {

const int firstCheckDelayMs = 5000;

} // namespace

// Call once, after the update link and the menu bar have been built: both are used here directly.
void MainWindow::setupUpdateSystem()
{
    // The manager is fully configured before the timer is started, so the first check already has
    // its server, version and key.
    m_updateManager = new UpdateManager(this);
    m_updateManager->setUpdateServer(UpdateManager::buildUpdateServer());
    m_updateManager->setProduct(UpdateManager::productId);
    m_updateManager->setPlatform(UpdateManager::platformId);
    m_updateManager->setInstallDir(platform::applicationDirectory());
    m_updateManager->setCurrentVersion(UpdateManager::runningVersion);
    m_updateManager->setPublicKey(UpdateManager::buildPublicKey());

    connect(m_updateLink, &QLabel::linkActivated, this, [this] { onUpdateLinkActivated(); });
    connect(m_updateManager, &UpdateManager::updateAvailable, this,
            [this](const QString& version, const QString& notes, qlonglong size) {
                onUpdateAvailable(version, notes, size);
            });
    // Found by object name among the menu bar's descendants. If no action has that name yet, the
    // menu entry stays unconnected.
    if (QAction* check = menuBar()->findChild<QAction*>(QStringLiteral("checkUpdatesAction")))
        connect(check, &QAction::triggered, this, &MainWindow::checkForUpdatesAsked);
    // The answers to a check the user asked for; the offer itself comes through updateAvailable.
    connect(m_updateManager, &UpdateManager::noUpdateAvailable, this, [this] {
        // Reads and clears the flag in one step, so one request gets at most one answer box.
        if (!std::exchange(m_userCheckPending, false))
            return;
        platform::UserPrompts::information(this, tr("检查更新"),
                                           tr("已是最新版本 (%1)。").arg(UpdateManager::runningVersion));
    });
    // The manager reports download and installation errors through this signal as well. The flag
    // is normally false by then, so those are left to the dialog and to installUpdate.
    connect(m_updateManager, &UpdateManager::updateError, this, [this](const QString& reason) {
        if (!std::exchange(m_userCheckPending, false))
            return;
        platform::UserPrompts::warning(this, tr("检查更新"), tr("无法检查更新：%1").arg(reason));
    });

    // A timer object rather than QTimer::singleShot, so the first check can be seen before it runs.
    auto* firstCheck = new QTimer(this);
    firstCheck->setObjectName(QStringLiteral("updateCheckTimer"));
    firstCheck->setSingleShot(true);
    // A coarse timer may be off by about 5 percent, here 250 ms either way, which does not matter
    // for this check.
    firstCheck->setTimerType(Qt::CoarseTimer);
    firstCheck->setInterval(firstCheckDelayMs);
    connect(firstCheck, &QTimer::timeout, m_updateManager, &UpdateManager::checkForUpdates);
    firstCheck->start();
}

void MainWindow::checkForUpdatesAsked()
{
    // Without a server the user is told at once and the flag stays unset, as no check is started
    // that could answer.
    if (m_updateManager->updateServer().isEmpty()) {
        platform::UserPrompts::information(this, tr("检查更新"), tr("无法检查更新：未配置更新服务器。"));
        return;
    }
    // Set before the call, because an answer emitted inside checkForUpdates must already find it.
    m_userCheckPending = true;
    m_updateManager->checkForUpdates();
}

void MainWindow::onUpdateAvailable(const QString& version, const QString& notes, qlonglong size)
{
    // The offer is itself the answer. Were the flag left set, a later background check would show
    // its result as if the user had asked.
    m_userCheckPending = false;
    // Stored before the skip test, so the link also works for a version whose dialog is
    // suppressed.
    m_offeredVersion = version;
    m_updateLink->setText(
        tr("<a href=\"update\" style=\"color:#4caf50; text-decoration:none;\">⬆ 新版本 %1 可用</a>").arg(version));
    m_updateLink->show();

    const QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    // A skipped version keeps its link but opens no dialog; any other version string does.
    if (settings.value(keys::UpdateSkippedVersion).toString() == version)
        return;

    auto* dialog = new UpdateDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setUpdateInfo(version, notes, size);
    // These connections end with the dialog, which deletes itself on closing, so each offer starts
    // with fresh ones.
    connect(dialog, &UpdateDialog::downloadClicked, m_updateManager, &UpdateManager::downloadUpdate);
    connect(m_updateManager, &UpdateManager::downloadProgress, dialog, &UpdateDialog::setProgress);
    connect(m_updateManager, &UpdateManager::downloadComplete, dialog, &UpdateDialog::setComplete);
    connect(m_updateManager, &UpdateManager::updateError, dialog, &UpdateDialog::setError);
    connect(dialog, &UpdateDialog::installClicked, this, &MainWindow::installUpdate);
    connect(dialog, &UpdateDialog::skipClicked, m_updateManager,
            [manager = m_updateManager, version] { manager->skipVersion(version); });
    platform::UserPrompts::exec(dialog);
}

void MainWindow::onUpdateLinkActivated()
{
    // Nothing has been offered yet, so there is no version to show.
    if (m_offeredVersion.isEmpty())
        return;
    auto* dialog = new UpdateDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setUpdateInfo(m_offeredVersion, QString(), 0);
    dialog->setComplete();
    if (m_updateManager)
        connect(dialog, &UpdateDialog::installClicked, this, &MainWindow::installUpdate);
    platform::UserPrompts::exec(dialog);
}

// The dialog closes right after its install button, so a refused install is shown in a box of its
// own: an install that closes the dialog and then does nothing would read as success.
void MainWindow::installUpdate()
{
    // Filled by the lambda through a reference, so the connection must not outlive this function.
    // Only errors emitted before applyUpdate returns are caught.
    QString failure;
    const QMetaObject::Connection watch = connect(m_updateManager, &UpdateManager::updateError, this,
                                                  [&failure](const QString& message) {
                                                      // Keeps the first message; later ones may only be
                                                      // consequences of it.
                                                      if (failure.isEmpty())
                                                          failure = message;
                                                  });
    m_updateManager->applyUpdate();
    // Cut before the box opens, since its event loop could deliver further errors into the local
    // string.
    disconnect(watch);
    if (!failure.isEmpty())
        platform::UserPrompts::warning(this, tr("更新"), tr("无法安装更新：%1").arg(failure));
}
