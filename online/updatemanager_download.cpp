#include "online/updatemanager.h"

#include "core/settingskeys.h"
#include "online/boundedreply.h"
#include "online/manifestsignature.h"
#include "online/tarlisting.h"
#include "platform/helperlauncher.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString stagingName = QStringLiteral("norix-update-staging");
const QString backupName = QStringLiteral("norix-update-backup");
const QString extractName = QStringLiteral("norix-update-extract");
const QString packageName = QStringLiteral("full-package.tar.gz");
const QString localManifestName = QStringLiteral("manifest.json");
const int tarTimeoutMs = 60000;
// A listing longer than this cannot belong to a package of at most maxPackageFiles members.
const qint64 maxListingBytes = 64 * 1024 * 1024;

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString privateRootPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tolmar-update");
}

// Writes `data` to `path` whole or not at all: a failed or short write removes the file again.
bool writeWhole(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const bool ok = file.write(data) == data.size() && file.flush();
    file.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

// True when `path` (which must exist) lies strictly below `folder`, both compared canonically.
bool liesInside(const QString& path, const QString& folder)
{
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    return !base.isEmpty() && target.startsWith(base + QLatin1Char('/'));
}

// The first manifest entry of each path, by path.
QHash<QString, QJsonObject> entriesByPath(const QJsonObject& manifest)
{
    QHash<QString, QJsonObject> entries;
    const QJsonArray files = manifest.value(QStringLiteral("files")).toArray();
    for (const QJsonValue& value : files) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(QStringLiteral("path")).toString();
        if (!entries.contains(path))
            entries.insert(path, entry);
    }
    return entries;
}

QString segmentEncoded(const QString& path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

QString trimmedSlashes(QString text)
{
    while (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QString UpdateManager::ensurePrivateRoot() const
{
    const QString root = privateRootPath();
    QDir().mkpath(QFileInfo(root).absolutePath());
    if (::mkdir(QFile::encodeName(root).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Checked without following a link: a link or someone else's folder here could redirect the
    // staged files of the updater.
    struct stat info {};
    if (::lstat(QFile::encodeName(root).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid()) {
        qWarning().noquote() << "[Update] Refusing update folder:" << root;
        return {};
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(root).constData(), 0700) != 0)
        return {};
    return root;
}

QString UpdateManager::stagingDir() const
{
    return privateRootPath() + QLatin1Char('/') + stagingName;
}

QString UpdateManager::backupDir() const
{
    return privateRootPath() + QLatin1Char('/') + backupName;
}

QString UpdateManager::updaterPath() const
{
    return platform::updaterProgramPath(m_installDir);
}

bool UpdateManager::resetFolder(const QString& path) const
{
    if (ensurePrivateRoot().isEmpty())
        return false;
    QDir folder(path);
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else if (folder.exists() && !folder.removeRecursively())
        return false;
    return QDir().mkpath(path);
}

void UpdateManager::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

QNetworkReply* UpdateManager::download(const QUrl& url, int transferTimeoutMs, qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = m_network->get(request);
    boundedreply::bound(reply, maxBytes, downloadDeadlineMs);
    return reply;
}

void UpdateManager::failDownload(const QString& message)
{
    m_download.running = false;
    m_download.finished = false;
    Q_EMIT updateError(message);
}

void UpdateManager::finishDownload()
{
    m_download.running = false;
    m_download.finished = true;
    Q_EMIT downloadComplete();
    Q_EMIT updateReady();
}

void UpdateManager::downloadUpdate()
{
    if (m_download.running)
        return;
    Download next;
    next.offer = m_offer;
    next.manifest = m_manifest;
    next.baseUrl = m_baseUrl;
    next.changedFiles = m_changedFiles;
    next.incrementalSize = m_incrementalSize;
    next.running = true;
    m_download = next;

    if (m_download.manifest.isEmpty() || m_download.changedFiles.isEmpty()) {
        downloadFullPackage();
        return;
    }
    // Emptied at every start, so no file of an earlier download reaches the updater with this
    // manifest.
    if (!resetFolder(stagingDir())) {
        failDownload(QStringLiteral("Write failed: %1").arg(stagingDir()));
        return;
    }
    downloadNextFile();
}

void UpdateManager::downloadNextFile()
{
    if (m_download.fileIndex >= m_download.changedFiles.size()) {
        qDebug().noquote() << "[Update] All files downloaded";
        finishDownload();
        return;
    }
    const QString path = m_download.changedFiles.at(m_download.fileIndex);
    const QJsonObject entry = entriesByPath(m_download.manifest).value(path);
    const QString expected = entry.value(QStringLiteral("sha256")).toString();
    const qint64 size = sizeValue(entry.value(QStringLiteral("size")));

    const QUrl url(QStringLiteral("%1/%2/%3")
                       .arg(m_updateServer, trimmedSlashes(m_download.baseUrl), segmentEncoded(path)));
    qDebug().noquote() << "[Update] Downloading:" << path;
    QNetworkReply* reply = download(url, fileTransferTimeoutMs, size);
    const qint64 done = m_download.bytesDone;
    const qint64 total = m_download.incrementalSize;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, done, total](qint64 received, qint64) { Q_EMIT downloadProgress(done + received, total); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, path, expected] { onFileDownloaded(reply, path, expected); });
}

void UpdateManager::onFileDownloaded(QNetworkReply* reply, const QString& path, const QString& expectedSha256)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        failDownload(QStringLiteral("Download failed: %1 - %2").arg(path, reply->errorString()));
        return;
    }
    const QByteArray body = reply->readAll();
    m_download.bytesDone += body.size();
    const QString actual = sha256Hex(body);
    if (expectedSha256.isEmpty() || expectedSha256 != actual) {
        failDownload(QStringLiteral("SHA256 mismatch: %1 (expected %2, got %3)")
                         .arg(path, expectedSha256.left(12), actual.left(12)));
        return;
    }

    const QString target = stagingDir() + QLatin1Char('/') + path;
    const QString folder = QFileInfo(target).absolutePath();
    if (!manifestsignature::isSafePath(path) || !QDir().mkpath(folder)
        || (folder != stagingDir() && !liesInside(folder, stagingDir())) || !writeWhole(target, body)) {
        failDownload(QStringLiteral("Write failed: %1").arg(target));
        return;
    }
    qDebug().noquote() << "[Update] Saved:" << path << "sha256 ok";
    ++m_download.fileIndex;
    downloadNextFile();
}

void UpdateManager::downloadFullPackage()
{
    const QString url = m_download.offer.fullPackageUrl;
    if (url.isEmpty()) {
        failDownload(QStringLiteral("No full package URL available"));
        return;
    }
    if (!resetFolder(stagingDir())) {
        failDownload(QStringLiteral("Cannot save full package"));
        return;
    }
    qDebug().noquote() << "[Update] Downloading full package:" << url;
    QNetworkReply* reply = download(QUrl(url), packageTransferTimeoutMs, maxPackageBytes);
    // Qt's closing report of an answer without a length gives the bytes received as the total;
    // the total stays unknown (-1) for every report of such an answer.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (!reply->header(QNetworkRequest::ContentLengthHeader).isValid())
            total = -1;
        Q_EMIT downloadProgress(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFullPackageDownloaded(reply); });
}

void UpdateManager::onFullPackageDownloaded(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        failDownload(QStringLiteral("Full package download failed: ") + reply->errorString());
        return;
    }
    QByteArray body = reply->readAll();
    const QString expected = m_download.offer.fullPackageSha256;
    if (expected.isEmpty() || expected != sha256Hex(body)) {
        failDownload(QStringLiteral("Full package SHA256 mismatch"));
        return;
    }
    // Written under a working name first: only a package whose contents match the signed manifest
    // gets the name the updater and installPendingUpdate look for.
    const QString target = stagingDir() + QLatin1Char('/') + packageName;
    const QString unchecked = target + QStringLiteral(".unchecked");
    const bool written = writeWhole(unchecked, body);
    body.clear();
    if (!written) {
        failDownload(QStringLiteral("Cannot save full package"));
        return;
    }
    checkPackage(unchecked, [this, unchecked, target](bool matches) {
        if (!matches) {
            QFile::remove(unchecked);
            failDownload(QStringLiteral("Full package SHA256 mismatch"));
            return;
        }
        QFile::remove(target);
        if (!QFile::rename(unchecked, target)) {
            QFile::remove(unchecked);
            failDownload(QStringLiteral("Cannot save full package"));
            return;
        }
        QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        settings.setValue(keys::UpdatePendingFullPackage, target);
        settings.setValue(keys::UpdatePendingVersion, m_download.offer.latestVersion);
        settings.sync();
        qDebug().noquote() << "[Update] Full package saved:" << target;
        finishDownload();
    });
}

void UpdateManager::checkPackage(const QString& packagePath, std::function<void(bool)> done)
{
    const QString root = ensurePrivateRoot();
    const QString extractDir = root + QLatin1Char('/') + extractName;
    if (root.isEmpty() || !resetFolder(extractDir)) {
        done(false);
        return;
    }
    // tar runs as a child; its end comes through its signals, bounded in time, and its output is
    // read with a bound.
    auto runTar = [this](const QStringList& arguments, const QString& dir,
                         std::function<void(bool, const QByteArray&)> next) {
        auto* tar = new QProcess(this);
        tar->setWorkingDirectory(dir);
        tar->setProcessChannelMode(QProcess::SeparateChannels);
        // The C locale makes the listing's escapes and time stamps the same on every machine.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        tar->setProcessEnvironment(environment);
        auto* timer = new QTimer(tar);
        timer->setSingleShot(true);
        auto output = std::make_shared<QByteArray>();
        auto ended = std::make_shared<bool>(false);
        auto finish = [tar, next, ended, output](bool ok) {
            if (*ended)
                return;
            *ended = true;
            tar->deleteLater();
            next(ok, *output);
        };
        connect(tar, &QProcess::readyReadStandardOutput, tar, [tar, output, finish] {
            output->append(tar->readAllStandardOutput());
            if (output->size() > maxListingBytes) {
                tar->kill();
                finish(false);
            }
        });
        connect(tar, &QProcess::readyReadStandardError, tar, [tar] { tar->readAllStandardError(); });
        connect(tar, &QProcess::finished, tar, [tar, output, finish](int code, QProcess::ExitStatus status) {
            output->append(tar->readAllStandardOutput());
            if (code != 0 || status != QProcess::NormalExit)
                qWarning().noquote() << "[Update] tar refused the package, exit code" << code;
            finish(code == 0 && status == QProcess::NormalExit);
        });
        connect(tar, &QProcess::errorOccurred, tar, [finish](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(false);
        });
        connect(timer, &QTimer::timeout, tar, [tar, finish] {
            qWarning().noquote() << "[Update] tar took too long";
            tar->kill();
            finish(false);
        });
        timer->start(tarTimeoutMs);
        tar->start(QStringLiteral("tar"), arguments);
    };

    // Listed first and judged by the listing alone: a member that would not match the manifest,
    // above all one larger than its signed size, is refused before tar writes anything.
    runTar(tarlisting::listArguments(packagePath), extractDir,
           [this, runTar, packagePath, extractDir, done](bool listed, const QByteArray& listing) {
               QList<tarlisting::Member> members;
               if (!listed || !tarlisting::parse(listing, maxPackageFiles * 2, &members)
                   || !listingMatchesManifest(members)) {
                   QDir(extractDir).removeRecursively();
                   done(false);
                   return;
               }
               runTar({QStringLiteral("-xzf"), packagePath, QStringLiteral("--no-same-owner"),
                       QStringLiteral("--no-same-permissions")},
                      extractDir, [this, extractDir, done](bool extracted, const QByteArray&) {
                          const bool matches = extracted && extractedTreeMatches(extractDir);
                          QDir(extractDir).removeRecursively();
                          done(matches);
                      });
           });
}

bool UpdateManager::listingMatchesManifest(const QList<tarlisting::Member>& members) const
{
    const QHash<QString, QJsonObject> expected = entriesByPath(m_download.manifest);
    QSet<QString> names;
    QSet<QString> files;
    for (const tarlisting::Member& member : members) {
        QString name = member.name;
        if (name.startsWith(QLatin1String("./")))
            name.remove(0, 2);
        if (member.type == 'd' && name.endsWith(QLatin1Char('/')))
            name.chop(1);
        if (name.isEmpty() || name == QLatin1String("."))
            continue;
        // Every name once and inside the folder.
        if (!manifestsignature::isSafePath(name) || names.contains(name)) {
            qWarning().noquote() << "[Update] Package member refused:" << name;
            return false;
        }
        names.insert(name);
        if (member.type == 'd')
            continue;
        // Links of either kind, devices and pipes have no place in a package of plain files.
        if (member.type != '-') {
            qWarning().noquote() << "[Update] Package member is not a plain file:" << name;
            return false;
        }
        if (name == localManifestName || name == localManifestName + QStringLiteral(".new")) {
            if (member.size > maxReplyBytes)
                return false;
            continue;
        }
        const auto entry = expected.constFind(name);
        if (entry == expected.constEnd() || member.size != sizeValue(entry->value(QStringLiteral("size")))) {
            qWarning().noquote() << "[Update] Package member differs from the manifest:" << name << member.size;
            return false;
        }
        files.insert(name);
    }
    return files.size() == expected.size();
}

bool UpdateManager::extractedTreeMatches(const QString& root) const
{
    const QHash<QString, QJsonObject> expected = entriesByPath(m_download.manifest);
    QSet<QString> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode))
            continue;
        // Links of either kind, devices and pipes have no place in a package of plain files.
        if (!S_ISREG(info.st_mode) || info.st_nlink > 1) {
            qWarning().noquote() << "[Update] Package member is not a plain file:" << relative;
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        if (relative == localManifestName || relative == localManifestName + QStringLiteral(".new")) {
            if (file.size() > maxReplyBytes
                || QJsonDocument::fromJson(file.read(maxReplyBytes)).object() != m_download.manifest)
                return false;
            continue;
        }
        const auto entry = expected.constFind(relative);
        if (entry == expected.constEnd())
            return false;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            return false;
        if (QString::fromLatin1(hash.result().toHex()) != entry->value(QStringLiteral("sha256")).toString())
            return false;
        found.insert(relative);
    }
    return found.size() == expected.size();
}

bool UpdateManager::writeLocalManifest(const QJsonObject& manifest)
{
    if (ensurePrivateRoot().isEmpty() || !QDir().mkpath(stagingDir()))
        return false;
    return writeWhole(stagingDir() + QLatin1Char('/') + localManifestName,
                      QJsonDocument(manifest).toJson(QJsonDocument::Indented));
}

void UpdateManager::applyUpdate()
{
    const QString updater = updaterPath();
    if (!QFileInfo(updater).isFile()) {
        Q_EMIT updateError(QStringLiteral("Updater not found: ") + updater);
        return;
    }
    if (!m_download.finished) {
        Q_EMIT updateError(QStringLiteral("No verified download to install"));
        return;
    }
    if (ensurePrivateRoot().isEmpty() || !QDir().mkpath(backupDir())) {
        Q_EMIT updateError(QStringLiteral("Write failed: %1").arg(backupDir()));
        return;
    }
    const QStringList arguments{QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid()),
                                QStringLiteral("--dir"), m_installDir,
                                QStringLiteral("--stage"), stagingDir(),
                                QStringLiteral("--backup"), backupDir(),
                                QStringLiteral("--command"), QCoreApplication::applicationFilePath()};
    qDebug().noquote() << "[Update] Starting updater:" << updater << arguments.join(QLatin1Char(' '));
    // The updater never reads a staging folder without the manifest its files belong to.
    if (!m_download.manifest.isEmpty() && !writeLocalManifest(m_download.manifest)) {
        Q_EMIT updateError(QStringLiteral("Write failed: %1").arg(stagingDir() + QLatin1Char('/') + localManifestName));
        return;
    }
    if (!platform::HelperLauncher::instance()->startDetached(updater, arguments, QDir::currentPath())) {
        Q_EMIT updateError(QStringLiteral("Failed to start updater"));
        return;
    }
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

bool UpdateManager::verifyFileSha256(const QString& path, const QString& expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex()) == expected;
}

bool UpdateManager::hasPendingUpdate() const
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    return !settings.value(keys::UpdatePendingFullPackage).toString().isEmpty();
}

void UpdateManager::skipVersion(const QString& version)
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.setValue(keys::UpdateSkippedVersion, version);
}

void UpdateManager::installPendingUpdate()
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    const QString package = settings.value(keys::UpdatePendingFullPackage).toString();
    const QString version = settings.value(keys::UpdatePendingVersion).toString();
    if (package.isEmpty() || !QFileInfo::exists(package)) {
        settings.remove(keys::UpdatePendingFullPackage);
        return;
    }
    qDebug().noquote() << "[Update] Installing pending full package:" << package << "version:" << version;

    const QString localManifest = QDir(m_installDir).filePath(localManifestName);
    if (QFileInfo::exists(localManifest)) {
        QFile::remove(localManifest + QStringLiteral(".bak"));
        QFile::copy(localManifest, localManifest + QStringLiteral(".bak"));
    }
    const QString extractDir = privateRootPath() + QLatin1Char('/') + extractName;
    if (!resetFolder(extractDir)) {
        qWarning().noquote() << "[Update] Cannot prepare extraction folder:" << extractDir;
        settings.remove(keys::UpdatePendingFullPackage);
        return;
    }

    QProcess tar;
    tar.setWorkingDirectory(extractDir);
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), package, QStringLiteral("--no-same-owner"),
                                      QStringLiteral("--no-same-permissions")});
    if (!tar.waitForFinished(tarTimeoutMs)) {
        tar.kill();
        tar.waitForFinished(1000);
        qWarning().noquote() << "[Update] tar extract timeout";
        QDir(extractDir).removeRecursively();
        settings.remove(keys::UpdatePendingFullPackage);
        return;
    }
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        qWarning().noquote() << "[Update] tar extract failed:" << QString::fromLocal8Bit(tar.readAllStandardError().left(4096));
        QDir(extractDir).removeRecursively();
        settings.remove(keys::UpdatePendingFullPackage);
        return;
    }

    int count = 0;
    QDirIterator it(extractDir, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(extractDir).relativeFilePath(source);
        if (relative.contains(QLatin1String(".."))) {
            qWarning().noquote() << "[Update] Path traversal detected, skipping:" << relative;
            continue;
        }
        if (relative == QLatin1String("norix-updater"))
            continue;
        // Only plain files are installed; a link is never followed.
        struct stat info {};
        if (::lstat(QFile::encodeName(source).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (!manifestsignature::isSafePath(relative))
            continue;
        if (++count > maxPackageFiles) {
            qWarning().noquote() << "[Update] Too many files in package, aborting at" << maxPackageFiles;
            break;
        }
        const QString target = QDir(m_installDir).filePath(relative);
        const QString folder = QFileInfo(target).absolutePath();
        QDir().mkpath(folder);
        if (QDir(folder) != QDir(m_installDir) && !liesInside(folder, m_installDir)) {
            qWarning().noquote() << "[Update] Failed to install:" << relative;
            continue;
        }
        QFile::remove(target);
        if (!QFile::rename(source, target)) {
            if (QFile::copy(source, target))
                QFile::remove(source);
            else
                qWarning().noquote() << "[Update] Failed to install:" << relative;
        }
    }
    if (count > maxPackageFiles)
        count = maxPackageFiles;

    QDir(extractDir).removeRecursively();
    QFile::remove(package);
    settings.remove(keys::UpdatePendingFullPackage);
    settings.remove(keys::UpdatePendingVersion);
    const QString newManifest = localManifest + QStringLiteral(".new");
    if (QFileInfo::exists(newManifest)) {
        QFile::remove(localManifest);
        QFile::rename(newManifest, localManifest);
    }
    qDebug().noquote() << "[Update] Full package installed:" << count << "files, version" << version;
}
