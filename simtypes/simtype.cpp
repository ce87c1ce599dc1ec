/*
 * Maps simulator types to the text kept in settings and back, and to names for display.
 */
#include "simtypes/simtype.h"

QString simTypeSettingText(SimType type)
{
    switch (type) {
    case MSFS2020: return QStringLiteral("msfs2020");
    case MSFS2024: return QStringLiteral("msfs2024");
    case P3D: return QStringLiteral("p3d");
    case FSX: return QStringLiteral("fsx");
    case XPlane11: return QStringLiteral("xplane11");
    case XPlane12: return QStringLiteral("xplane12");
    case NoSim: break;
    }
    return QString();
}

// Matching is exact and case-sensitive: "p3d" gives P3D, but "P3D" falls through to XPlane11.
// NoSim is not in the list, so its text does not read back as NoSim.
SimType simTypeFromSettingText(const QString& text)
{
    for (SimType t : {MSFS2020, MSFS2024, P3D, FSX, XPlane11, XPlane12}) {
        if (text == simTypeSettingText(t))
            return t;
    }
    return XPlane11;
}

// Takes an int, so a number outside the enum is accepted and, like NoSim, yields "Unknown".
QString simTypeDisplayName(int type)
{
    switch (type) {
    case MSFS2020: return QStringLiteral("MSFS 2020");
    case MSFS2024: return QStringLiteral("MSFS 2024");
    case P3D: return QStringLiteral("Prepar3D");
    case FSX: return QStringLiteral("FSX");
    case XPlane11: return QStringLiteral("X-Plane 11");
    case XPlane12: return QStringLiteral("X-Plane 12");
    default: break;
    }
    return QStringLiteral("Unknown");
}
