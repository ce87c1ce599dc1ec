/*
 * Runs an update manager over real HTTP against a server inside the test process and checks the
 * answers it signals. A check request returns a JSON reply, the reply names a manifest, and the
 * manifest must pass its signature, version and path checks before the offer is stored and
 * announced. Tests that expect traffic set the server's replies first, attach the signal spies,
 * start the check and then let the event loop run until an answer arrives. The server and the
 * signing key live for the whole run, while the request log and the install directory are renewed
 * before each table row. The last two tests call static functions directly and need no network.
 */
#include "online/manifestsignature.h"
#include "online/updatemanager.h"
#include "support/localhttpserver.h"
#include "support/signingkey.h"
#include "support/testenv.h"
#include "support/userlocations.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The paths are the keys that tie a reply set on the server to the requests later looked up there,
// so they must match what the manager asks for and what checkReply() names.
const QByteArray checkPath = "/api/v1/check";
const QByteArray manifestPath = "/manifests/0.4.0.json";
// 64 characters is the length of a SHA-256 digest in hex. Letters are used because they have an
// upper-case form, which the rows about digest case need.
const QString digestA = QString(64, QLatin1Char('a'));
const QString digestB = QString(64, QLatin1Char('b'));

// Takes its arguments unchecked, so the tables can also build entries with paths that must be
// refused.
QJsonObject fileEntry(const QString& path, const QString& sha256, qint64 size)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("sha256"), sha256}, {QStringLiteral("size"), size}};
}

// The manifest of version 0.4.0: two files, 1000 and 200 bytes.
QJsonObject sampleManifest()
{
    return {{QStringLiteral("baseUrl"), QStringLiteral("/files/0.4.0")},
            {QStringLiteral("version"), QStringLiteral("0.4.0")},
            {QStringLiteral("files"),
             QJsonArray{fileEntry(QStringLiteral("tolmar.exe"), digestA, 1000),
                        fileEntry(QStringLiteral("translations/tolmar_en_US.qm"), digestB, 200)}}};
}

// Works on a copy, so the caller's manifest keeps its files. The signature covers the file list,
// so callers swap the files first and sign afterwards.
QJsonObject withFiles(QJsonObject manifest, const QJsonArray& files)
{
    manifest.insert(QStringLiteral("files"), files);
    return manifest;
}

// Qt keeps object members sorted by key, so equal objects give the same bytes here whatever order
// they were built in.
QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The same members in reverse order, with spaces and line breaks the compact form does not have.
QByteArray reorderedAndSpaced(const QJsonObject& o)
{
    // keys() comes back sorted, so reversing it guarantees an order that the compact form never
    // has.
    QStringList keys = o.keys();
    std::reverse(keys.begin(), keys.end());
    QByteArray text = "{\n";
    for (const QString& key : keys) {
        const QJsonValue value = o.value(key);
        // A QJsonDocument holds only an object or an array, so a plain value is wrapped in an
        // array and the brackets are cut off again: "0.4.0" is written as ["0.4.0"], mid(1) drops
        // the first bracket and chopped(1) the last.
        QByteArray valueText = value.isObject()  ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented)
                               : value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                                 : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        // Keys are unique within an object, so comparing with the last key finds the final member,
        // which must have no comma after it. trimmed() removes the line break that the indented
        // writer appends.
        text += "   \"" + key.toUtf8() + "\" :  " + valueText.trimmed() + (key == keys.last() ? "\n" : ",\n");
    }
    return text + "}";
}

// Overwrites the signature without signing anything, which lets a table pair an intact manifest
// with a damaged signature.
QJsonObject withSignature(QJsonObject manifest, const QString& signature)
{
    manifest.insert(QStringLiteral("signature"), signature);
    return manifest;
}

QString signatureOf(const QJsonObject& manifest)
{
    return manifest.value(QStringLiteral("signature")).toString();
}

// Counts the three answers of the update manager.
struct Answers
{
    // The spies record from construction on, so this must exist before checkForUpdates() is
    // called: an unconfigured manager answers before that call returns.
    explicit Answers(UpdateManager* m)
        : available(m, &UpdateManager::updateAvailable)
        , none(m, &UpdateManager::noUpdateAvailable)
        , errors(m, &UpdateManager::updateError)
    {
    }
    // Tests wait on this sum instead of one spy, so an answer of the wrong kind ends the wait at
    // once and shows up in the comparisons that follow.
    int total() const { return int(available.size() + none.size() + errors.size()); }
    QString firstError() const { return errors.isEmpty() ? QString() : errors.first().first().toString(); }

    // The arguments of each offer are the version at index 0, the release notes at 1 and the bytes
    // of the changed files at 2.
    QSignalSpy available;
    QSignalSpy none;
    QSignalSpy errors;
};

} // namespace

// Qt Test calls initTestCase() once before any table is built, so the _data functions may use
// m_server and m_key. init() and cleanup() then run around each row, not just around each test
// function.
class tst_UpdateManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void requestCarriesIdentifiers();
    void notConfigured_data();
    void notConfigured();
    void checkWithoutUpdate_data();
    void checkWithoutUpdate();
    void checkFailure_data();
    void checkFailure();
    void fullPackageSize_data();
    void fullPackageSize();
    void acceptedManifest_data();
    void acceptedManifest();
    void refusedOffer_data();
    void refusedOffer();
    void laterCheckKeepsOffer_data();
    void laterCheckKeepsOffer();
    void checksInFlightKeepTheirOwnManifest();
    void fileDiff_data();
    void fileDiff();
    void safePath_data();
    void safePath();

private:
    std::unique_ptr<UpdateManager> makeManager() const;
    QJsonObject checkReply() const;
    // Serves the check reply and the manifest body, runs one check and waits for its answer.
    bool runCheck(UpdateManager& manager, Answers& answers, const QJsonObject& reply, const QByteArray& manifestBody);
    // Covers the 0.4.0 path alone. A manifest at another address needs its own setReply(), as in
    // checksInFlightKeepTheirOwnManifest().
    void serveManifest(const QByteArray& body) { m_server->setReply(manifestPath, body); }

    std::unique_ptr<LocalHttpServer> m_server;
    // Holds the local manifest of the installed version when a test writes one. Replacing or
    // resetting the pointer deletes the directory from disk.
    std::unique_ptr<QTemporaryDir> m_installDir;
    // Signs the manifests, and its public half is what makeManager() hands to the manager, so
    // signatures match unless a row swaps one side.
    SigningKey m_key;
};

// One server for the whole program, since the tables name its address.
void tst_UpdateManager::initTestCase()
{
    // Without a working key the rows for refused manifests could pass for the wrong reason. A
    // failure here keeps the tests from running.
    QVERIFY(m_key.isValid());
    m_server = std::make_unique<LocalHttpServer>();
}

void tst_UpdateManager::init()
{
    // Several tests count the requests to a path or expect none, so those of earlier rows must be
    // gone.
    m_server->clearRequests();
    m_installDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_installDir->isValid());
}

void tst_UpdateManager::cleanup()
{
    // A failed check returns from a test early and can leave the server holding replies. Holding
    // is switched off before the release, so that a request arriving in between is not held again
    // and carried into the next row.
    m_server->setHolding(false);
    m_server->releaseHeld();
    m_installDir.reset();
}

// Returns a fully configured manager, so a test for a missing or wrong setting changes that one
// setting and leaves the rest valid.
std::unique_ptr<UpdateManager> tst_UpdateManager::makeManager() const
{
    auto manager = std::make_unique<UpdateManager>();
    manager->setUpdateServer(m_server->baseAddress());
    manager->setProduct(UpdateManager::productId);
    manager->setPlatform(UpdateManager::platformId);
    manager->setCurrentVersion(UpdateManager::runningVersion);
    // The directory is empty at this point unless the test has written a manifest.json, and
    // without one all files of the offer count as changed.
    manager->setInstallDir(m_installDir->path());
    manager->setPublicKey(m_key.publicKeyBase64());
    return manager;
}

// A complete offer of 0.4.0. It agrees with sampleManifest() in version, and its manifestUrl leads
// to the path that serveManifest() fills. Tests derive their faulty replies by changing or
// removing single members.
QJsonObject tst_UpdateManager::checkReply() const
{
    return {{QStringLiteral("hasUpdate"), true},
            {QStringLiteral("latestVersion"), QStringLiteral("0.4.0")},
            {QStringLiteral("releaseNotes"), QStringLiteral("Fixes")},
            {QStringLiteral("mandatory"), true},
            {QStringLiteral("fullPackageUrl"), m_server->baseAddress() + QStringLiteral("/full/0.4.0.tar.gz")},
            {QStringLiteral("fullPackageSize"), 5000000},
            {QStringLiteral("fullPackageSha256"), digestA},
            {QStringLiteral("manifestUrl"), m_server->baseAddress() + QString::fromLatin1(manifestPath)}};
}

bool tst_UpdateManager::runCheck(UpdateManager& manager, Answers& answers, const QJsonObject& reply,
                                 const QByteArray& manifestBody)
{
    m_server->setReply(checkPath, compact(reply));
    serveManifest(manifestBody);
    // The count is taken before the check starts, so the same Answers can serve several checks:
    // with one answer already recorded, the wait ends at the second. True means that some answer
    // came, be it an offer or an error, and false that none came within 20 seconds.
    const int before = answers.total();
    manager.checkForUpdates();
    return QTest::qWaitFor([&] { return answers.total() > before; }, 20000);
}

void tst_UpdateManager::requestCarriesIdentifiers()
{
    auto manager = makeManager();
    Answers answers(manager.get());
    // The manifest body can stay empty, because a reply without an update never leads to a
    // manifest request.
    QVERIFY(runCheck(*manager, answers, {{QStringLiteral("hasUpdate"), false}}, {}));
    const QList<LocalHttpServer::Request> requests = m_server->requestsTo(checkPath);
    QCOMPARE(requests.size(), 1);
    // The list comparison also fixes the order of the query items. The values are written out
    // instead of taken from the manager's constants, so raising runningVersion means changing
    // "0.3.0" here too.
    const QList<QPair<QString, QString>> expected{{QStringLiteral("product"), QStringLiteral("tolmar")},
                                                  {QStringLiteral("version"), QStringLiteral("0.3.0")},
                                                  {QStringLiteral("platform"), QStringLiteral("windows-x64")}};
    QCOMPARE(requests.first().queryItems(), expected);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(answers.none.size(), 1);
}

void tst_UpdateManager::notConfigured_data()
{
    // Names the one setting that notConfigured() blanks out after makeManager() has filled them
    // all.
    QTest::addColumn<QString>("missing");
    QTest::newRow("server of the default build") << "build server";
    QTest::newRow("no server") << "server";
    QTest::newRow("no product") << "product";
    QTest::newRow("no platform") << "platform";
    QTest::newRow("no version") << "version";
}

void tst_UpdateManager::notConfigured()
{
    QFETCH(QString, missing);
    auto manager = makeManager();
    if (missing == QLatin1String("build server")) {
        // A build with a compiled-in address has no empty default to test, so this row is skipped
        // while the others still run.
        if (!UpdateManager::buildUpdateServer().isEmpty())
            QSKIP("this build names an update server");
        manager->setUpdateServer(UpdateManager::buildUpdateServer());
    }
    if (missing == QLatin1String("server"))
        manager->setUpdateServer(QString());
    if (missing == QLatin1String("product"))
        manager->setProduct(QString());
    if (missing == QLatin1String("platform"))
        manager->setPlatform(QString());
    if (missing == QLatin1String("version"))
        manager->setCurrentVersion(QString());
    Answers answers(manager.get());
    manager->checkForUpdates();
    // There is no waiting here on purpose: the error must have been signalled by the time
    // checkForUpdates() returns.
    QCOMPARE(answers.total(), 1);
    QCOMPARE(answers.firstError(), QStringLiteral("UpdateManager not configured"));
    // Gives a request that was started by mistake a chance to go out before the server's log is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(m_server->requests().isEmpty());
}

// Only the JSON value true in a top-level object counts as an update. Text, numbers, a missing
// member and even an unreadable body mean "no update" and not an error. Most bodies carry a
// latestVersion, so the test would notice if it were stored anyway.
void tst_UpdateManager::checkWithoutUpdate_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("false") << QByteArray(R"({"hasUpdate":false,"latestVersion":"0.4.0"})");
    QTest::newRow("true as text") << QByteArray(R"({"hasUpdate":"true","latestVersion":"0.4.0"})");
    QTest::newRow("number") << QByteArray(R"({"hasUpdate":1,"latestVersion":"0.4.0"})");
    QTest::newRow("missing") << QByteArray(R"({"latestVersion":"0.4.0"})");
    QTest::newRow("not JSON") << QByteArray("<html>hasUpdate: true</html>");
    QTest::newRow("array") << QByteArray(R"([{"hasUpdate":true}])");
    QTest::newRow("empty body") << QByteArray();
}

void tst_UpdateManager::checkWithoutUpdate()
{
    QFETCH(QByteArray, body);
    auto manager = makeManager();
    Answers answers(manager.get());
    m_server->setReply(checkPath, body);
    manager->checkForUpdates();
    QTRY_COMPARE(answers.total(), 1);
    QCOMPARE(answers.none.size(), 1);
    // Neither a manifest request nor a stored version may follow from a reply that offers nothing.
    QVERIFY(m_server->requestsTo(manifestPath).isEmpty());
    QVERIFY(manager->latestVersion().isEmpty());
}

// Replies that fail on the way end as the network layer's error; those over the size bound are
// aborted, whether they declare their length or not.
void tst_UpdateManager::checkFailure_data()
{
    // Selects the branch in checkFailure() that prepares the reply and the time-outs, so the
    // numbers in both places must stay in step.
    QTest::addColumn<int>("kind");
    // An empty text accepts whatever non-empty message arrives, since the wording for a server
    // error is not fixed here.
    QTest::addColumn<QString>("error");
    QTest::newRow("declared length over the bound") << 0 << "Operation canceled";
    QTest::newRow("undeclared body over the bound") << 1 << "Operation canceled";
    QTest::newRow("server error") << 2 << "";
    QTest::newRow("no data for the transfer time-out") << 3 << "Operation canceled";
    QTest::newRow("trickled body past the deadline") << 4 << "Operation canceled";
}

void tst_UpdateManager::checkFailure()
{
    QFETCH(int, kind);
    QFETCH(QString, error);
    LocalHttpServer::Reply reply;
    if (kind == 0) {
        // The real body is far below the bound and only the declared length is one byte above it,
        // so the abort has to come from the header. Like the other bodies here it is a valid
        // offer, so a manager that used it would go on to ask for the manifest.
        reply.body = compact(checkReply());
        reply.declaredLength = UpdateManager::maxReplyBytes + 1;
        reply.keepOpen = true;
    } else if (kind == 1) {
        // Spaces after the object are valid JSON, so the body would parse if it were read in full.
        // With the bound's worth of spaces added to the offer it is too long by the length of the
        // offer, and no header announces that.
        reply.body = compact(checkReply()) + QByteArray(int(UpdateManager::maxReplyBytes), ' ');
        reply.omitLength = true;
    } else if (kind == 2) {
        reply.status = 500;
        // The body is a good offer, so the test shows that the status alone decides.
        reply.body = compact(checkReply());
    } else if (kind == 3) {
        reply.stall = true;
    } else {
        reply.body = compact(checkReply());
        reply.trickleMs = 20;
    }
    m_server->setReply(checkPath, reply);
    auto manager = makeManager();
    // Only one limit is short in each case, so it is clear which one fired. Here nothing arrives,
    // and the 200 ms limit on silence ends the request long before the 60000 ms deadline.
    if (kind == 3)
        manager->setTimeouts(200, 60000);
    // Data keeps trickling in, so the 10000 ms limit on silence is not reached and the 300 ms
    // deadline for the whole transfer has to end it.
    if (kind == 4)
        manager->setTimeouts(10000, 300);
    Answers answers(manager.get());
    manager->checkForUpdates();
    // Waits for at least one answer instead of exactly one, so a failure reported twice is caught
    // by the comparisons below and does not run into the time-out.
    QTRY_VERIFY_WITH_TIMEOUT(answers.total() >= 1, 20000);
    QCOMPARE(answers.errors.size(), 1);
    QCOMPARE(answers.total(), 1);
    if (!error.isEmpty())
        QCOMPARE(answers.firstError(), error);
    QVERIFY(!answers.firstError().isEmpty());
    QVERIFY(m_server->requestsTo(manifestPath).isEmpty());
    QVERIFY(manager->latestVersion().isEmpty());
}

void tst_UpdateManager::fullPackageSize_data()
{
    // A whole number that is not negative is taken, as a JSON number or as decimal text. Anything
    // else gives 0, and the offer still stands.
    QTest::addColumn<QJsonValue>("size");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("number") << QJsonValue(5000000) << qint64(5000000);
    QTest::newRow("numeric text") << QJsonValue(QStringLiteral("5000000")) << qint64(5000000);
    // Does not fit in 32 bits, where the largest unsigned value is 4294967295, so a narrower type
    // anywhere on the way would show.
    QTest::newRow("large number") << QJsonValue(qint64(6000000000)) << qint64(6000000000);
    QTest::newRow("other text") << QJsonValue(QStringLiteral("5 MB")) << qint64(0);
    QTest::newRow("fraction") << QJsonValue(12.5) << qint64(0);
    QTest::newRow("negative") << QJsonValue(-5) << qint64(0);
    QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
}

void tst_UpdateManager::fullPackageSize()
{
    QFETCH(QJsonValue, size);
    QFETCH(qint64, expected);
    QJsonObject reply = checkReply();
    // Undefined is the table's mark for leaving the member out, since JSON has no such value to
    // send.
    if (size.isUndefined())
        reply.remove(QStringLiteral("fullPackageSize"));
    else
        reply.insert(QStringLiteral("fullPackageSize"), size);
    auto manager = makeManager();
    Answers answers(manager.get());
    QVERIFY(runCheck(*manager, answers, reply, compact(m_key.signManifest(sampleManifest()))));
    QCOMPARE(answers.available.size(), 1);
    QCOMPARE(manager->fullPackageSize(), expected);
}

// Manifests that verify: the offer carries the size of the files that differ from the local
// manifest, and the offer and the manifest are stored together.
void tst_UpdateManager::acceptedManifest_data()
{
    QTest::addColumn<QByteArray>("body");
    // Empty means that no manifest.json is written, as on an installation that has none.
    QTest::addColumn<QByteArray>("localManifest");
    // Paths in the order of the server's manifest, since the test compares the lists element by
    // element.
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<qint64>("size");

    const QJsonObject manifest = m_key.signManifest(sampleManifest());
    const QStringList both{QStringLiteral("tolmar.exe"), QStringLiteral("translations/tolmar_en_US.qm")};
    QTest::newRow("compact") << compact(manifest) << QByteArray() << both << qint64(1200);
    // The signature must hold for the content and not for the bytes as sent, so another member
    // order or other spacing must not break it.
    QTest::newRow("members reordered and re-spaced") << reorderedAndSpaced(manifest) << QByteArray() << both
                                                     << qint64(1200);
    // Qt's Base64 decoder skips characters outside the standard alphabet, and '-' and '_' belong
    // only to the URL variant. The insertion at 40 comes before the one at 10, so the first does
    // not shift the second. Both fall inside the 88 characters that encode 64 bytes.
    QString foreign = signatureOf(manifest);
    foreign.insert(40, QStringLiteral("\n*-_ "));
    foreign.insert(10, QStringLiteral("!"));
    QTest::newRow("signature with foreign characters")
        << compact(withSignature(manifest, foreign)) << QByteArray() << both << qint64(1200);
    // The local manifest has no signature here, and the comparison must work without one.
    QTest::newRow("identical local manifest") << compact(manifest) << compact(sampleManifest()) << QStringList()
                                              << qint64(0);
    // Digests are compared as text with case, so the upper-case one counts as a different file:
    // only the first file is fetched, 1000 bytes instead of 0.
    const QJsonObject localOld =
        withFiles(sampleManifest(), {fileEntry(QStringLiteral("tolmar.exe"), digestA.toUpper(), 1000),
                                     fileEntry(QStringLiteral("translations/tolmar_en_US.qm"), digestB, 200)});
    QTest::newRow("local digest in upper case") << compact(manifest) << compact(localOld)
                                                << QStringList{QStringLiteral("tolmar.exe")} << qint64(1000);
    // A damaged local manifest is treated like a missing one. The update stays possible and covers
    // all files, 1000 + 200 bytes.
    QTest::newRow("local manifest not JSON") << compact(manifest) << QByteArray("{ broken") << both << qint64(1200);

    // Neither entry is dropped. Both files count as changed, and the missing size adds nothing, so
    // the sum is 7 + 0.
    QJsonObject noDigest{{QStringLiteral("path"), QStringLiteral("a.dll")}, {QStringLiteral("size"), 7}};
    QJsonObject noSize{{QStringLiteral("path"), QStringLiteral("b.dll")}, {QStringLiteral("sha256"), digestA}};
    QTest::newRow("entries without digest or size")
        << compact(m_key.signManifest(withFiles(sampleManifest(), {noDigest, noSize}))) << QByteArray()
        << QStringList{QStringLiteral("a.dll"), QStringLiteral("b.dll")} << qint64(7);
}

void tst_UpdateManager::acceptedManifest()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, localManifest);
    QFETCH(QStringList, changed);
    QFETCH(qint64, size);
    if (!localManifest.isEmpty()) {
        // The file object goes out of scope with this block, which closes it and writes its buffer
        // to disk before the manager starts its check.
        QFile file(m_installDir->filePath(QStringLiteral("manifest.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(localManifest);
    }
    auto manager = makeManager();
    Answers answers(manager.get());
    QVERIFY(runCheck(*manager, answers, checkReply(), body));
    QCOMPARE(answers.errors.size(), 0);
    QCOMPARE(answers.available.size(), 1);
    const QList<QVariant> offer = answers.available.first();
    QCOMPARE(offer.at(0).toString(), QStringLiteral("0.4.0"));
    QCOMPARE(offer.at(1).toString(), QStringLiteral("Fixes"));
    // The announced size is that of the changed files, not the 5000000 bytes of the full package,
    // which is checked separately below.
    QCOMPARE(offer.at(2).toLongLong(), size);
    QCOMPARE(manager->changedFiles(), changed);
    QCOMPARE(manager->incrementalSize(), size);
    QCOMPARE(manager->latestVersion(), QStringLiteral("0.4.0"));
    QCOMPARE(manager->fullPackageSize(), qint64(5000000));
    QCOMPARE(manager->fullPackageSha256(), digestA);
    QVERIFY(manager->isMandatory());
    QCOMPARE(manager->baseUrl(), QStringLiteral("/files/0.4.0"));
    // The stored manifest still includes its signature, so it can be verified again later from
    // what the manager keeps.
    QVERIFY(manifestsignature::verify(manager->manifest(), m_key.publicKeyBase64()));
}

// Every way an offer is refused: one updateError, no offer, nothing stored.
void tst_UpdateManager::refusedOffer_data()
{
    // The manifest as served. The texts "404" and "oversize" are not sent: refusedOffer() turns
    // them into a failing and an overlong download.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("publicKey"); // empty: the signing key's
    // A member dropped from the check reply, or "file:" / "package file:" for a manifest or package
    // address on this machine.
    QTest::addColumn<QByteArray>("dropFromReply");
    // Compared in full, except in the "404" row, where it is only the beginning of the message.
    QTest::addColumn<QString>("error");

    const QString failed = QStringLiteral("Manifest signature verification failed");
    const QJsonObject manifest = m_key.signManifest(sampleManifest());
    // The decoded bytes, needed to build signatures that are still proper Base64 but have the
    // wrong length.
    const QByteArray signature = QByteArray::fromBase64(signatureOf(manifest).toLatin1());

    QJsonObject changed = manifest;
    changed.insert(QStringLiteral("baseUrl"), QStringLiteral("/files/0.4.1"));
    QTest::newRow("changed value") << compact(changed) << QString() << QByteArray() << failed;
    // The manifest used by these tests has no such member, so the row shows that the signature
    // covers the whole object, including additions.
    QJsonObject added = manifest;
    added.insert(QStringLiteral("channel"), QStringLiteral("beta"));
    QTest::newRow("added member") << compact(added) << QString() << QByteArray() << failed;
    QJsonObject dropped = manifest;
    dropped.remove(QStringLiteral("version"));
    QTest::newRow("dropped member") << compact(dropped) << QString() << QByteArray() << failed;
    QTest::newRow("signature of 63 bytes")
        << compact(withSignature(manifest, QString::fromLatin1(signature.left(63).toBase64()))) << QString()
        << QByteArray() << failed;
    // The first 64 bytes are the valid signature, so this must fail on its length. Reading only a
    // prefix would accept it.
    QTest::newRow("signature of 65 bytes")
        << compact(withSignature(manifest, QString::fromLatin1((signature + 'x').toBase64()))) << QString()
        << QByteArray() << failed;
    // Four Base64 characters carry three bytes, so 61 of the 64 bytes are left after decoding.
    QString shortened = signatureOf(manifest);
    shortened.remove(5, 4);
    QTest::newRow("signature characters short of 64 bytes")
        << compact(withSignature(manifest, shortened)) << QString() << QByteArray() << failed;
    QJsonObject unsignedManifest = manifest;
    unsignedManifest.remove(QStringLiteral("signature"));
    QTest::newRow("no signature") << compact(unsignedManifest) << QString() << QByteArray() << failed;
    QTest::newRow("empty signature") << compact(withSignature(manifest, QString())) << QString() << QByteArray()
                                     << failed;
    // The signature is correct in itself but belongs to a key other than the one the manager was
    // given.
    const SigningKey other;
    QTest::newRow("signed by another key")
        << compact(other.signManifest(sampleManifest())) << QString() << QByteArray() << failed;
    QTest::newRow("public key of 31 bytes")
        << compact(manifest) << QString::fromLatin1(m_key.publicKeyRaw().left(31).toBase64()) << QByteArray()
        << failed;
    // The key must be bad without being empty, because an empty column stands for the proper key.
    QTest::newRow("public key not Base64") << compact(manifest) << QStringLiteral("*") << QByteArray() << failed;
    QTest::newRow("manifest not an object") << QByteArray("[" + compact(manifest) + "]") << QString()
                                            << QByteArray() << failed;
    QTest::newRow("manifest not JSON") << QByteArray("not json") << QString() << QByteArray() << failed;

    // Numbers that Qt's compact writer spells otherwise than the server did, signed over the server's text.
    const QByteArray bigNumber = R"({"baseUrl":"/files/0.4.0","files":[{"path":"a.dll","sha256":")"
                                 + digestA.toLatin1() + R"(","size":100000000000000000000}]})";
    QTest::newRow("number 100000000000000000000") << m_key.signRawManifest(bigNumber) << QString() << QByteArray()
                                                  << failed;
    // 5.0 is read as a number and written back as 5, so the text being verified is no longer the
    // text that was signed.
    const QByteArray fraction = R"({"baseUrl":"/files/0.4.0","files":[{"path":"a.dll","sha256":")"
                                + digestA.toLatin1() + R"(","size":5.0}]})";
    QTest::newRow("number 5.0") << m_key.signRawManifest(fraction) << QString() << QByteArray() << failed;

    QTest::newRow("reply without manifestUrl") << compact(manifest) << QString() << QByteArray("manifestUrl")
                                               << "Update manifest missing";
    // The file on disk holds the correctly signed manifest, so the refusal comes from the address
    // alone.
    QTest::newRow("manifest address on this machine")
        << compact(manifest) << QString() << QByteArray("file:")
        << "Manifest download failed: Protocol \"file\" is not allowed";
    QTest::newRow("package address on this machine")
        << compact(manifest) << QString() << QByteArray("package file:")
        << "Package address refused: Protocol \"file\" is not allowed";
    // The signature is valid here. The version has to be compared with the offered one as well, or
    // an old signed manifest could be passed off as the new release.
    QJsonObject older = sampleManifest();
    older.insert(QStringLiteral("version"), QStringLiteral("0.3.0"));
    QTest::newRow("signed manifest of another version")
        << compact(m_key.signManifest(older)) << QString() << QByteArray()
        << "Update version mismatch: the server offers 0.4.0, the signed manifest is for 0.3.0";
    QTest::newRow("manifest download fails") << QByteArray("404") << QString() << QByteArray()
                                             << "Manifest download failed: ";
    QTest::newRow("manifest over the bound") << QByteArray("oversize") << QString() << QByteArray()
                                             << "Manifest download failed: Operation canceled";

    const QStringList unsafe{QStringLiteral("../x"), QStringLiteral("/abs"),   QStringLiteral("C:/x"),
                             QStringLiteral("a\\..\\b"), QString(),            QStringLiteral("."),
                             QStringLiteral("a//b"),  QStringLiteral("a/../../b"), QStringLiteral("dir/")};
    for (const QString& path : unsafe) {
        // An acceptable entry comes first, so the rows show that one bad path refuses the whole
        // manifest and is not merely left out. The manifests are signed, so verification does not
        // stop them earlier.
        const QJsonObject m = withFiles(sampleManifest(), {fileEntry(QStringLiteral("ok.dll"), digestA, 1),
                                                           fileEntry(path, digestB, 2)});
        QTest::addRow("unsafe path \"%s\"", qPrintable(path))
            << compact(m_key.signManifest(m)) << QString() << QByteArray()
            << QStringLiteral("Unsafe path in manifest: %1").arg(path);
    }
    // A missing path reads as empty text, which is refused like an empty path, so the message ends
    // right after the colon. An entry that is no object ends the same way.
    QJsonObject noPath{{QStringLiteral("sha256"), digestA}, {QStringLiteral("size"), 1}};
    QTest::newRow("entry without path") << compact(m_key.signManifest(withFiles(sampleManifest(), {noPath})))
                                        << QString() << QByteArray() << "Unsafe path in manifest: ";
    QTest::newRow("entry not an object")
        << compact(m_key.signManifest(withFiles(sampleManifest(), {QJsonValue(QStringLiteral("a.dll"))})))
        << QString() << QByteArray() << "Unsafe path in manifest: ";
}

void tst_UpdateManager::refusedOffer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, publicKey);
    QFETCH(QByteArray, dropFromReply);
    QFETCH(QString, error);

    auto manager = makeManager();
    if (!publicKey.isEmpty())
        manager->setPublicKey(publicKey);
    QJsonObject reply = checkReply();
    // Must live until the end of the test, because the file addresses in the reply point into it
    // while the check runs.
    QTemporaryDir dir;
    if (dropFromReply == "file:")
        reply.insert(QStringLiteral("manifestUrl"),
                     QUrl::fromLocalFile(TestEnv::writeFile(dir.filePath(QStringLiteral("m.json")), body)).toString());
    else if (dropFromReply == "package file:")
        reply.insert(QStringLiteral("fullPackageUrl"),
                     QUrl::fromLocalFile(TestEnv::writeFile(dir.filePath(QStringLiteral("p.tar.gz")), "package"))
                         .toString());
    else if (!dropFromReply.isEmpty())
        reply.remove(QString::fromLatin1(dropFromReply));
    Answers answers(manager.get());
    m_server->setReply(checkPath, compact(reply));
    // The markers are resolved here, which is why this test does not go through runCheck(): that
    // would serve them as manifest bodies.
    if (body == "404") {
        m_server->setReply(manifestPath, QByteArray("{}"), 404);
    } else if (body == "oversize") {
        LocalHttpServer::Reply big;
        // One byte above the bound with no length declared, so the limit has to be noticed while
        // the data comes in.
        big.body = QByteArray(int(UpdateManager::maxReplyBytes) + 1, ' ');
        big.omitLength = true;
        m_server->setReply(manifestPath, big);
    } else {
        serveManifest(body);
    }
    manager->checkForUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(answers.total() >= 1, 20000);
    QCOMPARE(answers.available.size(), 0);
    QCOMPARE(answers.none.size(), 0);
    QCOMPARE(answers.errors.size(), 1);
    // The rest of a download error is the network layer's wording. The test asks only that some
    // detail follows the fixed beginning.
    if (error.endsWith(QLatin1String(": ")) && body == "404")
        QVERIFY2(answers.firstError().startsWith(error) && answers.firstError().size() > error.size(),
                 qPrintable(answers.firstError()));
    else
        QCOMPARE(answers.firstError(), error);
    // The check reply had already supplied a version, notes and a package address when the
    // manifest was refused. None of it may be visible, since these values are published only
    // together with a verified manifest.
    QVERIFY(manager->latestVersion().isEmpty());
    QVERIFY(manager->releaseNotes().isEmpty());
    QCOMPARE(manager->fullPackageSize(), qint64(0));
    QVERIFY(manager->fullPackageUrl().isEmpty());
    QVERIFY(manager->manifest().isEmpty());
    QVERIFY(manager->changedFiles().isEmpty());
    QVERIFY(manager->baseUrl().isEmpty());
}

// After a verified offer, a later check that offers nothing or is refused leaves that offer and
// its manifest in place.
void tst_UpdateManager::laterCheckKeepsOffer_data()
{
    QTest::addColumn<QByteArray>("checkBody");
    QTest::addColumn<QByteArray>("manifestBody");
    QTest::addColumn<bool>("isError");

    // Differs from the first offer in version and package size, so any value that leaked from the
    // refused check would show up against 0.4.0 and 5000000.
    QJsonObject later = checkReply();
    later.insert(QStringLiteral("latestVersion"), QStringLiteral("0.5.0"));
    later.insert(QStringLiteral("fullPackageSize"), 9);
    QJsonObject laterManifest = sampleManifest();
    laterManifest.insert(QStringLiteral("baseUrl"), QStringLiteral("/files/0.5.0"));
    // Signed first and changed afterwards, so the signature no longer fits the content.
    QJsonObject tampered = m_key.signManifest(laterManifest);
    tampered.insert(QStringLiteral("version"), QStringLiteral("0.5.1"));
    QJsonObject noManifest = later;
    noManifest.remove(QStringLiteral("manifestUrl"));

    // An empty manifest body makes the server answer 404 for the manifest. In this row it is never
    // asked for.
    QTest::newRow("no update") << QByteArray(R"({"hasUpdate":false})") << QByteArray() << false;
    QTest::newRow("manifest fails verification") << compact(later) << compact(tampered) << true;
    // The server does hold a correctly signed manifest, but the reply does not name it, and the
    // manager must not fall back to the address from the earlier check.
    QTest::newRow("no manifestUrl") << compact(noManifest) << compact(m_key.signManifest(laterManifest)) << true;
    QTest::newRow("manifest missing on the server") << compact(later) << QByteArray() << true;
}

void tst_UpdateManager::laterCheckKeepsOffer()
{
    QFETCH(QByteArray, checkBody);
    QFETCH(QByteArray, manifestBody);
    QFETCH(bool, isError);

    auto manager = makeManager();
    Answers answers(manager.get());
    QVERIFY(runCheck(*manager, answers, checkReply(), compact(m_key.signManifest(sampleManifest()))));
    QCOMPARE(answers.available.size(), 1);
    // Kept from before the second check, to compare the complete manifest with its signature and
    // not just single members.
    const QJsonObject stored = manager->manifest();

    m_server->setReply(checkPath, checkBody);
    if (manifestBody.isEmpty())
        m_server->setReply(manifestPath, QByteArray(), 404);
    else
        serveManifest(manifestBody);
    manager->checkForUpdates();
    // The count includes the offer from the first check, so 2 means exactly one further answer.
    // With one offer recorded and no error, that answer must be "no update".
    QTRY_COMPARE_WITH_TIMEOUT(answers.total(), 2, 20000);
    QCOMPARE(answers.errors.size(), isError ? 1 : 0);
    QCOMPARE(answers.available.size(), 1);
    QCOMPARE(manager->latestVersion(), QStringLiteral("0.4.0"));
    QCOMPARE(manager->fullPackageSize(), qint64(5000000));
    QCOMPARE(manager->manifest(), stored);
    QCOMPARE(manager->baseUrl(), QStringLiteral("/files/0.4.0"));
    QCOMPARE(manager->incrementalSize(), qint64(1200));
}

// Both check replies are answered before either manifest arrives; each offer still comes with the
// manifest its own reply named.
void tst_UpdateManager::checksInFlightKeepTheirOwnManifest()
{
    const QByteArray laterPath = "/manifests/0.5.0.json";
    // A single file of 3000 bytes, so the size alone tells this offer from the 1200 bytes of the
    // other.
    QJsonObject laterManifest = withFiles(sampleManifest(), {fileEntry(QStringLiteral("tolmar.exe"), digestB, 3000)});
    laterManifest.insert(QStringLiteral("baseUrl"), QStringLiteral("/files/0.5.0"));
    laterManifest.insert(QStringLiteral("version"), QStringLiteral("0.5.0"));
    QJsonObject laterReply = checkReply();
    laterReply.insert(QStringLiteral("latestVersion"), QStringLiteral("0.5.0"));
    laterReply.insert(QStringLiteral("manifestUrl"), m_server->baseAddress() + QString::fromLatin1(laterPath));
    serveManifest(compact(m_key.signManifest(sampleManifest())));
    m_server->setReply(laterPath, compact(m_key.signManifest(laterManifest)));

    auto manager = makeManager();
    Answers answers(manager.get());
    m_server->setHolding(true);
    m_server->setReply(checkPath, compact(checkReply()));
    manager->checkForUpdates();
    // The first request must have reached the server before the reply for the same path is
    // replaced, or both checks could be answered with the later offer.
    QTRY_COMPARE(m_server->heldCount(), 1);
    m_server->setReply(checkPath, compact(laterReply));
    manager->checkForUpdates();
    QTRY_COMPARE(m_server->heldCount(), 2);
    // Lets both check replies go while holding stays on, so the two manifest requests that follow
    // are held in turn. That puts both checks in the same phase at once, where a manifest address
    // shared between them would be overwritten.
    m_server->releaseHeld();
    // Both manifests are asked for and held; the first check's manifest comes last.
    QTRY_COMPARE(m_server->heldCount(), 2);
    QCOMPARE(answers.total(), 0);
    // Holding ends before the release, so nothing is held back from here on.
    m_server->setHolding(false);
    m_server->releaseHeld();
    QTRY_COMPARE(answers.available.size(), 2);
    QCOMPARE(answers.total(), 2);

    // Keyed by version, because the order in which the two offers are announced does not matter.
    QMap<QString, qlonglong> sizes;
    for (const QList<QVariant>& offer : answers.available)
        sizes.insert(offer.at(0).toString(), offer.at(2).toLongLong());
    QCOMPARE(sizes.value(QStringLiteral("0.4.0")), qlonglong(1200));
    QCOMPARE(sizes.value(QStringLiteral("0.5.0")), qlonglong(3000));
    // Either offer may be the one stored in the end, but its parts must belong together: with
    // 0.5.0 the base address has to be /files/0.5.0 and the size 3000.
    const QString stored = manager->latestVersion();
    QCOMPARE(manager->baseUrl(), QStringLiteral("/files/") + stored);
    QCOMPARE(manager->incrementalSize(), sizes.value(stored));
}

void tst_UpdateManager::fileDiff_data()
{
    QTest::addColumn<QJsonObject>("local");
    QTest::addColumn<QJsonObject>("remote");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<qint64>("size");

    const QJsonObject remote = sampleManifest();
    const QStringList both{QStringLiteral("tolmar.exe"), QStringLiteral("translations/tolmar_en_US.qm")};
    QTest::newRow("no local manifest") << QJsonObject() << remote << both << qint64(1200);
    QTest::newRow("identical") << remote << remote << QStringList() << qint64(0);
    QTest::newRow("digest differs only in case")
        << withFiles(remote, {fileEntry(QStringLiteral("tolmar.exe"), digestA.toUpper(), 1000),
                              fileEntry(QStringLiteral("translations/tolmar_en_US.qm"), digestB, 200)})
        << remote << QStringList{QStringLiteral("tolmar.exe")} << qint64(1000);
    // The comparison goes through the server's files only. A file that exists just locally is
    // neither reported nor added to the size.
    QTest::newRow("local-only files ignored")
        << withFiles(remote, {fileEntry(QStringLiteral("tolmar.exe"), digestA, 1000),
                              fileEntry(QStringLiteral("translations/tolmar_en_US.qm"), digestB, 200),
                              fileEntry(QStringLiteral("old.dll"), digestA, 5)})
        << remote << QStringList() << qint64(0);
    // The second local entry replaces the first, so digest B is compared with the server's A and
    // the file counts as changed. Keeping the first entry would give an empty list.
    QTest::newRow("local path listed twice keeps its last digest")
        << withFiles(remote, {fileEntry(QStringLiteral("tolmar.exe"), digestA, 1000),
                              fileEntry(QStringLiteral("tolmar.exe"), digestB, 1000),
                              fileEntry(QStringLiteral("translations/tolmar_en_US.qm"), digestB, 200)})
        << remote << QStringList{QStringLiteral("tolmar.exe")} << qint64(1000);
    // Duplicates are not merged: the path appears twice in the list and the sizes add up to 10 +
    // 20. Counting both entries for both list items would give 60.
    QTest::newRow("remote path listed twice counts twice")
        << QJsonObject()
        << withFiles(remote, {fileEntry(QStringLiteral("a.dll"), digestA, 10), fileEntry(QStringLiteral("a.dll"), digestA, 20)})
        << QStringList{QStringLiteral("a.dll"), QStringLiteral("a.dll")} << qint64(30);
    // A size given as decimal text is read as a number and a missing one counts as 0, so the sum
    // is 15.
    QTest::newRow("size as text and missing")
        << QJsonObject()
        << withFiles(remote, {QJsonObject{{QStringLiteral("path"), QStringLiteral("a.dll")}, {QStringLiteral("size"), QStringLiteral("15")}},
                              QJsonObject{{QStringLiteral("path"), QStringLiteral("b.dll")}}})
        << QStringList{QStringLiteral("a.dll"), QStringLiteral("b.dll")} << qint64(15);
    // Each size is 2^62, and together they make 2^63, one more than the largest qint64. The sum
    // must stop at the maximum instead of turning negative.
    QTest::newRow("sizes past the range")
        << QJsonObject()
        << withFiles(remote, {fileEntry(QStringLiteral("a.dll"), digestA, std::numeric_limits<qint64>::max() / 2 + 1),
                              fileEntry(QStringLiteral("b.dll"), digestA, std::numeric_limits<qint64>::max() / 2 + 1)})
        << QStringList{QStringLiteral("a.dll"), QStringLiteral("b.dll")} << std::numeric_limits<qint64>::max();
}

void tst_UpdateManager::fileDiff()
{
    QFETCH(QJsonObject, local);
    QFETCH(QJsonObject, remote);
    QFETCH(QStringList, changed);
    QFETCH(qint64, size);
    const QStringList result = UpdateManager::computeFileDiff(local, remote);
    QCOMPARE(result, changed);
    // Works on the list just computed, so the size is checked for the same paths that the
    // comparison reported.
    QCOMPARE(UpdateManager::computeIncrementalSize(remote, result), size);
}

void tst_UpdateManager::safePath_data()
{
    // A path passes if it is relative, uses forward slashes and has no segment that is empty, "."
    // or "..".
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::newRow("file") << "tolmar.exe" << true;
    QTest::newRow("nested") << "translations/tolmar_en_US.qm" << true;
    // Two dots are refused only as a whole segment, not inside a file name.
    QTest::newRow("dots inside a name") << "a..b/c.d" << true;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("absolute") << "/abs" << false;
    QTest::newRow("drive") << "C:/x" << false;
    // Split at forward slashes this is a single harmless-looking segment, but Windows treats the
    // backslash as a separator and would step up a directory.
    QTest::newRow("backslashes") << "a\\..\\b" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("empty segment") << "a//b" << false;
    // The slash leaves an empty last segment, so a directory cannot be given in place of a file.
    QTest::newRow("trailing slash") << "a/" << false;
    // Refused although it would resolve to "b" inside the directory: paths are judged as written
    // and not normalised first.
    QTest::newRow("parent inside") << "a/../b" << false;
}

void tst_UpdateManager::safePath()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(manifestsignature::isSafePath(path), safe);
}

// A QCoreApplication is enough, as the tests need its event loop for the network and the waits but
// no windows. The moc output is included below because the class with Q_OBJECT is defined in a
// source file and not in a header.
TOLMAR_TEST_MAIN_WITH_USER_LOCATIONS(QCoreApplication, tst_UpdateManager)
#include "tst_updatemanager.moc"
