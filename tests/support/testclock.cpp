/*
 * Registers itself as the platform clock when constructed and clears that registration when
 * destroyed.
 */
#include "support/testclock.h"

TestClock::TestClock(qint64 msecsSinceEpoch)
    : m_now(msecsSinceEpoch)
{
    platform::Clock::setInstance(this);
}

TestClock::~TestClock()
{
    platform::Clock::setInstance(nullptr);
}
