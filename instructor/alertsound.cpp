/*
 * Turns alerts into audible tones: construction makes sure that two WAV files exist on disk, and
 * each alert worth a sound hands one of their paths to an external player. Both slots go through
 * playFor, which picks the file by severity, and on to playSoundFile. They share the two paths set
 * by generateWavFiles; these are filled in before anything is written, so a path alone does not
 * prove that its file exists.
 */
#include "instructor/alertsound.h"

#include "platform/clock.h"
#include "platform/helperlauncher.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int SampleRate = 22050;

void appendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// A sine of `omega` rad/s (the second, from the middle sample on) shaped by linear fades over
// the first `fade` and the last `fade - 1` samples, at `peak` of full scale.
QByteArray tone(int samples, double omega, double secondOmega, double peak, int fade)
{
    const quint32 dataBytes = quint32(samples) * 2;
    QByteArray out;
    out.reserve(44 + int(dataBytes));
    out.append("RIFF", 4);
    // Counts everything after this field: 8820 samples give 36 + 17640 = 17676, eight less than
    // the 17684 bytes of the file.
    appendLe32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendLe32(out, 16);
    appendLe16(out, 1);          // PCM
    appendLe16(out, 1);          // mono
    appendLe32(out, SampleRate);
    appendLe32(out, SampleRate * 2);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out.append("data", 4);
    appendLe32(out, dataBytes);

    for (int i = 0; i < samples; ++i) {
        // Time keeps running from the first sample when the frequency changes. In the critical
        // tone this is sample 4410, at 0.2 s, where 880 Hz has completed 176 cycles and 660 Hz
        // 132: both sines are at zero, so the change makes no jump.
        const double w = i < samples / 2 ? omega : secondOmega;
        double envelope = peak;
        if (i < fade)
            envelope = i / double(fade) * peak;
        else if (i >= samples - (fade - 1))
            envelope = peak * ((samples - i) / double(fade));
        const double value = std::sin(double(i) / SampleRate * w) * envelope;
        // A peak of at most 1 keeps the product within 16 bits; the outer cast keeps the bit
        // pattern of negative samples.
        appendLe16(out, quint16(qint16(value * 32767)));
    }
    return out;
}

constexpr double Omega880 = 5529.203070318036;
constexpr double Omega660 = 4146.9023027385265;

} // namespace

AlertSound::AlertSound(QObject* parent)
    : QObject(parent)
{
    // Inside the constructor writeTone is still this class's own, so an override takes effect only
    // when the files are generated by a later call.
    ensureWavFiles();
}

QByteArray AlertSound::criticalWav()
{
    return tone(8820, Omega880, Omega660, 0.7, 200);
}

QByteArray AlertSound::warningWav()
{
    return tone(6615, Omega660, Omega660, 0.5, 150);
}

void AlertSound::ensureWavFiles()
{
    if (generateWavFiles())
        qDebug().noquote() << "[AlertSound] Sound files ready:" << m_criticalPath << m_warningPath;
    else
        qWarning().noquote() << "[AlertSound] Failed to generate sound files";
}

bool AlertSound::generateWavFiles()
{
    const QString folder = QDir::currentPath() + QStringLiteral("/sounds");
    QDir().mkpath(folder);
    m_criticalPath = folder + QStringLiteral("/alert_critical.wav");
    m_warningPath = folder + QStringLiteral("/alert_warning.wav");
    if (!QFileInfo::exists(m_criticalPath))
        writeToneFile(m_criticalPath, criticalWav());
    if (!QFileInfo::exists(m_warningPath))
        writeToneFile(m_warningPath, warningWav());
    // The results of mkpath and of the writes are not needed: whatever failed shows here as a
    // missing file.
    return QFileInfo::exists(m_criticalPath) && QFileInfo::exists(m_warningPath);
}

bool AlertSound::writeTone(QIODevice& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

bool AlertSound::writeToneFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!writeTone(file, bytes)) {
        // After cancelWriting, commit discards the temporary file, so no partial tone appears
        // under `path` and a later call tries again.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

void AlertSound::playSoundFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    platform::HelperLauncher::instance()->startDetached(QStringLiteral("aplay"), {QStringLiteral("-q"), path},
                                                        QString());
}

void AlertSound::playFor(int severity)
{
    if (severity == 2)
        playSoundFile(m_criticalPath);
    else if (severity == 1)
        playSoundFile(m_warningPath);
}

void AlertSound::onAlertTriggered(const Alert& alert)
{
    if (m_enabled)
        playFor(alert.severity);
}

void AlertSound::onAlertsUpdated(const QList<Alert>& alerts)
{
    if (!m_enabled)
        return;
    const qint64 now = platform::currentMSecsSinceEpoch();
    for (const Alert& alert : alerts) {
        // An alert first seen exactly 5000 ms ago still sounds, one of 5001 ms does not.
        if (alert.acknowledged || now - alert.firstSeen > RecentMs)
            continue;
        if (alert.severity == 2 || alert.severity == 1) {
            playFor(alert.severity);
            // One sound per update: the first qualifying alert in list order decides which.
            return;
        }
    }
}
