/*
 * Routes time reads through one replaceable slot: the free functions take the installed clock's
 * milliseconds and build local or UTC date-times from them.
 */
#include "platform/clock.h"

#include "platform/replaceable.h"

#include <QDateTime>

namespace platform {

namespace {

class SystemClock : public Clock
{
public:
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

Replaceable<Clock>& clock()
{
    // Created on first use and kept for the whole run, so the slot's fallback pointer stays valid.
    static SystemClock system;
    static Replaceable<Clock> slot(&system);
    return slot;
}

} // namespace

Clock* Clock::instance()
{
    return clock().get();
}

void Clock::setInstance(Clock* replacement)
{
    clock().install(replacement);
}

qint64 currentMSecsSinceEpoch()
{
    return clock().get()->msecsSinceEpoch();
}

QDateTime currentDateTime()
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch());
}

QDateTime currentDateTimeUtc()
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::UTC);
}

} // namespace platform
