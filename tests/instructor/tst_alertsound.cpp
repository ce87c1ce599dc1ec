/*
 * Checks the tone files AlertSound writes into the "sounds" folder and the player commands it
 * starts when alerts arrive. The constructor already creates the files, so the folder it works in
 * has to be ready beforehand. Alerts then come in by two ways, onAlertTriggered for one new alert
 * and onAlertsUpdated for a whole list, and both end in a player start or in silence.
 * RecordingHelperLauncher records those starts for comparison; it is not handed to AlertSound but
 * takes effect while it exists, so it must be created before the alert is sent.
 */
#include "instructor/alertengine.h"
#include "simtypes/trafficregistry.h"
#include "instructor/alertsound.h"
#include "support/recordinghelperlauncher.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

namespace {

constexpr qint64 Now = 1700000000000;

// A file that cannot be opened reads as empty. existingFiles() therefore also compares the folder
// listing, which tells a missing file from an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Samples are 16-bit little-endian and follow a 44-byte header, so index 1 reads bytes 46 and 47.
// The index is not checked against the size.
qint16 sample(const QByteArray& wav, int index)
{
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

// Built from the current directory, so call it after the TestEnv of the test has been created.
QString soundPath(const QString& name)
{
    return QDir::currentPath() + QStringLiteral("/sounds/") + name;
}

Alert alert(int severity, qint64 firstSeen, bool acknowledged = false)
{
    Alert a;
    // The id depends on the severity alone, so two alerts of one severity share an id.
    a.id = QStringLiteral("a%1").arg(severity);
    a.severity = severity;
    a.firstSeen = firstSeen;
    a.lastSeen = firstSeen;
    a.acknowledged = acknowledged;
    return a;
}

// "program arg arg" per recorded start.
QStringList starts(const RecordingHelperLauncher& launcher)
{
    QStringList out;
    // The suffix appears on starts that are not detached, so a comparison with the plain command
    // also proves that the player was started detached.
    for (const RecordingHelperLauncher::Call& call : launcher.calls)
        out << (QStringList{call.program} + call.arguments).join(QLatin1Char(' ')) + (call.detached ? "" : " (attached)");
    return out;
}

// Must come before the AlertSound is built, since the message is logged by its constructor. It is
// a check as well as a filter: Qt Test fails the test if an expected message does not arrive.
void ignoreReadyLine()
{
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[AlertSound] Sound files ready: %1 %2")
                                                    .arg(soundPath("alert_critical.wav"),
                                                         soundPath("alert_warning.wav"))));
}

// Sends half of the tone and then fails, as a full disk would.
class FailingWriteSound : public AlertSound
{
protected:
    bool writeTone(QIODevice& file, const QByteArray& bytes) override
    {
        // Leaves a partly written file behind, so the test can see whether ensureWavFiles cleans
        // up after a failed write.
        file.write(bytes.left(bytes.size() / 2));
        return false;
    }
};

} // namespace

// The order inside the tests matters: TestEnv first, because the files go below the current
// directory, then the expected log message, then the AlertSound that logs it.
class tst_AlertSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tones_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QList<int>>("values");
        // The last four header bytes are read below as the length of the sample data: e8440000 in
        // little-endian order is 17640 bytes, or 8820 samples. Index 4410 is thus the middle and
        // 8819 the last sample.
        QTest::newRow("critical") << "alert_critical.wav"
                                  << QByteArray::fromHex("52494646 0c450000 57415645 666d7420 10000000 0100 0100"
                                                         "22560000 44ac0000 0200 1000 64617461 e8440000")
                                  << QList<int>{0, 1, 2, 4410, 8819} << QList<int>{0, 28, 110, 0, -21};
        // Here the length is ae330000, 13230 bytes or 6615 samples, so index 6614 is the last one.
        QTest::newRow("warning") << "alert_warning.wav"
                                 << QByteArray::fromHex("52494646 d2330000 57415645 666d7420 10000000 0100 0100"
                                                        "22560000 44ac0000 0200 1000 64617461 ae330000")
                                 << QList<int>{0, 1, 149, 6614} << QList<int>{0, 20, 4060, -20};
    }

    void tones()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, header);
        QFETCH(QList<int>, indexes);
        QFETCH(QList<int>, values);
        TestEnv env(true);
        ignoreReadyLine();
        AlertSound sound;
        const QByteArray wav = readAll(env.workPath("sounds/" + name));
        QCOMPARE(wav.left(44).toHex(), header.toHex());
        // Takes the data length from the header at offset 40, so the file must end exactly where
        // the header says: 44 + 17640 = 17684 bytes for the critical tone.
        QCOMPARE(wav.size(), 44 + qFromLittleEndian<qint32>(header.constData() + 40));
        for (int i = 0; i < indexes.size(); ++i)
            QCOMPARE(int(sample(wav, indexes.at(i))), values.at(i));
        QCOMPARE(wav, name.contains("critical") ? AlertSound::criticalWav() : AlertSound::warningWav());
    }

    // Files already in "sounds" stay as they are; the missing ones are written.
    void existingFiles_data()
    {
        QTest::addColumn<QByteArray>("critical");
        QTest::addColumn<QByteArray>("warning");
        // A null array means the file is absent, while QByteArray("") is not null and means a file
        // without bytes. Neither content is a valid tone, which shows that existing files are kept
        // without looking inside.
        QTest::newRow("both present") << QByteArray("not a tone") << QByteArray("");
        QTest::newRow("only the warning") << QByteArray() << QByteArray("RIFF junk");
        QTest::newRow("only the critical") << QByteArray("x") << QByteArray();
    }

    void existingFiles()
    {
        QFETCH(QByteArray, critical);
        QFETCH(QByteArray, warning);
        TestEnv env(true);
        // Must test isNull and not isEmpty, or the existing empty file would not be created and
        // would count as missing.
        if (!critical.isNull())
            TestEnv::writeFile(env.workPath("sounds/alert_critical.wav"), critical);
        if (!warning.isNull())
            TestEnv::writeFile(env.workPath("sounds/alert_warning.wav"), warning);
        ignoreReadyLine();
        AlertSound sound;
        QCOMPARE(readAll(sound.criticalPath()), critical.isNull() ? AlertSound::criticalWav() : critical);
        QCOMPARE(readAll(sound.warningPath()), warning.isNull() ? AlertSound::warningWav() : warning);
        // The listing also shows that writing a tone leaves no additional file in the folder.
        QCOMPARE(QDir(env.workPath("sounds")).entryList(QDir::Files),
                 (QStringList{"alert_critical.wav", "alert_warning.wav"}));
    }

    void brokenWrite()
    {
        TestEnv first(true);
        ignoreReadyLine();
        FailingWriteSound sound; // the constructor's own generation is not the overridden one
        // A fresh work folder without tones, so ensureWavFiles has to write again, this time
        // through the overridden writeTone.
        TestEnv second(true);
        QTest::ignoreMessage(QtWarningMsg, "[AlertSound] Failed to generate sound files");
        sound.ensureWavFiles();
        // Hidden and system files are listed too, so a leftover temporary file would be noticed.
        QCOMPARE(QDir(second.workPath("sounds")).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList());
        RecordingHelperLauncher launcher;
        // Tones from the constructor still exist in the first folder, yet after the failed call
        // nothing may be played.
        sound.onAlertTriggered(alert(2, Now));
        sound.onAlertTriggered(alert(1, Now));
        QCOMPARE(starts(launcher), QStringList());
    }

    void soundsIsAFile()
    {
        TestEnv env(true);
        // A regular file occupies the name of the folder, so the folder cannot be created and no
        // tone can be written.
        TestEnv::writeFile(env.workPath("sounds"), "a file");
        RecordingHelperLauncher launcher;
        QTest::ignoreMessage(QtWarningMsg, "[AlertSound] Failed to generate sound files");
        AlertSound sound;
        TestClock clock(Now);
        sound.onAlertTriggered(alert(2, Now));
        sound.onAlertTriggered(alert(1, Now));
        sound.onAlertsUpdated({alert(2, Now)});
        QCOMPARE(starts(launcher), QStringList());
        // The file in the way must be neither replaced nor changed.
        QCOMPARE(readAll(env.workPath("sounds")), QByteArray("a file"));
    }

    void triggered_data()
    {
        QTest::addColumn<int>("severity");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("playerStarts");
        QTest::addColumn<QString>("tone");
        QTest::newRow("critical") << 2 << true << true << "alert_critical.wav";
        QTest::newRow("warning") << 1 << true << true << "alert_warning.wav";
        // Severities 1 and 2 have a tone; the values on either side of them stay silent.
        QTest::newRow("severity 0") << 0 << true << true << "";
        QTest::newRow("severity 3") << 3 << true << true << "";
        QTest::newRow("disabled") << 2 << false << true << "";
        // The attempt is recorded even though it fails, and the comparison allows no second
        // attempt or other player.
        QTest::newRow("no player on the machine") << 2 << true << false << "alert_critical.wav";
    }

    void triggered()
    {
        QFETCH(int, severity);
        QFETCH(bool, enabled);
        QFETCH(bool, playerStarts);
        QFETCH(QString, tone);
        TestEnv env(true);
        ignoreReadyLine();
        AlertSound sound;
        // Sound is on by default.
        QVERIFY(sound.isEnabled());
        sound.setEnabled(enabled);
        QCOMPARE(sound.isEnabled(), enabled);
        RecordingHelperLauncher launcher;
        launcher.detachedSucceeds = playerStarts;
        sound.onAlertTriggered(alert(severity, Now));
        QCOMPARE(starts(launcher), tone.isEmpty() ? QStringList() : QStringList{"aplay -q " + soundPath(tone)});
    }

    // The 5000 ms rule: the first open alert young enough with a known severity plays, once.
    void updated_data()
    {
        QTest::addColumn<QList<Alert>>("alerts");
        QTest::addColumn<QString>("tone");
        // The limit is inclusive: an age of 5000 ms still plays, 5001 ms does not.
        QTest::newRow("critical exactly 5000 ms old") << QList<Alert>{alert(2, Now - 5000)} << "alert_critical.wav";
        QTest::newRow("critical 5001 ms old") << QList<Alert>{alert(2, Now - 5001)} << "";
        QTest::newRow("acknowledged passed over")
            << QList<Alert>{alert(2, Now, true), alert(1, Now - 100)} << "alert_warning.wav";
        // Severity 3 has no tone and does not end the search. The critical alert after it plays,
        // and the warning behind that one stays silent because an update plays one tone at most.
        QTest::newRow("other severity passed over")
            << QList<Alert>{alert(3, Now), alert(2, Now), alert(1, Now)} << "alert_critical.wav";
        // An alert that is too old does not end the search either.
        QTest::newRow("old first, recent next") << QList<Alert>{alert(1, Now - 9000), alert(1, Now)}
                                                << "alert_warning.wav";
        QTest::newRow("empty") << QList<Alert>{} << "";
    }

    void updated()
    {
        QFETCH(QList<Alert>, alerts);
        QFETCH(QString, tone);
        TestEnv env(true);
        ignoreReadyLine();
        AlertSound sound;
        TestClock clock(Now);
        RecordingHelperLauncher launcher;
        sound.onAlertsUpdated(alerts);
        QCOMPARE(starts(launcher), tone.isEmpty() ? QStringList() : QStringList{"aplay -q " + soundPath(tone)});
        // Cleared so that the next comparison sees just the starts made while sound is switched
        // off.
        launcher.calls.clear();
        sound.setEnabled(false);
        sound.onAlertsUpdated(alerts);
        QCOMPARE(starts(launcher), QStringList());
    }

    // Three aircraft in one place: three conflicts raised, three critical tones; the refresh at
    // the next check plays nothing.
    void fromTheEngine()
    {
        TestEnv env(true);
        ignoreReadyLine();
        AlertSound sound;
        TestClock clock(Now);
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        // Only the signal for newly raised alerts is connected, so the tones counted below come
        // from onAlertTriggered and not from the 5000 ms rule.
        QObject::connect(&engine, &AlertEngine::alertTriggered, &sound, &AlertSound::onAlertTriggered);
        RecordingHelperLauncher launcher;
        // Three aircraft make three pairs, A with B, A with C and B with C, hence three conflicts.
        // No coordinates are set, so all three share the default position.
        for (const char* id : {"A", "B", "C"}) {
            RemoteAircraft a;
            a.agentId = QString::fromLatin1(id);
            a.alt = 3000;
            // High enough that no low-altitude warning joins in, which would add a warning tone to
            // the expected list.
            a.agl = 3000;
            a.reported = RemoteAircraft::Position | RemoteAircraft::Altitude | RemoteAircraft::Agl;
            traffic.apply({a});
        }
        engine.onCheckTimer();
        const QString critical = "aplay -q " + env.workPath("sounds/alert_critical.wav");
        QCOMPARE(starts(launcher), (QStringList{critical, critical, critical}));
        // The conflicts still exist at the second check, but they are known by then and are not
        // raised again.
        clock.advance(2000);
        engine.onCheckTimer();
        QCOMPARE(launcher.calls.size(), 3);
    }
};

QTEST_MAIN(tst_AlertSound)
#include "tst_alertsound.moc"
