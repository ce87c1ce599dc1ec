#pragma once

#include <QByteArray>
#include <QString>

// Throw-away X.509 material made at test time: a CA, and server or client certificates issued by
// it (RSA 2048, PEM). Nothing is stored beyond what the caller writes out.
struct TestCertificate
{
    QByteArray certificatePem;
    QByteArray privateKeyPem;   // PKCS#1 "RSA PRIVATE KEY", no pass phrase
    bool isValid() const { return !certificatePem.isEmpty() && !privateKeyPem.isEmpty(); }
};

class CertificateFactory
{
public:
    static TestCertificate createCa(const QString& commonName);
    // A leaf certificate signed by `issuer`, valid for localhost and 127.0.0.1, usable for both
    // ends of a TLS connection.
    static TestCertificate createIssued(const TestCertificate& issuer, const QString& commonName);
    // A certificate signed by its own key but not marked as a CA.
    static TestCertificate createSelfSigned(const QString& commonName);

    // SHA-256 of the certificate's DER form, lower-case hex.
    static QString sha256Fingerprint(const QByteArray& certificatePem);
};

// A CA with a server certificate and key written to files in `directory`, and the fingerprint
// the agent server must expect for it.
struct AgentServerTlsFiles
{
    TestCertificate ca;
    TestCertificate server;
    QString caPath;
    QString serverCertPath;
    QString serverKeyPath;
    QString caFingerprint;

    static AgentServerTlsFiles create(const QString& directory);
};
