// Sending the plan to where it is flown: the target agent gets a PLN name to load, Prepar3D and FSX
// a PLN file they are asked to load, MSFS a PLN file for its world map and X-Plane an FMS file for
// its GPS. Every road ends in a message box; nothing is kept between runs.
#include "flightplan/flightplantab.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/identresolver.h"
#include "platform/installfolders.h"
#include "platform/userprompts.h"
#include "sim/isimbackend.h"
#include "sim/simoperationdispatcher.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

using platform::UserPrompts;

namespace {

QString withoutQuotes(QString part)
{
    return part.remove(QLatin1Char('"'));
}

// Plan fields come from files, OFPs and the service: in a file name everything but letters,
// digits, "_" and "-" becomes "_", so no part can climb out of the folder or name a device.
QString fileNamePart(const QString& part)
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

QString joinedFileName(const QStringList& parts)
{
    QStringList safe;
    safe.reserve(parts.size());
    for (const QString& part : parts)
        safe.append(fileNamePart(part));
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

// MSFS keeps plans in the roaming folder of a copy that has one, else in the store package's
// LocalState. An unset or empty APPDATA or LOCALAPPDATA gives no folder, never one below the
// file-system root.
QString simulatorPlanFolder(SimType type)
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

QString distanceText(const FlightPlan& plan)
{
    return QString::number(plan.totalDistance(), 'f', 0);
}

} // namespace

void FlightPlanTab::onSyncToSim()
{
    // These two boxes keep their texts as they are, in every language.
    if (!m_planService || !m_planService->hasPlan()) {
        UserPrompts::warning(this, QStringLiteral("提示"), QStringLiteral("没有可同步的飞行计划"));
        return;
    }
    const FlightPlan plan = m_planService->currentPlan();
    if (plan.waypoints.size() < 2) {
        UserPrompts::warning(this, QStringLiteral("提示"), QStringLiteral("飞行计划至少需要两个航路点"));
        return;
    }
    if (m_dispatcher && !m_dispatcher->target().isEmpty()) {
        sendToAgent(plan);
        return;
    }
    if (m_backend && m_backend->isConnected()) {
        sendToSimulator(plan);
        return;
    }
    UserPrompts::information(this, tr("提示"), tr("未连接模拟器，请先连接后再同步飞行计划。"));
}

// The agent loads the plan by its name from its own folder: it gets the name, never the file.
void FlightPlanTab::sendToAgent(const FlightPlan& plan)
{
    const QStringList parts = {plan.origin, plan.runwayOrigin, plan.destination, plan.runwayDest};
    QStringList named;
    for (const QString& part : parts)
        named.append(withoutQuotes(part));
    const QString path = pathInFolder(QDir::currentPath(), joinedFileName(parts), QStringLiteral(".pln"));
    if (!m_planService->exportPln(path)) {
        UserPrompts::warning(this, tr("导出失败"), tr("无法导出飞行计划文件到:\n%1").arg(path));
        return;
    }
    m_dispatcher->sendAgentCommand(QStringLiteral("load_plan"),
                                   {{QStringLiteral("name"), named.join(QLatin1Char('_'))}});
    UserPrompts::information(this, tr("同步成功"),
                             tr("飞行计划已同步到 Agent:\n%1 → %2\n航路点: %3 个 | 距离: %4 nm | 巡航高度: %5 ft")
                                 .arg(plan.origin, plan.destination, QString::number(plan.waypoints.size()),
                                      distanceText(plan), QString::number(plan.cruiseAltitude)));
}

QString FlightPlanTab::runwayForFile(const QString& planRunway, const QComboBox* box) const
{
    return planRunway.isEmpty() ? runwayIdent(box->currentText()) : planRunway;
}

void FlightPlanTab::sendToSimulator(const FlightPlan& plan)
{
    const SimType type = m_backend->simType();
    if (type == XPlane11 || type == XPlane12) {
        sendToXPlane(plan);
        return;
    }
    QStringList parts = {plan.origin, runwayForFile(plan.runwayOrigin, m_originRunwayCombo)};
    if (!plan.sid.isEmpty())
        parts.append(plan.sid);
    parts << plan.destination << runwayForFile(plan.runwayDest, m_destRunwayCombo);
    if (!plan.star.isEmpty())
        parts.append(plan.star);

    const QString folder = simulatorPlanFolder(type);
    if (folder.isEmpty()) {
        UserPrompts::warning(this, tr("目录未找到"), tr("无法定位模拟器的飞行计划目录。请在设置中确认模拟器路径。"));
        return;
    }
    QDir().mkpath(folder);
    // The simulators load only their own layout; the agent reads the program's dialect.
    const QString path = pathInFolder(folder, joinedFileName(parts), QStringLiteral(".pln"));
    if (!m_planService->exportPln(path, FlightPlanService::PlnLayout::Simulator)) {
        UserPrompts::warning(this, tr("导出失败"), tr("无法导出飞行计划文件到:\n%1").arg(path));
        return;
    }
    const QString count = QString::number(plan.waypoints.size());
    const QString cruise = QString::number(plan.cruiseAltitude);
    if (type == P3D || type == FSX) {
        m_backend->loadFlightPlan(path);
        UserPrompts::information(this, tr("同步成功"),
                                 tr("飞行计划已加载到模拟器:\n%1 → %2\n航路点: %3 个 | 距离: %4 nm | 巡航高度: %5 ft")
                                     .arg(plan.origin, plan.destination, count, distanceText(plan), cruise));
        return;
    }
    // MSFS offers no way to load a plan from outside: the user opens the file in its world map.
    UserPrompts::information(this, tr("导出成功"),
                             tr("飞行计划已导出:\n%1\n\nMSFS 不支持 SimConnect 自动加载飞行计划。\n请在模拟器 World "
                                "Map 中加载该文件。\n\n航路点: %2 个 | 距离: %3 nm | 巡航高度: %4 ft")
                                 .arg(path, count, distanceText(plan), cruise));
}

void FlightPlanTab::sendToXPlane(const FlightPlan& plan)
{
    const QString manualHint = tr("无法定位 X-Plane 目录，请使用“导出”按钮手动保存 .fms 文件到 X-Plane 的 Output/FMS "
                                  "plans/ 目录，然后在 X-Plane 中手动加载。");
    QString directory = m_backend->simPath();
    if (directory.isEmpty())
        directory = appSettings().value(keys::XPlanePath).toString();
    if (directory.isEmpty()) {
        UserPrompts::information(this, tr("提示"), manualHint);
        return;
    }
    const QString folder = directory + QStringLiteral("/Output/FMS plans");
    QDir().mkpath(folder);
    const QString origin = fileNamePart(plan.origin);
    const QString destination = fileNamePart(plan.destination);
    const QString path = pathInFolder(folder, origin + QLatin1Char('_') + destination, QStringLiteral(".fms"));
    // Each entry says what the waypoint is and at what altitude, so X-Plane's FMS finds the navaid
    // it names and the plan's vertical profile.
    if (!m_planService->exportFms(path, identresolver::fmsEntries(m_navData, plan))) {
        UserPrompts::information(this, tr("提示"), manualHint);
        return;
    }
    UserPrompts::information(this, tr("同步成功"),
                             tr("飞行计划已导出:\n%1\n\n请在 X-Plane 的 GPS/FMS 中加载文件:\n%3_%4.fms\n\n航路点: %5 个 | "
                                "距离: %6 nm | 巡航高度: %7 ft")
                                 .arg(path, origin, destination, QString::number(plan.waypoints.size()),
                                      distanceText(plan), QString::number(plan.cruiseAltitude)));
}
