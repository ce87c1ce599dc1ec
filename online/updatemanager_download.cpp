/*
 * Downloads an offered update, checks it against the verified manifest and hands it to the updater
 * program, or installs a saved package directly. downloadUpdate() copies the offer into m_download
 * and then fetches either the changed files in turn or one full package, which tar lists and
 * extracts for comparison. Both ways end in finishDownload() or failDownload(), and applyUpdate()
 * starts the updater only after the former. Staging, backup and extraction folders share one
 * private root, which must pass ensurePrivateRoot() before it is used. Full packages are also
 * recorded in QSettings, where installPendingUpdate() finds them in a later run.
 */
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
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString stagingName = QStringLiteral("norix-update-staging");
const QString backupName = QStringLiteral("norix-update-backup");
const QString extractName = QStringLiteral("norix-update-extract");
const QString packageName = QStringLiteral("full-package.tar.gz");
const QString localManifestName = QStringLiteral("manifest.json");
// Each tar run gets this time for itself, so listing and extracting a package may take up to twice
// as long together.
const int tarTimeoutMs = 60000;
// A listing line is a mode, owner, size, time and one quoted name; no honest one comes near this.
const qint64 maxListingLineBytes = 64 * 1024;

// The digest is lower-case hex and callers compare it as exact text, so an upper-case digest in a
// manifest does not match.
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
    // write() only fills QFile's buffer; flush() hands it to the system, so a full disk shows up
    // here while the result can still be reported. Empty data succeeds, as 0 bytes written equals
    // its size.
    const bool ok = file.write(data) == data.size() && file.flush();
    file.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

// True when `path` (which must exist) lies strictly below `folder`, both compared canonically.
bool liesInside(const QString& path, const QString& folder)
{
    // Canonical paths have their links resolved and are empty for something that does not exist.
    // The added "/" keeps "/a/stage2" from passing as inside "/a/stage", and it also means that a
    // folder does not lie inside itself.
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
        // Keeping the first entry gives the download, the listing check and the tree comparison
        // the same digest and size for a repeated path. The map's size is then the number of
        // distinct paths.
        if (!entries.contains(path))
            entries.insert(path, entry);
    }
    return entries;
}

// Makes every folder of the tree at `path` writable and searchable by its owner, then removes the
// tree. A package may carry a read-only folder; left behind, it would break every later update
// that needs the same folder empty. Links are neither followed nor changed.
bool removeTree(const QString& path)
{
    // A std::function is used because the lambda has to call itself by name. Capturing it by
    // reference works since it is only called while this function runs.
    const std::function<void(const QString&)> openUp = [&openUp](const QString& folder) {
        struct stat info {};
        const QByteArray name = QFile::encodeName(folder);
        if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        // The mask drops the file type bits and keeps the permission bits: 0555 becomes 0755. This
        // must come before the listing below, because a folder its owner cannot read would show no
        // children and they would stay closed.
        if ((info.st_mode & S_IRWXU) != S_IRWXU)
            ::chmod(name.constData(), (info.st_mode & 07777) | S_IRWXU);
        const QStringList children =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QString& child : children)
            openUp(folder + QLatin1Char('/') + child);
    };
    // The starting path is tested separately, since the NoSymLinks filter only covers the children
    // found below it.
    if (!QFileInfo(path).isSymLink())
        openUp(path);
    return QDir(path).removeRecursively();
}

// Judges a package's listing against the verified manifest one member at a time, so that tar can
// be stopped at the first line that contradicts it: plain files and folders only, every name
// once and safe, exactly the manifest's files, each with its signed size.
class ListingJudge
{
public:
    ListingJudge(const QHash<QString, QJsonObject>& expected, int maxMembers)
        : m_expected(expected)
        , m_maxMembers(maxMembers)
    {
    }

    bool accept(const tarlisting::Member& member)
    {
        // Counting comes first, so folders and the package's root entry use up the limit too.
        if (++m_members > m_maxMembers) {
            qWarning().noquote() << "[Update] Package holds more than" << m_maxMembers << "members";
            return false;
        }
        // Names are brought to the manifest's form before any comparison: the file "./a/b" becomes
        // "a/b" and the folder "./a/" becomes "a". Only a folder loses its closing slash.
        QString name = member.name;
        if (name.startsWith(QLatin1String("./")))
            name.remove(0, 2);
        if (member.type == 'd' && name.endsWith(QLatin1Char('/')))
            name.chop(1);
        // This is the package's own root, stored as "./" or "."; it names nothing to check.
        if (name.isEmpty() || name == QLatin1String("."))
            return true;
        // Every name once and inside the folder.
        if (!manifestsignature::isSafePath(name) || m_names.contains(name)) {
            qWarning().noquote() << "[Update] Package member refused:" << name;
            return false;
        }
        // The normalised name is stored, so "a" and "./a" count as the same member, as do a file
        // "a" and a folder "a/".
        m_names.insert(name);
        // Folders need no manifest entry, and extractedTreeMatches() passes over them as well.
        if (member.type == 'd')
            return true;
        // Links of either kind, devices and pipes have no place in a package of plain files.
        if (member.type != '-') {
            qWarning().noquote() << "[Update] Package member is not a plain file:" << name;
            return false;
        }
        // A manifest carried in the package is limited only in size here; its contents are
        // compared after extraction. It is not added to m_files, which counts matched entries
        // alone.
        if (name == localManifestName || name == localManifestName + QStringLiteral(".new"))
            return member.size <= UpdateManager::maxReplyBytes;
        const auto entry = m_expected.constFind(name);
        // The end test must come first, as the iterator may not be read there. A size that
        // sizeValue() cannot use becomes 0, so only an empty member can match such an entry.
        if (entry == m_expected.constEnd()
            || member.size != UpdateManager::sizeValue(entry->value(QStringLiteral("size")))) {
            qWarning().noquote() << "[Update] Package member differs from the manifest:" << name << member.size;
            return false;
        }
        m_files.insert(name);
        return true;
    }

    bool acceptLine(const QByteArray& line)
    {
        tarlisting::Member member;
        if (!tarlisting::parseLine(line, &member)) {
            qWarning().noquote() << "[Update] Unreadable package listing line";
            return false;
        }
        return accept(member);
    }

    // Every file of the manifest was listed.
    bool complete() const { return m_files.size() == m_expected.size(); }

private:
    // Held by value, because the judge lives on in tar's callbacks after checkPackage() has
    // returned.
    QHash<QString, QJsonObject> m_expected;
    int m_maxMembers;
    int m_members = 0;
    QSet<QString> m_names;
    // Holds only keys of m_expected, each once. That is why complete() can compare the two sizes
    // and need not look up every path.
    QSet<QString> m_files;
};

QString segmentEncoded(const QString& path)
{
    // Each segment is encoded alone so that the separators survive: "a b/c#1.txt" becomes
    // "a%20b/c%231.txt". Left as it is, the "#" would start a URL fragment and cut the name short.
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

// "/files/1/" becomes "files/1"; downloadNextFile() puts its own slashes around the result.
QString trimmedSlashes(QString text)
{
    while (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

// Returns the root path, or an empty string on failure, which callers must test before they build
// paths from it. It runs again before each use of the folders, so a root removed or altered in the
// meantime is made again, corrected or refused.
QString UpdateManager::ensurePrivateRoot() const
{
    const QString root = privateRootPath();
    QDir().mkpath(QFileInfo(root).absolutePath());
    // mkdir() sets the mode in the same step, so the folder is at no time open to other users. One
    // that exists already is not an error here; the checks below decide whether it may be used.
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
    // Brings an existing folder with a mode such as 0755 back to 0700. It also restores owner bits
    // that the umask removed from a new one.
    if ((info.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(root).constData(), 0700) != 0)
        return {};
    return root;
}

// Only computes the path; resetFolder() or writeLocalManifest() creates the folder.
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
    // The link test comes first because exists() follows links and would report a dangling one as
    // absent. Removing the link leaves its target alone.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else if (QFileInfo::exists(path) && !removeTree(path))
        return false;
    return QDir().mkpath(path);
}

void UpdateManager::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

// The parameter transferTimeoutMs hides the class constant of the same name, so the caller's value
// applies. Callers also choose the byte limit: the signed size for a single file, the fixed
// ceiling for a package.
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
    // The flags change before the signal, so a slot that calls downloadUpdate() from inside it is
    // not turned away as already running.
    m_download.running = false;
    m_download.finished = false;
    Q_EMIT updateError(message);
}

void UpdateManager::finishDownload()
{
    m_download.running = false;
    // Set before the signals because applyUpdate() tests it and may be called directly from a slot
    // of either one.
    m_download.finished = true;
    Q_EMIT downloadComplete();
    Q_EMIT updateReady();
}

void UpdateManager::downloadUpdate()
{
    if (m_download.running)
        return;
    // A fresh Download starts with fileIndex and bytesDone at 0 and finished false. An earlier
    // finished download thus stops counting as installable before its staged files are cleared.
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

// Starts one request and returns. The finished signal leads to onFileDownloaded(), which moves
// fileIndex on and calls this again, so the files follow one another through the event loop
// without deepening the stack.
void UpdateManager::downloadNextFile()
{
    if (m_download.fileIndex >= m_download.changedFiles.size()) {
        qDebug().noquote() << "[Update] All files downloaded";
        finishDownload();
        return;
    }
    const QString path = m_download.changedFiles.at(m_download.fileIndex);
    // A path without an entry gives an empty digest here, which onFileDownloaded() refuses.
    const QJsonObject entry = entriesByPath(m_download.manifest).value(path);
    const QString expected = entry.value(QStringLiteral("sha256")).toString();
    const qint64 size = sizeValue(entry.value(QStringLiteral("size")));

    // The base path is appended to the configured server, so changed files are requested from
    // there. All values go in with one arg() call, since chained calls could take a "%20" from
    // segmentEncoded() for a place marker.
    const QUrl url(QStringLiteral("%1/%2/%3")
                       .arg(m_updateServer, trimmedSlashes(m_download.baseUrl), segmentEncoded(path)));
    qDebug().noquote() << "[Update] Downloading:" << path;
    QNetworkReply* reply = download(url, fileTransferTimeoutMs, size);
    // Captured by value as the sum of the files before this one. With 300 bytes done, 50 received
    // and a total of 1000, listeners hear 350 of 1000.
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
    // The digest is checked while the body is still only in memory, so a file that does not match
    // never reaches the staging folder.
    if (expectedSha256.isEmpty() || expectedSha256 != actual) {
        failDownload(QStringLiteral("SHA256 mismatch: %1 (expected %2, got %3)")
                         .arg(path, expectedSha256.left(12), actual.left(12)));
        return;
    }

    const QString target = stagingDir() + QLatin1Char('/') + path;
    const QString folder = QFileInfo(target).absolutePath();
    // The order matters. The path is judged before mkpath() creates anything from it, and
    // liesInside() needs the folder to exist. A top-level file has the staging folder itself as
    // its folder, which liesInside() would deny, hence the separate comparison.
    if (!manifestsignature::isSafePath(path) || !QDir().mkpath(folder)
        || (folder != stagingDir() && !liesInside(folder, stagingDir())) || !writeWhole(target, body)) {
        failDownload(QStringLiteral("Write failed: %1").arg(target));
        return;
    }
    qDebug().noquote() << "[Update] Saved:" << path << "sha256 ok";
    // Advances only after the file is checked and saved, so reaching the end of the list means
    // that every changed file is staged.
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
    // Clears the files of an earlier download, so the staging folder holds nothing but this
    // package.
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
    // This digest came with the check reply and not from the signed manifest, so a match only
    // shows that the announced bytes arrived. The comparison with the manifest follows in
    // checkPackage().
    if (expected.isEmpty() || expected != sha256Hex(body)) {
        failDownload(QStringLiteral("Full package SHA256 mismatch"));
        return;
    }
    // Written under a working name first: only a package whose contents match the signed manifest
    // gets the name the updater and installPendingUpdate look for.
    const QString target = stagingDir() + QLatin1Char('/') + packageName;
    const QString unchecked = target + QStringLiteral(".unchecked");
    const bool written = writeWhole(unchecked, body);
    // Frees the package's memory, up to 1 GiB, before tar starts; the check reads the saved file
    // instead.
    body.clear();
    if (!written) {
        failDownload(QStringLiteral("Cannot save full package"));
        return;
    }
    // The answer usually comes after this function has returned. Until then m_download.running
    // stays true, which keeps downloadUpdate() from emptying the staging folder or replacing the
    // manifest under the running check.
    checkPackage(unchecked, [this, unchecked, target](bool matches) {
        if (!matches) {
            QFile::remove(unchecked);
            failDownload(QStringLiteral("Full package SHA256 mismatch"));
            return;
        }
        // QFile::rename() does not overwrite, so a file with the final name has to go first.
        QFile::remove(target);
        if (!QFile::rename(unchecked, target)) {
            QFile::remove(unchecked);
            failDownload(QStringLiteral("Cannot save full package"));
            return;
        }
        QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        // Recorded only once the package has its final name, so the setting does not point to an
        // unchecked file. sync() writes it out now, ahead of a possible quit.
        settings.setValue(keys::UpdatePendingFullPackage, target);
        settings.setValue(keys::UpdatePendingVersion, m_download.offer.latestVersion);
        settings.sync();
        qDebug().noquote() << "[Update] Full package saved:" << target;
        finishDownload();
    });
}

// Works in stages joined by callbacks: tar lists the package, a ListingJudge checks each line, tar
// extracts, and extractedTreeMatches() compares the files on disk. A failed stage skips the rest
// and answers false. The extraction folder is removed again whatever the comparison says, since
// the package itself is what gets kept.
void UpdateManager::checkPackage(const QString& packagePath, std::function<void(bool)> done)
{
    const QString root = ensurePrivateRoot();
    const QString extractDir = root + QLatin1Char('/') + extractName;
    // Testing root first matters: with an empty root, extractDir would name a folder directly
    // under "/".
    if (root.isEmpty() || !resetFolder(extractDir)) {
        done(false);
        return;
    }
    // tar runs as a child; its end comes through its signals, bounded in time. Its output, when
    // asked for, goes line by line to `onLine`, which stops tar by answering false.
    using LineCheck = std::function<bool(const QByteArray&)>;
    // Returns as soon as tar is started; `next` receives true only for a normal exit with code 0
    // and no refused line. Without an `onLine` the output is thrown away.
    auto runTar = [this](const QStringList& arguments, const QString& dir, LineCheck onLine,
                         std::function<void(bool)> next) {
        auto* tar = new QProcess(this);
        tar->setWorkingDirectory(dir);
        tar->setProcessChannelMode(QProcess::SeparateChannels);
        // The C locale makes the listing's escapes and time stamps the same on every machine.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        tar->setProcessEnvironment(environment);
        auto* timer = new QTimer(tar);
        timer->setSingleShot(true);
        // Buffer and flag are shared pointers because the lambdas below are copied into several
        // connections and outlive this call, yet must all see the same state.
        auto pending = std::make_shared<QByteArray>();
        auto ended = std::make_shared<bool>(false);
        auto finish = [tar, next, ended](bool ok) {
            // Killing tar makes it emit finished later, and a timeout may coincide with a refusal.
            // The flag lets only the first outcome reach `next`.
            if (*ended)
                return;
            *ended = true;
            // A tar that is stopped early goes once it has ended, never while it still runs.
            if (tar->state() == QProcess::NotRunning) {
                tar->deleteLater();
            } else {
                tar->kill();
                connect(tar, &QProcess::finished, tar, &QObject::deleteLater);
            }
            next(ok);
        };
        // False once a line was refused (tar is then stopped) or the unfinished line is too long.
        auto takeLines = [tar, pending, onLine, finish](bool atEnd) {
            // Output arrives in arbitrary pieces. If "ab\ncd" is followed by "e\n", the first call
            // passes on "ab" and keeps "cd", and the second passes on "cde".
            pending->append(tar->readAllStandardOutput());
            if (!onLine) {
                pending->clear();
                return true;
            }
            qsizetype start = 0;
            for (qsizetype newline = pending->indexOf('\n'); newline >= 0; newline = pending->indexOf('\n', start)) {
                const QByteArray line = pending->mid(start, newline - start);
                start = newline + 1;
                if (!line.isEmpty() && !onLine(line)) {
                    finish(false);
                    return false;
                }
            }
            pending->remove(0, start);
            // At the end, a last line without a line break is still judged. Before that it stays
            // in the buffer, as more of it may be on its way.
            const bool lastLineOk = !atEnd || pending->isEmpty() || onLine(*pending);
            // Applies to the unfinished rest, so output without line breaks cannot fill the
            // memory.
            if (pending->size() > maxListingLineBytes || !lastLineOk) {
                finish(false);
                return false;
            }
            return true;
        };
        connect(tar, &QProcess::readyReadStandardOutput, tar, [takeLines] { takeLines(false); });
        // Error output is read and dropped so that it does not pile up in QProcess's buffer.
        connect(tar, &QProcess::readyReadStandardError, tar, [tar] { tar->readAllStandardError(); });
        connect(tar, &QProcess::finished, tar, [tar, ended, takeLines, finish](int code, QProcess::ExitStatus status) {
            // takeLines(true) has to run before the exit code is judged, since output may still be
            // unread when tar ends. If it refuses a line, it has already called finish().
            if (*ended || !takeLines(true))
                return;
            if (code != 0 || status != QProcess::NormalExit)
                qWarning().noquote() << "[Update] tar refused the package, exit code" << code;
            finish(code == 0 && status == QProcess::NormalExit);
        });
        // A program that fails to start never emits finished, so this is the only end it has.
        // Other errors, such as a crash, are followed by finished and handled there.
        connect(tar, &QProcess::errorOccurred, tar, [finish](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(false);
        });
        connect(timer, &QTimer::timeout, tar, [tar, finish] {
            qWarning().noquote() << "[Update] tar took too long";
            finish(false);
        });
        timer->start(tarTimeoutMs);
        // Program and arguments are passed without a shell, so a path with spaces remains one
        // argument.
        tar->start(QStringLiteral("tar"), arguments);
    };

    // Listed first and judged line by line: a member that would not match the manifest, above all
    // one larger than its signed size, stops tar at once, before it writes anything.
    auto judge = std::make_shared<ListingJudge>(entriesByPath(m_download.manifest), maxPackageFiles * 2);
    // The judge admits 100000 members, twice maxPackageFiles, because folders count as well. The
    // callbacks hold copies of runTar, the judge and the paths, as checkPackage() has returned by
    // the time they run.
    runTar(tarlisting::listArguments(packagePath), extractDir,
           [judge](const QByteArray& line) { return judge->acceptLine(line); },
           [this, runTar, judge, packagePath, extractDir, done](bool listed) {
               // `listed` says that every line was acceptable; complete() adds that no file of the
               // manifest is absent, which no single line could show.
               if (!listed || !judge->complete()) {
                   removeTree(extractDir);
                   done(false);
                   return;
               }
               // The first option makes the files belong to the current user, the second applies
               // the umask to the stored modes.
               runTar({QStringLiteral("-xzf"), packagePath, QStringLiteral("--no-same-owner"),
                       QStringLiteral("--no-same-permissions")},
                      extractDir, LineCheck(), [this, extractDir, done](bool extracted) {
                          // m_download still holds the manifest used for the listing, because the
                          // download counts as running until `done` is called.
                          const bool matches = extracted && extractedTreeMatches(extractDir);
                          removeTree(extractDir);
                          done(matches);
                      });
           });
}

bool UpdateManager::extractedTreeMatches(const QString& root) const
{
    const QHash<QString, QJsonObject> expected = entriesByPath(m_download.manifest);
    QSet<QString> found;
    // Hidden and System are needed to see dot files, broken links and pipes; anything filtered out
    // here would escape the comparison. The iterator does not enter linked folders unless told to.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // lstat() describes a link itself and not its target. A hard link looks like a plain file
        // and only shows by a link count above 1.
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
        // The two manifests are compared as JSON objects, so spacing and key order do not matter
        // but every value does. installPendingUpdate() would place this file in the install
        // folder, so it may not differ from the verified one.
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
        // Hashes straight from the file in pieces, without loading it whole.
        if (!hash.addData(&file))
            return false;
        if (QString::fromLatin1(hash.result().toHex()) != entry->value(QStringLiteral("sha256")).toString())
            return false;
        found.insert(relative);
    }
    // Every path in `found` is also a key of `expected`, so equal sizes mean that no file is
    // missing. Extra files have already failed in the loop.
    return found.size() == expected.size();
}

// Writes into the staging folder, next to the files it describes, and not into the install folder.
// Staged files already there are kept.
bool UpdateManager::writeLocalManifest(const QJsonObject& manifest)
{
    if (ensurePrivateRoot().isEmpty() || !QDir().mkpath(stagingDir()))
        return false;
    return writeWhole(stagingDir() + QLatin1Char('/') + localManifestName,
                      QJsonDocument(manifest).toJson(QJsonDocument::Indented));
}

// Everything that can fail is done before the program quits, and each failure emits updateError()
// and leaves it running. The staged manifest must be written before the updater starts, and the
// updater must have started before the quit.
void UpdateManager::applyUpdate()
{
    const QString updater = updaterPath();
    if (!QFileInfo(updater).isFile()) {
        Q_EMIT updateError(QStringLiteral("Updater not found: ") + updater);
        return;
    }
    // True only after finishDownload(); a failed download or the start of a new one clears it.
    if (!m_download.finished) {
        Q_EMIT updateError(QStringLiteral("No verified download to install"));
        return;
    }
    if (ensurePrivateRoot().isEmpty() || !QDir().mkpath(backupDir())) {
        Q_EMIT updateError(QStringLiteral("Write failed: %1").arg(backupDir()));
        return;
    }
    // Option and value are separate list entries, so folders with spaces need no quoting. The
    // joined text below serves only the log.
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

// The expected digest must be lower-case hex; a file that cannot be opened counts as not matching.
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
    // Looks only at the stored setting; whether the package still exists is tested by
    // installPendingUpdate().
    return !settings.value(keys::UpdatePendingFullPackage).toString().isEmpty();
}

void UpdateManager::skipVersion(const QString& version)
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    // One version is remembered at a time; skipping another replaces it.
    settings.setValue(keys::UpdateSkippedVersion, version);
}

// Runs synchronously and blocks the caller while tar works. Each early return removes the
// pending-package setting, so a package that cannot be unpacked is not tried again at every start.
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
        // QFile::copy() refuses to overwrite, so an older backup is removed first.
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
    // Also false when tar could not be started, so this branch covers that case too.
    if (!tar.waitForFinished(tarTimeoutMs)) {
        tar.kill();
        // Gives the killed tar up to a second to end, so that it no longer writes into the folder
        // removed next.
        tar.waitForFinished(1000);
        qWarning().noquote() << "[Update] tar extract timeout";
        removeTree(extractDir);
        settings.remove(keys::UpdatePendingFullPackage);
        return;
    }
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        // At most 4096 bytes of tar's message go into the log.
        qWarning().noquote() << "[Update] tar extract failed:" << QString::fromLocal8Bit(tar.readAllStandardError().left(4096));
        removeTree(extractDir);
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
        // Files skipped above do not count. The counter rises before the test, so on the break it
        // stands one too high, at 50001.
        if (++count > maxPackageFiles) {
            qWarning().noquote() << "[Update] Too many files in package, aborting at" << maxPackageFiles;
            break;
        }
        const QString target = QDir(m_installDir).filePath(relative);
        const QString folder = QFileInfo(target).absolutePath();
        QDir().mkpath(folder);
        // The folder is created first because liesInside() needs it to exist. Resolving links
        // there catches a folder of the install tree that leads elsewhere; files directly in the
        // install folder are let through by the first comparison.
        if (QDir(folder) != QDir(m_installDir) && !liesInside(folder, m_installDir)) {
            qWarning().noquote() << "[Update] Failed to install:" << relative;
            continue;
        }
        // rename() and copy() do not replace an existing file. If the old target is a link, this
        // removes the link and leaves what it points to untouched.
        QFile::remove(target);
        if (!QFile::rename(source, target)) {
            // Tried when renaming fails; a copy leaves the source behind, so it is removed
            // separately.
            if (QFile::copy(source, target))
                QFile::remove(source);
            else
                qWarning().noquote() << "[Update] Failed to install:" << relative;
        }
    }
    // Takes back the one extra count of the break, so the log gives the number of files handled.
    if (count > maxPackageFiles)
        count = maxPackageFiles;

    removeTree(extractDir);
    QFile::remove(package);
    settings.remove(keys::UpdatePendingFullPackage);
    settings.remove(keys::UpdatePendingVersion);
    // A package may bring its manifest as "manifest.json.new", which the loop above has placed in
    // the install folder. It replaces the current one only after the files, and the old one goes
    // first because rename() does not overwrite.
    const QString newManifest = localManifest + QStringLiteral(".new");
    if (QFileInfo::exists(newManifest)) {
        QFile::remove(localManifest);
        QFile::rename(newManifest, localManifest);
    }
    qDebug().noquote() << "[Update] Full package installed:" << count << "files, version" << version;
}
