/*
 * Exercises the SQLite cache through its public calls and checks the result from two sides: what
 * the cache returns, and what the file holds when read over a separate connection. The tests build
 * their cache in a fresh temporary folder, so no rows carry over between them. Where time matters,
 * a test rewrites the stored time stamps over the cache's own connection instead of waiting. The
 * tile arithmetic is static and is tested with a table of edge cases, then once more through a
 * lookup by bounds.
 */
#include "navdata/navcachedb.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList cacheTables{"bbox_tiles", "airport_details", "search_results", "procedures_cache"};

// Reads the file on a connection of the test's own.
QVariant scalar(const QString& path, const QString& sql)
{
    // Stays an invalid QVariant when the open or the query fails or no row comes back; toInt()
    // then gives 0 and toString() an empty string.
    QVariant value;
    {
        // The inner scope destroys the query and the connection handle before removeDatabase(),
        // because Qt warns about a connection still in use if a handle outlives its removal.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return value;
}

int rows(const QString& path, const QString& table)
{
    return scalar(path, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// Runs a statement on the cache's own open connection.
void execOnCache(const QString& sql)
{
    // Finds the connection by its registered name, so a cache must be open when this runs. A
    // failing QVERIFY2 marks the test as failed but returns from this helper only; the calling
    // test goes on.
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("nav_cache")));
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

} // namespace

class tst_NavCacheDb : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openCreatesDirectoryFileAndTables()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("a/navcache"));
        NavCacheDb cache(dir);
        QVERIFY(QFile::exists(dir));
        QCOMPARE(cache.databasePath(), dir + QStringLiteral("/tolmar_nav_cache.db"));
        // The constructor makes the folder, nested levels included, while the database file first
        // appears with open().
        QVERIFY(!QFile::exists(cache.databasePath()));
        QVERIFY(cache.open());
        for (const QString& t : cacheTables)
            QCOMPARE(rows(cache.databasePath(), t), 0);
        cache.close();
        // Closing must also unregister the connection name, not just close the handle.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("nav_cache")));
        cache.close(); // twice is harmless
    }

    void openFailsWhereNoDirectoryCanBe()
    {
        QTemporaryDir tmp;
        // A plain file takes the place of a parent folder, so the path below it cannot be created
        // and open() has to return false.
        const QString file = tmp.filePath(QStringLiteral("plain"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        NavCacheDb cache(file + QStringLiteral("/navcache"));
        // Must be registered before the call that warns. It also acts as a check, since the test
        // fails if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("NavCacheDb: failed to open.*"));
        QVERIFY(!cache.open());
    }

    void oversizedFileIsRemoved_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("removed");
        // The limit is 500 * 1024 * 1024 = 524288000 bytes, and only a larger file is removed:
        // 524288001 goes, 524288000 stays.
        QTest::newRow("one byte over") << qint64(524288001) << true;
        QTest::newRow("exactly the limit") << qint64(524288000) << false;
    }
    void oversizedFileIsRemoved()
    {
        QFETCH(qint64, size);
        QFETCH(bool, removed);
        QTemporaryDir tmp;
        NavCacheDb cache(tmp.path());
        const QString path = cache.databasePath();
        // The two side files are created empty next to the database, to show whether removal takes
        // them along.
        for (const QString& name : {path, path + "-wal", path + "-shm"}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (name == path)
                QVERIFY(f.resize(size)); // sparse
        }
        if (removed)
            QTest::ignoreMessage(QtWarningMsg, "NavCacheDb: cache file too large (500MB), removing");
        QVERIFY(cache.open());
        // After a removal the path holds a new, small database, so the size has dropped below the
        // original. At the exact limit the file has not shrunk and the comparison gives false,
        // which matches the expected value.
        QCOMPARE(QFileInfo(path).size() < size, removed);
        QCOMPARE(QFile::exists(path + "-shm"), !removed);
        if (removed)
            QCOMPARE(rows(path, QStringLiteral("bbox_tiles")), 0);
    }

    void writeReadAndExpire()
    {
        QTemporaryDir tmp;
        NavCacheDb cache(tmp.path());
        QVERIFY(cache.open());
        cache.putTile("xplane12", "3_4", "airports", "tile");
        cache.putAirportDetails("xplane12", "ZSPD", "details");
        cache.putSearchResult("xplane12", "h1", "search");
        cache.putProcedures("xplane12", "ZSPD", "SID", "sids");
        QCOMPARE(cache.getTile("xplane12", "3_4", "airports"), QByteArray("tile"));
        QCOMPARE(cache.getAirportDetails("xplane12", "ZSPD"), QByteArray("details"));
        QCOMPARE(cache.getSearchResult("xplane12", "h1"), QByteArray("search"));
        QCOMPARE(cache.getProcedures("xplane12", "ZSPD", "SID"), QByteArray("sids"));
        // The same airport and type under another source must miss, because the source is part of
        // the key.
        QVERIFY(cache.getProcedures("msfs2024", "ZSPD", "SID").isEmpty());
        // A rewrite replaces the row.
        cache.putSearchResult("xplane12", "h1", "newer");
        QCOMPARE(cache.getSearchResult("xplane12", "h1"), QByteArray("newer"));
        QCOMPARE(rows(cache.databasePath(), "search_results"), 1);
        // The size counts payload bytes: "tile" 4, "details" 7, "newer" 5 and "sids" 4, together
        // 20. The replaced "search" no longer counts.
        QCOMPARE(cache.cacheSize(), qint64(4 + 7 + 5 + 4));

        // Lifetimes: one hour for searches, a week for details.
        const QString searchLife = scalar(cache.databasePath(),
            "SELECT (julianday(expires_at) - julianday(fetched_at)) * 86400 FROM search_results").toString();
        // julianday() counts in days, so the difference times 86400 gives seconds; qRound()
        // absorbs the floating-point error.
        QCOMPARE(qRound(searchLife.toDouble()), 3600);
        QCOMPARE(qRound(scalar(cache.databasePath(), "SELECT (julianday(expires_at) - julianday(fetched_at)) * 86400 "
                                                     "FROM airport_details").toDouble()), 604800);
        QVERIFY(scalar(cache.databasePath(), "SELECT fetched_at FROM bbox_tiles").toString().endsWith('Z'));

        // An expired row is no longer returned, but stays until purged.
        execOnCache("UPDATE search_results SET expires_at='2000-01-01T00:00:00Z'");
        QVERIFY(cache.getSearchResult("xplane12", "h1").isEmpty());
        QCOMPARE(rows(cache.databasePath(), "search_results"), 1);
        cache.purgeExpired();
        QCOMPARE(rows(cache.databasePath(), "search_results"), 0);
        QCOMPARE(rows(cache.databasePath(), "airport_details"), 1);

        cache.clearAll();
        for (const QString& t : cacheTables)
            QCOMPARE(rows(cache.databasePath(), t), 0);
        QCOMPARE(cache.cacheSize(), qint64(0));
    }

    // Oldest first within a table; searches go first, procedures last.
    void evictionOrder()
    {
        QTemporaryDir tmp;
        NavCacheDb cache(tmp.path());
        QVERIFY(cache.open());
        cache.putSearchResult("s", "old", QByteArray(10, 'a'));
        cache.putSearchResult("s", "new", QByteArray(10, 'b'));
        cache.putTile("s", "1_1", "l", QByteArray(10, 'c'));
        cache.putProcedures("s", "ZSPD", "SID", QByteArray(10, 'd'));
        // Both searches were stored moments apart, so distinct fetch times are written by hand to
        // make their order of age certain.
        execOnCache("UPDATE search_results SET fetched_at='2020-01-01T00:00:00Z' WHERE query_hash='old'");
        execOnCache("UPDATE search_results SET fetched_at='2021-01-01T00:00:00Z' WHERE query_hash='new'");
        // Four payloads of 10 bytes make exactly 40, and a total equal to the limit evicts
        // nothing.
        cache.evictLRU(40);
        QCOMPARE(cache.cacheSize(), qint64(40));
        // One row has to go to get from 40 to 30, and it is the older search.
        cache.evictLRU(30);
        QVERIFY(cache.getSearchResult("s", "old").isEmpty());
        QCOMPARE(cache.getSearchResult("s", "new"), QByteArray(10, 'b'));
        // From 30 bytes the newer search goes first (20 left), then the tile (10 left). That is
        // under 15, so the procedures row stays.
        cache.evictLRU(15);
        QCOMPARE(cache.cacheSize(), qint64(10));
        QCOMPARE(cache.getProcedures("s", "ZSPD", "SID"), QByteArray(10, 'd'));
        cache.evictLRU(0);
        QCOMPARE(cache.cacheSize(), qint64(0));
    }

    void tiles_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // At zoom 0 there is a single tile, so even the pole and the 180th meridian must clamp to
        // 0, 0.
        QTest::newRow("zoom 0") << 90.0 << 180.0 << 0 << 0 << 0;
        // Longitude 180 would compute to x = 2, one past the last column at zoom 1, and is clamped
        // to 1.
        QTest::newRow("east edge") << 0.0 << 180.0 << 1 << 1 << 1;
        QTest::newRow("north limit") << 85.0511 << 0.0 << 1 << 1 << 0;
        QTest::newRow("south pole") << -90.0 << -180.0 << 2 << 0 << 3;
        // x is (121.8 + 180) / 360 * 1024 = 858.45, cut down to 858.
        QTest::newRow("Shanghai z10") << 31.14 << 121.8 << 10 << 858 << 418;
    }
    void tiles()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, y);
        // Starts at -1, which is no valid tile number, so an output left unwritten shows up as a
        // failure.
        int tx = -1, ty = -1;
        NavCacheDb::latLonToTile(lat, lon, zoom, tx, ty);
        QCOMPARE(tx, x);
        QCOMPARE(ty, y);
        double lat1, lon1, lat2, lon2;
        NavCacheDb::tileToLatLon(tx, ty, zoom, lat1, lon1, lat2, lon2);
        // The first corner returned is the south-east one and the second the north-west one, hence
        // lat1 <= lat2 but lon2 <= lon1. Latitude is clamped to 85.0511 degrees either way before
        // comparing, since the tile grid ends there.
        QVERIFY(lat1 <= qBound(-85.0511, lat, 85.0511) + 1e-9 && qBound(-85.0511, lat, 85.0511) <= lat2 + 1e-9);
        QVERIFY(lon2 <= lon && lon <= lon1);
    }

    void tilesInBounds()
    {
        QTemporaryDir tmp;
        NavCacheDb cache(tmp.path());
        QVERIFY(cache.open());
        cache.putTile("s", "0_0", "airports", "a");
        cache.putTile("s", "1_1", "airports", "b");
        cache.putTile("s", "1_0", "navaids", "n");
        cache.putTile("t", "1_0", "airports", "other source");
        // West 170 and east -170 means the box crosses the 180th meridian. At zoom 1 it touches
        // both columns and both rows, so only source and layer keep the other two entries out.
        QCOMPARE(cache.getTilesInBounds("s", "airports", -60, 170, 60, -170, 1), (QList<QByteArray>{"a", "b"}));
        // This box lies wholly in tile x 1, y 0, for which source "s" holds no airports.
        QCOMPARE(cache.getTilesInBounds("s", "airports", 10, 10, 20, 20, 1), QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(tst_NavCacheDb)
#include "tst_navcachedb.moc"
