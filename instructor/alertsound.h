#pragma once

#include "instructor/alert.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QIODevice;

// Makes traffic alerts audible: two tones synthesised once into "sounds" under the current
// directory, played by the external player "aplay" through platform::HelperLauncher (the
// player's start is fire and forget). GUI thread only.
class AlertSound : public QObject
{
    Q_OBJECT
public:
    // A raised alert plays again only when it is at most this old (onAlertsUpdated).
    static constexpr qint64 RecentMs = 5000;

    explicit AlertSound(QObject* parent = nullptr);
    ~AlertSound() override = default;

    // Writes the missing tones and logs whether both are ready.
    void ensureWavFiles();
    // Creates "<current directory>/sounds" and each missing tone; true when both files exist
    // afterwards. An existing file is never rewritten, whatever it holds.
    bool generateWavFiles();
    // Starts "aplay -q <path>" when the file exists; nothing is reported either way.
    void playSoundFile(const QString& path);

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    QString criticalPath() const { return m_criticalPath; }
    QString warningPath() const { return m_warningPath; }

    // A complete tone file: 44-byte header and signed 16-bit mono samples at 22050 Hz.
    static QByteArray criticalWav();
    static QByteArray warningWav();

public Q_SLOTS:
    void onAlertTriggered(const Alert& alert);
    void onAlertsUpdated(const QList<Alert>& alerts);

protected:
    // Writes the whole tone; false when it did not all go out. Tests replace it to make a write
    // fail part-way.
    virtual bool writeTone(QIODevice& file, const QByteArray& bytes);

private:
    // Written beside the final name and renamed only when complete.
    bool writeToneFile(const QString& path, const QByteArray& bytes);
    void playFor(int severity);

    bool m_enabled = true;
    QString m_criticalPath;
    QString m_warningPath;
};
