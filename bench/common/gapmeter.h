#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// How long the calling thread's event loop was held: a timer beats on it, and the longest time
// between two beats (or between start() and the first beat) is the longest hold.
class GapMeter
{
public:
    explicit GapMeter(int intervalMs)
    {
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.setInterval(intervalMs);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
    }

    void start()
    {
        m_last = 0;
        m_worst = 0;
        m_beat.start();
        m_clock.start();
    }
    qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }
    double worstMs() const { return m_worst / 1e6; }
    // Turns the event loop until the next beat, which closes the gap open now.
    void waitForBeat()
    {
        const qint64 closing = m_last;
        while (m_last == closing)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};
