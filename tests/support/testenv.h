#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test its own application directory (settings, databases, translations) and, when asked,
// its own working directory; both are temporary and restored on destruction. Meanwhile the
// simulator link does not connect at start-up unless the test's settings turn that on, and its
// detection sees no process of this machine (ProcessListStandIn).
class TestEnv
{
public:
    explicit TestEnv(bool changeWorkingDirectory = false);
    ~TestEnv();

    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString appDir() const { return m_appDir.path(); }
    QString workDir() const { return m_workDir.path(); }
    QString appPath(const QString& name) const { return m_appDir.filePath(name); }
    QString workPath(const QString& name) const { return m_workDir.filePath(name); }

    // Writes a file, creating its folders; returns its full path.
    static QString writeFile(const QString& path, const QByteArray& content);

    // The folder of the build's executables (where the compiled translations are).
    static QString buildBinDir();

private:
    QTemporaryDir m_appDir;
    QTemporaryDir m_workDir;
    QString m_previousWorkDir;
};
