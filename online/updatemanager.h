#pragma once

#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the update server whether a newer version exists, fetches the Ed25519-signed file manifest
// of that version, verifies it and works out which installed files differ from the new ones.
//
// Updates fail closed: an offer is made only with a manifest that verified against the public key
// set through setPublicKey(). A reply without a manifest address, a manifest that cannot be
// downloaded, does not verify, or names a path outside the install folder ends in one
// updateError() and no offer. The stored offer (version, notes, package fields) and its manifest
// are replaced together, only by a check whose own manifest verified; a refused check or one
// without an update leaves the earlier offer as it was. Several checks may run at once: each
// manifest reply is paired with the check reply that asked for it, never with a later one.
//
// Everything runs on the GUI thread. The server decides whether there is an update ("hasUpdate");
// the client compares no version numbers.
class UpdateManager : public QObject
{
    Q_OBJECT
public:
    // The identifiers sent with every check; they are the update server's contract.
    static inline const QString productId = QStringLiteral("tolmar");
    static inline const QString runningVersion = QStringLiteral("0.3.0");
    static inline const QString platformId = QStringLiteral("windows-x64");
    // Bounds of the check reply and the manifest: bytes, the time without data, the whole request.
    static constexpr qint64 maxReplyBytes = 16 * 1024 * 1024;
    static constexpr int transferTimeoutMs = 10000;
    static constexpr int requestDeadlineMs = 120000;

    // The update server and the manifest key fixed by the build (both empty unless a release set them).
    static QString buildUpdateServer();
    static QString buildPublicKey();

    explicit UpdateManager(QObject* parent = nullptr);

    void setUpdateServer(const QString& url);
    QString updateServer() const { return m_updateServer; }
    void setProduct(const QString& product);
    void setPlatform(const QString& platform);
    void setInstallDir(const QString& dir);
    void setCurrentVersion(const QString& version);
    // The Ed25519 public key as 44 Base64 characters; anything that does not decode to 32 bytes
    // makes every verification fail.
    void setPublicKey(const QString& base64);
    // Shorter bounds for tests: the time without data and the time of a whole request.
    void setTimeouts(int transferMs, int deadlineMs);

    // Starts one check; the answer comes as updateAvailable, noUpdateAvailable or updateError.
    void checkForUpdates();

    // "manifest.json" in the install folder, or an empty object when it is missing or invalid.
    QJsonObject loadLocalManifest() const;
    // Paths of the remote "files" whose digest differs from the local one (exact text), in order.
    static QStringList computeFileDiff(const QJsonObject& local, const QJsonObject& remote);
    // Sum of "size" over the manifest's entries whose path is listed; an entry listed twice counts twice.
    static qint64 computeIncrementalSize(const QJsonObject& manifest, const QStringList& files);
    // A size as the server writes it: a whole number or a numeric text; anything else is 0.
    static qint64 sizeValue(const QJsonValue& value);

    // Bounds of a download: a changed file may not pass its signed "size"; the full package is held
    // in memory whole and so has a fixed ceiling. The deadline covers one whole request.
    static constexpr qint64 maxPackageBytes = qint64(1024) * 1024 * 1024;
    static constexpr int fileTransferTimeoutMs = 30000;
    static constexpr int packageTransferTimeoutMs = 60000;
    static constexpr int downloadDeadlineMs = 30 * 60 * 1000;
    static constexpr int maxPackageFiles = 50000;

    // Downloads the stored offer: the changed files one at a time, or the full package when no
    // changed file is known. Does nothing while a download runs.
    void downloadUpdate();
    // Hands the finished, verified download of this run to "norix-updater" and quits.
    void applyUpdate();
    // Installs a full package saved by an earlier run straight into the install folder.
    void installPendingUpdate();

    // The private per-user folders of the update (see ensurePrivateRoot) and the updater program.
    QString stagingDir() const;
    QString backupDir() const;
    QString updaterPath() const;
    bool writeLocalManifest(const QJsonObject& manifest);
    static bool verifyFileSha256(const QString& path, const QString& expected);
    bool hasPendingUpdate() const;
    void skipVersion(const QString& version);
    // How applyUpdate ends the program once the updater runs; the default quits the event loop.
    void setQuitHandler(std::function<void()> quit);

    // The stored offer, from the last check whose manifest verified.
    QString latestVersion() const { return m_offer.latestVersion; }
    QString releaseNotes() const { return m_offer.releaseNotes; }
    bool isMandatory() const { return m_offer.mandatory; }
    QString fullPackageUrl() const { return m_offer.fullPackageUrl; }
    qint64 fullPackageSize() const { return m_offer.fullPackageSize; }
    QString fullPackageSha256() const { return m_offer.fullPackageSha256; }
    QJsonObject manifest() const { return m_manifest; }
    QString baseUrl() const { return m_baseUrl; }
    QStringList changedFiles() const { return m_changedFiles; }
    qint64 incrementalSize() const { return m_incrementalSize; }

Q_SIGNALS:
    void updateAvailable(QString version, QString notes, qlonglong size);
    void noUpdateAvailable();
    void updateError(QString message);
    void downloadProgress(qlonglong received, qlonglong total);
    void downloadComplete();
    void updateReady();

private Q_SLOTS:
    void onCheckReply(QNetworkReply* reply);
    void onManifestDownloaded(QNetworkReply* reply);
    void onFileDownloaded(QNetworkReply* reply, const QString& path, const QString& expectedSha256);
    void onFullPackageDownloaded(QNetworkReply* reply);

private:
    // What one check reply offered, held until its manifest verified.
    struct Offer
    {
        QString latestVersion;
        QString releaseNotes;
        bool mandatory = false;
        QString fullPackageUrl;
        qint64 fullPackageSize = 0;
        QString fullPackageSha256;
    };

    // One download's own copy of the offer, so a check that lands meanwhile cannot change it.
    struct Download
    {
        Offer offer;
        QJsonObject manifest;
        QString baseUrl;
        QStringList changedFiles;
        qint64 incrementalSize = 0;
        int fileIndex = 0;
        qint64 bytesDone = 0;
        bool running = false;
        bool finished = false;
    };

    static bool isWebAddress(const QUrl& url);
    QNetworkReply* get(const QUrl& url);
    QNetworkReply* download(const QUrl& url, int transferTimeoutMs, qint64 maxBytes);
    void downloadNextFile();
    void downloadFullPackage();
    void failDownload(const QString& message);
    void finishDownload();
    // The per-user folder holding the staging, backup and extraction folders; empty when it cannot
    // be made or is not a private folder of this user.
    QString ensurePrivateRoot() const;
    // Removes the folder and makes it again, empty; false when that fails.
    bool resetFolder(const QString& path) const;
    // Lists and extracts the package in the private extraction folder and compares it with the
    // verified manifest; the result comes to `done`, asynchronously.
    void checkPackage(const QString& packagePath, std::function<void(bool)> done);
    // The extracted files against the verified manifest, digest by digest.
    bool extractedTreeMatches(const QString& root) const;

    QNetworkAccessManager* m_network;
    QString m_updateServer;
    QString m_product;
    QString m_platform;
    QString m_installDir;
    QString m_currentVersion;
    QString m_publicKey;
    int m_transferTimeoutMs = transferTimeoutMs;
    int m_requestDeadlineMs = requestDeadlineMs;
    QJsonObject m_manifest;
    QString m_baseUrl;
    QStringList m_changedFiles;
    qint64 m_incrementalSize = 0;
    Offer m_offer;
    Download m_download;
    std::function<void()> m_quit;
    // Offers whose manifest is still on its way, by the manifest's reply.
    QHash<QNetworkReply*, Offer> m_pendingOffers;
};
