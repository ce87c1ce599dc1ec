/*
 * Checks how other programs are started through platform::HelperLauncher, with real /bin/sh
 * children and then with a RecordingHelperLauncher in its place. Attached children come from
 * createProcess and start under an owner object; detached ones come from startDetached with a
 * working directory. The real children report back through files below TestEnv's folders, which
 * the tests poll because a child writes some time after its start.
 */
#include "platform/helperlauncher.h"

#include "platform/appdir.h"
#include "support/recordinghelperlauncher.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

class tst_HelperLauncher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void programPaths()
    {
        TestEnv env;
        QCOMPARE(platform::bridgeProgramPath(), env.appDir() + QStringLiteral("/vantrel.exe"));
        QCOMPARE(platform::updaterProgramPath(QStringLiteral("/opt/tolmar")), QStringLiteral("/opt/tolmar/norix-updater"));
    }

    // The child gets its arguments, runs while the object lives and ends with it.
    void childEndsWithItsObject()
    {
        TestEnv env;
        const QString pidFile = env.appPath(QStringLiteral("child.pid"));
        QObject owner;
        platform::HelperProcess* child = platform::HelperLauncher::instance()->createProcess(&owner);
        QVERIFY(!child->isRunning());
        // With sh -c, the argument after the script becomes $0, so the path needs no quoting
        // inside the script. exec keeps the shell's process id for sleep, so the id written is
        // that of the process that stays running.
        child->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 30"), pidFile});
        QVERIFY(child->isRunning());
        // The shell creates the file before echo fills it, so the wait is for content, not for
        // existence.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(pidFile).size() > 0, 5000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(file.readAll()).trimmed();
        // Seeing the folder first gives its absence after the delete a meaning; a wrong id would
        // otherwise pass.
        QVERIFY(QDir(QStringLiteral("/proc/") + pid).exists());

        delete child;
        // There is no polling here: the destructor must have ended and reaped the child by the
        // time it returns, since an unreaped process keeps its /proc folder.
        QVERIFY(!QDir(QStringLiteral("/proc/") + pid).exists());
    }

    void childStartFailureIsSignalled()
    {
        TestEnv env;
        QObject owner;
        platform::HelperProcess* child = platform::HelperLauncher::instance()->createProcess(&owner);
        // The spy is connected before start, so a failure signalled from within start is counted
        // too.
        QSignalSpy errors(child, &platform::HelperProcess::errorOccurred);
        child->start(env.appPath(QStringLiteral("vantrel.exe")), {});
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 2000);
        QVERIFY(!child->isRunning());
    }

    void detachedRunsInItsWorkingDirectory()
    {
        TestEnv env;
        // The script writes to a relative name, so finding the file in workDir proves that the
        // directory was applied. The last two arguments become $0 and $1, which gives "--pid 42".
        QVERIFY(platform::HelperLauncher::instance()->startDetached(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo \"$0 $1\" > started.txt"),
                                        QStringLiteral("--pid"), QStringLiteral("42")},
            env.workDir()));
        const QString marker = env.workPath(QStringLiteral("started.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile(marker).size() > 0, 5000);
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("--pid 42"));

        QVERIFY(!platform::HelperLauncher::instance()->startDetached(env.appPath(QStringLiteral("norix-updater")), {},
                                                                     env.workDir()));
    }

    void recordingLauncherTakesOver()
    {
        {
            RecordingHelperLauncher recorder;
            QCOMPARE(platform::HelperLauncher::instance(), &recorder);
            QObject owner;
            platform::HelperProcess* child = platform::HelperLauncher::instance()->createProcess(&owner);
            child->start(QStringLiteral("vantrel.exe"), {QStringLiteral("5000")});
            QVERIFY(child->isRunning());
            QVERIFY(platform::HelperLauncher::instance()->startDetached(QStringLiteral("norix-updater"),
                                                                        {QStringLiteral("--pid")}, QStringLiteral("/w")));
            // Three calls leave two entries: createProcess adds none of its own, the attached
            // start is entry 0 and the detached one entry 1.
            QCOMPARE(recorder.calls.size(), 2);
            QCOMPARE(recorder.calls.at(0).arguments, QStringList{QStringLiteral("5000")});
            QVERIFY(!recorder.calls.at(0).detached);
            QVERIFY(recorder.calls.at(1).detached);
            QCOMPARE(recorder.calls.at(1).workingDirectory, QStringLiteral("/w"));
        }
        // The recorder is gone by now, so the type of the current launcher is checked instead of
        // its address.
        QVERIFY(dynamic_cast<RecordingHelperLauncher*>(platform::HelperLauncher::instance()) == nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_HelperLauncher)
#include "tst_helperlauncher.moc"
