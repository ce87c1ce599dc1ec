#pragma once

#include "platform/randomsource.h"

#include <QList>

// Plays back chosen 64-bit values instead of random ones, in order, and counts the draws.
// Installed for its lifetime. A draw past the end of the script yields 0 and is counted in
// `overruns`, so a test can tell that the code drew more often than it scripted.
class ScriptedRandomSource : public platform::RandomSource
{
public:
    ScriptedRandomSource();
    ~ScriptedRandomSource() override;

    QList<quint64> values;
    int drawn = 0;
    int overruns = 0;

    quint64 generate64() override;

    // The draw that yields r = k × 2^-53 in the top-53-bits reading of a draw.
    static quint64 unitDraw(quint64 k) { return k << 11; }
};
