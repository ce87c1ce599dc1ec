// Sending the plan to where it is flown, through the dispatcher: the target agent gets the plan's
// name to load, Prepar3D and FSX a PLN file they are asked to load, MSFS a PLN file for its world
// map and X-Plane an FMS file for its GPS. Every road ends in a message box; nothing is kept
// between runs.
#include "flightplan/flightplantab.h"

#include "flightplan/flightplanservice.h"
#include "flightplan/identresolver.h"
#include "platform/userprompts.h"
#include "sim/simoperationdispatcher.h"

#include <QComboBox>

using platform::UserPrompts;

namespace {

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
    FlightPlanDelivery delivery;
    delivery.origin = plan.origin;
    delivery.originRunway = plan.runwayOrigin;
    delivery.destination = plan.destination;
    delivery.destinationRunway = plan.runwayDest;
    delivery.sid = plan.sid;
    delivery.star = plan.star;
    delivery.chosenOriginRunway = runwayIdent(m_originRunwayCombo->currentText());
    delivery.chosenDestinationRunway = runwayIdent(m_destRunwayCombo->currentText());
    // The simulators load only their own layout.
    delivery.writeSimulatorPln = [this](const QString& path) {
        return m_planService->exportPln(path, FlightPlanService::PlnLayout::Simulator);
    };
    // Each entry says what the waypoint is and at what altitude, so X-Plane's FMS finds the navaid
    // it names and the plan's vertical profile.
    delivery.writeFms = [this, &plan](const QString& path) {
        return m_planService->exportFms(path, identresolver::fmsEntries(m_navData, plan));
    };
    const FlightPlanSent sent = m_dispatcher ? m_dispatcher->sendFlightPlan(delivery) : FlightPlanSent();
    reportSent(plan, sent);
}

void FlightPlanTab::reportSent(const FlightPlan& plan, const FlightPlanSent& sent)
{
    const bool xplane = sent.simType == XPlane11 || sent.simType == XPlane12;
    const QString count = QString::number(plan.waypoints.size());
    const QString cruise = QString::number(plan.cruiseAltitude);
    const QString manualHint = tr("无法定位 X-Plane 目录，请使用“导出”按钮手动保存 .fms 文件到 X-Plane 的 Output/FMS "
                                  "plans/ 目录，然后在 X-Plane 中手动加载。");
    switch (sent.outcome) {
    case FlightPlanSent::NotConnected:
        UserPrompts::information(this, tr("提示"), tr("未连接模拟器，请先连接后再同步飞行计划。"));
        return;
    case FlightPlanSent::SentToAgent:
        UserPrompts::information(this, tr("同步成功"),
                                 tr("飞行计划已同步到 Agent:\n%1 → %2\n航路点: %3 个 | 距离: %4 nm | 巡航高度: %5 ft")
                                     .arg(plan.origin, plan.destination, count, distanceText(plan), cruise));
        return;
    case FlightPlanSent::Loaded:
        UserPrompts::information(this, tr("同步成功"),
                                 tr("飞行计划已加载到模拟器:\n%1 → %2\n航路点: %3 个 | 距离: %4 nm | 巡航高度: %5 ft")
                                     .arg(plan.origin, plan.destination, count, distanceText(plan), cruise));
        return;
    case FlightPlanSent::Exported:
        if (xplane) {
            UserPrompts::information(
                this, tr("同步成功"),
                tr("飞行计划已导出:\n%1\n\n请在 X-Plane 的 GPS/FMS 中加载文件:\n%3_%4.fms\n\n航路点: %5 个 | "
                   "距离: %6 nm | 巡航高度: %7 ft")
                    .arg(sent.path, FlightPlanDelivery::fileNamePart(plan.origin),
                         FlightPlanDelivery::fileNamePart(plan.destination), count, distanceText(plan), cruise));
            return;
        }
        // MSFS offers no way to load a plan from outside: the user opens the file in its world map.
        UserPrompts::information(this, tr("导出成功"),
                                 tr("飞行计划已导出:\n%1\n\nMSFS 不支持 SimConnect 自动加载飞行计划。\n请在模拟器 World "
                                    "Map 中加载该文件。\n\n航路点: %2 个 | 距离: %3 nm | 巡航高度: %4 ft")
                                     .arg(sent.path, count, distanceText(plan), cruise));
        return;
    case FlightPlanSent::NoFolder:
        if (xplane)
            UserPrompts::information(this, tr("提示"), manualHint);
        else
            UserPrompts::warning(this, tr("目录未找到"), tr("无法定位模拟器的飞行计划目录。请在设置中确认模拟器路径。"));
        return;
    case FlightPlanSent::WriteFailed:
        if (xplane)
            UserPrompts::information(this, tr("提示"), manualHint);
        else
            UserPrompts::warning(this, tr("导出失败"), tr("无法导出飞行计划文件到:\n%1").arg(sent.path));
        return;
    }
}
