#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The update manifest carries an Ed25519 signature over its own content. The signed bytes are the
// manifest without "signature" in Qt's compact JSON form, which sorts every object's keys and
// drops all whitespace, so the order and spacing the server chose do not matter; a number that
// the compact writer spells differently from the server's text (1e+20, 5) does not verify.
namespace manifestsignature {

// The bytes the signature covers.
QByteArray signedPayload(const QJsonObject& manifest);

// True only when the manifest's "signature" (standard Base64; characters outside the alphabet are
// skipped) decodes to 64 bytes, the public key (Base64) decodes to 32 bytes, and the signature
// verifies over signedPayload() with that key. Every other case, an empty key included, is false.
bool verify(const QJsonObject& manifest, const QString& publicKeyBase64);

// A manifest path must stay below the folder it is written to: relative, "/"-separated, no empty,
// "." or ".." segment, no "\" and no ":" (which would name a drive or a stream on Windows).
bool isSafePath(const QString& path);

} // namespace manifestsignature
