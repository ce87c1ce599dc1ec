/*
 * Drives a map tile downloader against local HTTP servers and checks where tiles end up: in
 * memory, on disk, in both or in neither. A typical test sets the servers' answer, builds a
 * downloader through makeDownloader(), calls getTile(), which gives a null pixmap for a tile not
 * at hand, and then waits for the tileReady signal or a logged warning. The counts of requests at
 * the servers show whether a tile came over the network or from a cache. The cache folder and the
 * installed endpoint belong to the whole process, so init() empties the one before a test and
 * cleanup() resets the other after it.
 */
#include "map/tiledownloader.h"
#include "support/scopedenv.h"
#include "support/testclock.h"
#include "support/tileservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Collects the downloader's warnings for one scope.
class WarningLog
{
public:
    // One log at a time: the destructor sets s_current to null and not to an earlier log, so an
    // outer log would collect nothing after an inner one ended.
    WarningLog()
    {
        // Set before the handler goes in, so that a warning arriving right away already has a log
        // to land in.
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        // The handler is taken out first; until then it still finds this log, whose lines are
        // alive.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Matches the start of the line. The prefix "Tile " therefore takes in both "Tile download
    // failed" and "Tile data invalid", which lets a test count failures whatever their kind.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : m_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList lines() const { return m_lines; }

private:
    // Static because Qt takes a plain function pointer, which is why the log is reached through
    // s_current. Messages are not passed on to the previous handler: while a log lives, warnings
    // go into it and other message types are dropped.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg && s_current)
            s_current->m_lines.append(text);
    }
    static inline WarningLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// A file that cannot be opened reads as empty, so comparing the result with a real tile's bytes
// fails without a separate check for existence.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders too, since a tile's path has a folder for its type, its zoom and its x.
// False when the folder, the opening or a full write fails.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// With stall set the status and body are still filled in, but the request is meant to get no
// answer and run into the time-out.
LocalHttpServer::Reply reply(int status, const QByteArray& body, bool stall = false)
{
    LocalHttpServer::Reply r;
    r.status = status;
    r.body = body;
    r.contentType = "image/png";
    r.stall = stall;
    return r;
}

} // namespace

// Lets a Reply be a column of a data table, as failedAttempts_data() needs. It has to stand at
// global scope, after the type is complete and before the first addColumn that uses it.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

class tst_TileDownloader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each test function and
    // again around each of its data rows. A row therefore starts with an empty disk cache and
    // servers that have counted nothing.
    void initTestCase();
    void init();
    void cleanup();
    void keysPathsAndUrls_data();
    void keysPathsAndUrls();
    void requestReachesItsServer_data();
    void requestReachesItsServer();
    void memoryBeforeDiskBeforeNetwork();
    void failedAttempts_data();
    void failedAttempts();
    void corruptDiskFileIsFetchedAgain();
    void uncreatableFolderKeepsTileInMemoryOnly();
    void typeChange_data();
    void typeChange();
    void lateReplyAfterTypeChangeIsDropped();
    void pruneSparesCurrentZoom();
    void pruneBoundsOneZoomLevel();
    void failuresLoggedOncePerMinute();
    void imageSize_data();
    void imageSize();
    void oversizedDiskFileIsFetchedAgain();
    void trickleEndsAtDeadline();

private:
    // The time-out passed to the endpoint limits silence on a connection, while the deadline
    // limits a whole request however steadily bytes come in. Tests of failures shorten one or the
    // other to keep three attempts quick.
    std::unique_ptr<TileDownloader> makeDownloader(int timeoutMs = 3000, int deadlineMs = 30000);
    // Waits until the downloader's network manager has seen `count` replies finish.
    bool waitForReplies(TileDownloader& d, int count);

    // Declared before m_cacheEnv and so destroyed after it: the folder outlives the object that
    // points the environment at it.
    QTemporaryDir m_home;
    std::unique_ptr<ScopedEnv> m_cacheEnv;
    std::unique_ptr<TileServers> m_servers;
    // The encoded bytes of the standard tile, made once, so that a file on disk can be compared
    // byte for byte with what the servers sent.
    QByteArray m_red;
};

void tst_TileDownloader::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The cache folder is fixed at its first use, so it is pointed here before any downloader runs.
    m_cacheEnv = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", m_home.path());
    // init() deletes this folder with all its contents before each test. When this check fails, Qt
    // Test runs none of the tests, so a cache folder outside the temporary home is never deleted.
    QVERIFY(TileDownloader::cacheDirectory().startsWith(m_home.path() + QLatin1Char('/')));
    QVERIFY(TileDownloader::cacheDirectory().endsWith(QStringLiteral("/tiles")));
    m_red = TileServers::png(Qt::red);
}

void tst_TileDownloader::init()
{
    // Also succeeds when the folder does not exist yet, as before the first test. It clears away
    // the odd leftovers too, such as the regular file that
    // uncreatableFolderKeepsTileInMemoryOnly() puts where a folder belongs.
    QVERIFY(QDir(TileDownloader::cacheDirectory()).removeRecursively());
    m_servers = std::make_unique<TileServers>();
    QVERIFY(m_servers->isListening());
    m_servers->setTile(m_red);
}

void tst_TileDownloader::cleanup()
{
    // The endpoint is reset before the servers go, so it does not stay pointed at ports that no
    // longer listen. The downloaders are local to the tests and already gone by now.
    platform::TileEndpoint::reset();
    m_servers.reset();
}

std::unique_ptr<TileDownloader> tst_TileDownloader::makeDownloader(int timeoutMs, int deadlineMs)
{
    // Installing replaces the endpoint for the whole process, not for one downloader. A second
    // call within a test points at the same servers, so their request counts run on across both
    // downloaders.
    platform::TileEndpoint endpoint = m_servers->endpoint(timeoutMs);
    endpoint.requestDeadlineMs = deadlineMs;
    platform::TileEndpoint::install(endpoint);
    return std::make_unique<TileDownloader>();
}

bool tst_TileDownloader::waitForReplies(TileDownloader& d, int count)
{
    auto* manager = d.findChild<QNetworkAccessManager*>();
    if (!manager)
        return false;
    // The spy starts here, so replies that finished before the call are not counted. Call this
    // straight after releasing a held reply, before anything else runs the event loop. A missing
    // manager or five seconds without enough replies gives false.
    QSignalSpy finished(manager, &QNetworkAccessManager::finished);
    return QTest::qWaitFor([&] { return finished.count() >= count; }, 5000);
}

void tst_TileDownloader::keysPathsAndUrls_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("query");
    // The key puts the zoom first, while the methods take it last: tileKey(3418, 1672, 12) gives
    // street/12/3418/1672. The file path is the same key below the cache folder, with .png added.
    QTest::newRow("street") << int(TileDownloader::Street) << "street/12/3418/1672"
                            << "x=3418&y=1672&z=12&lang=zh_cn&size=1&scale=1&style=7";
    QTest::newRow("satellite") << int(TileDownloader::Satellite) << "sat/12/3418/1672"
                               << "style=6&x=3418&y=1672&z=12";
}

void tst_TileDownloader::keysPathsAndUrls()
{
    QFETCH(int, type);
    QFETCH(QString, key);
    QFETCH(QString, query);
    auto d = makeDownloader();
    d->setMapType(TileDownloader::MapType(type));
    QCOMPARE(d->tileKey(3418, 1672, 12), key);
    QCOMPARE(d->tileCachePath(3418, 1672, 12), TileDownloader::cacheDirectory() + QLatin1Char('/') + key + ".png");
    // (3418 + 1672) mod 4 + 1 = 3
    QCOMPARE(d->tileUrl(3418, 1672, 12),
             QStringLiteral("http://127.0.0.3:%1/appmaptile?%2").arg(m_servers->port()).arg(query));

    // With the endpoint reset, a new downloader builds its address from the standard one: the
    // scheme changes to https, the path and query stay as they were. The host is left unchecked.
    platform::TileEndpoint::reset();
    TileDownloader standard;
    standard.setMapType(TileDownloader::MapType(type));
    QVERIFY(standard.tileUrl(3418, 1672, 12).startsWith(QStringLiteral("https://")));
    QVERIFY(standard.tileUrl(3418, 1672, 12).endsWith(QStringLiteral("/appmaptile?") + query));
}

void tst_TileDownloader::requestReachesItsServer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("server");
    QTest::addColumn<QByteArray>("query");
    // The server is (x + y) mod 4 + 1. Tile (1,2) gives 3 + 1 = 4, the last server, and (2,2)
    // gives 4 mod 4 + 1 = 1, which covers the wrap back to the first.
    QTest::newRow("(0,0) server 1") << int(TileDownloader::Street) << 0 << 0 << 1
                                    << QByteArray("x=0&y=0&z=3&lang=zh_cn&size=1&scale=1&style=7");
    QTest::newRow("(1,2) server 4") << int(TileDownloader::Street) << 1 << 2 << 4
                                    << QByteArray("x=1&y=2&z=3&lang=zh_cn&size=1&scale=1&style=7");
    QTest::newRow("(2,2) server 1") << int(TileDownloader::Street) << 2 << 2 << 1
                                    << QByteArray("x=2&y=2&z=3&lang=zh_cn&size=1&scale=1&style=7");
    QTest::newRow("satellite (1,0) server 2") << int(TileDownloader::Satellite) << 1 << 0 << 2
                                              << QByteArray("style=6&x=1&y=0&z=3");
}

void tst_TileDownloader::requestReachesItsServer()
{
    QFETCH(int, type);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, server);
    QFETCH(QByteArray, query);
    auto d = makeDownloader();
    d->setMapType(TileDownloader::MapType(type));
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(d->getTile(x, y, 3).isNull());
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0), QVariantList({x, y, 3}));

    // One request over all servers, and below one at the expected server: together they rule out a
    // second copy sent elsewhere.
    QCOMPARE(m_servers->requestCount(), 1);
    const QList<LocalHttpServer::Request> requests = m_servers->server(server).requestsTo(TileServers::tilePath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).query, query);
    QCOMPARE(requests.at(0).header("user-agent"), QByteArray("Tolmar/0.3.0 (Qt6; flight-sim-utility)"));

    // Stored in memory and, byte for byte as received, on disk.
    QVERIFY(d->isInMemory(x, y, 3));
    QCOMPARE(readAll(d->tileCachePath(x, y, 3)), m_red);
    QVERIFY(!d->isPending(x, y, 3));
}

void tst_TileDownloader::memoryBeforeDiskBeforeNetwork()
{
    auto d = makeDownloader();
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(!d->hasCache(5, 6, 4));

    // One request per pending tile, however often it is asked for.
    QVERIFY(d->getTile(5, 6, 4).isNull());
    QVERIFY(d->getTile(5, 6, 4).isNull());
    QVERIFY(d->isPending(5, 6, 4));
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(m_servers->requestCount(), 1);

    // Memory first: the disk file is not needed any more.
    QVERIFY(QFile::remove(d->tileCachePath(5, 6, 4)));
    // With its file deleted and the request count checked again at the end, this tile can have
    // come from memory alone.
    const QPixmap fromMemory = d->getTile(5, 6, 4);
    QVERIFY(!fromMemory.isNull());
    QCOMPARE(fromMemory.toImage().pixelColor(10, 10), QColor(Qt::red));
    QVERIFY(d->hasCache(5, 6, 4));

    // Disk next: a fresh downloader finds the file, loads it once and then serves it from memory.
    QVERIFY(writeFile(d->tileCachePath(5, 6, 4), TileServers::png(Qt::blue)));
    // Shares the disk folder with the first downloader but not its memory. The file is now blue
    // while the servers still send red, so the colour tells which source was used.
    auto fresh = makeDownloader();
    QVERIFY(fresh->hasCache(5, 6, 4));
    // hasCache() was true just before: it finds the file on disk without loading it into memory.
    QVERIFY(!fresh->isInMemory(5, 6, 4));
    QCOMPARE(fresh->getTile(5, 6, 4).toImage().pixelColor(1, 1), QColor(Qt::blue));
    QVERIFY(fresh->isInMemory(5, 6, 4));
    QVERIFY(QFile::remove(fresh->tileCachePath(5, 6, 4)));
    QCOMPARE(fresh->getTile(5, 6, 4).toImage().pixelColor(1, 1), QColor(Qt::blue));
    QCOMPARE(m_servers->requestCount(), 1);
}

void tst_TileDownloader::failedAttempts_data()
{
    QTest::addColumn<LocalHttpServer::Reply>("answer");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("warning");
    // The warnings are compared as prefixes, since a failed download may add its reason at the
    // end. A bad status, silence or endless redirects are tried three times; a 200 answer with an
    // unusable body is given up after one.
    const QString failed = QStringLiteral("Tile download failed (3 retries): street/4/1/1");
    const QString invalid = QStringLiteral("Tile data invalid: street/4/1/1");
    // The body is a good tile, so it is the status alone that makes this a failure.
    QTest::newRow("404") << reply(404, m_red) << 3 << failed;
    QTest::newRow("500") << reply(500, "oops") << 3 << failed;
    QTest::newRow("never answers") << reply(200, m_red, true) << 3 << failed;
    QTest::newRow("empty body") << reply(200, QByteArray()) << 1 << invalid;
    QTest::newRow("not an image") << reply(200, "<html>no tile</html>") << 1 << invalid;
    QTest::newRow("truncated png") << reply(200, m_red.left(m_red.size() / 2)) << 1 << invalid;
    // Starts with a complete, valid image; the padding takes the body past maxTileBytes by the
    // length of that image.
    QTest::newRow("beyond any tile's size")
        << reply(200, m_red + QByteArray(int(TileDownloader::maxTileBytes), 'x')) << 1 << invalid;
    // Three attempts of four requests each: the first and three redirects.
    QTest::newRow("redirect loop") << LocalHttpServer::Reply::redirect(302, TileServers::tilePath + "?again") << 12
                                   << failed;
    QTest::newRow("image beyond a tile") << reply(200, TileServers::png(Qt::red, TileDownloader::maxTileSide + 1))
                                         << 1 << invalid;
}

void tst_TileDownloader::failedAttempts()
{
    QFETCH(LocalHttpServer::Reply, answer);
    QFETCH(int, attempts);
    QFETCH(QString, warning);
    m_servers->setReply(answer);
    // A short time-out, since the row that never answers has to run through it three times: about
    // 0.9 s, well within the wait of 8 s below.
    auto d = makeDownloader(300);
    TestClock clock;
    WarningLog log;
    QVERIFY(d->getTile(1, 1, 4).isNull());
    QVERIFY(QTest::qWaitFor([&] { return log.count(QStringLiteral("Tile ")) > 0; }, 8000));
    QCOMPARE(log.count(QStringLiteral("Tile ")), 1);
    QVERIFY2(log.lines().at(0).startsWith(warning), qPrintable(log.lines().at(0)));
    QCOMPARE(m_servers->requestCount(), attempts);

    // Stored nowhere, no longer pending.
    QVERIFY(!d->isInMemory(1, 1, 4));
    QVERIFY(!QFileInfo::exists(d->tileCachePath(1, 1, 4)));
    QVERIFY(!d->isPending(1, 1, 4));
    QCOMPARE(d->memoryCacheCount(), 0);

    // Not asked for on every repaint: 20 s of repaints at 10 a second send nothing more.
    for (int repaint = 0; repaint < 200; ++repaint) {
        clock.advance(100);
        QVERIFY(d->getTile(1, 1, 4).isNull());
        // Gives a request wrongly started by this repaint the chance to go out. The real wait
        // after the loop then lets it reach the server, so that the unchanged count means
        // something.
        QCoreApplication::processEvents();
    }
    QTest::qWait(100);
    QCOMPARE(m_servers->requestCount(), attempts);
    QCOMPARE(log.count(QStringLiteral("Tile ")), 1);
    QVERIFY(!d->isPending(1, 1, 4));

    // A lookup a minute after the failure starts the attempts anew, and they now succeed.
    clock.advance(TileDownloader::failureHoldMs - 20000);
    // The repaints took the clock 20 000 ms on and the step above adds the rest, so exactly
    // failureHoldMs has passed: the hold must be over at its very end, not a moment later. The
    // good tile has to be in place before the lookup.
    m_servers->setTile(m_red);
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(d->getTile(1, 1, 4).isNull());
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(readAll(d->tileCachePath(1, 1, 4)), m_red);
}

void tst_TileDownloader::corruptDiskFileIsFetchedAgain()
{
    auto d = makeDownloader();
    const QString path = d->tileCachePath(3, 3, 5);
    QVERIFY(writeFile(path, "not a png at all"));
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(d->getTile(3, 3, 5).isNull());
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(m_servers->requestCount(), 1);
    // The download has replaced the broken file, so the next start does not stumble over it again.
    QCOMPARE(readAll(path), m_red);
    QVERIFY(!d->getTile(3, 3, 5).isNull());
}

void tst_TileDownloader::uncreatableFolderKeepsTileInMemoryOnly()
{
    auto d = makeDownloader();
    // A regular file where the zoom's folder would go: the folder cannot be made.
    const QString zoomFolder = TileDownloader::cacheDirectory() + QStringLiteral("/street/9");
    // The tile's path would be street/9/7/7.png. With street/9 a regular file, no folder can be
    // made below it and saving must fail.
    QVERIFY(writeFile(zoomFolder, "in the way"));
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(d->getTile(7, 7, 9).isNull());
    // The tile is still announced: failing to save it does not count as a failed download.
    QTRY_COMPARE(ready.count(), 1);
    QVERIFY(d->isInMemory(7, 7, 9));
    QVERIFY(!QFileInfo::exists(d->tileCachePath(7, 7, 9)));
    QCOMPARE(readAll(zoomFolder), QByteArray("in the way"));
    QVERIFY(!d->getTile(7, 7, 9).isNull());
    QCOMPARE(m_servers->requestCount(), 1);
}

void tst_TileDownloader::typeChange_data()
{
    QTest::addColumn<int>("newType");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("key");
    QTest::newRow("same type keeps") << int(TileDownloader::Street) << true << "street/6/2/2";
    QTest::newRow("other type empties") << int(TileDownloader::Satellite) << false << "sat/6/2/2";
}

void tst_TileDownloader::typeChange()
{
    QFETCH(int, newType);
    QFETCH(bool, kept);
    QFETCH(QString, key);
    auto d = makeDownloader();
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    d->getTile(2, 2, 6);
    QTRY_COMPARE(ready.count(), 1);
    // The second tile is left unanswered on purpose, so that the change of type meets one finished
    // tile and one still pending.
    m_servers->setReply(reply(200, m_red, true));
    d->getTile(3, 3, 6);
    QVERIFY(d->isPending(3, 3, 6));

    d->setMapType(TileDownloader::MapType(newType));
    QCOMPARE(d->tileKey(2, 2, 6), key);
    QCOMPARE(d->memoryCacheCount(), kept ? 1 : 0);
    QCOMPARE(d->isPending(3, 3, 6), kept);
    QCOMPARE(d->isInMemory(2, 2, 6), kept);
    QVERIFY(d->tileCachePath(2, 2, 6).endsWith(QStringLiteral("/tiles/") + key + ".png"));
}

void tst_TileDownloader::lateReplyAfterTypeChangeIsDropped()
{
    auto d = makeDownloader();
    // Tile (0,0) belongs to server 1, as (0 + 0) mod 4 + 1 = 1, so holding that server alone is
    // enough.
    m_servers->server(1).setHolding(true);
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    d->getTile(0, 0, 8);
    // Waits until the request has reached the server; only then is the type changed with a reply
    // truly outstanding.
    QTRY_COMPARE(m_servers->server(1).heldCount(), 1);
    d->setMapType(TileDownloader::Satellite);
    m_servers->server(1).releaseHeld();
    // The checks below are all for things that did not happen. Without waiting for the reply to
    // finish they would pass simply because it had not come in yet.
    QVERIFY(waitForReplies(*d, 1));

    QCOMPARE(ready.count(), 0);
    QCOMPARE(d->memoryCacheCount(), 0);
    QVERIFY(!d->isPending(0, 0, 8));
    const QString cache = TileDownloader::cacheDirectory();
    QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/sat/8/0/0.png")));
    QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/street/8/0/0.png")));

    // A failing reply of the old layer is not retried under the new one either.
    m_servers->server(1).setHolding(false);
    m_servers->setReply(reply(500, "down"));
    d->setMapType(TileDownloader::Street);
    m_servers->server(1).setHolding(true);
    // Forgets the request of the first half, so that the count at the end is 1 without a retry and
    // higher with one.
    m_servers->clearRequests();
    d->getTile(0, 0, 8);
    QTRY_COMPARE(m_servers->server(1).heldCount(), 1);
    d->setMapType(TileDownloader::Satellite);
    m_servers->server(1).releaseHeld();
    QVERIFY(waitForReplies(*d, 1));
    QCOMPARE(m_servers->requestCount(), 1);
    QVERIFY(!d->isPending(0, 0, 8));
}

void tst_TileDownloader::pruneSparesCurrentZoom()
{
    auto d = makeDownloader();
    // One pixel is enough, as the pruning tests count entries and not bytes.
    const QByteArray tiny = TileServers::png(Qt::green, 1);
    // 150 tiles of zoom 11 and 350 of zoom 12 come from disk: 500 entries, no trim yet.
    QStringList zoom11;
    for (int i = 0; i < 150; ++i) {
        QVERIFY(writeFile(d->tileCachePath(i, 0, 11), tiny));
        zoom11.append(d->tileKey(i, 0, 11));
    }
    for (int i = 0; i < 350; ++i)
        QVERIFY(writeFile(d->tileCachePath(i, 1, 12), tiny));
    for (int i = 0; i < 150; ++i)
        QVERIFY(!d->getTile(i, 0, 11).isNull());
    for (int i = 0; i < 350; ++i)
        QVERIFY(!d->getTile(i, 1, 12).isNull());
    QCOMPARE(d->memoryCacheCount(), 500);

    // The 501st entry arrives by download at zoom 12: the first 101 zoom-11 keys in key order go.
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(d->getTile(0, 2, 12).isNull());
    QTRY_COMPARE(ready.count(), 1);
    // 501 entries are cut to 400, not merely to the limit of 500. All 351 of zoom 12 stay, which
    // leaves room for 49 of the 150 of zoom 11.
    QCOMPARE(d->memoryCacheCount(), 400);
    for (int i = 0; i < 350; ++i)
        QVERIFY(d->isInMemory(i, 1, 12));
    QVERIFY(d->isInMemory(0, 2, 12));
    // Keys are ordered as text, not as numbers: x runs 0, 1, 10, 100, 101 and so on, with 2 far
    // behind. The expected survivors have to be worked out in the same order.
    zoom11.sort();
    for (int i = 0; i < 150; ++i) {
        // A key splits into type, zoom, x and y, so part 2 is x.
        const QStringList parts = zoom11.at(i).split(QLatin1Char('/'));
        QCOMPARE(d->isInMemory(parts.at(2).toInt(), 0, 11), i >= 101);
    }
}

void tst_TileDownloader::pruneBoundsOneZoomLevel()
{
    auto d = makeDownloader();
    const QByteArray tiny = TileServers::png(Qt::green, 1);
    // All tiles share one zoom, so there is no other level to take entries from: here the limit
    // has to win over sparing the current zoom.
    for (int i = 0; i < 600; ++i)
        QVERIFY(writeFile(d->tileCachePath(i, 3, 13), tiny));
    int maxSeen = 0;
    for (int i = 0; i < 600; ++i) {
        QVERIFY(!d->getTile(i, 3, 13).isNull());
        // The tile just loaded stays, however full the cache was.
        QVERIFY(d->isInMemory(i, 3, 13));
        maxSeen = std::max(maxSeen, d->memoryCacheCount());
    }
    // Equality, not just an upper bound: the cache has to fill up to its limit before it is
    // trimmed, and no lookup may leave it above.
    QCOMPARE(maxSeen, d->maxCacheEntries());
    QVERIFY(d->memoryCacheCount() <= d->maxCacheEntries());
    QCOMPARE(m_servers->requestCount(), 0);
}

// The main function and the generated code need just the class declaration above. The slots
// defined further down run like the others, in the order in which the class declares them.
QTEST_MAIN(tst_TileDownloader)
#include "tst_tiledownloader.moc"

// Failures of many tiles make one line a minute, which then counts the ones not reported.
void tst_TileDownloader::failuresLoggedOncePerMinute()
{
    m_servers->setReply(reply(404, m_red));
    auto d = makeDownloader(300);
    TestClock clock;
    WarningLog log;
    const std::array<int, 5> xs{0, 1, 2, 3, 4};
    for (int x : xs)
        QVERIFY(d->getTile(x, 1, 4).isNull());
    // Five tiles at three attempts each make 15 requests.
    QTRY_COMPARE_WITH_TIMEOUT(m_servers->requestCount(), 15, 8000);
    // Every failure of the first batch is in before the hold ends; on a loaded machine the last
    // request to finish need not be the first or the last one asked.
    QTRY_VERIFY(std::none_of(xs.begin(), xs.end(), [&](int x) { return d->isPending(x, 1, 4); }));
    QCOMPARE(log.count(QStringLiteral("Tile ")), 1);

    // Moves past both the hold and the minute between reports. The next failure, of a tile not
    // asked for before, is written out by name and carries the count of the earlier ones: five
    // failed, one was reported, so four.
    clock.advance(TileDownloader::failureHoldMs);
    QVERIFY(d->getTile(9, 9, 4).isNull());
    QVERIFY(QTest::qWaitFor([&] { return log.count(QStringLiteral("Tile ")) > 1; }, 8000));
    QCOMPARE(log.count(QStringLiteral("Tile ")), 2);
    QVERIFY2(log.lines().at(1).startsWith(QStringLiteral("Tile download failed (3 retries): street/4/9/9")),
             qPrintable(log.lines().at(1)));
    QVERIFY2(log.lines().at(1).endsWith(QStringLiteral("(4 more tile failures since the last report)")),
             qPrintable(log.lines().at(1)));
}

void tst_TileDownloader::imageSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("taken");
    QTest::newRow("256 x 256") << 256 << 256 << true;
    QTest::newRow("512 x 512") << 512 << 512 << true;
    // One side over the limit at a time, so that a check of the width alone or the height alone
    // would be caught.
    QTest::newRow("513 wide") << 513 << 256 << false;
    QTest::newRow("513 high") << 256 << 513 << false;
}

// A reply is a tile only when its image is at most 512 pixels each way, however small its file.
void tst_TileDownloader::imageSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, taken);
    m_servers->setTile(TileServers::png(Qt::blue, width, height));
    auto d = makeDownloader();
    WarningLog log;
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(d->getTile(2, 3, 6).isNull());
    // Ends on either outcome, so a wrong one shows at once in the checks below and not as a
    // time-out.
    QVERIFY(QTest::qWaitFor([&] { return !ready.isEmpty() || log.count(QStringLiteral("Tile ")) > 0; }, 8000));
    QCOMPARE(ready.count(), taken ? 1 : 0);
    QCOMPARE(d->isInMemory(2, 3, 6), taken);
    QCOMPARE(QFileInfo::exists(d->tileCachePath(2, 3, 6)), taken);
    if (!taken)
        QCOMPARE(log.lines(), QStringList{QStringLiteral("Tile data invalid: street/6/2/3")});
}

// A file of the disk cache whose image is beyond a tile is not used: the tile is fetched again.
void tst_TileDownloader::oversizedDiskFileIsFetchedAgain()
{
    auto d = makeDownloader();
    const QString path = d->tileCachePath(3, 3, 5);
    // A well-formed image, unlike the file in corruptDiskFileIsFetchedAgain(): it can be decoded,
    // and its dimensions alone rule it out.
    QVERIFY(writeFile(path, TileServers::png(Qt::green, TileDownloader::maxTileSide + 88)));
    QSignalSpy ready(d.get(), &TileDownloader::tileReady);
    QVERIFY(d->getTile(3, 3, 5).isNull());
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(m_servers->requestCount(), 1);
    QCOMPARE(readAll(path), m_red);
}

// A server that sends one byte at a time keeps restarting the transfer time-out; the request still
// ends at its deadline.
void tst_TileDownloader::trickleEndsAtDeadline()
{
    LocalHttpServer::Reply slow = reply(200, m_red);
    // A byte every 20 ms is far inside the time-out of 3000 ms but brings only about 15 bytes by
    // the deadline of 300 ms, fewer than the smallest PNG needs.
    slow.trickleMs = 20;
    m_servers->setReply(slow);
    auto d = makeDownloader(3000, 300);
    WarningLog log;
    QVERIFY(d->getTile(1, 1, 4).isNull());
    QVERIFY(QTest::qWaitFor([&] { return log.count(QStringLiteral("Tile ")) > 0; }, 8000));
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("Tile download failed (3 retries): street/4/1/1 no complete answer within 300 ms")});
    // The deadline holds for each request and not for the tile as a whole: a request cut off by it
    // is tried again like other failed downloads, three times in all.
    QCOMPARE(m_servers->requestCount(), 3);
    QVERIFY(!d->isInMemory(1, 1, 4));
}
