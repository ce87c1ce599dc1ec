#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// The fastest and the middle run of a series of timings, in milliseconds.
struct MinMedian
{
    double min = 0;
    double median = 0;
};

inline MinMedian minMedian(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// Runs `work` once to warm up, then `rounds` times, timing each run.
inline MinMedian timeMs(int rounds, const std::function<void()>& work)
{
    work();
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        work();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return minMedian(ms);
}
