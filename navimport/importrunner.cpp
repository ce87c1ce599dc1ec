#include "navimport/importrunner.h"

#include "navimport/databasebuilder.h"
#include "navimport/msfs2024navimporter.h"
#include "navimport/navdbconnection.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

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

ImportRunner::~ImportRunner()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void ImportRunner::start()
{
    if (m_kind == Kind::Msfs2024) {
        m_result = run();
        QMetaObject::invokeMethod(this, [this] { emit finished(m_result); }, Qt::QueuedConnection);
        return;
    }
    m_thread.reset(QThread::create([this] { m_result = run(); }));
    connect(m_thread.get(), &QThread::finished, this, [this] { emit finished(m_result); });
    m_thread->start();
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
    setProgressSpan(0, 100);

    // The final stage may in principle be reported more than once; one failure fails the run.
    bool reported = false;
    DatabaseBuilder builder;
    builder.setCancelFlag(&m_cancel);
    // Direct: the builder reports on the thread that runs it, into this run's own variables.
    QObject::connect(
        &builder, &DatabaseBuilder::importProgress, this,
        [this](const QString&, int current, int total) { reportProgress(current, total); }, Qt::DirectConnection);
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
                     },
                     Qt::DirectConnection);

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

    if (cancelRequested()) {
        qInfo() << "Import cancelled:" << m_folder;
        result.cancelled = true;
        result.success = false;
        return result;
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
    QObject::connect(
        &importer, &Msfs2024NavImporter::progress, this,
        [this](const QString&, int current, int total) { reportProgress(current, total); }, Qt::DirectConnection);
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
    // Each step with the bytes it reads, which decide its share of the progress bar.
    QList<std::pair<qint64, std::function<void()>>> steps;
    const auto fileStep = [&steps](const QString& path, std::function<void()> step) {
        if (!path.isEmpty())
            steps.append({QFileInfo(path).size(), std::move(step)});
    };
    fileStep(m_xplane.navaids, [&] { builder.importXPlaneNavData(m_databasePath, m_xplane.navaids); });
    fileStep(m_xplane.fixes, [&] { builder.importXPlaneWaypoints(m_databasePath, m_xplane.fixes); });
    fileStep(m_xplane.airways, [&] { builder.importXPlaneAirways(m_databasePath, m_xplane.airways); });
    // Only the last airport import reports "airports", and only when no procedures follow.
    const bool airportsEnd = m_xplane.procedures.isEmpty();
    const QStringList& custom = m_xplane.customAirports;
    fileStep(m_xplane.airports, [&] {
        builder.importXPlaneScenery(m_databasePath, m_xplane.airports, true, airportsEnd && custom.isEmpty());
    });
    for (qsizetype i = 0; i < custom.size(); ++i) {
        fileStep(custom.at(i), [&, i] {
            builder.importXPlaneScenery(m_databasePath, custom.at(i), false, airportsEnd && i == custom.size() - 1);
        });
    }
    if (!m_xplane.procedures.isEmpty()) {
        qint64 bytes = 0;
        for (const QFileInfo& info :
             QDir(m_xplane.procedures).entryInfoList({QStringLiteral("*.dat")}, QDir::Files))
            bytes += info.size();
        steps.append({bytes, [&] { builder.importXPlaneCifp(m_databasePath, m_xplane.procedures); }});
    }
    qint64 total = 0;
    for (const auto& step : steps)
        total += step.first;
    qint64 done = 0;
    for (const auto& step : steps) {
        if (cancelRequested())
            return;
        if (total > 0)
            setProgressSpan(100.0 * double(done) / double(total), 100.0 * double(step.first) / double(total));
        step.second();
        done += step.first;
    }
}

void ImportRunner::setProgressSpan(double startPercent, double spanPercent)
{
    m_spanStart = startPercent;
    m_spanWidth = spanPercent;
}

void ImportRunner::reportProgress(int current, int total)
{
    if (total <= 0)
        return;
    const int percent = int(m_spanStart + m_spanWidth * double(current) / double(total));
    if (m_kind == Kind::XPlane && percent <= m_lastPercent)
        return;
    m_lastPercent = percent;
    emit progress(percent);
}
