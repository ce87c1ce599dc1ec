/*
 * Runs UpdateManager against a local HTTP server with manifests signed by a test key. A typical
 * test builds a manager with makeManager(), lets offer() announce version 0.4.0, sets the file
 * replies, and calls runDownload(); then it looks at the staging folder, the settings, the
 * server's request log or the updater's start. That order matters, since a download works on the
 * last offer and applyUpdate() needs a finished download. The server and key are shared by the
 * whole run, while init() renews the folders and clears the settings and the request log. main()
 * can also run a single test again as an ordinary user.
 */
#include "core/settingskeys.h"
#include "online/updatemanager.h"
#include "support/childrun.h"
#include "support/localhttpserver.h"
#include "support/recordinghelperlauncher.h"
#include "support/scopedenv.h"
#include "support/signingkey.h"
#include "support/userlocations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set in the environment of the copy of this program that runs one test as an ordinary user; the
// value names the test.
const char* const UnprivilegedChildVariable = "TOLMAR_UPDATE_UNPRIVILEGED_CHILD";

// offer() answers the first path with a reply that names the other two as absolute addresses.
const QByteArray checkPath = "/api/v1/check";
const QByteArray manifestPath = "/manifests/0.4.0.json";
const QByteArray packagePath = "/full/0.4.0.tar.gz";

// The digest is lower-case hex, the spelling the manager compares against: fileFailure() shows
// that the same digest in upper case is refused.
QString sha(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The files of version 0.4.0 by path, in manifest order.
const QList<QPair<QString, QByteArray>> newFiles{
    {QStringLiteral("tolmar.exe"), QByteArray("new program ").repeated(100)},
    {QStringLiteral("translations/tolmar en.qm"), QByteArray("translation")},
};

// A null sha256 leaves the key out of the entry altogether, which is how fileFailure() builds a
// manifest without a digest.
QJsonObject entry(const QString& path, const QString& sha256, qint64 size)
{
    QJsonObject o{{QStringLiteral("path"), path}, {QStringLiteral("size"), size}};
    if (!sha256.isNull())
        o.insert(QStringLiteral("sha256"), sha256);
    return o;
}

// The result is unsigned; offer() signs it just before serving. The base address has no host and
// must agree with the prefix in filePath(), or the replies would be set for paths nobody asks for.
QJsonObject manifestOf(const QJsonArray& files)
{
    return {{QStringLiteral("baseUrl"), QStringLiteral("/files/0.4.0")},
            {QStringLiteral("version"), QStringLiteral("0.4.0")},
            {QStringLiteral("files"), files}};
}

QJsonArray goodEntries()
{
    QJsonArray files;
    for (const auto& [path, body] : newFiles)
        files.append(entry(path, sha(body), body.size()));
    return files;
}

// Replies and request counts are looked up with the plain path, so a space stays a space here,
// although the request line itself carries %20.
QByteArray filePath(const QString& path)
{
    return "/files/0.4.0/" + path.toUtf8();
}

// False when tar can't be started, runs longer than 30 seconds or ends with an error code.
bool runTar(const QStringList& arguments, const QString& dir)
{
    QProcess tar;
    tar.setWorkingDirectory(dir);
    tar.start(QStringLiteral("tar"), arguments);
    return tar.waitForFinished(30000) && tar.exitCode() == 0;
}

// Creates the parent folders and replaces an existing file. A failed mkpath() needs no check of
// its own, because opening the file then fails too.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A missing file reads as empty bytes, so a comparison with real content fails, and a search in a
// log that was never written finds nothing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The outcome of one download.
struct Outcome
{
    // The spies start listening here, so an Outcome has to be made before the download starts.
    // They keep adding up over several downloads, as in retryStartsOver().
    explicit Outcome(UpdateManager* m)
        : complete(m, &UpdateManager::downloadComplete)
        , ready(m, &UpdateManager::updateReady)
        , errors(m, &UpdateManager::updateError)
        , progress(m, &UpdateManager::downloadProgress)
    {
    }
    // Counts finished downloads of either kind. updateReady is left out, because it comes together
    // with downloadComplete and would count a success twice.
    int total() const { return int(complete.size() + errors.size()); }
    QString firstError() const { return errors.isEmpty() ? QString() : errors.first().first().toString(); }

    QSignalSpy complete;
    QSignalSpy ready;
    QSignalSpy errors;
    QSignalSpy progress;
};

// Reads the names at each call, so initTestCase() must have set them before. QSettings can't be
// copied; returning it like this works because C++17 builds the object directly in the caller.
QSettings nativeSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

} // namespace

// Lets a Reply travel through a QtTest data column. The macro has to stand outside the unnamed
// namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

class tst_UpdateDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void changedFilesArriveInOrder();
    void fileFailure_data();
    void fileFailure();
    void retryStartsOver();
    void downloadKeepsItsOwnOffer();
    void fullPackage_data();
    void fullPackage();
    void unusableFolder_data();
    void unusableFolder();
    void apply_data();
    void apply();
    void applyStartsRealUpdater();
    void installPending_data();
    void installPending();
    void listingStopsAtFirstContradiction();
    void readOnlyFolderLeavesNothingBehind();

private:
    std::unique_ptr<UpdateManager> makeManager();
    // Runs one check that offers `manifest` signed, and waits for the offer.
    bool offer(UpdateManager& manager, const QJsonObject& manifest, const QString& packageDigest = QString());
    bool runDownload(UpdateManager& manager, Outcome& outcome);
    void serveNewFiles();
    // A package of `files` made by GNU tar under the given options; returns its bytes.
    // A symbolic link or a hard link of that name, to a file of the first file's content, is added
    // when asked.
    // A folder named as `readOnlyFolder` is added as a member of its own, read-only.
    QByteArray package(const QList<QPair<QString, QByteArray>>& files, const QStringList& extra = {},
                       const QString& symlinkName = QString(), const QString& hardLinkName = QString(),
                       const QString& readOnlyFolder = QString());
    // Puts a wrapper named tar first on PATH that runs `script` (a shell text; %1 is the real tar).
    bool wrapTar(const QString& script, std::unique_ptr<ScopedEnv>& path);

    // Made once in initTestCase() and kept for all tests, unlike the two folders below, which are
    // replaced for each data row.
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_installDir;
    std::unique_ptr<QTemporaryDir> m_work;
    SigningKey m_key;
    // Raised by the quit handler from makeManager(), so a test can see that the manager asked to
    // quit while the process keeps running.
    int m_quits = 0;
};

void tst_UpdateDownload::initTestCase()
{
    QVERIFY(m_key.isValid());
    // These names choose the settings store, so they have to be set before init() clears it for
    // the first time.
    QCoreApplication::setOrganizationName(QStringLiteral("TolmarTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_updatedownload"));
    m_server = std::make_unique<LocalHttpServer>();
}

// QtTest calls this before each data row, not just before each test function, so request counts,
// folders and settings start fresh for every row.
void tst_UpdateDownload::init()
{
    m_server->clearRequests();
    m_installDir = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_installDir->isValid() && m_work->isValid());
    m_quits = 0;
    // An accepted row of fullPackage() leaves a pending package recorded; without this the refused
    // rows after it would find that record and fail.
    nativeSettings().clear();
}

// Dropping a QTemporaryDir deletes the folder with its contents. QtTest calls this after a failed
// check as well.
void tst_UpdateDownload::cleanup()
{
    m_installDir.reset();
    m_work.reset();
}

// The install folder is an empty temporary one and the public key belongs to m_key, so manifests
// signed in offer() are accepted. The quit handler captures the test object, which outlives the
// managers because tests hold them as locals.
std::unique_ptr<UpdateManager> tst_UpdateDownload::makeManager()
{
    auto manager = std::make_unique<UpdateManager>();
    manager->setUpdateServer(m_server->baseAddress());
    manager->setProduct(UpdateManager::productId);
    manager->setPlatform(UpdateManager::platformId);
    manager->setCurrentVersion(UpdateManager::runningVersion);
    manager->setInstallDir(m_installDir->path());
    manager->setPublicKey(m_key.publicKeyBase64());
    manager->setQuitHandler([this] { ++m_quits; });
    return manager;
}

// Sets the check and manifest replies anew on each call, so a second call offers something else to
// the same manager. Without an updateAvailable signal within 20 seconds the result is false.
bool tst_UpdateDownload::offer(UpdateManager& manager, const QJsonObject& manifest, const QString& packageDigest)
{
    const QJsonObject reply{{QStringLiteral("hasUpdate"), true},
                            {QStringLiteral("latestVersion"), QStringLiteral("0.4.0")},
                            {QStringLiteral("fullPackageUrl"), m_server->baseAddress() + QString::fromLatin1(packagePath)},
                            {QStringLiteral("fullPackageSha256"), packageDigest},
                            {QStringLiteral("manifestUrl"), m_server->baseAddress() + QString::fromLatin1(manifestPath)}};
    m_server->setReply(checkPath, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    m_server->setReply(manifestPath, QJsonDocument(m_key.signManifest(manifest)).toJson(QJsonDocument::Compact));
    // Made before the check starts, so the signal can't be missed.
    QSignalSpy available(&manager, &UpdateManager::updateAvailable);
    manager.checkForUpdates();
    return QTest::qWaitFor([&] { return !available.isEmpty(); }, 20000);
}

// True means that the download ended, well or badly; the caller reads the Outcome to see which.
// Taking the count before the start allows an Outcome to be used again and also catches an error
// sent from within downloadUpdate().
bool tst_UpdateDownload::runDownload(UpdateManager& manager, Outcome& outcome)
{
    const int before = outcome.total();
    manager.downloadUpdate();
    return QTest::qWaitFor([&] { return outcome.total() > before; }, 30000);
}

// Also puts the right replies back after a test replaced one. A test that wants a bad reply
// therefore has to set it after this call.
void tst_UpdateDownload::serveNewFiles()
{
    for (const auto& [path, body] : newFiles)
        m_server->setReply(filePath(path), body);
}

// The real tar is looked up before PATH changes, so the wrapper can't find and call itself. arg()
// fills every %1 in the script and leaves a %s for the shell's printf alone. The caller holds the
// change of PATH in the given pointer.
bool tst_UpdateDownload::wrapTar(const QString& script, std::unique_ptr<ScopedEnv>& path)
{
    const QString realTar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    const QString wrapper = m_work->filePath(QStringLiteral("bin/tar"));
    if (realTar.isEmpty() || !writeFile(wrapper, QStringLiteral("#!/bin/sh\n").toUtf8() + script.arg(realTar).toUtf8())
        || !QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    path = std::make_unique<ScopedEnv>("PATH", QFileInfo(wrapper).absolutePath() + QLatin1Char(':')
                                                   + qEnvironmentVariable("PATH"));
    return true;
}

// Builds the package from a source folder that is emptied on each call and stays behind
// afterwards, which installPending() uses. A failure gives empty bytes, so callers check for that
// before serving them. Tests that wrap tar call this first, so the wrapper sees just the manager's
// own calls.
QByteArray tst_UpdateDownload::package(const QList<QPair<QString, QByteArray>>& files, const QStringList& extra,
                                       const QString& symlinkName, const QString& hardLinkName,
                                       const QString& readOnlyFolder)
{
    const QString source = m_work->filePath(QStringLiteral("package-source"));
    QDir(source).removeRecursively();
    QStringList names;
    for (const auto& [path, body] : files) {
        if (!writeFile(source + QLatin1Char('/') + path, body))
            return {};
        names.append(path);
    }
    if (!symlinkName.isEmpty()) {
        // A link to a file of the very content the manifest expects, outside the package.
        const QString outside = m_work->filePath(QStringLiteral("outside"));
        writeFile(outside, newFiles.first().second);
        // QFile::link() does not replace an existing file, so the regular file of that name has to
        // go first. The link is not added to the names: it gets into the archive only if the name
        // was already among the files.
        QFile::remove(source + QLatin1Char('/') + symlinkName);
        QFile::link(outside, source + QLatin1Char('/') + symlinkName);
    }
    if (!hardLinkName.isEmpty()) {
        // A second name of the first file: tar stores it as a hard link to that file.
        if (::link(QFile::encodeName(source + QLatin1Char('/') + files.first().first).constData(),
                   QFile::encodeName(source + QLatin1Char('/') + hardLinkName).constData())
            != 0)
            return {};
        // Named after the first file, so tar meets the same file a second time and stores a
        // reference to the earlier member instead of the content.
        names.append(hardLinkName);
    }
    const QString folder = source + QLatin1Char('/') + readOnlyFolder;
    if (!readOnlyFolder.isEmpty()) {
        names.append(readOnlyFolder);
        // Done after the files were written, because an ordinary user could not create them in a
        // folder without write permission.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther);
    }
    const QString archive = m_work->filePath(QStringLiteral("package.tar.gz"));
    QFile::remove(archive);
    // -P keeps member names as they are; GNU tar would otherwise strip a leading "../" and the
    // dot-dot packages would be harmless ones. The extra options stand before the names because
    // --no-recursion affects just the names that follow it.
    const bool made = runTar(QStringList{QStringLiteral("-czPf"), archive} + extra + names, source);
    // Gives write permission back, whether tar succeeded or not, so that the source folder can be
    // emptied later.
    if (!readOnlyFolder.isEmpty())
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return made ? readFile(archive) : QByteArray();
}

void tst_UpdateDownload::changedFilesArriveInOrder()
{
    auto manager = makeManager();
    QVERIFY(offer(*manager, manifestOf(goodEntries())));
    // The install folder holds no manifest yet, so both files count as changed.
    QCOMPARE(manager->changedFiles().size(), 2);
    serveNewFiles();
    Outcome outcome(manager.get());
    QVERIFY(runDownload(*manager, outcome));
    QCOMPARE(outcome.firstError(), QString());
    QCOMPARE(outcome.complete.size(), 1);
    QCOMPARE(outcome.ready.size(), 1);

    // One request per file, in manifest order, each segment percent-encoded.
    const QList<LocalHttpServer::Request> requests = m_server->requests();
    // The requests for the check and the manifest come first, so the two files are the last two
    // entries of the log.
    QCOMPARE(requests.at(requests.size() - 2).target, QByteArray("/files/0.4.0/tolmar.exe"));
    QCOMPARE(requests.last().target, QByteArray("/files/0.4.0/translations/tolmar%20en.qm"));
    for (const auto& [path, body] : newFiles)
        QCOMPARE(readFile(manager->stagingDir() + QLatin1Char('/') + path), body);

    // Progress counts the finished files before the current one, against the whole size.
    const qint64 total = newFiles.at(0).second.size() + newFiles.at(1).second.size();
    QVERIFY(!outcome.progress.isEmpty());
    for (const QList<QVariant>& report : std::as_const(outcome.progress))
        QCOMPARE(report.at(1).toLongLong(), total);
    QCOMPARE(outcome.progress.last().at(0).toLongLong(), total);
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).size() > 1);
    QVERIFY(manager->stagingDir().endsWith(QLatin1String("/norix-update-staging")));
    // The staging folder has a fixed name, and the test rules out that it lies directly in the
    // temp folder under a name starting with norix.
    QVERIFY(!manager->stagingDir().startsWith(QDir::tempPath() + QLatin1String("/norix")));
}

// In every row it is the second file that goes wrong, so the first has already arrived and the
// test can check that it stays.
void tst_UpdateDownload::fileFailure_data()
{
    const QByteArray second = newFiles.at(1).second;
    const QString secondPath = newFiles.at(1).first;
    QTest::addColumn<QString>("sha256");
    QTest::addColumn<LocalHttpServer::Reply>("reply");
    QTest::addColumn<QString>("message");

    LocalHttpServer::Reply ok;
    ok.body = second;
    LocalHttpServer::Reply wrong = ok;
    // Has the same length as the right body, 11 bytes, and differs in the last letter, so the size
    // can't give it away and the digest has to.
    wrong.body = "translatiom";
    LocalHttpServer::Reply notFound = ok;
    notFound.status = 404;
    LocalHttpServer::Reply serverError = ok;
    serverError.status = 500;
    LocalHttpServer::Reply longer = ok;
    // Sends 5011 bytes where the manifest says 11. The expected message shows that the manager
    // cancels the transfer instead of taking the whole body and comparing digests.
    longer.body = second + QByteArray(5000, 'x');
    LocalHttpServer::Reply cutShort = ok;
    cutShort.body = second.left(4);
    // Announces 11 bytes but sends 4, like a connection lost midway.
    cutShort.declaredLength = second.size();

    const QString good = sha(second);
    const QString mismatch = QStringLiteral("SHA256 mismatch: %1 (expected %2, got %3)");
    QTest::newRow("wrong body") << good << wrong << mismatch.arg(secondPath, good.left(12), sha(wrong.body).left(12));
    // The body is right here; the row is refused because digests are compared letter by letter,
    // case included.
    QTest::newRow("upper-case digest") << good.toUpper() << ok
                                       << mismatch.arg(secondPath, good.toUpper().left(12), good.left(12));
    // A file without a digest is refused and not accepted unchecked; the message then has nothing
    // after the word "expected".
    QTest::newRow("no digest") << QString() << ok << mismatch.arg(secondPath, QString(), good.left(12));
    // The text after the dash comes from the network layer, so the row stops there and the test
    // compares just the beginning.
    QTest::newRow("404") << good << notFound << QStringLiteral("Download failed: %1 - ").arg(secondPath);
    QTest::newRow("500") << good << serverError << QStringLiteral("Download failed: %1 - ").arg(secondPath);
    QTest::newRow("longer than its size") << good << longer
                                          << QStringLiteral("Download failed: %1 - Operation canceled").arg(secondPath);
    QTest::newRow("cut short") << good << cutShort << QStringLiteral("Download failed: %1 - ").arg(secondPath);
}

void tst_UpdateDownload::fileFailure()
{
    QFETCH(QString, sha256);
    QFETCH(LocalHttpServer::Reply, reply);
    QFETCH(QString, message);

    QJsonArray files = goodEntries();
    // Path and size stay those of the good entry; just the digest comes from the row.
    files.replace(1, entry(newFiles.at(1).first, sha256, newFiles.at(1).second.size()));
    auto manager = makeManager();
    QVERIFY(offer(*manager, manifestOf(files)));
    serveNewFiles();
    // Has to follow serveNewFiles(), which would otherwise put the good reply back.
    m_server->setReply(filePath(newFiles.at(1).first), reply);
    Outcome outcome(manager.get());
    QVERIFY(runDownload(*manager, outcome));
    QTest::qWait(50); // nothing more may follow the one error
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.complete.size(), 0);
    QVERIFY2(outcome.firstError().startsWith(message), qPrintable(outcome.firstError()));
    // The file before stays; the failed one leaves nothing behind.
    QVERIFY(QFileInfo::exists(manager->stagingDir() + QStringLiteral("/tolmar.exe")));
    QVERIFY(!QFileInfo::exists(manager->stagingDir() + QLatin1Char('/') + newFiles.at(1).first));
    // Hidden entries are listed too, so a partial file under a temporary name would be noticed. A
    // folder that does not exist also lists as empty.
    QCOMPARE(QDir(manager->stagingDir() + QStringLiteral("/translations")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void tst_UpdateDownload::retryStartsOver()
{
    auto manager = makeManager();
    QVERIFY(offer(*manager, manifestOf(goodEntries())));
    serveNewFiles();
    m_server->setReply(filePath(newFiles.at(1).first), "broken");
    Outcome outcome(manager.get());
    QVERIFY(runDownload(*manager, outcome));
    QCOMPARE(outcome.errors.size(), 1);
    // Stands for a file of an earlier attempt; if it stayed in the staging folder, it would become
    // part of the next update.
    QVERIFY(writeFile(manager->stagingDir() + QStringLiteral("/left-over.dll"), "old"));

    serveNewFiles();
    QVERIFY(runDownload(*manager, outcome));
    QCOMPARE(outcome.complete.size(), 1);
    // The first file was already complete after the failed run but is fetched again, so a retry
    // does not reuse anything from the attempt before.
    QCOMPARE(m_server->requestsTo(filePath(newFiles.at(0).first)).size(), 2);
    QVERIFY(!QFileInfo::exists(manager->stagingDir() + QStringLiteral("/left-over.dll")));
    QCOMPARE(readFile(manager->stagingDir() + QLatin1Char('/') + newFiles.at(1).first), newFiles.at(1).second);
}

// A second start while a download runs does nothing, and a check answered meanwhile changes the
// stored offer but not the running download.
void tst_UpdateDownload::downloadKeepsItsOwnOffer()
{
    auto manager = makeManager();
    QVERIFY(offer(*manager, manifestOf(goodEntries())));
    serveNewFiles();
    Outcome outcome(manager.get());
    // The server now takes requests without answering them, which keeps the first file's transfer
    // open while the test goes on.
    m_server->setHolding(true);
    manager->downloadUpdate();
    QVERIFY(QTest::qWaitFor([&] { return m_server->heldCount() == 1; }, 20000));
    manager->downloadUpdate();
    // Another manifest of the same version, as a server that rebuilt the release would offer.
    const QJsonObject later = manifestOf(QJsonArray{entry(QStringLiteral("other.dll"), sha("x"), 1)});
    // New requests are answered again, so the second check can finish, while the request already
    // held waits for releaseHeld().
    m_server->setHolding(false);
    QVERIFY(offer(*manager, later));
    QCOMPARE(manager->changedFiles(), QStringList{QStringLiteral("other.dll")});
    m_server->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return outcome.total() > 0; }, 20000));
    QCOMPARE(outcome.firstError(), QString());
    QCOMPARE(outcome.complete.size(), 1);
    // One request for the first file shows that the second downloadUpdate() started nothing. None
    // for other.dll, checked next, shows that the running download kept the list it began with.
    QCOMPARE(m_server->requestsTo(filePath(newFiles.at(0).first)).size(), 1);
    QCOMPARE(m_server->requestsTo("/files/0.4.0/other.dll").size(), 0);
    for (const auto& [path, body] : newFiles)
        QCOMPARE(readFile(manager->stagingDir() + QLatin1Char('/') + path), body);
}

void tst_UpdateDownload::fullPackage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    // Whether tar was asked to extract: a package whose listing already differs from the manifest
    // never is.
    QTest::addColumn<bool>("extracted");
    QTest::newRow("matching") << "matching" << true << true;
    QTest::newRow("no length") << "no length" << true << true;
    QTest::newRow("off the reply's digest") << "digest" << false << false;
    // The one refused package that is extracted: a listing shows names, types and sizes but no
    // content, so a changed byte of equal length shows up only in the unpacked file.
    QTest::newRow("changed byte") << "changed byte" << false << true;
    QTest::newRow("missing file") << "missing file" << false << false;
    QTest::newRow("extra file") << "extra file" << false << false;
    QTest::newRow("symbolic link") << "symbolic link" << false << false;
    QTest::newRow("hard link") << "hard link" << false << false;
    QTest::newRow("repeated name") << "repeated name" << false << false;
    QTest::newRow("dot-dot member") << "dot-dot" << false << false;
    QTest::newRow("larger than its signed size") << "larger" << false << false;
    QTest::newRow("smaller than its signed size") << "smaller" << false << false;
}

void tst_UpdateDownload::fullPackage()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QFETCH(bool, extracted);

    // The installed manifest already equals the new one, so no changed file is left to fetch.
    const QJsonObject manifest = manifestOf(goodEntries());
    QVERIFY(writeFile(m_installDir->filePath(QStringLiteral("manifest.json")), QJsonDocument(manifest).toJson()));

    QList<QPair<QString, QByteArray>> files = newFiles;
    QStringList extra;
    QString symlink;
    QString hardLink;
    // The kinds "matching", "no length" and "digest" take no branch and use the unchanged files;
    // they differ in the reply or in the announced digest. The changed byte turns "new program"
    // into "newXprogram", which keeps the length.
    if (kind == QLatin1String("changed byte"))
        files[0].second[3] = 'X';
    else if (kind == QLatin1String("missing file"))
        files.removeLast();
    else if (kind == QLatin1String("extra file"))
        files.append({QStringLiteral("extra.dll"), "extra"});
    else if (kind == QLatin1String("symbolic link"))
        symlink = files.first().first;
    else if (kind == QLatin1String("hard link"))
        hardLink = QStringLiteral("hard.dll");
    else if (kind == QLatin1String("repeated name"))
        files.append(files.first());
    else if (kind == QLatin1String("dot-dot"))
        extra = QStringList{QStringLiteral("--transform"), QStringLiteral("s,^tolmar.exe,../tolmar.exe,")};
    else if (kind == QLatin1String("larger"))
        files[0].second += QByteArray(8 * 1024 * 1024, '\0'); // what a small download would unpack to
    else if (kind == QLatin1String("smaller"))
        files[0].second.chop(1);
    const QByteArray body = package(files, extra, symlink, hardLink);
    QVERIFY(!body.isEmpty());
    // From here tar runs through a wrapper that notes every call, so the test sees whether the
    // package was extracted.
    const QString calls = m_work->filePath(QStringLiteral("tar-calls"));
    std::unique_ptr<ScopedEnv> path;
    // The wrapper appends its arguments to the log as one line and then becomes the real tar, so
    // the manager gets genuine output and exit codes.
    QVERIFY(wrapTar(QStringLiteral("printf '%s\\n' \"$*\" >> '") + calls + QStringLiteral("'\nexec '%1' \"$@\"\n"), path));

    LocalHttpServer::Reply reply;
    reply.body = body;
    reply.contentType = "application/gzip";
    reply.omitLength = kind == QLatin1String("no length");
    m_server->setReply(packagePath, reply);

    auto manager = makeManager();
    // Apart from the digest row, the announced digest is the true one of the package served. Those
    // bad packages therefore pass that check and have to be caught by comparing them with the
    // signed manifest.
    QVERIFY(offer(*manager, manifest, kind == QLatin1String("digest") ? sha("other") : sha(body)));
    // With no single file left to fetch, the manager turns to the full package, the path this test
    // is about.
    QVERIFY(manager->changedFiles().isEmpty());
    Outcome outcome(manager.get());
    QVERIFY(runDownload(*manager, outcome));

    const QString saved = manager->stagingDir() + QStringLiteral("/full-package.tar.gz");
    QSettings settings = nativeSettings();
    if (accepted) {
        QCOMPARE(outcome.firstError(), QString());
        QCOMPARE(outcome.complete.size(), 1);
        QCOMPARE(readFile(saved), body);
        // The saved path and the version are the record that installPendingUpdate() works from, so
        // a refused package must leave neither.
        QCOMPARE(settings.value(keys::UpdatePendingFullPackage).toString(), saved);
        QCOMPARE(settings.value(keys::UpdatePendingVersion).toString(), QStringLiteral("0.4.0"));
        QVERIFY(manager->hasPendingUpdate());
        QVERIFY(!outcome.progress.isEmpty());
        // A reply without a length gives -1 as the total throughout, which the dialog treats as
        // unknown.
        for (const QList<QVariant>& report : std::as_const(outcome.progress))
            QCOMPARE(report.at(1).toLongLong(), reply.omitLength ? qint64(-1) : qint64(body.size()));
    } else {
        QCOMPARE(outcome.errors.size(), 1);
        // All refusals share this message, so the extracted column is what tells an early refusal
        // from a late one.
        QCOMPARE(outcome.firstError(), QStringLiteral("Full package SHA256 mismatch"));
        QCOMPARE(QDir(manager->stagingDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(!settings.contains(keys::UpdatePendingFullPackage));
        QVERIFY(!settings.contains(keys::UpdatePendingVersion));
    }
    // The log also holds the listing calls, so the test looks for the extraction options. If tar
    // was never called, the log does not exist and reads as empty.
    QCOMPARE(readFile(calls).contains("-xzf"), extracted);
}

void tst_UpdateDownload::unusableFolder_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("parent is a regular file") << false;
    QTest::newRow("symbolic link as the private folder") << true;
}

void tst_UpdateDownload::unusableFolder()
{
    QFETCH(bool, link);
    const QString cache = m_work->filePath(QStringLiteral("cache"));
    if (link) {
        QVERIFY(QDir().mkpath(cache));
        // The folder the link leads to exists and is writable, so following the link would work;
        // the manager has to refuse it for being a link.
        QVERIFY(QDir().mkpath(m_work->filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(m_work->filePath(QStringLiteral("elsewhere")), cache + QStringLiteral("/tolmar-update")));
    } else {
        QVERIFY(writeFile(cache, "a file"));
    }
    // In the regular-file row the cache path leads through a file, so no folder can be created
    // below it. The variable is set before the manager is made, so its folders come from here from
    // the start.
    ScopedEnv env("XDG_CACHE_HOME", link ? cache : cache + QStringLiteral("/below"));
    auto manager = makeManager();
    QVERIFY(offer(*manager, manifestOf(goodEntries())));
    serveNewFiles();
    Outcome outcome(manager.get());
    QVERIFY(runDownload(*manager, outcome));
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.firstError(), QStringLiteral("Write failed: %1").arg(manager->stagingDir()));
    // Nothing may have been written through the link. In the other row this folder was never made,
    // and a missing folder lists as empty.
    QCOMPARE(QDir(m_work->filePath(QStringLiteral("elsewhere"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

// An empty message marks the one row that succeeds. The two rows without a usable download do have
// an updater, so the missing download alone is what stops them.
void tst_UpdateDownload::apply_data()
{
    QTest::addColumn<bool>("updater");
    QTest::addColumn<QString>("download"); // "none", "failed", "finished"
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("message");
    const QString noDownload = QStringLiteral("No verified download to install");
    // Holds just the start of the message, because the install folder does not exist yet when the
    // rows are built; apply() adds the path.
    QTest::newRow("no updater") << false << "finished" << true << "Updater not found: ";
    QTest::newRow("before a download") << true << "none" << true << noDownload;
    QTest::newRow("after a failed download") << true << "failed" << true << noDownload;
    QTest::newRow("launcher fails") << true << "finished" << false << "Failed to start updater";
    QTest::newRow("finished download") << true << "finished" << true << QString();
}

void tst_UpdateDownload::apply()
{
    QFETCH(bool, updater);
    QFETCH(QString, download);
    QFETCH(bool, starts);
    QFETCH(QString, message);

    // Nothing hands this object to the manager: while it exists, starts of the updater are noted
    // in its calls, with detachedSucceeds as their outcome.
    RecordingHelperLauncher launcher;
    launcher.detachedSucceeds = starts;
    const QString updaterFile = m_installDir->filePath(QStringLiteral("norix-updater"));
    // The file is not made executable. Being there is enough, since the recording launcher does
    // not run it.
    if (updater)
        QVERIFY(writeFile(updaterFile, "#!/bin/sh\n"));
    if (message.startsWith(QLatin1String("Updater not found")))
        message += updaterFile;

    auto manager = makeManager();
    const QJsonObject manifest = manifestOf(goodEntries());
    QVERIFY(offer(*manager, manifest));
    serveNewFiles();
    if (download == QLatin1String("failed"))
        m_server->setReply(filePath(newFiles.at(1).first), "broken");
    if (download != QLatin1String("none")) {
        Outcome outcome(manager.get());
        QVERIFY(runDownload(*manager, outcome));
    }

    // Made after the download, so the error of the failed download is not counted together with
    // the one from applyUpdate().
    QSignalSpy errors(manager.get(), &UpdateManager::updateError);
    manager->applyUpdate();
    if (!message.isEmpty()) {
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        QCOMPARE(m_quits, 0);
        // Just the failing launcher was reached at all; the other refusals come before any start.
        // The application does not quit in any of these cases, as it would be gone without an
        // updater to bring it back.
        QCOMPARE(launcher.calls.size(), message == QLatin1String("Failed to start updater") ? 1 : 0);
        return;
    }
    QCOMPARE(errors.size(), 0);
    QCOMPARE(m_quits, 1);
    QCOMPARE(launcher.calls.size(), 1);
    const RecordingHelperLauncher::Call call = launcher.calls.first();
    QVERIFY(call.detached);
    QCOMPARE(call.program, updaterFile);
    QCOMPARE(call.workingDirectory, QDir::currentPath());
    // The updater receives five option and value pairs in this order. The process id and the
    // command name this very program, the one to be replaced.
    QCOMPARE(call.arguments,
             (QStringList{QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid()),
                          QStringLiteral("--dir"), m_installDir->path(), QStringLiteral("--stage"),
                          manager->stagingDir(), QStringLiteral("--backup"), manager->backupDir(),
                          QStringLiteral("--command"), QCoreApplication::applicationFilePath()}));
    QVERIFY(QFileInfo(manager->backupDir()).isDir());
    // The updater finds the list of files beside them in the staging folder, so the manifest has
    // to be written there before the start.
    const QJsonObject staged =
        QJsonDocument::fromJson(readFile(manager->stagingDir() + QStringLiteral("/manifest.json"))).object();
    QCOMPARE(staged.value(QStringLiteral("files")), manifest.value(QStringLiteral("files")));
}

void tst_UpdateDownload::applyStartsRealUpdater()
{
    const QString out = m_work->filePath(QStringLiteral("arguments.txt"));
    const QString updaterFile = m_installDir->filePath(QStringLiteral("norix-updater"));
    // The script writes its arguments one per line to a .part file and then renames it. The rename
    // happens in one step, so once the final name exists the content is complete.
    QVERIFY(writeFile(updaterFile, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out.toUtf8() + ".part\"\nmv \""
                                       + out.toUtf8() + ".part\" \"" + out.toUtf8() + "\"\n"));
    // No recording launcher stands in here and the script really runs, so it needs the permission
    // to execute.
    QVERIFY(QFile::setPermissions(updaterFile, QFile::permissions(updaterFile) | QFile::ExeOwner));

    auto manager = makeManager();
    QVERIFY(offer(*manager, manifestOf(goodEntries())));
    serveNewFiles();
    Outcome outcome(manager.get());
    QVERIFY(runDownload(*manager, outcome));
    manager->applyUpdate();
    QCOMPARE(m_quits, 1);
    // The updater is detached and runs on its own time, so its output has to be waited for.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 20000));
    const QStringList arguments = QString::fromUtf8(readFile(out)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(arguments.size(), 10);
    // Five pairs make ten arguments; index 5 is the value after --stage.
    QCOMPARE(arguments.at(5), manager->stagingDir());
}

void tst_UpdateDownload::installPending_data()
{
    QTest::addColumn<bool>("dotDot");
    QTest::newRow("dot-dot member") << true;
    QTest::newRow("link and updater") << false;
}

void tst_UpdateDownload::installPending()
{
    QFETCH(bool, dotDot);
    QList<QPair<QString, QByteArray>> files{{QStringLiteral("tolmar.exe"), "new program"},
                                            {QStringLiteral("plugins/a.so"), "plugin"},
                                            {QStringLiteral("norix-updater"), "new updater"}};
    // Renames plugins/a.so to ../plugins/a.so inside the archive alone, a member that would land
    // beside the install folder.
    const QStringList extra = dotDot ? QStringList{QStringLiteral("--transform"), QStringLiteral("s,^plugins,../plugins,")}
                                     : QStringList{};
    // In the link row the bytes are not used: the call is made for the source folder it leaves
    // behind, with linked.exe in it, from which the archive is then built.
    const QByteArray body = package(files, extra, dotDot ? QString() : QStringLiteral("linked.exe"));
    QVERIFY(!body.isEmpty() || !dotDot);
    // The link member is added on its own, since package() only lists the regular files.
    const QString archive = m_work->filePath(QStringLiteral("pending.tar.gz"));
    if (dotDot) {
        QVERIFY(writeFile(archive, body));
    } else {
        QVERIFY(runTar({QStringLiteral("-czf"), archive, QStringLiteral("tolmar.exe"), QStringLiteral("plugins/a.so"),
                        QStringLiteral("norix-updater"), QStringLiteral("linked.exe")},
                       m_work->filePath(QStringLiteral("package-source"))));
    }
    QVERIFY(writeFile(m_installDir->filePath(QStringLiteral("norix-updater")), "old updater"));
    {
        // The block ends the life of this QSettings, which writes the values out before the
        // manager looks for them. They stand for what an earlier run recorded after its download.
        QSettings settings = nativeSettings();
        settings.setValue(keys::UpdatePendingFullPackage, archive);
        settings.setValue(keys::UpdatePendingVersion, QStringLiteral("0.4.0"));
    }

    auto manager = makeManager();
    // No offer and no server are involved: the settings and the archive are all this step needs.
    manager->installPendingUpdate();
    QSettings settings = nativeSettings();
    QVERIFY(!settings.contains(keys::UpdatePendingFullPackage));
    QVERIFY(!manager->hasPendingUpdate());
    // The package brings an updater of its own, yet the installed one stays as it was in both
    // rows.
    QCOMPARE(readFile(m_installDir->filePath(QStringLiteral("norix-updater"))), QByteArray("old updater"));
    QVERIFY(!QFileInfo(m_installDir->filePath(QStringLiteral("linked.exe"))).exists());
    // exists() follows a link and is false for a broken one, so the link itself has to be ruled
    // out separately.
    QVERIFY(!QFileInfo(m_installDir->filePath(QStringLiteral("linked.exe"))).isSymLink());
    // One member with a bad path rejects the whole package: even tolmar.exe, whose own name is
    // fine, is not installed.
    if (dotDot) {
        QVERIFY(!QFileInfo::exists(m_installDir->filePath(QStringLiteral("tolmar.exe"))));
        QVERIFY(!QFileInfo::exists(m_installDir->filePath(QStringLiteral("plugins/a.so"))));
    } else {
        QCOMPARE(readFile(m_installDir->filePath(QStringLiteral("tolmar.exe"))), QByteArray("new program"));
        QCOMPARE(readFile(m_installDir->filePath(QStringLiteral("plugins/a.so"))), QByteArray("plugin"));
        // The archive is deleted once it has been installed.
        QVERIFY(!QFileInfo::exists(archive));
    }
}

// A member larger than its signed size on the listing's first line stops the listing there: tar,
// wrapped here to go on running after that line as it would through a package that unpacks to
// gigabytes, is not waited for.
void tst_UpdateDownload::listingStopsAtFirstContradiction()
{
    const QJsonObject manifest = manifestOf(goodEntries());
    QVERIFY(writeFile(m_installDir->filePath(QStringLiteral("manifest.json")), QJsonDocument(manifest).toJson()));
    QList<QPair<QString, QByteArray>> files = newFiles;
    // Makes the first member 2224 bytes long where the manifest signs 1200, so the first line of
    // the listing already contradicts it.
    files[0].second += QByteArray(1024, '\0');
    const QByteArray body = package(files);
    QVERIFY(!body.isEmpty());
    std::unique_ptr<ScopedEnv> path;
    // A call that starts with --numeric-owner is the listing: the wrapper passes on one line and
    // then sleeps for 600 seconds. Any other call goes straight to the real tar.
    QVERIFY(wrapTar(QStringLiteral("case \"$1\" in --numeric-owner) '%1' \"$@\" | head -n 1; exec sleep 600;; esac\n"
                                   "exec '%1' \"$@\"\n"),
                    path));
    m_server->setReply(packagePath, body);

    auto manager = makeManager();
    QVERIFY(offer(*manager, manifest, sha(body)));
    Outcome outcome(manager.get());
    manager->downloadUpdate();
    // The limit of 10 seconds is far below the wrapper's sleep, so an error in time proves that
    // the manager did not wait for tar to end. runDownload() would allow 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.errors.size(), 1, 10000);
    QCOMPARE(outcome.firstError(), QStringLiteral("Full package SHA256 mismatch"));
    QCOMPARE(outcome.complete.size(), 0);
    QVERIFY(!nativeSettings().contains(keys::UpdatePendingFullPackage));
}

// A package with a read-only folder leaves no extraction folder behind, so the next update finds
// it empty. Permissions hold only for an ordinary user: run as root, the test runs in a copy of
// this program that gave up root first.
void tst_UpdateDownload::readOnlyFolderLeavesNothingBehind()
{
    if (::geteuid() == 0) {
        ScopedEnv leaks("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
        // The variable makes main() in the copy give up root and run this one test; its failure
        // output is shown as the reason here.
        const ChildRun child = runSelf(UnprivilegedChildVariable, QStringLiteral("readOnlyFolderLeavesNothingBehind"));
        QVERIFY2(child.succeeded(), qPrintable(child.errorOutput));
        return;
    }
    const QJsonObject manifest = manifestOf(goodEntries());
    QVERIFY(writeFile(m_installDir->filePath(QStringLiteral("manifest.json")), QJsonDocument(manifest).toJson()));
    // The files inside translations are already named one by one. Without --no-recursion the
    // folder member would bring its content a second time and the package would hold repeated
    // names.
    const QByteArray body = package(newFiles, {QStringLiteral("--no-recursion")}, QString(), QString(),
                                    QStringLiteral("translations"));
    QVERIFY(!body.isEmpty());
    m_server->setReply(packagePath, body);

    auto manager = makeManager();
    const QString extractDir = QFileInfo(manager->stagingDir()).absolutePath() + QStringLiteral("/norix-update-extract");
    // Files can't be deleted from a folder without write permission, so a plain removal would
    // leave the unpacked folder standing. The second round shows that an update after the first
    // still finds its way clear.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(offer(*manager, manifest, sha(body)));
        Outcome outcome(manager.get());
        QVERIFY(runDownload(*manager, outcome));
        QCOMPARE(outcome.firstError(), QString());
        QCOMPARE(outcome.complete.size(), 1);
        QVERIFY(!QFileInfo::exists(extractDir));
    }
}

namespace {

// Leaves root for the unprivileged user "nobody", for good; true when permissions apply now.
bool dropPrivileges()
{
    const uid_t nobody = 65534;
    // The order is fixed: groups first and the user last, because after setuid() the process no
    // longer has the right to change its groups. Called as root, setuid() replaces the real,
    // effective and saved user, so there is no way back.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        return false;
    // Changing the user makes the process undumpable, which the leak checker's thread stop needs.
    ::prctl(PR_SET_DUMPABLE, 1);
    return ::geteuid() == nobody;
}

} // namespace

// Runs either all tests, or, when the variable is set, a single one as an ordinary user.
// Privileges are dropped before the locations and the application object are made, so that what
// these create belongs to the new user.
int main(int argc, char** argv)
{
    // The QByteArray holds its own copy of the name, which stays usable after the variable is
    // removed below.
    const QByteArray childTest = qgetenv(UnprivilegedChildVariable);
    if (!childTest.isEmpty()) {
        // The exit code 3 makes the copy fail, so the parent's test fails too instead of passing
        // without having checked any permissions.
        if (!dropPrivileges())
            return 3;
        // The folders the parent made are root's: the copy makes its own.
        qunsetenv("TMPDIR");
        qunsetenv(UnprivilegedChildVariable);
    }
    UserLocations locations;
    QCoreApplication app(argc, argv);
    tst_UpdateDownload test;
    if (!childTest.isEmpty()) {
        // Replaces the arguments of the program by its name and the one test to run; the list ends
        // with a null pointer as argv does.
        char* arguments[] = {argv[0], const_cast<char*>(childTest.constData()), nullptr};
        return QTest::qExec(&test, 2, arguments);
    }
    return QTest::qExec(&test, argc, argv);
}
#include "tst_updatedownload.moc"
