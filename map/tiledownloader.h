#pragma once

#include "platform/tileendpoint.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Supplies the map with 256-pixel Web-Mercator tiles: from memory, else from the disk cache under
// the user's cache location, else over HTTP in the background. A lookup never waits; a tile that
// is not at hand yields a null pixmap and tileReady() follows once it has arrived. GUI thread only.
//
// Every request remembers the layer it was made for. A reply that comes back after the map type
// changed is dropped: it is never stored under the new layer's key or disk path.
class TileDownloader : public QObject
{
    Q_OBJECT
public:
    enum MapType : int { Street = 0, Satellite = 1 };

    // Tile replies and disk files larger than this are not tiles: they are taken as undecodable.
    static constexpr qint64 maxTileBytes = 4 * 1024 * 1024;
    // An image wider or higher than this is no tile, however small its file: a few kilobytes of
    // PNG can hold an image of gigabytes.
    static constexpr int maxTileSide = 512;
    // A tile whose download failed is not asked for again within this time, and the failures of
    // all tiles are logged at most once in it.
    static constexpr qint64 failureHoldMs = 60000;

    explicit TileDownloader(QObject* parent = nullptr);

    void setMapType(MapType type);
    MapType currentMapType() const { return mapType; }

    QPixmap getTile(int x, int y, int z);
    bool hasCache(int x, int y, int z) const;
    void clearCache();

    QString tileUrl(int x, int y, int z) const;
    QString tileCachePath(int x, int y, int z) const;
    QString tileKey(int x, int y, int z) const;

    void downloadTile(int x, int y, int z);
    void pruneCache(int z);

    // The folder of the disk cache, worked out once per process at the first use.
    static QString cacheDirectory();

    int memoryCacheCount() const { return int(memoryCache.size()); }
    bool isInMemory(int x, int y, int z) const { return memoryCache.contains(tileKey(x, y, z)); }
    bool isPending(int x, int y, int z) const { return pendingTiles.contains(tileKey(x, y, z)); }
    int maxCacheEntries() const { return maxCacheSize; }

Q_SIGNALS:
    void tileReady(int x, int y, int z);

public Q_SLOTS:
    void onDownloadFinished();

private:
    static QString layerName(MapType type);
    QString keyFor(MapType type, int x, int y, int z) const;
    QString urlFor(MapType type, int x, int y, int z) const;
    QString cachePathFor(MapType type, int x, int y, int z) const;
    void startRequest(MapType type, int x, int y, int z, int retryCount);
    void storeInMemory(const QString& key, const QPixmap& pixmap, int z);
    // Holds the tile back for a while and logs `message`, or counts it when a line went out lately.
    void noteFailure(const QString& key, const QString& message);
    bool isHeldBack(const QString& key);

    QNetworkAccessManager* networkManager;
    QMap<QString, QPixmap> memoryCache;
    QMap<QString, bool> pendingTiles;
    int maxCacheSize = 500;
    MapType mapType = Street;

    platform::TileEndpoint m_endpoint;
    // The tile stored last is never evicted by the trim that follows it.
    QString m_protectedKey;
    // Tiles whose last download failed, by key, with the time until which they are not asked for.
    QHash<QString, qint64> m_failedUntil;
    qint64 m_lastFailureLogMs = 0;
    bool m_failureLogged = false;
    int m_unloggedFailures = 0;
};
