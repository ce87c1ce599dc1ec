#pragma once

#include <QByteArray>
#include <QFile>

// Memory figures of this process from /proc/self/status, in KiB: "VmRSS:" (resident now),
// "VmHWM:" (the peak since start or since resetPeakMemory()); -1 where the file is not there.
inline long statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Sets the peak ("VmHWM:") back to the resident size now (Linux 4.0 and later).
inline void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
