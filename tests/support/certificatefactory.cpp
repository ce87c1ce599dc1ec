/*
 * Makes X.509 certificates with fresh RSA keys through OpenSSL and hands them on as PEM text. The
 * three create functions share build() and differ in the CA flag and in who signs; createIssued
 * first parses the issuer's PEM back into OpenSSL objects. AgentServerTlsFiles::create runs the
 * chain in order: CA, server certificate, files, fingerprint. When key generation, signing or
 * parsing the issuer fails, the result is an empty TestCertificate, so isValid() is false.
 */
#include "support/certificatefactory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// The free function is a template argument, so the deleter holds no state and the smart pointers
// need no function pointer at construction.
template <typename T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The memory still belongs to the BIO, so it is copied here before the caller's BioPtr frees
    // it.
    return QByteArray(data, int(size));
}

QByteArray keyPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // The traditional writer gives an RSA key its PKCS#1 form, where PEM_write_bio_PrivateKey
    // would write PKCS#8. The null cipher leaves it unencrypted.
    PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioBytes(bio.get());
}

QByteArray certPem(X509* cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return bioBytes(bio.get());
}

KeyPtr readKey(const QByteArray& pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

CertPtr readCert(const QByteArray& pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context lets values such as "hash" and "keyid:always" be computed from the subject's and
    // issuer's certificates, so the subject's public key must be set before this is called.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        // The certificate takes a copy, which is why the extension is freed afterwards; -1 appends
        // it at the end.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

// Builds and signs one certificate. `issuerCert` null means self-signed.
TestCertificate build(const QString& commonName, bool isCa, X509* issuerCert, EVP_PKEY* issuerKey)
{
    // Shared by all calls, so certificates from one issuer within a process get different serial
    // numbers. The first one gets 1001.
    static long serial = 1000;
    KeyPtr key(EVP_RSA_gen(2048));
    if (!key)
        return {};
    CertPtr cert(X509_new());
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++serial);
    // Validity starts an hour back, so a peer whose clock runs slightly behind still accepts the
    // certificate, and ends in seven days.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tolmar tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // A self-signed certificate is its own issuer, so its subject name must be complete before it
    // is copied to the issuer name below.
    X509* issuer = issuerCert ? issuerCert : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));

    if (isCa) {
        addExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth,clientAuth");
        addExtension(cert.get(), issuer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Derived from the public key. On a CA, this is the identifier that the authority key
    // identifier of its issued certificates refers to.
    addExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
    if (issuerCert)
        addExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid:always");

    // Signing comes last because the signature covers the fields and extensions set above;
    // changing one later would invalidate it.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key.get(), EVP_sha256()) <= 0)
        return {};
    return TestCertificate{certPem(cert.get()), keyPem(key.get())};
}

QString writeFile(const QString& path, const QByteArray& content)
{
    // Creates missing parent folders, so the "certs" folder need not exist beforehand.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

} // namespace

TestCertificate CertificateFactory::createCa(const QString& commonName)
{
    return build(commonName, true, nullptr, nullptr);
}

TestCertificate CertificateFactory::createIssued(const TestCertificate& issuer,
                                                 const QString& commonName)
{
    CertPtr issuerCert = readCert(issuer.certificatePem);
    KeyPtr issuerKey = readKey(issuer.privateKeyPem);
    if (!issuerCert || !issuerKey)
        return {};
    return build(commonName, false, issuerCert.get(), issuerKey.get());
}

TestCertificate CertificateFactory::createSelfSigned(const QString& commonName)
{
    return build(commonName, false, nullptr, nullptr);
}

QString CertificateFactory::sha256Fingerprint(const QByteArray& certificatePem)
{
    CertPtr cert = readCert(certificatePem);
    if (!cert)
        return QString();
    // Given a null pointer, i2d_X509 allocates the buffer itself, hence the OPENSSL_free once the
    // bytes are copied.
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert.get(), &der);
    if (length <= 0)
        return QString();
    const QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

AgentServerTlsFiles AgentServerTlsFiles::create(const QString& directory)
{
    AgentServerTlsFiles files;
    files.ca = CertificateFactory::createCa(QStringLiteral("Tolmar Test CA"));
    files.server = CertificateFactory::createIssued(files.ca, QStringLiteral("localhost"));
    files.caPath = writeFile(directory + QStringLiteral("/certs/tolmar-ca.crt"),
                             files.ca.certificatePem);
    files.serverCertPath = writeFile(directory + QStringLiteral("/certs/tolmar-server.crt"),
                                     files.server.certificatePem);
    files.serverKeyPath = writeFile(directory + QStringLiteral("/certs/tolmar-server.key"),
                                    files.server.privateKeyPem);
    QFile::setPermissions(files.serverKeyPath, QFile::ReadOwner | QFile::WriteOwner);
    // The fingerprint is the CA's, not the server certificate's.
    files.caFingerprint = CertificateFactory::sha256Fingerprint(files.ca.certificatePem);
    return files;
}
