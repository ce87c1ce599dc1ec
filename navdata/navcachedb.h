#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The on-disk store of the online navigation service's answers, each kept as opaque bytes per data
// source with an expiry time: area tiles, airport details, search results and procedure lists.
// Holds the connection "nav_cache" while open, so one instance can be open at a time.
class NavCacheDb : public QObject
{
    Q_OBJECT
public:
    explicit NavCacheDb(const QString& cacheDir, QObject* parent = nullptr);
    ~NavCacheDb() override;

    bool open();
    void close();
    bool ensureSchema();

    QByteArray getTile(const QString& source, const QString& tileKey, const QString& layer);
    void putTile(const QString& source, const QString& tileKey, const QString& layer, const QByteArray& data);
    QByteArray getAirportDetails(const QString& source, const QString& icao);
    void putAirportDetails(const QString& source, const QString& icao, const QByteArray& data);
    QByteArray getSearchResult(const QString& source, const QString& queryHash);
    void putSearchResult(const QString& source, const QString& queryHash, const QByteArray& data);
    QByteArray getProcedures(const QString& source, const QString& icao, const QString& type);
    void putProcedures(const QString& source, const QString& icao, const QString& type, const QByteArray& data);
    QList<QByteArray> getTilesInBounds(const QString& source, const QString& layer, double lat1, double lon1,
                                       double lat2, double lon2, int zoom);

    void clearAll();
    // Bytes of stored answers only (keys, times and file overhead not counted).
    qint64 cacheSize() const;
    void purgeExpired();
    // Deletes the oldest rows, table by table, until the stored answers fit into maxBytes.
    void evictLRU(qint64 maxBytes);

    static void latLonToTile(double lat, double lon, int zoom, int& x, int& y);
    static void tileToLatLon(int x, int y, int zoom, double& lat1, double& lon1, double& lat2, double& lon2);

    QString databasePath() const { return m_dbPath; }

private:
    QByteArray selectData(const QString& sql, const QVariantList& values);
    void exec(const QString& sql, const QVariantList& values);

    QString m_cacheDir;
    QString m_dbPath;
    QSqlDatabase m_db;
};
