/*
 * Swaps an environment variable in the constructor and puts it back in the destructor through the
 * same name pointer, which must stay valid until then.
 */
#include "support/scopedenv.h"

#include <QtGlobal>

ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : m_name(name)
    , m_had(qEnvironmentVariableIsSet(name))
    , m_old(qgetenv(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}
