#include "core/applogger.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_AppLogger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppLogger::instance()->clear();
        AppLogger::instance()->setLevel(AppLogger::Info);
    }

    void levelFilter_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("debug below info") << int(AppLogger::Info) << int(AppLogger::Debug) << false;
        QTest::newRow("info at info") << int(AppLogger::Info) << int(AppLogger::Info) << true;
        QTest::newRow("error above warn") << int(AppLogger::Warning) << int(AppLogger::Error) << true;
        QTest::newRow("info below warn") << int(AppLogger::Warning) << int(AppLogger::Info) << false;
        QTest::newRow("debug at debug") << int(AppLogger::Debug) << int(AppLogger::Debug) << true;
    }
    void levelFilter()
    {
        QFETCH(int, minimum);
        QFETCH(int, level);
        QFETCH(bool, accepted);
        AppLogger* logger = AppLogger::instance();
        logger->setLevel(AppLogger::Level(minimum));
        QSignalSpy spy(logger, &AppLogger::entryAdded);
        logger->log(AppLogger::Level(level), QStringLiteral("Test"), QStringLiteral("m"));
        QCOMPARE(spy.count(), accepted ? 1 : 0);
        QCOMPARE(logger->recentEntries(10).size(), accepted ? 1 : 0);
    }

    void historyIsBounded()
    {
        AppLogger* logger = AppLogger::instance();
        for (int i = 0; i < 2001; ++i)
            logger->log(AppLogger::Info, QStringLiteral("Test"), QString::number(i));
        const auto all = logger->recentEntries(100000);
        QCOMPARE(all.size(), 2000);
        QCOMPARE(all.first().message, QStringLiteral("1"));
        const auto last = logger->recentEntries(10);
        QCOMPARE(last.size(), 10);
        QCOMPARE(last.first().message, QStringLiteral("1991"));
        QCOMPARE(last.last().message, QStringLiteral("2000"));
        QVERIFY(logger->recentEntries(0).isEmpty());
        QVERIFY(logger->recentEntries(-3).isEmpty());
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::newRow("debug") << int(AppLogger::Debug) << "DEBUG";
        QTest::newRow("info") << int(AppLogger::Info) << "INFO";
        QTest::newRow("warning") << int(AppLogger::Warning) << "WARN";
        QTest::newRow("error") << int(AppLogger::Error) << "ERROR";
    }
    void lineFormat()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        AppLogger::Entry e;
        e.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 67));
        e.level = AppLogger::Level(level);
        e.category = QStringLiteral("XPlane");
        e.message = QStringLiteral("hello world");
        QCOMPARE(AppLogger::formatLine(e), QStringLiteral("[03:04:05.067] [%1] [XPlane] hello world").arg(name));
    }

    void fileOutput()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.log"));
        const QString second = dir.filePath(QStringLiteral("b.log"));
        {
            QFile f(first);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content\n");
        }
        AppLogger* logger = AppLogger::instance();
        logger->setLogToFile(first);
        logger->log(AppLogger::Warning, QStringLiteral("Main"), QStringLiteral("one"));
        logger->setLogToFile(second);
        logger->log(AppLogger::Info, QStringLiteral("Main"), QStringLiteral("two"));
        logger->clear();

        auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QString a = read(first);
        QVERIFY(!a.contains(QLatin1String("old content")));
        QVERIFY(a.endsWith(QLatin1String("] [WARN] [Main] one\n")));
        QCOMPARE(a.count(QLatin1Char('\n')), 1);
        QVERIFY(read(second).endsWith(QLatin1String("] [INFO] [Main] two\n")));
        QVERIFY(!read(second).contains(QLatin1Char('\r')));
    }

    // A log path whose folder is a regular file cannot be opened: lines still reach the history.
    void unwritableFileKeepsLogging()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        AppLogger* logger = AppLogger::instance();
        logger->setLogToFile(blocker + QStringLiteral("/sub/tolmar.log"));
        logger->log(AppLogger::Error, QStringLiteral("Main"), QStringLiteral("still here"));
        QCOMPARE(logger->recentEntries(1).value(0).message, QStringLiteral("still here"));
    }

    void signalCanCallBack()
    {
        AppLogger* logger = AppLogger::instance();
        int seen = 0;
        auto c = connect(logger, &AppLogger::entryAdded, this, [&](const AppLogger::Entry& e) {
            seen = logger->recentEntries(1).value(0).message == e.message ? seen + 1 : -100;
        });
        logger->log(AppLogger::Info, QStringLiteral("T"), QStringLiteral("x"));
        disconnect(c);
        QCOMPARE(seen, 1);
    }
};

QTEST_GUILESS_MAIN(tst_AppLogger)
#include "tst_applogger.moc"
