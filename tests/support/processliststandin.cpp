/*
 * Replaces the source that process detection reads with fixed lists.
 */
#include "support/processliststandin.h"

#include "platform/processlist.h"

#include <utility>

namespace ProcessListStandIn {

void set(const QStringList& processes)
{
    platform::setProcessListSource([processes] { return processes; });
}

void none()
{
    set(QStringList());
}

void ensure()
{
    platform::ProcessListSource installed = platform::setProcessListSource([] { return QStringList(); });
    if (installed)
        platform::setProcessListSource(std::move(installed));
}

QString processLine(const QString& name, int pid, const QString& path)
{
    return QStringLiteral("\"%1\",\"%2\",\"%3\"").arg(name).arg(pid).arg(path);
}

} // namespace ProcessListStandIn
