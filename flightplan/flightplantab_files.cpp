#include "flightplan/flightplantab.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "core/workerpool.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/identresolver.h"
#include "platform/userprompts.h"

#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QSpinBox>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

using platform::UserPrompts;

namespace {

// The work of an import that may run on a worker thread: reading the file (unless it was read
// already) and placing what it leaves without a position, by exact ident, in the data taken
// before the work started.
FlightPlanService::ReadFile readAndPlace(const QString& path, std::optional<FlightPlanService::ReadFile> read,
                                         std::optional<identresolver::IdentIndex::Source> data)
{
    FlightPlanService::ReadFile file = read ? std::move(*read) : FlightPlanService::readFile(path);
    if (!file.ok || file.details.unplaced.isEmpty() || !data)
        return file;
    QSet<QString> idents;
    for (const flightplanfiles::ReadDetails::Unplaced& u : file.details.unplaced)
        idents.insert(u.ident);
    const identresolver::IdentIndex index(*data, idents);
    file.details.unplaced = identresolver::placeUnplaced(index, &file.plan, file.details.unplaced);
    return file;
}

} // namespace

void FlightPlanTab::onImport()
{
    if (!m_planService)
        return;
    const QString path = UserPrompts::instance()->openFileName(
        this, tr("导入飞行计划"), QString(), tr("飞行计划 (*.pln *.fms);;PLN (*.pln);;FMS (*.fms)"));
    if (path.isEmpty())
        return;
    // This import is now the user's newest wish: a file still being read for an earlier one is
    // dropped when it arrives.
    const quint64 ticket = ++m_planTicket;
    // A plan is a few kilobytes and reads at once; a larger file (up to the service's bound) is
    // read on a worker thread so the window keeps answering. Placing waypoints the file leaves
    // without a position searches the navigation data, so it runs on the worker too (the
    // program's pool, not Qt's global one that the raster engine's fills wait for). The page
    // keeps no pointer to the worker's result beyond the watcher, which it owns.
    std::optional<FlightPlanService::ReadFile> read;
    if (QFileInfo(path).size() <= m_syncImportBytes) {
        read = FlightPlanService::readFile(path);
        if (!read->ok || read->details.unplaced.isEmpty() || !m_navData) {
            finishImport(path, *read);
            return;
        }
    }
    std::optional<identresolver::IdentIndex::Source> data;
    if (m_navData)
        data = identresolver::IdentIndex::sourceOf(m_navData);
    auto* watcher = new QFutureWatcher<FlightPlanService::ReadFile>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, ticket] {
        watcher->deleteLater();
        if (ticket != m_planTicket) {
            qInfo() << "Flight plan file read after a newer plan was asked for, not taken:" << path;
            return;
        }
        finishImport(path, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(workerPool(), readAndPlace, path, std::move(read), std::move(data)));
}

// The plan is replaced only when every waypoint has its place. The boxes then show the imported
// plan's own choices, not the previous plan's; what the user should know of a file read all the
// same is said.
void FlightPlanTab::finishImport(const QString& path, const FlightPlanService::ReadFile& file)
{
    if (!m_planService)
        return;
    if (!m_planService->adoptFile(path, file)) {
        UserPrompts::warning(this, tr("导入失败"),
                             tr("无法导入飞行计划文件") + QLatin1Char('\n') + m_planService->importError());
        return;
    }
    showImportedChoices(m_planService->currentPlan(), file.details.hasCruiseAltitude);
    m_enrouteAuto = false;
    showPlanRoute();
    if (!file.details.warnings.isEmpty())
        UserPrompts::information(this, tr("导入飞行计划"),
                                 tr("飞行计划已导入，但请注意：") + QLatin1Char('\n')
                                     + file.details.warnings.join(QLatin1Char('\n')));
}

void FlightPlanTab::onExport()
{
    if (!m_planService || !m_planService->hasPlan()) {
        UserPrompts::warning(this, tr("提示"), tr("没有可导出的飞行计划"));
        return;
    }
    QString chosenType;
    QString path = UserPrompts::instance()->saveFileName(this, tr("导出飞行计划"), QString(),
                                                         QStringLiteral("PLN (*.pln);;FMS (*.fms)"), &chosenType);
    if (path.isEmpty())
        return;
    // A name typed without a plan extension is written as the type chosen in the dialog.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("pln") && suffix != QLatin1String("fms"))
        path += chosenType.contains(QLatin1String("*.fms")) ? QStringLiteral(".fms") : QStringLiteral(".pln");
    // The file is the one sending writes: a PLN in the simulators' own layout, so that FSX,
    // Prepar3D and MSFS load it; an FMS whose entries say what each waypoint is and at what
    // altitude it is flown, so that X-Plane's FMS finds its navaids and vertical profile.
    const QList<flightplanfiles::FmsEntry> entries =
        identresolver::fmsEntries(m_navData, m_planService->currentPlan());
    if (!m_planService->exportToFile(path, FlightPlanService::PlnLayout::Simulator, entries)) {
        UserPrompts::warning(this, tr("导出失败"), tr("无法导出飞行计划文件到:\n%1").arg(path));
        return;
    }
    UserPrompts::information(this, tr("导出成功"), tr("飞行计划已导出到:\n%1").arg(path));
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
    ++m_planTicket; // a plan file still being read is older than this
    for (std::optional<ImportedChoice>& imported : m_importedChoice)
        imported.reset();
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
    // The OFP's own route text where it has one, else the text of the fixes it placed.
    m_enrouteAuto = false;
    if (ofp.route.trimmed().isEmpty()) {
        showPlanRoute();
    } else {
        m_planRouteText = ofp.route;
        m_routeEdit->setText(ofp.route);
    }
}

// Every failed fetch reaches the user: a wrong name, a network or server error, a reply that is
// cut off or not an OFP. The plan stays as it was.
void FlightPlanTab::onOfpError(const QString& message)
{
    UserPrompts::warning(this, QStringLiteral("SimBrief"), tr("无法获取 SimBrief 飞行计划:\n%1").arg(message));
}
