/*
 * Starts the running executable again with one variable added to the inherited environment and
 * collects its outcome, and caps the file size for the calling process.
 */
#include "support/childrun.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <csignal>

#include <sys/resource.h>

ChildRun runSelf(const char* variable, const QString& value, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(variable), value);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    // False on a timeout or a failed start; a child still running is killed when the QProcess is
    // destroyed.
    run.finished = child.waitForFinished(timeoutMs);
    run.exitStatus = child.exitStatus();
    run.exitCode = child.exitCode();
    run.errorOutput = QString::fromUtf8(child.readAllStandardError());
    return run;
}

bool limitFileSize(qint64 bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
