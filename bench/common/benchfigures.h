#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Summary of a series of timings in milliseconds: median, 99th percentile, worst and sum.
struct Figures
{
    double median = 0;
    double p99 = 0;
    double worst = 0;
    double total = 0;
};

// The samples are sorted in place.
inline Figures figures(std::vector<double>& samples)
{
    Figures f;
    if (samples.empty())
        return f;
    std::sort(samples.begin(), samples.end());
    f.median = samples[samples.size() / 2];
    f.p99 = samples[std::min(samples.size() - 1, std::size_t(double(samples.size()) * 0.99))];
    f.worst = samples.back();
    for (double s : samples)
        f.total += s;
    return f;
}
