#include "flightplan/flightplantab.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/identresolver.h"
#include "platform/userprompts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QSpinBox>
#include <QtConcurrent/QtConcurrentRun>

using platform::UserPrompts;

void FlightPlanTab::onImport()
{
    if (!m_planService)
        return;
    const QString path = UserPrompts::instance()->openFileName(
        this, tr("导入飞行计划"), QString(), tr("飞行计划 (*.pln *.fms);;PLN (*.pln);;FMS (*.fms)"));
    if (path.isEmpty())
        return;
    // A plan is a few kilobytes and reads at once; a larger file (up to the service's bound) is
    // read on a worker thread so the window keeps answering, and applied when it is done. The
    // page keeps no pointer to the worker's result beyond the watcher, which it owns.
    if (QFileInfo(path).size() <= m_syncImportBytes) {
        finishImport(path, FlightPlanService::readFile(path));
        return;
    }
    auto* watcher = new QFutureWatcher<FlightPlanService::ReadFile>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        finishImport(path, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([path] { return FlightPlanService::readFile(path); }));
}

// What the file left without a position is placed through the navigation data; the plan is
// replaced only when every waypoint has its place. The boxes then show the imported plan's own
// choices, not the previous plan's.
void FlightPlanTab::finishImport(const QString& path, FlightPlanService::ReadFile file)
{
    if (!m_planService)
        return;
    if (file.ok)
        file.details.unplaced = identresolver::placeUnplaced(m_navData, &file.plan, file.details.unplaced);
    if (!m_planService->adoptFile(path, file)) {
        UserPrompts::warning(this, tr("导入失败"),
                             tr("无法导入飞行计划文件") + QLatin1Char('\n') + m_planService->importError());
        return;
    }
    showImportedChoices(m_planService->currentPlan(), file.details.hasCruiseAltitude);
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
// ORIG, fixes, DEST and announces itself once for them. The service's navlog also lists the
// destination airport and the top of climb and descent as fixes: those are not waypoints to fly to
// and are left out. A fix goes where the OFP places it, else where the navigation data knows it;
// the airports likewise. The aircraft and cruise values of the OFP are left to the user.
void FlightPlanTab::onOfpReceived(const SimBriefService::OFPData& ofp)
{
    if (!m_planService || !ofp.valid)
        return;
    m_planService->newPlan(ofp.origin, ofp.destination);
    // A record that carries only the fixes' idents (made elsewhere than by the parser) still counts.
    QList<SimBriefService::OFPData::Fix> navlog = ofp.navlog;
    if (navlog.isEmpty()) {
        for (const QString& ident : ofp.navlogFixes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            navlog.append({ident, QString(), {}});
    }
    QList<FlightWaypoint> fixes;
    for (const SimBriefService::OFPData::Fix& fix : navlog) {
        const bool airportEnd = fix.type == QLatin1String("apt")
            && (fix.ident.compare(ofp.origin, Qt::CaseInsensitive) == 0
                || fix.ident.compare(ofp.destination, Qt::CaseInsensitive) == 0);
        const bool climbOrDescent =
            fix.type == QLatin1String("ltlg") && (fix.ident == QLatin1String("TOC") || fix.ident == QLatin1String("TOD"));
        if (fix.ident.isEmpty() || airportEnd || climbOrDescent)
            continue;
        identresolver::Position position;
        if (fix.place.known)
            position = {true, fix.place.lat, fix.place.lon, 0};
        else
            position = identresolver::navaidOrWaypoint(m_navData, fix.ident);
        fixes.append(identresolver::enrouteWaypoint(fix.ident, position));
    }
    if (!fixes.isEmpty())
        m_planService->setEnroute(fixes);
    if (ofp.originPlace.known || ofp.destinationPlace.known)
        m_planService->setAirportPositions(ofp.originPlace.lat, ofp.originPlace.lon, ofp.destinationPlace.lat,
                                           ofp.destinationPlace.lon);
    m_routeEdit->setText(ofp.route);
}

// Every failed fetch reaches the user: a wrong name, a network or server error, a reply that is
// cut off or not an OFP. The plan stays as it was.
void FlightPlanTab::onOfpError(const QString& message)
{
    UserPrompts::warning(this, QStringLiteral("SimBrief"), tr("无法获取 SimBrief 飞行计划:\n%1").arg(message));
}
