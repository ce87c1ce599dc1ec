/*
 * Reads the taxi nodes, taxi edges and parkings of a single airport out of the SQLite database and
 * adds them to the content already in memory. Both loaders look in memory under the read lock and
 * copy the path, then open a connection of their own, store the rows under the write lock and
 * remove the connection. Three airport sets decide whether a read happens: loadAirportDiagram
 * stops at an airport in any of them, loadTaxiwayData only at one in the empty set. The mark and
 * inject methods change these sets alone, so injected rows reach memory through a later load call.
 */
#include "navdata/offlinenavdataprovider.h"

#include "navdata/offlinenavdatacontent.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

// Diagram reads open the database on the GUI thread while the data may be queried elsewhere: the
// lock is taken only around memory checks and map changes, never while the database is open and
// never while a signal is emitted.

namespace {

QAtomicInt taxiConnCounter(0);

// The column order is tied to nodeFromRow, which reads by position: node_id is value 0 and
// node_name value 4. The node query inside loadTaxiwayData has to keep the same order.
const QString nodeSql = QStringLiteral("SELECT node_id, lat, lon, node_type, node_name FROM taxiway_nodes WHERE "
                                       "airport_icao=?");
const QString edgeSql = QStringLiteral("SELECT from_node_id, to_node_id, direction, restriction, taxiway_name FROM "
                                       "taxiway_edges WHERE airport_icao=?");
const QString parkingSql = QStringLiteral("SELECT name, type, lat, lon, heading FROM parkings WHERE airport_icao=?");

// False when the statement cannot be prepared, for example because the table is missing, or when
// it fails to run. The callers then skip that kind of row and go on with the next query.
bool run(QSqlQuery& q, const QString& sql, const QString& icao)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return false;
    q.addBindValue(icao);
    return q.exec();
}

// The query must stand on a row, so next() has to have returned true. A NULL column becomes 0 or
// an empty string.
TaxiwayNode nodeFromRow(const QSqlQuery& q)
{
    TaxiwayNode n;
    n.nodeId = q.value(0).toInt();
    n.lat = q.value(1).toDouble();
    n.lon = q.value(2).toDouble();
    n.nodeType = q.value(3).toString();
    n.nodeName = q.value(4).toString();
    return n;
}

TaxiwayEdge edgeFromRow(const QSqlQuery& q)
{
    TaxiwayEdge e;
    e.fromNodeId = q.value(0).toInt();
    e.toNodeId = q.value(1).toInt();
    e.direction = q.value(2).toString();
    e.restriction = q.value(3).toString();
    e.taxiwayName = q.value(4).toString();
    return e;
}

} // namespace

bool OfflineNavDataProvider::hasAirportDiagram(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    return !m_data->taxiwayNodes.value(icao).isEmpty() && !m_data->taxiwayEdges.value(icao).isEmpty();
}

// True means the airport has edges in memory, held before or read now. An airport with parkings
// only still gives false: found is set, hasEdges is not, the parkings stay and
// airportDiagramNeeded is emitted before the return.
bool OfflineNavDataProvider::loadAirportDiagram(const QString& icao)
{
    QString path;
    {
        QReadLocker locker(&m_lock);
        if (!m_data->taxiwayNodes.value(icao).isEmpty() && !m_data->taxiwayEdges.value(icao).isEmpty())
            return true;
        if (m_diagramEmpty.contains(icao) || m_diagramRequested.contains(icao) || m_diagramMissed.contains(icao))
            return false;
        path = m_dbPath;
    }
    if (path.isEmpty())
        return false;

    const QString connectionName = QStringLiteral("taxi_ondemand");
    bool found = false;
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        opened = db.open();
        if (opened) {
            QSqlQuery nodes(db);
            if (run(nodes, nodeSql, icao)) {
                QMap<int, TaxiwayNode> map;
                while (nodes.next()) {
                    const TaxiwayNode n = nodeFromRow(nodes);
                    map.insert(n.nodeId, n);
                }
                found = found || !map.isEmpty();
                // Taken after the rows are read, so queries wait only for the insert. The insert
                // replaces the airport's whole entry, so reading again cannot double its rows.
                QWriteLocker locker(&m_lock);
                m_data->taxiwayNodes.insert(icao, map);
            }
            QSqlQuery edges(db);
            if (run(edges, edgeSql, icao)) {
                QList<TaxiwayEdge> list;
                while (edges.next())
                    list.append(edgeFromRow(edges));
                found = found || !list.isEmpty();
                QWriteLocker locker(&m_lock);
                m_data->taxiwayEdges.insert(icao, list);
            }
            QSqlQuery parkings(db);
            if (run(parkings, parkingSql, icao)) {
                QList<ParkingRecord> list;
                while (parkings.next()) {
                    ParkingRecord p;
                    p.airportIcao = icao;
                    p.name = parkings.value(0).toString();
                    p.type = parkings.value(1).toString();
                    p.lat = parkings.value(2).toDouble();
                    p.lon = parkings.value(3).toDouble();
                    p.heading = parkings.value(4).toDouble();
                    list.append(p);
                }
                found = found || !list.isEmpty();
                QWriteLocker locker(&m_lock);
                m_data->parkings.insert(icao, list);
            }
            db.close();
        }
    }
    // The connection may be removed only once db and the queries on it are destroyed, which is why
    // they live in the block above.
    QSqlDatabase::removeDatabase(connectionName);
    // Leaves before the airport is recorded as missed, so a later call tries the database again.
    if (!opened)
        return false;

    if (found) {
        bool hasEdges = false;
        {
            QReadLocker locker(&m_lock);
            hasEdges = !m_data->taxiwayEdges.value(icao).isEmpty();
        }
        if (hasEdges) {
            qInfo() << "loadAirportDiagram:" << icao << "from DB";
            return true;
        }
        qInfo() << "loadAirportDiagram:" << icao << "incomplete (no edges), will re-request";
        // The parkings stay: many databases hold parkings of airports without a taxi network, and
        // no diagram fetch would bring them back.
        QWriteLocker locker(&m_lock);
        // A node entry left behind would make loadTaxiwayData answer true for an airport without
        // edges.
        m_data->taxiwayNodes.remove(icao);
        m_data->taxiwayEdges.remove(icao);
    }

    {
        QWriteLocker locker(&m_lock);
        // The database answered for this airport: it is not read or announced again until the
        // database changes (a load, or its rows written and injected), whoever hears the signal.
        m_diagramMissed.insert(icao);
        // Asked a second time because the lock was free during the read and another thread may
        // have marked the airport meanwhile.
        if (m_diagramEmpty.contains(icao) || m_diagramRequested.contains(icao))
            return false;
    }
    // The lock is released by now: a directly connected slot may call markAirportDiagramRequested,
    // which takes the same non-recursive lock for writing.
    Q_EMIT airportDiagramNeeded(icao);
    return false;
}

// Reads nodes and edges but no parkings, and emits no signal. Either kind of row is enough for
// true.
bool OfflineNavDataProvider::loadTaxiwayData(const QString& icao)
{
    QString path;
    {
        QReadLocker locker(&m_lock);
        if (m_data->taxiwayNodes.contains(icao))
            return true;
        if (m_diagramEmpty.contains(icao))
            return false;
        path = m_dbPath;
    }
    if (path.isEmpty() || !QFile::exists(path))
        return false;

    // Each call gets its own name, taxiway_0, then taxiway_1, because adding a connection under a
    // name in use would replace the existing one.
    const QString connectionName = QStringLiteral("taxiway_%1").arg(taxiConnCounter.fetchAndAddOrdered(1));
    bool result = false;
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        opened = db.open();
        if (opened) {
            QSqlQuery pragma(db);
            pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // A negative cache size counts KiB, here 32000; the mmap size below is in bytes, 256
            // MiB.
            pragma.exec(QStringLiteral("PRAGMA cache_size=-32000"));
            pragma.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
            pragma.finish();

            QWriteLocker locker(&m_lock);
            QSqlQuery nodes(db);
            if (run(nodes, QStringLiteral("SELECT node_id, lat, lon, node_type, node_name FROM taxiway_nodes WHERE "
                                          "airport_icao = ?"), icao)) {
                // The entry is created only with rows: an empty one would answer true next time.
                while (nodes.next()) {
                    const TaxiwayNode n = nodeFromRow(nodes);
                    m_data->taxiwayNodes[icao].insert(n.nodeId, n);
                    result = true;
                }
            }
            QSqlQuery edges(db);
            if (run(edges, QStringLiteral("SELECT from_node_id, to_node_id, direction, restriction, taxiway_name FROM "
                                          "taxiway_edges WHERE airport_icao = ?"), icao)) {
                while (edges.next()) {
                    m_data->taxiwayEdges[icao].append(edgeFromRow(edges));
                    result = true;
                }
            }
            if (!result)
                m_diagramEmpty.insert(icao);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    return result;
}

// An airport is in the requested set or the empty set, not both: each mark method takes it out of
// the other.
void OfflineNavDataProvider::markAirportDiagramRequested(const QString& icao)
{
    QWriteLocker locker(&m_lock);
    m_diagramEmpty.remove(icao);
    m_diagramRequested.insert(icao);
}

void OfflineNavDataProvider::markAirportDiagramEmpty(const QString& icao)
{
    QWriteLocker locker(&m_lock);
    m_diagramRequested.remove(icao);
    m_diagramEmpty.insert(icao);
}

// With the airport out of all three sets, the next loadAirportDiagram goes to the database again,
// unless nodes and edges are already held.
void OfflineNavDataProvider::injectAirportDiagram(const QString& icao)
{
    QWriteLocker locker(&m_lock);
    m_diagramRequested.remove(icao);
    m_diagramEmpty.remove(icao);
    m_diagramMissed.remove(icao);
}
