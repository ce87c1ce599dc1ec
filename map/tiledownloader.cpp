/*
 * Looks up map tiles in memory, then on disk, and otherwise fetches them over HTTP. getTile()
 * starts a request through startRequest(), onDownloadFinished() checks the answer, and
 * storeInMemory() keeps it and trims the cache before tileReady() is emitted. One key of layer,
 * zoom, x and y links the memory cache, the pending tiles and the failures being held back. The
 * reply carries its own tile and layer as properties, so the answer can be placed without relying
 * on what the map shows by then.
 */
#include "map/tiledownloader.h"

#include "platform/clock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace {

// Decodes a tile from `device`, refusing an image beyond the largest tile before its pixels are
// allocated; the header gives the size. False for anything that is not such an image.
bool decodeTile(QIODevice* device, QPixmap* pixmap)
{
    QImageReader reader(device);
    // Four bytes per pixel of the largest tile, with room; Qt refuses to allocate more.
    reader.setAllocationLimit(4);
    // Not every image format announces its size in advance. An invalid size is let through here
    // and the decoded image is measured below instead.
    const QSize announced = reader.size();
    const auto fits = [](const QSize& size) {
        return size.width() <= TileDownloader::maxTileSide && size.height() <= TileDownloader::maxTileSide;
    };
    if (announced.isValid() && !fits(announced))
        return false;
    const QImage image = reader.read();
    if (image.isNull() || !fits(image.size()))
        return false;
    *pixmap = QPixmap::fromImage(image);
    return !pixmap->isNull();
}

const char* const kUserAgent = "Tolmar/0.3.0 (Qt6; flight-sim-utility)";
// A tile server has no reason to bounce a request around.
constexpr int kMaxRedirects = 3;

} // namespace

TileDownloader::TileDownloader(QObject* parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
    , m_endpoint(platform::TileEndpoint::current())
{
    // Requests connect directly, whatever proxy the application or system has set.
    networkManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

QString TileDownloader::cacheDirectory()
{
    // Fixed for the process: tiles written under one folder must be found there again.
    static const QString dir = [] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Without a cache location there is no disk cache, rather than one at the file-system root.
        return base.isEmpty() ? QString() : base + QStringLiteral("/tiles");
    }();
    return dir;
}

QString TileDownloader::layerName(MapType type)
{
    return type == Satellite ? QStringLiteral("sat") : QStringLiteral("street");
}

QString TileDownloader::keyFor(MapType type, int x, int y, int z) const
{
    // The order matters: zoomOfKey() reads the zoom from the second field. A street tile at zoom
    // 12 has a key like "street/12/3370/1552".
    return QStringLiteral("%1/%2/%3/%4").arg(layerName(type)).arg(z).arg(x).arg(y);
}

QString TileDownloader::tileKey(int x, int y, int z) const
{
    return keyFor(mapType, x, y, z);
}

QString TileDownloader::urlFor(MapType type, int x, int y, int z) const
{
    // Spreads tiles over servers 1 to 4, with the same tile always on the same one. The second
    // remainder handles negative sums: -3 % 4 is -3, which becomes 1 and so server 2; a sum of 7
    // gives server 4.
    const int server = ((x + y) % 4 + 4) % 4 + 1;
    const QString host = (type == Satellite ? m_endpoint.satelliteHost : m_endpoint.streetHost).arg(server);
    // Each arg() fills the lowest-numbered marker left, so x, y and z go to %2, %3 and %4 in turn.
    const QString query = type == Satellite
        ? QStringLiteral("style=6&x=%2&y=%3&z=%4").arg(x).arg(y).arg(z)
        : QStringLiteral("x=%2&y=%3&z=%4&lang=zh_cn&size=1&scale=1&style=7").arg(x).arg(y).arg(z);
    return m_endpoint.scheme + QStringLiteral("://") + host + QStringLiteral("/appmaptile?") + query;
}

QString TileDownloader::tileUrl(int x, int y, int z) const
{
    return urlFor(mapType, x, y, z);
}

QString TileDownloader::cachePathFor(MapType type, int x, int y, int z) const
{
    const QString dir = cacheDirectory();
    // An empty path tells callers that there is no disk cache.
    if (dir.isEmpty())
        return QString();
    return QStringLiteral("%1/%2/%3/%4/%5.png").arg(dir, layerName(type)).arg(z).arg(x).arg(y);
}

QString TileDownloader::tileCachePath(int x, int y, int z) const
{
    return cachePathFor(mapType, x, y, z);
}

void TileDownloader::setMapType(MapType type)
{
    if (type == mapType)
        return;
    mapType = type;
    // Only memory is emptied; files on disk stay and are found again after switching back.
    // Requests under way are not aborted, but their replies are dropped on arrival while the layer
    // differs. Failure holds may stay because their keys name the layer.
    memoryCache.clear();
    pendingTiles.clear();
}

bool TileDownloader::hasCache(int x, int y, int z) const
{
    if (memoryCache.contains(tileKey(x, y, z)))
        return true;
    const QString path = tileCachePath(x, y, z);
    // Tests only that the file exists; getTile() may still refuse it for its size or content.
    return !path.isEmpty() && QFileInfo::exists(path);
}

void TileDownloader::clearCache()
{
    // Files on disk and failure holds are kept, so a cleared tile may come straight back from
    // disk.
    memoryCache.clear();
    pendingTiles.clear();
}

QPixmap TileDownloader::getTile(int x, int y, int z)
{
    const QString key = tileKey(x, y, z);
    const auto hit = memoryCache.constFind(key);
    if (hit != memoryCache.constEnd())
        return hit.value();

    const QString path = tileCachePath(x, y, z);
    const QFileInfo info(path);
    // The size is checked before anything is read. A file that is too large or does not decode
    // falls through to a download, which replaces it at the same path if it succeeds.
    if (!path.isEmpty() && info.isFile() && info.size() <= maxTileBytes) {
        QFile file(path);
        QPixmap pixmap;
        if (file.open(QIODevice::ReadOnly) && decodeTile(&file, &pixmap)) {
            storeInMemory(key, pixmap, z);
            return pixmap;
        }
    }

    // The map may ask for the same tile at every repaint; these checks keep that from starting a
    // second request or hammering a tile that has just failed.
    if (!pendingTiles.contains(key) && !isHeldBack(key))
        downloadTile(x, y, z);
    return QPixmap();
}

void TileDownloader::downloadTile(int x, int y, int z)
{
    // Starts at once, without the pending and hold checks that getTile() makes.
    startRequest(mapType, x, y, z, 0);
}

// The layer is a parameter rather than read from mapType, so that a retry asks for the same layer
// as the first attempt.
void TileDownloader::startRequest(MapType type, int x, int y, int z, int retryCount)
{
    const QString key = keyFor(type, x, y, z);
    pendingTiles.insert(key, true);

    QNetworkRequest request{QUrl(urlFor(type, x, y, z))};
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setTransferTimeout(m_endpoint.transferTimeoutMs);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = networkManager->get(request);
    reply->setProperty("tileKey", key);
    reply->setProperty("tileX", x);
    reply->setProperty("tileY", y);
    reply->setProperty("tileZ", z);
    reply->setProperty("retryCount", retryCount);
    reply->setProperty("tileLayer", int(type));
    // A body beyond any tile's size is cut off and then treated as undecodable.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 when the server does not announce a length, so the bytes received are
        // checked too. The property is set before abort(), because aborting emits finished() and
        // the slot reads it.
        if (received > maxTileBytes || total > maxTileBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    // Each byte restarts the transfer time-out; this bounds the request as a whole.
    auto* deadline = new QTimer(reply);
    // The timer is a child of the reply and goes away with it.
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    deadline->start(m_endpoint.requestDeadlineMs);
    connect(reply, &QNetworkReply::finished, this, &TileDownloader::onDownloadFinished);
}

bool TileDownloader::isHeldBack(const QString& key)
{
    const auto failed = m_failedUntil.constFind(key);
    if (failed == m_failedUntil.constEnd())
        return false;
    if (platform::currentMSecsSinceEpoch() < failed.value())
        return true;
    // An expired hold is removed by the first lookup after it. A failure at 1000000 ms holds the
    // tile until 1060000, and at exactly that time it may be requested again.
    m_failedUntil.erase(failed);
    return false;
}

void TileDownloader::noteFailure(const QString& key, const QString& message)
{
    const qint64 now = platform::currentMSecsSinceEpoch();
    // Keeps the list from growing while the user pans over an area that cannot be fetched.
    if (m_failedUntil.size() >= 4 * maxCacheSize)
        m_failedUntil.removeIf([now](const auto& entry) { return entry.value() <= now; });
    m_failedUntil.insert(key, now + failureHoldMs);

    // Failures at 0, 10 and 20 seconds log the first and count two; one at 65 seconds is logged
    // with those two mentioned. The flag lets the very first failure through whatever the clock
    // reads.
    if (m_failureLogged && now - m_lastFailureLogMs < failureHoldMs) {
        ++m_unloggedFailures;
        return;
    }
    const QString earlier = m_unloggedFailures > 0
        ? QStringLiteral(" (%1 more tile failures since the last report)").arg(m_unloggedFailures)
        : QString();
    qWarning().noquote() << message + earlier;
    m_failureLogged = true;
    m_lastFailureLogMs = now;
    m_unloggedFailures = 0;
}

void TileDownloader::onDownloadFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // Scheduled before any further return so that every path frees the reply; deleting it outright
    // inside its own signal would not do.
    reply->deleteLater();
    const QString key = reply->property("tileKey").toString();
    const int x = reply->property("tileX").toInt();
    const int y = reply->property("tileY").toInt();
    const int z = reply->property("tileZ").toInt();
    const int retryCount = reply->property("retryCount").toInt();
    const auto layer = MapType(reply->property("tileLayer").toInt());

    // The map shows another layer now: this tile belongs nowhere.
    if (layer != mapType)
        return;
    // Comes before the retry, which marks the tile as pending again.
    pendingTiles.remove(key);

    const bool tooLarge = reply->property("tooLarge").toBool();
    // A reply cut off for its size also reports an error, but asking again would bring the same
    // body, so it goes to the invalid-data branch without a retry.
    if (reply->error() != QNetworkReply::NoError && !tooLarge) {
        // Attempts 0 and 1 each start another at once and attempt 2 gives up, making three
        // requests in all. Running out of time counts like any other error.
        if (retryCount < 2) {
            startRequest(layer, x, y, z, retryCount + 1);
        } else {
            const QString reason = reply->property("timedOut").toBool()
                ? QStringLiteral("no complete answer within %1 ms").arg(m_endpoint.requestDeadlineMs)
                : reply->errorString();
            noteFailure(key, QStringLiteral("Tile download failed (3 retries): %1 %2").arg(key, reason));
        }
        return;
    }

    // One byte beyond the limit is read so that a body of exactly the limit can be told from a
    // longer one.
    const QByteArray body = tooLarge ? QByteArray() : reply->read(maxTileBytes + 1);
    QBuffer buffer;
    buffer.setData(body);
    QPixmap pixmap;
    if (tooLarge || body.size() > maxTileBytes || !buffer.open(QIODevice::ReadOnly) || !decodeTile(&buffer, &pixmap)) {
        noteFailure(key, QStringLiteral("Tile data invalid: %1").arg(key));
        return;
    }

    storeInMemory(key, pixmap, z);
    const QString path = cachePathFor(layer, x, y, z);
    if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath())) {
        // Written aside and renamed, so a broken write never leaves a truncated tile behind.
        QSaveFile file(path);
        // Without commit() the temporary file is discarded. A failed write goes unreported, as the
        // tile is already in memory and can still be shown.
        if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size())
            file.commit();
    }
    // Emitted last, so a listener that calls getTile() at once finds the tile in memory.
    Q_EMIT tileReady(x, y, z);
}

void TileDownloader::storeInMemory(const QString& key, const QPixmap& pixmap, int z)
{
    memoryCache.insert(key, pixmap);
    // Must be set before the trim, which could otherwise evict the tile just added.
    m_protectedKey = key;
    pruneCache(z);
}

namespace {

int zoomOfKey(const QString& key)
{
    const int first = int(key.indexOf(QLatin1Char('/')));
    const int second = int(key.indexOf(QLatin1Char('/'), first + 1));
    if (first < 0 || second < 0)
        return -1;
    // For "sat/12/3370/1552" the slashes are at 3 and 6, so two characters from position 4 give
    // 12.
    return QStringView(key).mid(first + 1, second - first - 1).toInt();
}

} // namespace

void TileDownloader::pruneCache(int z)
{
    if (memoryCache.size() <= maxCacheSize)
        return;
    // Trimming to 80 percent leaves room for many tiles before the next trim: 501 entries come
    // down to 400.
    const int target = int(0.8 * maxCacheSize);
    QStringList chosen;
    // Tiles go in key order, not by age, and other zoom levels first. If 60 of 501 tiles are of
    // other zooms, this pass takes those 60 and the next one 41 of the current zoom.
    for (auto it = memoryCache.constBegin(); it != memoryCache.constEnd(); ++it) {
        if (memoryCache.size() - chosen.size() <= target)
            break;
        if (zoomOfKey(it.key()) != z)
            chosen.append(it.key());
    }
    // When the other zoom levels cannot bring the cache down, tiles of this zoom go too (all but
    // the one just stored), so the cache stays bounded even when one zoom level fills it.
    if (memoryCache.size() - chosen.size() > target) {
        for (auto it = memoryCache.constBegin(); it != memoryCache.constEnd(); ++it) {
            if (memoryCache.size() - chosen.size() <= target)
                break;
            if (zoomOfKey(it.key()) == z && it.key() != m_protectedKey)
                chosen.append(it.key());
        }
    }
    // Removal waits until both passes are over, as removing entries during them would upset the
    // iterators.
    for (const QString& key : std::as_const(chosen))
        memoryCache.remove(key);
}
