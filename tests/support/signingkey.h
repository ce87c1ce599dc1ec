#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// A throw-away Ed25519 key pair made at test time with OpenSSL's EVP key generation. It signs
// update manifests the way the update server does; the private half never leaves the object.
class SigningKey
{
public:
    SigningKey();
    ~SigningKey();
    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;

    bool isValid() const { return bool(m_key); }
    // The 32 raw bytes of the public half.
    QByteArray publicKeyRaw() const;
    // The same as 44 Base64 characters, as the update manager takes it.
    QString publicKeyBase64() const;
    // The 64-byte signature of `data`.
    QByteArray sign(const QByteArray& data) const;

    // `manifest` with "signature" set to the Base64 signature of its compact JSON form without
    // "signature".
    QJsonObject signManifest(const QJsonObject& manifest) const;
    // A manifest written as `bodyWithoutSignature` (one JSON object, exactly as given), signed over
    // that text and sent with the signature appended as the last member. Used for bodies whose
    // numbers Qt would write differently.
    QByteArray signRawManifest(const QByteArray& bodyWithoutSignature) const;

private:
    struct Free
    {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, Free> m_key;
};
