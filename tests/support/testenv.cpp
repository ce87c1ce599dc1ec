#include "support/testenv.h"

#include "platform/appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv(bool changeWorkingDirectory)
{
    platform::setApplicationDirectoryOverride(m_appDir.path());
    if (changeWorkingDirectory) {
        m_previousWorkDir = QDir::currentPath();
        QDir::setCurrent(m_workDir.path());
    }
}

TestEnv::~TestEnv()
{
    platform::setApplicationDirectoryOverride(QString());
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
