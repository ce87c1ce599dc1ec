/*
 * Installs itself as the program's helper launcher and turns each start, attached or detached,
 * into an entry in one list, in the order of the calls.
 */
#include "support/recordinghelperlauncher.h"

namespace {

// Keeps a plain pointer to the launcher and reads it on each start and isRunning(), which is why
// the launcher has to live longer.
class RecordedProcess : public platform::HelperProcess
{
public:
    RecordedProcess(RecordingHelperLauncher* launcher, QObject* parent)
        : platform::HelperProcess(parent)
        , m_launcher(launcher)
    {
    }

    void start(const QString& program, const QStringList& arguments) override
    {
        m_launcher->calls.append({program, arguments, false, QString()});
        m_started = true;
    }

    // Clearing childrenRunning ends all started children at once; one that was never started does
    // not count as running.
    bool isRunning() const override { return m_started && m_launcher->childrenRunning; }

private:
    RecordingHelperLauncher* m_launcher;
    bool m_started = false;
};

} // namespace

RecordingHelperLauncher::RecordingHelperLauncher()
{
    platform::HelperLauncher::setInstance(this);
}

RecordingHelperLauncher::~RecordingHelperLauncher()
{
    // Resets to no instance, not to one that was set before this launcher.
    platform::HelperLauncher::setInstance(nullptr);
}

platform::HelperProcess* RecordingHelperLauncher::createProcess(QObject* parent)
{
    return new RecordedProcess(this, parent);
}

bool RecordingHelperLauncher::startDetached(const QString& program, const QStringList& arguments,
                                            const QString& workingDirectory)
{
    calls.append({program, arguments, true, workingDirectory});
    return detachedSucceeds;
}
