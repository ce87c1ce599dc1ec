#pragma once

#include "platform/helperlauncher.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every helper program the code under test starts, instead of starting it. Installed for
// its lifetime, which must outlast every process object it made. A started child counts as
// running until `childrenRunning` is set to false.
class RecordingHelperLauncher : public platform::HelperLauncher
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        bool detached = false;
        QString workingDirectory;
    };

    RecordingHelperLauncher();
    ~RecordingHelperLauncher() override;

    QList<Call> calls;
    bool childrenRunning = true;
    bool detachedSucceeds = true;

    platform::HelperProcess* createProcess(QObject* parent) override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override;
};
