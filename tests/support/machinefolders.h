#pragma once

#include "support/scopedenv.h"

#include <QString>

// The machine-wide and per-user folders where the Prepar3D importer looks for Scenery.CFG and
// add-ons.cfg, pointed at a test's own folders for one scope: programData (a null string: no
// ProgramData folder at all) and home; no user profile.
class ScopedMachineFolders
{
public:
    ScopedMachineFolders(const QString& programData, const QString& home)
        : m_programData("ProgramData", programData)
        , m_userProfile("USERPROFILE", QString())
        , m_home("HOME", home)
    {
    }

private:
    ScopedEnv m_programData;
    ScopedEnv m_userProfile;
    ScopedEnv m_home;
};
