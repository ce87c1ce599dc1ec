/*
 * Checks the Ed25519 signature of a JSON object and screens relative paths, with Qt for JSON and
 * Base64 and OpenSSL for the cryptography. verify() rebuilds the signed bytes through
 * signedPayload() and calls OpenSSL only once the decoded signature and key have the right
 * lengths. isSafePath() is a separate test on the text alone and touches no file system. Nothing
 * is kept between calls.
 */
#include "online/manifestsignature.h"

#include <QJsonDocument>
#include <QStringList>

#include <openssl/evp.h>

#include <memory>

namespace manifestsignature {

namespace {

const int signatureBytes = 64;
const int publicKeyBytes = 32;

struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Qt's default Base64 decoding skips characters outside the alphabet instead of failing.
QByteArray decodeBase64(const QString& text)
{
    return QByteArray::fromBase64(text.toLatin1());
}

} // namespace

QByteArray signedPayload(const QJsonObject& manifest)
{
    QJsonObject copy = manifest;
    // A signature cannot cover itself. Only the top-level key goes; one nested deeper stays part
    // of the signed bytes.
    copy.remove(QStringLiteral("signature"));
    return QJsonDocument(copy).toJson(QJsonDocument::Compact);
}

bool verify(const QJsonObject& manifest, const QString& publicKeyBase64)
{
    // A missing value or one that is not a string becomes an empty string, so both end as false
    // below.
    const QString signatureText = manifest.value(QStringLiteral("signature")).toString();
    if (signatureText.isEmpty())
        return false;
    const QByteArray signature = decodeBase64(signatureText);
    // As decoding never fails, the length is what catches cut or garbled text: 86 Base64 digits
    // carry 516 bits, which is 64 whole bytes.
    if (signature.size() != signatureBytes)
        return false;
    const QByteArray payload = signedPayload(manifest);
    const QByteArray key = decodeBase64(publicKeyBase64);
    if (key.size() != publicKeyBytes)
        return false;

    // Both are freed on every path by their owners.
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size())));
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx)
        return false;
    // Ed25519 hashes internally, so no digest is named.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL may return a negative number on errors, which a plain truth
    // test would take for success.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(payload.constData()),
                            size_t(payload.size()))
        == 1;
}

bool isSafePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')))
        return false;
    // Empty parts are kept, so "a//b" and "a/" are refused. Whole segments are compared, so
    // "a/..b" passes.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace manifestsignature
