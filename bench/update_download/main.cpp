// Update downloads from a loopback server: 500 changed files of 20 KB, and a 200 MB full package
// (listed, extracted and compared with its manifest), each beside a baseline that only fetches the
// same answers with readAll. Every road runs in a child process of its own, so each peak resident
// memory belongs to that road alone; the parent serves the files and prints wall time and peak
// growth (peak minus the resident size right before the download).
//
//   bench_update_download

#include "online/updatemanager.h"
#include "support/localhttpserver.h"
#include "support/signingkey.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int fileCount = 500;
constexpr int fileBytes = 20 * 1024;
constexpr int packageParts = 10;
// Ten of these make 209,715,200 bytes, the 200 MB package. Both this and fileBytes are multiples
// of four, which randomBytes relies on.
constexpr int partBytes = 20 * 1024 * 1024;
// Ten minutes, the one bound for waits on replies, on the update manager, on tar and on a child
// process.
constexpr int waitMs = 10 * 60 * 1000;

// Finds a line of Linux's /proc/self/status by its prefix and returns its number in KiB, or -1
// when the file or the line is missing. The field must include its colon: for "VmHWM:    2048 kB"
// the prefix is cut off, the rest is trimmed to "2048 kB", and the first word gives 2048.
long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files in /proc report a size of 0, so the text is read in one go; a loop on atEnd() could
    // stop before the first line.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The same seed gives the same bytes on each run. The size has to be a multiple of four: only size
// / 4 whole words are filled (20,480 bytes are 5,120 words), and a remainder would stay
// uninitialized.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

QString sha(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Path, hash and size come from the very bytes that the caller then serves or packs, so the
// manifest matches them.
QJsonObject entry(const QString& path, const QByteArray& body)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("sha256"), sha(body)}, {QStringLiteral("size"), body.size()}};
}

// Runs the event loop until `sender` emits `signal` (or the bound passes); QTest::qWaitFor would
// sleep between its polls and so add its own delay to every request.
template<typename Sender, typename Signal>
void waitFor(Sender* sender, Signal signal)
{
    // The signal must still be ahead when this is called; one emitted earlier is missed and the
    // wait lasts the full bound. Nothing tells the caller which of the two ended the loop, so it
    // has to check the sender's state afterwards.
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    // With the loop as its context the shot is dropped once the loop is destroyed, so a late
    // timeout can't reach a dead object.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// VmHWM is the highest resident size since the process started, `before` a VmRSS reading taken
// ahead of the download. Both are KiB: a peak of 92,160 over 40,960 prints as 50.0 MiB.
void report(const char* road, qint64 ms, long before)
{
    std::printf("%-18s wall %7lld ms, peak growth %7.1f MiB\n", road, static_cast<long long>(ms),
                (statusKiB("VmHWM:") - before) / 1024.0);
    std::fflush(stdout);
}

// One road in this process: "files", "package", or either with "-baseline". The update manager's
// road starts with a check, which is not timed.
int runRoad(const QString& road, const QString& server, const QString& key, const QStringList& urls)
{
    QTemporaryDir installDir;
    if (road.endsWith(QLatin1String("-baseline"))) {
        QNetworkAccessManager network;
        const long before = statusKiB("VmRSS:");
        QElapsedTimer t;
        t.start();
        // One request at a time, and each body is freed before the next is fetched, so the peak
        // reflects single answers and not their sum.
        for (const QString& url : urls) {
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
            waitFor(reply, &QNetworkReply::finished);
            if (!reply->isFinished())
                return 1;
            const QByteArray body = reply->readAll();
            // An error or an empty answer fails the road, so a baseline can't look fast by
            // fetching nothing.
            if (reply->error() != QNetworkReply::NoError || body.isEmpty())
                return 1;
            delete reply;
        }
        report(qPrintable(road), t.elapsed(), before);
        return 0;
    }

    if (road == QLatin1String("package")) {
        // The installed files equal the new ones, so the package is the only road left.
        QNetworkAccessManager network;
        // Saves the manifest the parent is serving as the install folder's own. This happens
        // before the timer starts, so the polling of qWaitFor costs the figure nothing.
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(server + QStringLiteral("/manifest.json"))));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, waitMs))
            return 1;
        QFile local(installDir.filePath(QStringLiteral("manifest.json")));
        if (!local.open(QIODevice::WriteOnly) || local.write(reply->readAll()) <= 0)
            return 1;
        local.close();
        delete reply;
    }
    UpdateManager manager;
    manager.setUpdateServer(server);
    manager.setProduct(UpdateManager::productId);
    manager.setPlatform(UpdateManager::platformId);
    manager.setCurrentVersion(UpdateManager::runningVersion);
    manager.setInstallDir(installDir.path());
    manager.setPublicKey(key);
    // The spies exist before the check begins, so they also record a signal that is emitted
    // straight away.
    QSignalSpy offered(&manager, &UpdateManager::updateAvailable);
    QSignalSpy complete(&manager, &UpdateManager::downloadComplete);
    QSignalSpy errors(&manager, &UpdateManager::updateError);
    manager.checkForUpdates();
    if (!QTest::qWaitFor([&] { return !offered.isEmpty() || !errors.isEmpty(); }, waitMs) || !errors.isEmpty())
        return 1;

    // Read after the check, so memory still held from it belongs to the base and not to the
    // growth.
    const long before = statusKiB("VmRSS:");
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QObject::connect(&manager, &UpdateManager::downloadComplete, &loop, &QEventLoop::quit);
    QObject::connect(&manager, &UpdateManager::updateError, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    manager.downloadUpdate();
    loop.exec();
    // The loop ends on completion, on an error or on the timeout; the spies tell which. No
    // completion and no error means the bound passed, printed as "time".
    if (complete.isEmpty() || !errors.isEmpty()) {
        std::printf("%s failed: %s\n", qPrintable(road), errors.isEmpty() ? "time" : qPrintable(errors.first().first().toString()));
        return 1;
    }
    report(qPrintable(road), t.elapsed(), before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TolmarBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_update_download"));
    QStringList args = app.arguments();
    // Child mode. The arguments are the road, the server address, the public key and then the
    // URLs, which only the baselines get, hence at least four. mid(7) drops "--road=", leaving for
    // example "files".
    if (args.size() >= 4 && args.at(1).startsWith(QLatin1String("--road=")))
        return runRoad(args.at(1).mid(7), args.at(2), args.at(3), args.mid(4));

    QTemporaryDir work;
    SigningKey key;
    LocalHttpServer server;
    const QString base = server.baseAddress();

    // 500 small files, each its own request.
    QJsonArray fileEntries;
    QStringList fileUrls;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = QStringLiteral("data/file%1.bin").arg(i);
        // Seeds 1 to 500 here and 1000 to 1009 for the package parts, so no two bodies share a
        // seed.
        const QByteArray body = randomBytes(fileBytes, quint32(i + 1));
        server.setReply("/files/" + path.toUtf8(), body);
        fileEntries.append(entry(path, body));
        fileUrls.append(base + QStringLiteral("/files/") + path);
    }
    const QJsonObject filesManifest{{QStringLiteral("version"), QStringLiteral("0.4.0")},
                                    {QStringLiteral("baseUrl"), QStringLiteral("/files")},
                                    {QStringLiteral("files"), fileEntries}};

    // The package: 10 parts of 20 MB of incompressible data, packed by GNU tar.
    std::printf("building the 200 MB package...\n");
    // The children write to the same output, so the parent's buffered text has to go out before
    // theirs.
    std::fflush(stdout);
    QJsonArray packageEntries;
    QStringList names;
    QDir().mkpath(work.filePath(QStringLiteral("src/parts")));
    for (int i = 0; i < packageParts; ++i) {
        const QString path = QStringLiteral("parts/part%1.bin").arg(i);
        const QByteArray body = randomBytes(partBytes, quint32(1000 + i));
        QFile file(work.filePath(QStringLiteral("src/") + path));
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            return 1;
        packageEntries.append(entry(path, body));
        names.append(path);
    }
    const QString archive = work.filePath(QStringLiteral("package.tar.gz"));
    QProcess tar;
    tar.setWorkingDirectory(work.filePath(QStringLiteral("src")));
    // tar runs inside src and gets relative names, so the archive holds "parts/part0.bin", the
    // same path as in the manifest.
    tar.start(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), archive} + names);
    if (!tar.waitForFinished(waitMs) || tar.exitCode() != 0)
        return 1;
    QFile packageFile(archive);
    if (!packageFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray package = packageFile.readAll();
    server.setReply("/full.tar.gz", package);
    const QJsonObject packageManifest{{QStringLiteral("version"), QStringLiteral("0.4.0")},
                                      {QStringLiteral("baseUrl"), QStringLiteral("/files")},
                                      {QStringLiteral("files"), packageEntries}};

    // The name is what runRoad compares against, suffix included. The URLs stay empty for the
    // update manager's roads, which get their addresses from the server's answers.
    struct Road
    {
        QString name;
        QJsonObject manifest;
        QStringList urls;
    };
    const QString packageUrl = base + QStringLiteral("/full.tar.gz");
    const QList<Road> roads{{QStringLiteral("files"), filesManifest, {}},
                            {QStringLiteral("files-baseline"), filesManifest, fileUrls},
                            {QStringLiteral("package"), packageManifest, {}},
                            {QStringLiteral("package-baseline"), packageManifest, {packageUrl}}};
    int failures = 0;
    for (const Road& road : roads) {
        // Both manifests are served under one path, so the right one is put in place before each
        // child starts. It is signed with the key whose public half the child receives.
        server.setReply("/manifest.json", QJsonDocument(key.signManifest(road.manifest)).toJson());
        server.setReply("/api/v1/check",
                        QJsonDocument(QJsonObject{{QStringLiteral("hasUpdate"), true},
                                                  {QStringLiteral("latestVersion"), QStringLiteral("0.4.0")},
                                                  {QStringLiteral("fullPackageUrl"), packageUrl},
                                                  {QStringLiteral("fullPackageSha256"), sha(package)},
                                                  {QStringLiteral("manifestUrl"), base + QStringLiteral("/manifest.json")}})
                            .toJson());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // The staging folders and the pending keys go to this run's own folders.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt's standard paths follow these variables on Linux. Both folders lie inside `work` and
        // vanish with it.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        child.setProcessEnvironment(env);
        child.start(app.applicationFilePath(),
                    QStringList{QStringLiteral("--road=") + road.name, base, key.publicKeyBase64()} + road.urls);
        // Keeps the parent's event loop turning while the child downloads;
        // QProcess::waitForFinished would block it.
        waitFor(&child, &QProcess::finished);
        // Still running means the bound passed. A killed child doesn't exit normally, so the check
        // below counts it as failed.
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
        // The exit code means something only after a normal exit, so a crash is tested first. A
        // failed road doesn't stop the ones after it.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("%s: failed\n", qPrintable(road.name));
            ++failures;
        }
    }
    // The goals are only printed for the reader to compare; the exit code reflects failed roads,
    // not missed goals.
    std::printf("goals: files under 5000 ms; package peak growth within 1.2x its baseline\n");
    return failures == 0 ? 0 : 1;
}
