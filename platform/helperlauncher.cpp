/*
 * Runs helper programs through QProcess behind a launcher that can be replaced. The current
 * launcher either creates a child object, which owns its process and kills it on destruction, or
 * starts a detached program that is not tracked afterwards. The path functions only build strings
 * and check nothing on disk.
 */
#include "platform/helperlauncher.h"

#include "platform/appdir.h"
#include "platform/replaceable.h"

#include <QProcess>

namespace platform {

namespace {

class ChildProcess : public HelperProcess
{
public:
    explicit ChildProcess(QObject* parent)
        : HelperProcess(parent)
        , m_process(new QProcess(this))
    {
        // Listeners hear that an error occurred but not which one: the QProcess error code is
        // dropped here.
        connect(m_process, &QProcess::errorOccurred, this, &HelperProcess::errorOccurred);
    }

    ~ChildProcess() override
    {
        // The bridge must not outlive the object that started it.
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            // Blocks the destroying thread for up to 1000 ms while the killed program ends.
            m_process->waitForFinished(1000);
        }
    }

    void start(const QString& program, const QStringList& arguments) override
    {
        // A start while the program is still starting or running is ignored without a signal.
        if (m_process->state() != QProcess::NotRunning)
            return;
        m_process->start(program, arguments, QIODevice::ReadWrite);
    }

    bool isRunning() const override { return m_process->state() != QProcess::NotRunning; }

private:
    QProcess* m_process;
};

class SystemLauncher : public HelperLauncher
{
public:
    HelperProcess* createProcess(QObject* parent) override { return new ChildProcess(parent); }

    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override
    {
        return QProcess::startDetached(program, arguments, workingDirectory);
    }
};

Replaceable<HelperLauncher>& launcher()
{
    static SystemLauncher system;
    static Replaceable<HelperLauncher> slot(&system);
    return slot;
}

} // namespace

HelperLauncher* HelperLauncher::instance()
{
    return launcher().get();
}

void HelperLauncher::setInstance(HelperLauncher* replacement)
{
    launcher().install(replacement);
}

QString bridgeProgramPath()
{
    return applicationDirectory() + QStringLiteral("/vantrel.exe");
}

QString updaterProgramPath(const QString& installDir)
{
    return installDir + QStringLiteral("/norix-updater");
}

} // namespace platform
