#pragma once

#include <QtGlobal>

namespace platform {

// The process-wide source of 64-bit random values for the rules that draw by chance (random
// failures). Tests install a source that plays back chosen values, so a draw's outcome is known.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    // One uniformly distributed 64-bit value.
    virtual quint64 generate64() = 0;

    // The installed source: the one given to setInstance, else Qt's global generator.
    static RandomSource* instance();
    // Does not take ownership; nullptr brings back Qt's global generator.
    static void setInstance(RandomSource* source);
};

// One draw from the installed source; the short form for callers that only draw.
quint64 random64();

} // namespace platform
