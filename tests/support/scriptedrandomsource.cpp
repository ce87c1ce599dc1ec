/*
 * Feeds random draws from a list; drawn is the next index and stays put once the list has run out.
 */
#include "support/scriptedrandomsource.h"

ScriptedRandomSource::ScriptedRandomSource()
{
    platform::RandomSource::setInstance(this);
}

ScriptedRandomSource::~ScriptedRandomSource()
{
    platform::RandomSource::setInstance(nullptr);
}

quint64 ScriptedRandomSource::generate64()
{
    if (drawn >= values.size()) {
        ++overruns;
        return 0;
    }
    return values.at(drawn++);
}
