/*
 * Makes an Ed25519 key pair and signs bytes and JSON manifests with it through OpenSSL's EVP
 * calls. Both manifest forms go through sign(), over a body that does not yet hold the new
 * signature. A failed OpenSSL step shows as an empty result, and failed key generation leaves
 * m_key null, which isValid() reports.
 */
#include "support/signingkey.h"

#include <QJsonDocument>

#include <openssl/evp.h>

void SigningKey::Free::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

SigningKey::SigningKey()
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key) == 1)
        m_key.reset(key);
    EVP_PKEY_CTX_free(ctx);
}

SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;

QByteArray SigningKey::publicKeyRaw() const
{
    if (!m_key)
        return {};
    // The call with a null buffer reports the size, and the second one fills the buffer.
    size_t length = 0;
    if (EVP_PKEY_get_raw_public_key(m_key.get(), nullptr, &length) != 1)
        return {};
    QByteArray raw(int(length), '\0');
    if (EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1)
        return {};
    return raw;
}

QString SigningKey::publicKeyBase64() const
{
    return QString::fromLatin1(publicKeyRaw().toBase64());
}

QByteArray SigningKey::sign(const QByteArray& data) const
{
    if (!m_key)
        return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    QByteArray signature;
    size_t length = 0;
    // Ed25519 does its own hashing and takes the whole message in one call, hence the null digest
    // and no update step.
    if (ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key.get()) == 1
        && EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(data.constData()),
                          size_t(data.size()))
            == 1) {
        signature.resize(int(length));
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
            != 1)
            signature.clear();
    }
    EVP_MD_CTX_free(ctx);
    return signature;
}

QJsonObject SigningKey::signManifest(const QJsonObject& manifest) const
{
    QJsonObject unsignedCopy = manifest;
    // Dropping an old signature first makes signing again cover the same text.
    unsignedCopy.remove(QStringLiteral("signature"));
    QJsonObject signedCopy = unsignedCopy;
    signedCopy.insert(QStringLiteral("signature"),
                      QString::fromLatin1(sign(QJsonDocument(unsignedCopy).toJson(QJsonDocument::Compact)).toBase64()));
    return signedCopy;
}

QByteArray SigningKey::signRawManifest(const QByteArray& bodyWithoutSignature) const
{
    // The body needs at least one member, because a comma follows it: {"a":1} becomes
    // {"a":1,"signature":"..."}, with the signature made over {"a":1}.
    QByteArray body = bodyWithoutSignature.trimmed();
    body.chop(1); // the closing brace
    return body + ",\"signature\":\"" + sign(bodyWithoutSignature.trimmed()).toBase64() + "\"}";
}
