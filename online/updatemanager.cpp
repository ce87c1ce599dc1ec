/*
 * Configures the updater and carries out the first half of an update check. checkForUpdates()
 * sends the product, version and platform to the server, and onCheckReply() turns the JSON answer
 * into an Offer or ends the check with a signal. An accepted offer is not published here: it waits
 * in m_pendingOffers under the reply that fetches its manifest, and onManifestDownloaded() takes
 * over from there. The setters must have run before a check, which refuses to start while the
 * server, product, platform or version is empty.
 */
#include "online/updatemanager.h"

#include "online/boundedreply.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#ifndef TOLMAR_UPDATE_SERVER
#define TOLMAR_UPDATE_SERVER ""
#endif
#ifndef TOLMAR_UPDATE_PUBLIC_KEY
#define TOLMAR_UPDATE_PUBLIC_KEY ""
#endif

namespace {

// Qt ends a reply that exceeds this many redirects with an error, which then takes the normal
// error path.
const int maxRedirects = 5;

} // namespace

QString UpdateManager::buildUpdateServer()
{
    // The macro must expand to a string literal, because QStringLiteral builds its data at compile
    // time.
    return QStringLiteral(TOLMAR_UPDATE_SERVER);
}

QString UpdateManager::buildPublicKey()
{
    return QStringLiteral(TOLMAR_UPDATE_PUBLIC_KEY);
}

UpdateManager::UpdateManager(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void UpdateManager::setUpdateServer(const QString& url)
{
    // Stored without a trailing "/", since the paths are appended with their own.
    QString base = url;
    // "host//" becomes "host". A text of slashes alone becomes empty, which checkForUpdates()
    // reports as not configured.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_updateServer = base;
}

void UpdateManager::setProduct(const QString& product)
{
    m_product = product;
}

void UpdateManager::setPlatform(const QString& platform)
{
    m_platform = platform;
}

void UpdateManager::setInstallDir(const QString& dir)
{
    m_installDir = dir;
}

void UpdateManager::setCurrentVersion(const QString& version)
{
    m_currentVersion = version;
}

void UpdateManager::setPublicKey(const QString& base64)
{
    m_publicKey = base64;
}

void UpdateManager::setTimeouts(int transferMs, int deadlineMs)
{
    m_transferTimeoutMs = transferMs;
    m_requestDeadlineMs = deadlineMs;
}

QNetworkReply* UpdateManager::get(const QUrl& url)
{
    QNetworkRequest request(url);
    // This timeout restarts whenever data moves, so a reply that trickles in would never trigger
    // it. The deadline passed to bound() limits the whole request.
    request.setTransferTimeout(m_transferTimeoutMs);
    request.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply* reply = m_network->get(request);
    boundedreply::bound(reply, maxReplyBytes, m_requestDeadlineMs);
    return reply;
}

void UpdateManager::checkForUpdates()
{
    if (m_updateServer.isEmpty() || m_product.isEmpty() || m_platform.isEmpty() || m_currentVersion.isEmpty()) {
        Q_EMIT updateError(QStringLiteral("UpdateManager not configured"));
        return;
    }
    // One arg() call fills all four places in a single pass, so a "%1" inside a value is not
    // substituted again.
    const QUrl url(QStringLiteral("%1/api/v1/check?product=%2&version=%3&platform=%4")
                       .arg(m_updateServer, m_product, m_currentVersion, m_platform));
    qDebug().noquote() << "[Update] Checking:" << url.toString();
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onCheckReply(reply); });
}

qint64 UpdateManager::sizeValue(const QJsonValue& value)
{
    qint64 size = -1;
    if (value.isDouble()) {
        // A JSON number with a fraction, such as 12.5, yields the default -1 and so ends as 0. The
        // text " 1024 " gives 1024, while "12kb" gives 0.
        size = value.toInteger(-1);
    } else if (value.isString()) {
        bool ok = false;
        size = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            size = -1;
    }
    // A size is never negative; a negative one is as unusable as text.
    return size < 0 ? 0 : size;
}

bool UpdateManager::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A relative address has an empty scheme and is refused as well.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void UpdateManager::onCheckReply(QNetworkReply* reply)
{
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "[Update] Check failed:" << reply->errorString();
        Q_EMIT updateError(reply->errorString());
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QJsonValue hasUpdate = answer.value(QStringLiteral("hasUpdate"));
    // Only the JSON value true counts; the text "true", the number 1 or a body that is not a JSON
    // object all end as no update.
    if (!hasUpdate.isBool() || !hasUpdate.toBool()) {
        qDebug().noquote() << "[Update] No update available";
        Q_EMIT noUpdateAvailable();
        return;
    }

    Offer offer;
    offer.latestVersion = answer.value(QStringLiteral("latestVersion")).toString();
    offer.releaseNotes = answer.value(QStringLiteral("releaseNotes")).toString();
    offer.mandatory = answer.value(QStringLiteral("mandatory")).toBool();
    offer.fullPackageUrl = answer.value(QStringLiteral("fullPackageUrl")).toString();
    offer.fullPackageSize = sizeValue(answer.value(QStringLiteral("fullPackageSize")));
    offer.fullPackageSha256 = answer.value(QStringLiteral("fullPackageSha256")).toString();

    // Without a signed manifest nothing the server said can be trusted, the package included.
    const QString manifestUrl = answer.value(QStringLiteral("manifestUrl")).toString();
    if (manifestUrl.isEmpty()) {
        qDebug().noquote() << "[Update] No manifest offered for" << offer.latestVersion;
        Q_EMIT updateError(QStringLiteral("Update manifest missing"));
        return;
    }
    // Both addresses come from the server: they may name web addresses, never a file of this
    // machine (the network layer would read "file:" addresses from disk, a FIFO among them).
    const QUrl manifestAddress(manifestUrl);
    if (!isWebAddress(manifestAddress)) {
        const QString reason = QStringLiteral("Protocol \"%1\" is not allowed").arg(manifestAddress.scheme());
        qDebug().noquote() << "[Update] Manifest download failed:" << reason;
        Q_EMIT updateError(QStringLiteral("Manifest download failed: %1").arg(reason));
        return;
    }
    const QUrl packageAddress(offer.fullPackageUrl);
    // An empty package address is let through, since an update by changed files does not need it;
    // downloadFullPackage() reports it if it turns out to be needed.
    if (!offer.fullPackageUrl.isEmpty() && !isWebAddress(packageAddress)) {
        const QString reason = QStringLiteral("Protocol \"%1\" is not allowed").arg(packageAddress.scheme());
        qDebug().noquote() << "[Update] Package address refused:" << reason;
        Q_EMIT updateError(QStringLiteral("Package address refused: %1").arg(reason));
        return;
    }
    QNetworkReply* manifestReply = get(manifestAddress);
    // The finished signal comes later from the event loop, so the offer is stored before the
    // manifest handler can run.
    m_pendingOffers.insert(manifestReply, offer);
    connect(manifestReply, &QNetworkReply::finished, this,
            [this, manifestReply] { onManifestDownloaded(manifestReply); });
}
