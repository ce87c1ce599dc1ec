/*
 * Keeps the online service's answers in one SQLite file, as opaque bytes under a source and a key,
 * with the times of storing and expiry. A caller opens the store, which sets up the tables, then
 * puts and gets; puts go through exec(), single gets through selectData(), and every get skips
 * expired rows. Expiry alone deletes nothing: such rows stay on disk until, say, purgeExpired()
 * removes them. The two tile functions convert between degrees and web map tile numbers, from
 * which getTilesInBounds() builds its keys.
 */
#include "navdata/navcachedb.h"

#include "platform/clock.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// Qt registers connections by name for the whole process, so a second store opened under this name
// would take over the first one's registration.
const QString connectionName = QStringLiteral("nav_cache");
// Compared with the size of the whole file in open(), whereas evictLRU() counts only the stored
// answers.
const qint64 maxFileSize = 524288000; // 500 MiB
// clearAll(), cacheSize() and purgeExpired() walk this list, so a table added to ensureSchema()
// must be named here as well, and in the order kept by evictLRU().
const QStringList tables{QStringLiteral("bbox_tiles"), QStringLiteral("airport_details"),
                         QStringLiteral("search_results"), QStringLiteral("procedures_cache")};

// One text form for every time, so text comparison orders rows by time.
QString timeText(const QDateTime& t)
{
    // Whole seconds only, so rows stored within the same second carry equal times.
    return t.toString(Qt::ISODate);
}

QString now()
{
    return timeText(platform::currentDateTimeUtc());
}

// A life of 3600 taken at 10:15:00 gives 11:15:00; UTC keeps this free of summer-time jumps.
QString expiresIn(qint64 seconds)
{
    return timeText(platform::currentDateTimeUtc().addSecs(seconds));
}

} // namespace

NavCacheDb::NavCacheDb(const QString& cacheDir, QObject* parent)
    : QObject(parent)
    , m_cacheDir(cacheDir)
    , m_dbPath(cacheDir + QStringLiteral("/tolmar_nav_cache.db"))
{
    // SQLite creates a missing file but not a missing folder, so the path is made here, parents
    // included.
    QDir(cacheDir).mkpath(QStringLiteral("."));
}

NavCacheDb::~NavCacheDb()
{
    close();
}

bool NavCacheDb::open()
{
    const QFileInfo info(m_dbPath);
    // Checked before this object connects to the file. Exactly 524288000 bytes still passes; one
    // byte more drops the whole cache and an empty one takes its place.
    if (info.exists() && info.size() > maxFileSize) {
        qWarning().noquote() << QStringLiteral("NavCacheDb: cache file too large (%1MB), removing")
                                    .arg(info.size() / 1048576);
        QFile::remove(m_dbPath);
        // The side files belong to the database just deleted and must not be applied to the new
        // one of the same name.
        QFile::remove(m_dbPath + QStringLiteral("-wal"));
        QFile::remove(m_dbPath + QStringLiteral("-shm"));
    }

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(m_dbPath);
    // On failure the name stays registered until close() or the destructor clears it.
    if (!m_db.open()) {
        qWarning() << "NavCacheDb: failed to open" << m_dbPath << m_db.lastError().text();
        return false;
    }
    QSqlQuery pragma(m_db);
    // Uses a rollback journal that goes after each transaction; a file left in write-ahead mode is
    // switched back.
    pragma.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return ensureSchema();
}

void NavCacheDb::close()
{
    // Reached when open() was never called or close() has already run, so closing twice does
    // nothing.
    if (!m_db.isValid())
        return;
    const bool wasOpen = m_db.isOpen();
    m_db.close();
    // The handle must go before the registration, or Qt reports the connection as still in use.
    m_db = QSqlDatabase();
    // The second test covers a failed open(): that connection was never open, yet its name is
    // still registered.
    if (wasOpen || QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

// Leaves existing tables and their rows alone, so it can run on every open. The primary keys
// matter to the puts: INSERT OR REPLACE finds the row to overwrite by them, which keeps one row
// per key.
bool NavCacheDb::ensureSchema()
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bbox_tiles (source TEXT NOT NULL, tile_key TEXT NOT NULL, "
                          "layer TEXT NOT NULL, data BLOB NOT NULL, fetched_at TEXT NOT NULL, expires_at TEXT NOT NULL, "
                          "PRIMARY KEY (source, tile_key, layer))"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS airport_details (source TEXT NOT NULL, icao TEXT NOT NULL, "
                          "data BLOB NOT NULL, fetched_at TEXT NOT NULL, expires_at TEXT NOT NULL, "
                          "PRIMARY KEY (source, icao))"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS search_results (source TEXT NOT NULL, query_hash TEXT NOT NULL, "
                          "data BLOB NOT NULL, fetched_at TEXT NOT NULL, expires_at TEXT NOT NULL, "
                          "PRIMARY KEY (source, query_hash))"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS procedures_cache (source TEXT NOT NULL, airport_icao TEXT NOT NULL, "
                          "type TEXT NOT NULL, data BLOB NOT NULL, fetched_at TEXT NOT NULL, expires_at TEXT NOT NULL, "
                          "PRIMARY KEY (source, airport_icao, type))"));
    return true;
}

// Binds the values to the question marks in list order and returns the first column of the first
// row. A missing row, an expired one and an SQL error all come back as empty bytes, so callers
// treat each as a miss.
QByteArray NavCacheDb::selectData(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        return QByteArray();
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QByteArray();
    return q.value(0).toByteArray();
}

// Runs a statement that yields no rows; errors are not reported to the caller.
void NavCacheDb::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        return;
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.exec();
}

// The comparison is strict: a tile whose expiry equals the current second already counts as
// expired.
QByteArray NavCacheDb::getTile(const QString& source, const QString& tileKey, const QString& layer)
{
    return selectData(QStringLiteral("SELECT data FROM bbox_tiles WHERE source=? AND tile_key=? AND layer=? AND "
                                     "expires_at>?"),
                      {source, tileKey, layer, now()});
}

// A tile lives 86400 seconds, one day. Storing it again replaces the row and restarts both times.
void NavCacheDb::putTile(const QString& source, const QString& tileKey, const QString& layer, const QByteArray& data)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO bbox_tiles (source, tile_key, layer, data, fetched_at, expires_at) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {source, tileKey, layer, data, now(), expiresIn(86400)});
}

QByteArray NavCacheDb::getAirportDetails(const QString& source, const QString& icao)
{
    return selectData(QStringLiteral("SELECT data FROM airport_details WHERE source=? AND icao=? AND expires_at>?"),
                      {source, icao, now()});
}

// Details live 604800 seconds, seven days.
void NavCacheDb::putAirportDetails(const QString& source, const QString& icao, const QByteArray& data)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO airport_details (source, icao, data, fetched_at, expires_at) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {source, icao, data, now(), expiresIn(604800)});
}

// The hash is made by the caller and must be formed the same way for putSearchResult().
QByteArray NavCacheDb::getSearchResult(const QString& source, const QString& queryHash)
{
    return selectData(QStringLiteral("SELECT data FROM search_results WHERE source=? AND query_hash=? AND "
                                     "expires_at>?"),
                      {source, queryHash, now()});
}

// Search results have the shortest life here, one hour.
void NavCacheDb::putSearchResult(const QString& source, const QString& queryHash, const QByteArray& data)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO search_results (source, query_hash, data, fetched_at, expires_at) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {source, queryHash, data, now(), expiresIn(3600)});
}

QByteArray NavCacheDb::getProcedures(const QString& source, const QString& icao, const QString& type)
{
    return selectData(QStringLiteral("SELECT data FROM procedures_cache WHERE source=? AND airport_icao=? AND type=? "
                                     "AND expires_at>?"),
                      {source, icao, type, now()});
}

// The type is part of the key, so an airport's lists of different types are stored and expire
// separately, each after seven days.
void NavCacheDb::putProcedures(const QString& source, const QString& icao, const QString& type,
                               const QByteArray& data)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO procedures_cache (source, airport_icao, type, data, fetched_at, "
                        "expires_at) VALUES (?, ?, ?, ?, ?, ?)"),
         {source, icao, type, data, now(), expiresIn(604800)});
}

// Finds the tiles of two opposite corners and looks up every tile between them. At zoom 2,
// latitudes 0 to 60 and longitudes 0 to 100 give x 2 to 3 and y 1 to 2, so four lookups. Tiles not
// stored or expired are left out, and the result does not tell which.
QList<QByteArray> NavCacheDb::getTilesInBounds(const QString& source, const QString& layer, double lat1,
                                               double lon1, double lat2, double lon2, int zoom)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    latLonToTile(lat1, lon1, zoom, x1, y1);
    latLonToTile(lat2, lon2, zoom, x2, y2);
    if (x1 > x2)
        std::swap(x1, x2);
    // Tile rows count from north to south, so the lower latitude has the higher y.
    if (y1 > y2)
        std::swap(y1, y2);
    QList<QByteArray> result;
    // Taken once, so all tiles of the box are judged against the same moment.
    const QString time = now();
    for (int x = x1; x <= x2; ++x) {
        for (int y = y1; y <= y2; ++y) {
            QSqlQuery q(m_db);
            if (!q.prepare(QStringLiteral("SELECT data FROM bbox_tiles WHERE source=? AND layer=? AND tile_key=? AND "
                                          "expires_at>?")))
                return result;
            q.addBindValue(source);
            q.addBindValue(layer);
            // Matches only tiles that were stored under a key of this form, such as "2_1".
            q.addBindValue(QStringLiteral("%1_%2").arg(x).arg(y));
            q.addBindValue(time);
            if (q.exec() && q.next())
                result.append(q.value(0).toByteArray());
        }
    }
    return result;
}

void NavCacheDb::clearAll()
{
    // Table names cannot be bound as values, so they go into the text; they come from the fixed
    // list above.
    for (const QString& table : tables)
        exec(QStringLiteral("DELETE FROM %1").arg(table), {});
}

qint64 NavCacheDb::cacheSize() const
{
    qint64 size = 0;
    for (const QString& table : tables) {
        QSqlQuery q(m_db);
        // SUM over an empty table is NULL, which COALESCE turns into 0.
        if (q.exec(QStringLiteral("SELECT COALESCE(SUM(LENGTH(data)),0) FROM %1").arg(table)) && q.next())
            size += q.value(0).toLongLong();
    }
    return size;
}

void NavCacheDb::purgeExpired()
{
    const QString time = now();
    for (const QString& table : tables)
        exec(QStringLiteral("DELETE FROM %1 WHERE expires_at < ?").arg(table), {time});
}

// Age is the time of storing, as reading a row does not renew it. With 1000 bytes stored and 700
// allowed, a lone search result of 200 leaves 800, then the oldest tile of 150 leaves 650 and the
// work ends.
void NavCacheDb::evictLRU(qint64 maxBytes)
{
    qint64 size = cacheSize();
    if (size <= maxBytes)
        return;
    // Shortest-lived answers go first; a table is touched only after those before it are empty or
    // a query on them failed.
    const QStringList order{QStringLiteral("search_results"), QStringLiteral("bbox_tiles"),
                            QStringLiteral("airport_details"), QStringLiteral("procedures_cache")};
    for (const QString& table : order) {
        while (size > maxBytes) {
            QSqlQuery oldest(m_db);
            if (!oldest.exec(QStringLiteral("SELECT fetched_at, LENGTH(data) FROM %1 ORDER BY fetched_at ASC LIMIT 1")
                                 .arg(table))
                || !oldest.next())
                break;
            const QString fetchedAt = oldest.value(0).toString();
            const qint64 length = oldest.value(1).toLongLong();
            // Ends the read before the delete on the same table; both values are already copied
            // out.
            oldest.finish();
            QSqlQuery remove(m_db);
            remove.prepare(QStringLiteral("DELETE FROM %1 WHERE fetched_at = ?").arg(table));
            remove.addBindValue(fetchedAt);
            // A delete that fails would find the same row again and again.
            if (!remove.exec() || remove.numRowsAffected() < 1)
                break;
            size -= length;
        }
        if (size <= maxBytes)
            return;
    }
}

// Web Mercator numbering: x runs east from longitude -180, y runs south from the top edge, each
// from 0 to n - 1.
void NavCacheDb::latLonToTile(double lat, double lon, int zoom, int& x, int& y)
{
    // Each zoom level doubles the tiles per side; 30 is the largest shift that still fits a
    // positive int.
    const int n = 1 << std::clamp(zoom, 0, 30);
    // The square Mercator map ends near this latitude; at the poles the projection runs to
    // infinity.
    lat = std::clamp(lat, -85.0511, 85.0511);
    lon = std::clamp(lon, -180.0, 180.0);
    const double phi = lat * M_PI / 180.0;
    x = int((lon + 180.0) / 360.0 * n);
    y = int((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) * 0.5 * n);
    // Longitude 180 yields n itself: at zoom 1 that is 2, brought back to the last tile, 1.
    x = std::clamp(x, 0, n - 1);
    y = std::clamp(y, 0, n - 1);
}

// Inverse of latLonToTile() for a tile's edges: lat1 and lon1 are the south-east corner, lat2 and
// lon2 the north-west. Tile 0, 0 at zoom 1 gives 0, 0 and about 85.05, -180.
void NavCacheDb::tileToLatLon(int x, int y, int zoom, double& lat1, double& lon1, double& lat2, double& lon2)
{
    const double n = double(1 << std::clamp(zoom, 0, 30));
    auto lonOf = [n](int k) { return k / n * 360.0 - 180.0; };
    auto latOf = [n](int k) { return std::atan(std::sinh(M_PI * (1.0 - 2.0 * k / n))) * 180.0 / M_PI; };
    lat1 = latOf(y + 1);
    lon1 = lonOf(x + 1);
    lat2 = latOf(y);
    lon2 = lonOf(x);
}
