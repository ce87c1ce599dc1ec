#pragma once

#include <QProcess>
#include <QString>

// A copy of the running test program as a child process, for the cases that need a process of
// their own: a file-size limit would otherwise hold the whole test program. The child finds
// `variable` in its environment and runs its part instead of the tests.
struct ChildRun
{
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString errorOutput; // its standard error: the log lines end up here

    bool succeeded() const { return finished && exitStatus == QProcess::NormalExit && exitCode == 0; }
};

ChildRun runSelf(const char* variable, const QString& value, int timeoutMs = 120000);

// Limits every file this process writes to `bytes`. The file-size signal is ignored, so a write
// beyond the limit fails with EFBIG instead of ending the process. False when the limit can't be
// set.
bool limitFileSize(qint64 bytes);
