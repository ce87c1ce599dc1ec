/*
 * Fills the navigation database from the simulator by sending facility requests and pumping the
 * dispatch queue until their answers are in. importToDatabase() drives the steps in a fixed order,
 * because the airport list supplies the idents for the per-airport stages, and the procedures
 * among those supply the first entries of pendingNavaids. Results collect in member lists and
 * reach writeAllToDatabase() only at the end, so a failure before that never opens the database
 * file. Events are processed during the waits, which is why m_importActive stays set for the whole
 * run.
 */
#include "navimport/msfs2024navimporter.h"

#include "navimport/msfs2024navimporter_p.h"
#include "platform/simconnectapi.h"

#include <QCoreApplication>

// The import's steps: registration, airport list, five per-airport stages, the breadth-first
// walk over every fix the procedures and airways name, and the write.

using msfs2024::logError;

namespace {

// Airport number k of the list is asked under id 101 + k, which leaves 100 to the list itself; the
// ids of the walk start at 300000.
constexpr quint32 AirportListRequestId = 100;
constexpr quint32 FirstAirportRequestId = 101;

} // namespace

void Msfs2024NavImporter::resetImportState()
{
    answeredCount = 0;
    exceptionCount = 0;
    listComplete = false;
    airportIdents.clear();
    airports.clear();
    runways.clear();
    frequencies.clear();
    procedures.clear();
    procedureLegs.clear();
    waypoints.clear();
    vors.clear();
    ndbs.clear();
    airways.clear();
    pendingNavaids.clear();
    visitedNavaids.clear();
    currentDefinition = 0;
    m_requests.clear();
    m_completedRequests = 0;
    m_listParts.clear();
    m_basicDataCount = 0;
    m_skippedElements = 0;
}

// Drops m_importActive and releases the connection before the signal goes out, so a directly
// connected slot finds the importer free again. The constant false lets a caller report and leave
// in one return statement.
bool Msfs2024NavImporter::fail(const QString& stage)
{
    m_requests.clear();
    m_importActive = false;
    releaseConnection();
    Q_EMIT finished(false, stage);
    return false;
}

bool Msfs2024NavImporter::importToDatabase(const QString& dbPath)
{
    // A second import started from the events processed while this one waits is refused.
    if (m_importActive || taxiActive)
        return false;
    // Does not go through fail(), which would release a connection this call never claimed.
    if (!connectionAlive() || !claimConnection()) {
        Q_EMIT finished(false, QStringLiteral("connection"));
        return false;
    }
    m_importActive = true;
    resetImportState();

    drain(500);
    // Zeroed a second time so that whatever was counted while draining does not enter this import.
    answeredCount = 0;
    exceptionCount = 0;

    registerFacilityDefinitions();
    Q_EMIT progress(tr("注册设施定义..."), 1, 10);
    Q_EMIT progress(tr("加载机场列表..."), 2, 10);
    if (!requestAirportList())
        return fail(QStringLiteral("airport_list"));

    // The name goes out with finished() when the stage fails; label and number feed the progress
    // of each batch.
    struct Stage
    {
        QString progressText;
        int definition;
        QString label;
        int number;
        QString name;
    };
    const QList<Stage> stages = {
        {tr("加载机场设施数量..."), 1001, tr("设施数量"), 3, QStringLiteral("airport_counts")},
        {tr("加载机场基本信息..."), 1002, tr("基本信息"), 4, QStringLiteral("airport_basic")},
        {tr("加载频率信息..."), 1003, tr("频率"), 5, QStringLiteral("frequencies")},
        {tr("加载跑道信息..."), 1005, tr("跑道"), 6, QStringLiteral("runways")},
        {tr("加载程序信息 (SID/STAR/Approach)..."), 1007, tr("程序"), 7,
         QStringLiteral("procedures")},
    };
    for (const Stage& stage : stages) {
        Q_EMIT progress(stage.progressText, stage.number, 10);
        if (!requestAirports(stage.definition, stage.label, stage.number, 10))
            return fail(stage.name);
        // Without any airport's name and position there is nothing worth replacing the
        // database with (the simulator refused every request, or its answers were unreadable).
        if (stage.definition == 1002 && m_basicDataCount == 0) {
            logError(QStringLiteral("No airport received its basic data; the database is kept"));
            return fail(stage.name);
        }
    }

    Q_EMIT progress(tr("广度优先遍历导航设施..."), 8, 10);
    if (!requestNavaids(true))
        return fail(QStringLiteral("navaids"));

    if (m_skippedElements > 0)
        logError(QStringLiteral("Skipped %1 facility elements shorter than their layout")
                     .arg(m_skippedElements));

    Q_EMIT progress(tr("写入数据库..."), 9, 10);
    if (!writeAllToDatabase(dbPath))
        return fail(QStringLiteral("write"));

    Q_EMIT progress(tr("导入完成"), 10, 10);
    m_importActive = false;
    releaseConnection();
    Q_EMIT finished(true, QStringLiteral("write"));
    return true;
}

// Polls in passes, at most listPasses of them with a pause of listSleepMs after each, until
// listComplete turns true. A partial list counts as success, since the later stages can work with
// whatever idents there are; an empty list or a lost connection gives false.
bool Msfs2024NavImporter::requestAirportList()
{
    airportIdents.clear();
    listComplete = false;
    m_listParts.clear();
    if (!connectionAlive())
        return false;
    if (!platform::SimConnectResult::succeeded(
            simConnect->requestFacilitiesList(0, AirportListRequestId))) {
        logError(QStringLiteral("Failed to request airport list"));
        return false;
    }
    for (int pass = 0; pass < m_limits.listPasses && !listComplete && connectionAlive(); ++pass) {
        getNextDispatchPass();
        QCoreApplication::processEvents();
        if (!listComplete)
            pause(m_limits.listSleepMs);
    }
    if (!listComplete && !airportIdents.isEmpty())
        logError(QStringLiteral("Airport list incomplete; using the %1 airports received")
                     .arg(airportIdents.size()));
    if (airportIdents.isEmpty())
        logError(QStringLiteral("No airport list received"));
    return !airportIdents.isEmpty() && connectionAlive();
}

// Asks `definition` for every airport of the list, in batches. Each batch waits until every one
// of its requests has ended (or was refused with an exception); a batch that does not within its
// bound ends the stage with false, so no answer of it can arrive later under another stage's
// layout.
bool Msfs2024NavImporter::requestAirports(int definition, const QString& label, int stage,
                                          int total)
{
    currentDefinition = definition;
    m_requests.clear();
    m_completedRequests = 0;
    const int n = int(airportIdents.size());
    int sent = 0;
    for (int index = 0; index < n; ++index) {
        // A send that fails is not counted, so the wait below does not expect an answer to it.
        if (sendFacilityRequest(definition, FirstAirportRequestId + quint32(index),
                                airportIdents[index].icao, QString(), 0, false))
            ++sent;
        // With batchSize 100 and 250 airports the waits fall after index 100, 200 and 249: the
        // first batch holds 101 requests, the second 100 and the last 49.
        if ((index > 0 && index % batchSize == 0) || index == n - 1) {
            if (sent > 0
                && !waitForRequests(sent, m_limits.batchPasses, m_limits.batchSleepMs, false)) {
                logError(QStringLiteral("%1: %2 of %3 requests unanswered")
                             .arg(label)
                             .arg(sent - m_completedRequests)
                             .arg(sent));
                return false;
            }
            // Restarted together with sent, because completed requests are compared with the
            // number sent in this batch alone.
            m_requests.clear();
            m_completedRequests = 0;
            Q_EMIT progress(QStringLiteral("%1 (%2/%3)").arg(label).arg(index + 1).arg(n),
                            int(qint64(stage) * (index + 1) / n), total);
            QCoreApplication::processEvents();
            sent = 0;
        }
    }
    return connectionAlive();
}

// Breadth-first over every fix the procedures named, and every fix the answers name in turn:
// waypoints (with their airways), VORs and NDBs, each asked once.
bool Msfs2024NavImporter::requestNavaids(bool withRoutes)
{
    drain(200);
    m_requests.clear();
    m_completedRequests = 0;
    const int waypointDefinition = withRoutes ? 2001 : 2002;
    // Counts every entry taken from the queue, skipped ones included, and so numbers the requests,
    // marks the batch ends and feeds the progress text.
    int i = 0;
    int sent = 0;
    // Closes a batch. With nothing sent it passes at once; otherwise the requests must have ended
    // before the counters restart.
    const auto waitBatch = [&]() {
        if (sent > 0
            && !waitForRequests(sent, m_limits.walkIdlePasses, pollIntervalMs, true)) {
            logError(QStringLiteral("Navaid walk: %1 of %2 requests unanswered")
                         .arg(sent - m_completedRequests)
                         .arg(sent));
            return false;
        }
        m_requests.clear();
        m_completedRequests = 0;
        sent = 0;
        return true;
    };
    // The queue can grow while a batch is waited for, since answers name further fixes. An empty
    // queue therefore forces a wait before the condition is tested again: if three fixes are
    // queued, taking the third empties the queue, the wait brings in their answers, and any new
    // fixes keep the loop going.
    while (!pendingNavaids.isEmpty()) {
        if (!connectionAlive())
            return false;
        const NavaidRef ref = pendingNavaids.takeFirst();
        int definition = 0;
        quint32 requestId = 0;
        switch (ref.type) {
        case 'W':
            definition = waypointDefinition;
            requestId = 300000 + quint32(i);
            break;
        case 'V':
            definition = 2004;
            requestId = 400000 + quint32(i);
            break;
        case 'N':
            definition = 2003;
            requestId = 500000 + quint32(i);
            break;
        default:
            break;
        }
        // A type without a definition is skipped, but if it was the last entry, requests sent
        // before it may still bring new fixes and must be waited for.
        if (definition == 0) {
            ++i;
            if (pendingNavaids.isEmpty() && !waitBatch())
                return false;
            continue;
        }
        if (sendFacilityRequest(definition, requestId, ref.ident, ref.region, ref.type, true))
            ++sent;
        if ((i > 0 && i % batchSize == 0) || pendingNavaids.isEmpty()) {
            if (!waitBatch())
                return false;
        }
        ++i;
        if (i % 5000 == 0) {
            Q_EMIT progress(tr("加载导航设施... (%1 已处理, %2 队列剩余)")
                                .arg(i)
                                .arg(pendingNavaids.size()),
                            0, 0);
            QCoreApplication::processEvents();
        }
    }
    // The last pass of the loop has already waited for its batch, so sent is 0 here and the
    // connection decides the result.
    return waitBatch() && connectionAlive();
}
