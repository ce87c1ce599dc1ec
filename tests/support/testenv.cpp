#include "support/testenv.h"

#include "core/settingskeys.h"
#include "platform/appdir.h"
#include "sim/simbackendmanager.h"
#include "support/processliststandin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv(bool changeWorkingDirectory)
{
    platform::setApplicationDirectoryOverride(m_appDir.path());
    // No window or manager of a test connects at start-up unless the test's settings ask: it
    // would reach whatever simulator answers on this machine.
    SimBackendManager::setStartupConnectDefault(false);
    // Nor does its detection see what runs on this machine; a test that wants a simulator running
    // lists it itself.
    ProcessListStandIn::ensure();
    if (changeWorkingDirectory) {
        m_previousWorkDir = QDir::currentPath();
        QDir::setCurrent(m_workDir.path());
    }
}

TestEnv::~TestEnv()
{
    platform::setApplicationDirectoryOverride(QString());
    SimBackendManager::setStartupConnectDefault(keys::AutoConnectDefault);
    if (!m_previousWorkDir.isEmpty())
        QDir::setCurrent(m_previousWorkDir);
}

QString TestEnv::writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QString TestEnv::buildBinDir()
{
    // Test programs live in <bin>/tests.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}
