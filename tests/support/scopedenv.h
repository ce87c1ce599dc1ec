#pragma once

#include <QByteArray>
#include <QString>

// Sets an environment variable for one scope, or unsets it for a null value, and restores what
// was there before (set or unset) on destruction.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();

    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
