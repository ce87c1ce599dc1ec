/*
 * Decides whether a downloaded manifest may be offered as an update, and how much of it has to be
 * fetched. The reply handler pairs the reply with its stored offer, checks the signature, the
 * version and the paths in that order, and only then compares the manifest with the one in the
 * install folder. The comparison yields the changed paths, and the size is summed over those. The
 * result goes into members before the update is announced, while each refusal emits an error
 * instead.
 */
#include "online/updatemanager.h"

#include "online/manifestsignature.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>

#include <limits>

namespace {

// The local manifest is the program's own file, but it is still read with a bound.
const qint64 maxLocalManifestBytes = UpdateManager::maxReplyBytes;

QJsonArray filesOf(const QJsonObject& manifest)
{
    // A missing "files" member, or one that is not an array, gives an empty array, so such a
    // manifest has no changed files and a size of 0.
    return manifest.value(QStringLiteral("files")).toArray();
}

} // namespace

void UpdateManager::onManifestDownloaded(QNetworkReply* reply)
{
    // Deletion waits for the event loop, so the reply stays usable below and no return path has to
    // free it.
    reply->deleteLater();
    // Taking the offer out of the map here means that none of the early returns leaves an entry
    // behind for a finished reply.
    const Offer offer = m_pendingOffers.take(reply);
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "[Update] Manifest download failed:" << reply->errorString();
        Q_EMIT updateError(QStringLiteral("Manifest download failed: %1").arg(reply->errorString()));
        return;
    }

    // Text that does not parse, or whose top level is no object, becomes an empty object and goes
    // to the signature check; there is no separate parse error.
    const QJsonObject manifest = QJsonDocument::fromJson(reply->readAll()).object();
    if (!manifestsignature::verify(manifest, m_publicKey)) {
        qWarning().noquote() << "[Update] Manifest signature verification FAILED — rejecting update";
        Q_EMIT updateError(QStringLiteral("Manifest signature verification failed"));
        return;
    }
    qDebug().noquote() << "[Update] Manifest signature verified OK";

    // The check reply is not signed; the version it names counts only when the signed manifest
    // agrees, so a replayed older manifest cannot pass as a newer release.
    const QJsonValue signedVersion = manifest.value(QStringLiteral("version"));
    if (!signedVersion.isUndefined() && signedVersion.toString() != offer.latestVersion) {
        // A version written as a number reads as empty text in the comparison, so 2 does not match
        // an offer of "2". The variant is used here so that the message still shows the number.
        const QString reason = QStringLiteral("the server offers %1, the signed manifest is for %2")
                                   .arg(offer.latestVersion, signedVersion.toVariant().toString());
        qWarning().noquote() << "[Update] Version mismatch:" << reason;
        Q_EMIT updateError(QStringLiteral("Update version mismatch: %1").arg(reason));
        return;
    }

    // One path that could leave the install folder refuses the whole manifest.
    const QJsonArray files = filesOf(manifest);
    for (const QJsonValue& entry : files) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        if (!manifestsignature::isSafePath(path)) {
            qWarning().noquote() << "[Update] Unsafe path in manifest:" << path;
            Q_EMIT updateError(QStringLiteral("Unsafe path in manifest: %1").arg(path));
            return;
        }
    }

    const QStringList changed = computeFileDiff(loadLocalManifest(), manifest);
    const qint64 size = computeIncrementalSize(manifest, changed);
    // Members change only after the checks above have passed, so a refused manifest leaves the
    // earlier offer and file list as they were. The signal comes last, so directly connected slots
    // see the new state.
    m_offer = offer;
    m_manifest = manifest;
    m_baseUrl = manifest.value(QStringLiteral("baseUrl")).toString();
    m_changedFiles = changed;
    m_incrementalSize = size;
    qDebug().noquote() << "[Update] Incremental:" << changed.size() << "files," << size
                       << "bytes (full:" << offer.fullPackageSize << ")";
    Q_EMIT updateAvailable(offer.latestVersion, offer.releaseNotes, size);
}

QJsonObject UpdateManager::loadLocalManifest() const
{
    // An empty object is the answer for an unknown folder and for a missing or oversized file
    // alike; the diff then lists every remote file, which amounts to a full download.
    if (m_installDir.isEmpty())
        return {};
    QFile file(QDir(m_installDir).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxLocalManifestBytes)
        return {};
    // The read is bounded as well, because the file could grow after its size was checked.
    return QJsonDocument::fromJson(file.read(maxLocalManifestBytes)).object();
}

// Compares by path and digest text, both case-sensitive. With local a=1, b=2 and remote a=1, b=3,
// c=4 the result is b, c in the remote order. Files that exist only locally are not reported.
QStringList UpdateManager::computeFileDiff(const QJsonObject& local, const QJsonObject& remote)
{
    QHash<QString, QString> localDigests;
    const QJsonArray localFiles = filesOf(local);
    for (const QJsonValue& entry : localFiles) {
        const QJsonObject file = entry.toObject();
        localDigests.insert(file.value(QStringLiteral("path")).toString(),
                            file.value(QStringLiteral("sha256")).toString());
    }

    QStringList changed;
    const QJsonArray remoteFiles = filesOf(remote);
    for (const QJsonValue& entry : remoteFiles) {
        const QJsonObject file = entry.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        const auto found = localDigests.constFind(path);
        if (found == localDigests.constEnd() || *found != file.value(QStringLiteral("sha256")).toString())
            changed.append(path);
    }
    return changed;
}

qint64 UpdateManager::computeIncrementalSize(const QJsonObject& manifest, const QStringList& files)
{
    // The sum runs over the manifest's entries, so a path repeated in the list does not add its
    // size again.
    const QSet<QString> wanted(files.cbegin(), files.cend());
    qint64 total = 0;
    const QJsonArray entries = filesOf(manifest);
    for (const QJsonValue& entry : entries) {
        const QJsonObject file = entry.toObject();
        if (!wanted.contains(file.value(QStringLiteral("path")).toString()))
            continue;
        const qint64 size = sizeValue(file.value(QStringLiteral("size")));
        // Sizes come from outside; a sum past the range stays at its top instead of wrapping.
        total = size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + size;
    }
    return total;
}
