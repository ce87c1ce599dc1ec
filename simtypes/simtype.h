#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>

// The simulator at the other end. 0 also means "choose automatically" where an operation takes a type.
enum SimType : int {
    NoSim = 0,
    MSFS2020 = 1,
    MSFS2024 = 2,
    P3D = 3,
    FSX = 4,
    XPlane11 = 5,
    XPlane12 = 6
};

inline QDataStream& operator<<(QDataStream& out, SimType type)
{
    return out << qint32(type);
}

inline QDataStream& operator>>(QDataStream& in, SimType& type)
{
    qint32 value = 0;
    in >> value;
    type = SimType(value);
    return in;
}

// The text kept in "lastSimType"; empty for NoSim.
QString simTypeSettingText(SimType type);
// Any text that is not one of the stored names means X-Plane 11.
SimType simTypeFromSettingText(const QString& text);
// The status-bar name ("MSFS 2020" …, "Unknown" for anything else).
QString simTypeDisplayName(int type);

Q_DECLARE_METATYPE(SimType)
