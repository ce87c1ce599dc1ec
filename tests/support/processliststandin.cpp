#include "support/processliststandin.h"

#include "platform/processlist.h"

namespace ProcessListStandIn {

void set(const QStringList& processes)
{
    platform::setProcessListSource([processes] { return processes; });
}

void none()
{
    set(QStringList());
}

QString processLine(const QString& name, int pid, const QString& path)
{
    return QStringLiteral("\"%1\",\"%2\",\"%3\"").arg(name).arg(pid).arg(path);
}

} // namespace ProcessListStandIn
