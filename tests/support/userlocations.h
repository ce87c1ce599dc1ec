#pragma once

#include "support/scopedenv.h"

#include <QTemporaryDir>
#include <QTest>

// Points one test program's per-user locations (XDG config and cache folders, TMPDIR) at its own
// temporary folder. It must exist before the application object, because Qt reads the locations
// once; TOLMAR_TEST_MAIN_WITH_USER_LOCATIONS makes that order.
class UserLocations
{
public:
    UserLocations();

    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    ScopedEnv m_config;
    ScopedEnv m_cache;
    ScopedEnv m_tmp;
};

#define TOLMAR_TEST_MAIN_WITH_USER_LOCATIONS(AppType, TestClass)                                                      \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        UserLocations locations;                                                                                       \
        AppType app(argc, argv);                                                                                       \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
