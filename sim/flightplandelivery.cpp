#include "sim/flightplandelivery.h"

#include "platform/installfolders.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString withoutQuotes(QString part)
{
    return part.remove(QLatin1Char('"'));
}

} // namespace

// Plan fields come from files, OFPs and the service: in a file name everything but letters,
// digits, "_" and "-" becomes "_", so no part can climb out of the folder or name a device.
QString FlightPlanDelivery::fileNamePart(const QString& part)
{
    QString safe = withoutQuotes(part);
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-';
        if (!plain)
            c = QLatin1Char('_');
    }
    return safe;
}

namespace {

QString joinedFileName(const QStringList& parts)
{
    QStringList safe;
    safe.reserve(parts.size());
    for (const QString& part : parts)
        safe.append(FlightPlanDelivery::fileNamePart(part));
    return safe.join(QLatin1Char('_'));
}

// The parts hold no separator and no dot, so the file always lies directly in the folder.
QString pathInFolder(const QString& folder, const QString& baseName, const QString& suffix)
{
    return folder + QLatin1Char('/') + baseName + suffix;
}

// The first of the candidates that exists as a directory; empty when none does.
QString firstExisting(const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QString();
}

} // namespace

QString FlightPlanDelivery::agentPlanName() const
{
    QStringList named;
    for (const QString& part : {origin, originRunway, destination, destinationRunway})
        named.append(withoutQuotes(part));
    return named.join(QLatin1Char('_'));
}

QString FlightPlanDelivery::simulatorPlnPath(const QString& folder) const
{
    QStringList parts = {origin, originRunway.isEmpty() ? chosenOriginRunway : originRunway};
    if (!sid.isEmpty())
        parts.append(sid);
    parts << destination << (destinationRunway.isEmpty() ? chosenDestinationRunway : destinationRunway);
    if (!star.isEmpty())
        parts.append(star);
    return pathInFolder(folder, joinedFileName(parts), QStringLiteral(".pln"));
}

QString FlightPlanDelivery::xplaneFmsPath(const QString& xplaneFolder) const
{
    return pathInFolder(xplanePlanFolder(xplaneFolder), fileNamePart(origin) + QLatin1Char('_') + fileNamePart(destination),
                        QStringLiteral(".fms"));
}

QString FlightPlanDelivery::xplanePlanFolder(const QString& xplaneFolder)
{
    return xplaneFolder + QStringLiteral("/Output/FMS plans");
}

// MSFS keeps plans in the roaming folder of a copy that has one, else in the store package's
// LocalState. An unset or empty APPDATA or LOCALAPPDATA gives no folder, never one below the
// file-system root.
QString FlightPlanDelivery::simulatorPlanFolder(SimType type)
{
    using platform::MsfsEdition;
    switch (type) {
    case P3D:
        return firstExisting(platform::prepar3dRoamingFolders());
    case FSX:
        return platform::fsxRoamingFolder();
    default:
        break;
    }
    const MsfsEdition edition = type == MSFS2024 ? MsfsEdition::Msfs2024 : MsfsEdition::Msfs2020;
    const QString roaming = firstExisting({platform::msfsRoamingFolder(edition)});
    return roaming.isEmpty() ? platform::msfsLocalStateFolder(edition) : roaming;
}
