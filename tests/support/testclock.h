#pragma once

#include "platform/clock.h"

// A clock that stands still until the test moves it. Installed for its lifetime.
class TestClock : public platform::Clock
{
public:
    explicit TestClock(qint64 msecsSinceEpoch = 1700000000000);
    ~TestClock() override;

    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    qint64 msecsSinceEpoch() const override { return m_now; }
    void set(qint64 msecsSinceEpoch) { m_now = msecsSinceEpoch; }
    void advance(qint64 msecs) { m_now += msecs; }

private:
    qint64 m_now;
};
