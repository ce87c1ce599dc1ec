#include "platform/processlist.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <utility>

namespace platform {

namespace {

QMutex sourceMutex;

ProcessListSource& overrideSource()
{
    static ProcessListSource source;
    return source;
}

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files under /proc report size 0; read a bounded amount instead of relying on it.
    return file.read(4096);
}

} // namespace

// /proc is read directly: every read is answered by the kernel, so nothing here can hang the
// GUI thread the way waiting for an external listing program could.
QStringList processesUnder(const QString& procDir)
{
    QStringList list;
    const QDir proc(procDir);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString base = proc.filePath(entry);
        const QString name = QString::fromLocal8Bit(readSmallFile(base + QStringLiteral("/comm"))).trimmed();
        const QByteArray cmdline = readSmallFile(base + QStringLiteral("/cmdline"));
        const QString program = QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')));
        if (name.isEmpty() && program.isEmpty())
            continue; // the process ended while the list was read
        QString line = QLatin1Char('"') + name + QStringLiteral("\",\"") + entry + QLatin1Char('"');
        if (!program.isEmpty())
            line += QStringLiteral(",\"") + program + QLatin1Char('"');
        list << line;
    }
    return list;
}

QStringList runningProcesses()
{
    ProcessListSource source;
    {
        QMutexLocker lock(&sourceMutex);
        source = overrideSource();
    }
    return source ? source() : processesUnder(QStringLiteral("/proc"));
}

QString processListText()
{
    return runningProcesses().join(QLatin1Char('\n'));
}

ProcessListSource setProcessListSource(ProcessListSource source)
{
    QMutexLocker lock(&sourceMutex);
    return std::exchange(overrideSource(), std::move(source));
}

} // namespace platform
