#include "flightplan/flightplantab.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/identresolver.h"
#include "platform/userprompts.h"

#include <QLineEdit>

using platform::UserPrompts;

void FlightPlanTab::onImport()
{
    if (!m_planService)
        return;
    const QString path = UserPrompts::instance()->openFileName(
        this, tr("导入飞行计划"), QString(), tr("飞行计划 (*.pln *.fms);;PLN (*.pln);;FMS (*.fms)"));
    if (path.isEmpty())
        return;
    // The plan stays as it was; the user learns what in the file could not be read.
    if (!m_planService->importFromFile(path))
        UserPrompts::warning(this, tr("导入失败"),
                             tr("无法导入飞行计划文件") + QLatin1Char('\n') + m_planService->importError());
}

void FlightPlanTab::onExport()
{
    if (!m_planService || !m_planService->hasPlan()) {
        UserPrompts::warning(this, tr("提示"), tr("没有可导出的飞行计划"));
        return;
    }
    const QString path = UserPrompts::instance()->saveFileName(this, tr("导出飞行计划"), QString(),
                                                               QStringLiteral("PLN (*.pln);;FMS (*.fms)"));
    if (path.isEmpty())
        return;
    // A PLN goes out in the simulators' own layout, so that FSX, Prepar3D and MSFS load it.
    if (!m_planService->exportToFile(path, FlightPlanService::PlnLayout::Simulator))
        UserPrompts::warning(this, tr("导出失败"), tr("无法导出飞行计划文件"));
}

void FlightPlanTab::onSimBriefFetch()
{
    if (!m_simBrief)
        return;
    const QString stored = appSettings().value(keys::SimbriefUser, QString()).toString();
    bool ok = false;
    const QString name = UserPrompts::instance()
                             ->text(this, QStringLiteral("SimBrief"), tr("SimBrief 用户名:"), stored, &ok)
                             .trimmed();
    if (!ok || name.isEmpty())
        return;
    appSettings().setValue(keys::SimbriefUser, name);
    m_simBrief->fetchOFP(name);
}

// The navlog's fixes go between the origin and the destination in one edit, so the plan reads
// ORIG, fixes, DEST and announces itself once for them. The aircraft and cruise values of the
// OFP are left to the user.
void FlightPlanTab::onOfpReceived(const SimBriefService::OFPData& ofp)
{
    if (!m_planService || !ofp.valid)
        return;
    m_planService->newPlan(ofp.origin, ofp.destination);
    const QStringList idents = ofp.navlogFixes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!idents.isEmpty()) {
        QList<FlightWaypoint> fixes;
        fixes.reserve(idents.size());
        for (const QString& ident : idents)
            fixes.append(identresolver::enrouteWaypoint(ident, identresolver::navaidOrWaypoint(m_navData, ident)));
        m_planService->setEnroute(fixes);
    }
    m_routeEdit->setText(ofp.route);
}

// Every failed fetch reaches the user: a wrong name, a network or server error, a reply that is
// cut off or not an OFP. The plan stays as it was.
void FlightPlanTab::onOfpError(const QString& message)
{
    UserPrompts::warning(this, QStringLiteral("SimBrief"), tr("无法获取 SimBrief 飞行计划:\n%1").arg(message));
}
