#include "platform/randomsource.h"

#include "platform/replaceable.h"

#include <QRandomGenerator>

namespace platform {

namespace {

// Qt's global generator is seeded by the system and safe to share between threads.
class SystemRandomSource : public RandomSource
{
public:
    quint64 generate64() override { return QRandomGenerator::global()->generate64(); }
};

Replaceable<RandomSource>& source()
{
    static SystemRandomSource system;
    static Replaceable<RandomSource> slot(&system);
    return slot;
}

} // namespace

RandomSource* RandomSource::instance()
{
    return source().get();
}

void RandomSource::setInstance(RandomSource* replacement)
{
    source().install(replacement);
}

quint64 random64()
{
    return source().get()->generate64();
}

} // namespace platform
