/*
 * Turns a source number into a bare database file name, without any folder.
 */
#include "navdata/navdatasource.h"

QString navDatabaseFileName(int source)
{
    switch (source) {
    case NavDataXPlane12: return QStringLiteral("tolmar_navdata_xp12.db");
    case NavDataP3D: return QStringLiteral("tolmar_navdata_p3d.db");
    case NavDataMsfs2020: return QStringLiteral("tolmar_navdata_msfs2020.db");
    case NavDataMsfs2024: return QStringLiteral("tolmar_navdata_msfs2024.db");
    // NavDataXPlane11 (0) and unlisted values such as 9 both end here.
    default: break;
    }
    return QStringLiteral("tolmar_navdata_xp11.db");
}
