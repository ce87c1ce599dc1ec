#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Turns the event loop until `done` holds or `timeoutMs` has passed, the way the application's own
// loop turns: the thread sleeps only until its next event or timer. QTest::qWaitFor sleeps 10 ms
// between its passes over the events instead, so every gap measured through it held that sleep
// (and, on busy cores, the wait for a core after it): 25-80 ms with an idle window.
inline bool waitInEventLoop(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start();
    limit.start(timeoutMs);
    loop.exec();
    return done();
}
