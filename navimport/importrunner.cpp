#include "navimport/importrunner.h"

#include "navimport/databasebuilder.h"
#include "navimport/msfs2024navimporter.h"
#include "navimport/navdbconnection.h"

#include <QDebug>

namespace {

const QString kAirports = QStringLiteral("airports");
const QString kProcedures = QStringLiteral("procedures");

QString finalStageOf(ImportRunner::Kind kind, const scenery::XPlaneSources& xplane)
{
    switch (kind) {
    case ImportRunner::Kind::XPlane:
        return xplane.procedures.isEmpty() ? kAirports : kProcedures;
    case ImportRunner::Kind::NavigraphFolder:
        return QStringLiteral("navigraph_native");
    case ImportRunner::Kind::Prepar3D:
        return QStringLiteral("p3d_scenery");
    case ImportRunner::Kind::Msfs2024:
        return QStringLiteral("msfs2024");
    case ImportRunner::Kind::Msfs2020:
        break;
    }
    return QStringLiteral("msfs_scenery");
}

ImportRunner::Counts readCounts(const QString& dbPath)
{
    const QList<qint64> rows = countTableRows(
        dbPath, QStringLiteral("nav_stats"),
        {QStringLiteral("airports"), QStringLiteral("navaids"), QStringLiteral("waypoints"), QStringLiteral("airways"),
         QStringLiteral("procedures"), QStringLiteral("procedure_legs"), QStringLiteral("aptmeta")});
    ImportRunner::Counts counts;
    counts.airports = rows.value(0);
    counts.navaids = rows.value(1);
    counts.waypoints = rows.value(2);
    counts.airways = rows.value(3);
    counts.procedures = rows.value(4);
    counts.procedureLegs = rows.value(5);
    counts.airportMetadata = rows.value(6);
    return counts;
}

} // namespace

ImportRunner::ImportRunner(Kind kind, const QString& folder, const QString& databasePath, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_folder(folder)
    , m_databasePath(databasePath)
{
    if (m_kind == Kind::XPlane)
        m_xplane = scenery::xplaneSources(folder);
}

ImportRunner::Kind ImportRunner::xplaneFolderKind(const QString& folder)
{
    return scenery::isNavigraphDataFolder(folder) ? Kind::NavigraphFolder : Kind::XPlane;
}

bool ImportRunner::hasSources() const
{
    return m_kind != Kind::XPlane || !m_xplane.airports.isEmpty();
}

ImportRunner::Result ImportRunner::run()
{
    Result result;
    result.finalStage = finalStageOf(m_kind, m_xplane);
    if (!hasSources()) {
        qWarning() << "Import: no apt.dat under" << m_folder;
        return result;
    }
    result.started = true;
    m_lastPercent = -1;

    // The final stage may in principle be reported more than once; one failure fails the run.
    bool reported = false;
    DatabaseBuilder builder;
    QObject::connect(&builder, &DatabaseBuilder::importProgress, this,
                     [this](const QString&, int current, int total) { reportProgress(current, total); });
    QObject::connect(&builder, &DatabaseBuilder::importFinished, this,
                     [this, &result, &reported](const QString& stage, bool success) {
                         if (!success) {
                             qDebug() << "Import stage failed:" << stage;
                             result.failedStages << stage;
                         }
                         if (stage == result.finalStage) {
                             result.success = reported ? result.success && success : success;
                             reported = true;
                         }
                         emit stageFinished(stage, success);
                     });

    switch (m_kind) {
    case Kind::XPlane:
        runXPlane(builder);
        break;
    case Kind::NavigraphFolder:
        builder.importNavigraphNative(m_databasePath, m_folder);
        break;
    case Kind::Prepar3D:
        // No scenery list of our own: the importer finds the simulator's.
        builder.importP3DScenery(m_databasePath, m_folder, QString());
        break;
    case Kind::Msfs2020:
        builder.importMsfsScenery(m_databasePath, m_folder);
        break;
    case Kind::Msfs2024:
        result.success = importMsfs2024Facilities();
        reported = true;
        if (!result.success)
            result.failedStages << result.finalStage;
        emit stageFinished(result.finalStage, result.success);
        break;
    }

    // One overlay road for both MSFS versions: Navigraph's packages over what the run wrote.
    if ((m_kind == Kind::Msfs2020 || m_kind == Kind::Msfs2024) && reported && result.success && m_overlayAllowed) {
        const QString folder = navigraphOverlayFolder();
        if (!folder.isEmpty()) {
            result.navigraphOverlay = true;
            result.finalStage = QStringLiteral("navigraph_msfs");
            result.success = false;
            reported = false;
            m_lastPercent = -1;
            emit overlayStarted();
            builder.importNavigraphMsfs(m_databasePath, folder);
        }
    }

    // The folder import reports its own end as a success whatever its parts did; a part that
    // failed (a database that did not open, a refused commit) leaves the data incomplete.
    if (m_kind == Kind::NavigraphFolder && !result.failedStages.isEmpty())
        result.success = false;
    if (!reported) {
        qWarning() << "Import: stage" << result.finalStage << "never reported its end";
        result.success = false;
    }
    if (result.success)
        result.counts = readCounts(m_databasePath);
    return result;
}

// The importer pumps the lent connection itself and lets the event loop run while it waits; its
// ten steps report as progress.
bool ImportRunner::importMsfs2024Facilities()
{
    if (!m_connection) {
        qWarning() << "Import: no SimConnect connection for MSFS 2024";
        return false;
    }
    Msfs2024NavImporter importer;
    importer.setSimConnectHandle(m_connection);
    QObject::connect(&importer, &Msfs2024NavImporter::progress, this,
                     [this](const QString&, int current, int total) { reportProgress(current, total); });
    return importer.importToDatabase(m_databasePath);
}

// MSFS 2020 reads the packages from its own folder only; MSFS 2024, whose data comes through
// SimConnect, asks for a folder when its own does not hold them.
QString ImportRunner::navigraphOverlayFolder() const
{
    if (DatabaseBuilder::isNavigraphMsfsDir(m_folder))
        return m_folder;
    if (m_kind != Kind::Msfs2024 || !m_chooseFolder)
        return QString();
    const QString chosen = m_chooseFolder();
    return !chosen.isEmpty() && DatabaseBuilder::isNavigraphMsfsDir(chosen) ? chosen : QString();
}

// Navaids and fixes before the airways, whose ends take their positions; the procedures after
// the airports, whose idents decide which procedure files are kept.
void ImportRunner::runXPlane(DatabaseBuilder& builder)
{
    if (!m_xplane.navaids.isEmpty())
        builder.importXPlaneNavData(m_databasePath, m_xplane.navaids);
    if (!m_xplane.fixes.isEmpty())
        builder.importXPlaneWaypoints(m_databasePath, m_xplane.fixes);
    if (!m_xplane.airways.isEmpty())
        builder.importXPlaneAirways(m_databasePath, m_xplane.airways);
    // Only the last airport import reports "airports", and only when no procedures follow.
    const bool airportsEnd = m_xplane.procedures.isEmpty();
    const QStringList& custom = m_xplane.customAirports;
    builder.importXPlaneScenery(m_databasePath, m_xplane.airports, true, airportsEnd && custom.isEmpty());
    for (qsizetype i = 0; i < custom.size(); ++i)
        builder.importXPlaneScenery(m_databasePath, custom.at(i), false, airportsEnd && i == custom.size() - 1);
    if (!m_xplane.procedures.isEmpty())
        builder.importXPlaneCifp(m_databasePath, m_xplane.procedures);
}

void ImportRunner::reportProgress(int current, int total)
{
    if (total <= 0)
        return;
    const int percent = int(qint64(current) * 100 / total);
    if (m_kind == Kind::XPlane && percent <= m_lastPercent)
        return;
    m_lastPercent = percent;
    emit progress(percent);
}
