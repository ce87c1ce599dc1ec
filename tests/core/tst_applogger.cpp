/*
 * Drives the application's one shared logger through its level filter, bounded history, line
 * format, log file and capture of Qt's messages. The logger outlives each test, so init() resets
 * its history and level, while the log file, the Qt message handler and signal connections stay as
 * a test leaves them unless it undoes them itself. The Qt message tests install recordingHandler
 * first and start the capture second, which makes the recorder the handler the log passes messages
 * on to. They then compare three places: the recorder's list, the logger's history and what was
 * printed to standard error.
 */
#include "core/applogger.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Stands for the handler that was there before the log took the Qt messages (Qt's own, which
// prints them): it records what it is handed.
struct HandedOn
{
    QtMsgType type;
    QString message;
};
// Global because a Qt message handler is a plain function and can carry no state of its own.
// init() does not empty it, so a test clears it before counting.
QList<HandedOn> handedOn;

// It prints nothing, so a message text found on standard error during a capture cannot have come
// from here.
void recordingHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    handedOn.append({type, message});
}

// Everything written to standard error while `write` runs.
template <typename Write>
QByteArray standardErrorOf(Write write)
{
    QTemporaryFile capture;
    // On this failure `write` never runs, so a test that expects a handed-on message fails at its
    // count.
    if (!capture.open())
        return "cannot capture";
    // Text buffered earlier must leave for the real standard error now, or it would land in the
    // capture.
    std::fflush(stderr);
    // Keeps the original stream reachable under a second descriptor, because the dup2 below closes
    // STDERR_FILENO's own.
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    write();
    // Flushed before the descriptor is put back, otherwise buffered output of `write` would miss
    // the capture.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares its offset with the file, so the writes left it at the end.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

// Qt Test runs a slot once per row of the table its _data twin fills, and calls init() before each
// row.
class tst_AppLogger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppLogger::instance()->clear();
        // Tests here leave other levels behind; those that log at Info without setting a level
        // rely on this one.
        AppLogger::instance()->setLevel(AppLogger::Info);
    }

    void levelFilter_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("accepted");
        // The minimum is inclusive: a level equal to it passes, one below it is dropped.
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
        // A dropped entry must neither be signalled nor stored, so both counts follow the same
        // flag.
        QCOMPARE(spy.count(), accepted ? 1 : 0);
        QCOMPARE(logger->recentEntries(10).size(), accepted ? 1 : 0);
    }

    void historyIsBounded()
    {
        AppLogger* logger = AppLogger::instance();
        // One more than the history holds: of "0" to "2000" the oldest, "0", is pushed out. That
        // leaves 2000 entries starting at "1", and the newest ten start at "1991".
        for (int i = 0; i < 2001; ++i)
            logger->log(AppLogger::Info, QStringLiteral("Test"), QString::number(i));
        const auto all = logger->recentEntries(100000);
        QCOMPARE(all.size(), 2000);
        QCOMPARE(all.first().message, QStringLiteral("1"));
        const auto last = logger->recentEntries(10);
        QCOMPARE(last.size(), 10);
        QCOMPARE(last.first().message, QStringLiteral("1991"));
        QCOMPARE(last.last().message, QStringLiteral("2000"));
        // A count of zero or less gives an empty list, not the whole history.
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
        // 67 milliseconds shows the padding to three digits (".067"); the date does not appear in
        // the line.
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
            // The inner scope closes the file, so the old content is on disk before the logger
            // opens the same path.
            QFile f(first);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content\n");
        }
        AppLogger* logger = AppLogger::instance();
        logger->setLogToFile(first);
        logger->log(AppLogger::Warning, QStringLiteral("Main"), QStringLiteral("one"));
        // Switching files must leave "one" alone in the first file, hence the single line break
        // counted there.
        logger->setLogToFile(second);
        logger->log(AppLogger::Info, QStringLiteral("Main"), QStringLiteral("two"));
        // Clears the history only: the lines already written are still expected in both files.
        logger->clear();

        // Opened without text translation, so a carriage return would stay visible. A file that
        // cannot be opened reads as empty and fails the endsWith checks.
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
        // value(0) yields a default entry when the history is empty, so a lost line fails the
        // comparison instead of indexing out of range.
        QCOMPARE(logger->recentEntries(1).value(0).message, QStringLiteral("still here"));
    }

    void signalCanCallBack()
    {
        AppLogger* logger = AppLogger::instance();
        int seen = 0;
        auto c = connect(logger, &AppLogger::entryAdded, this, [&](const AppLogger::Entry& e) {
            // The new entry must already be the latest in the history when the signal arrives, and
            // reading it from the listener must not block. A mismatch subtracts far enough that
            // `seen` cannot end at 1.
            seen = logger->recentEntries(1).value(0).message == e.message ? seen + 1 : -100;
        });
        logger->log(AppLogger::Info, QStringLiteral("T"), QStringLiteral("x"));
        // The listener refers to the local `seen`, and the logger lives on after this test.
        disconnect(c);
        QCOMPARE(seen, 1);
    }

    // qDebug and its siblings reach the log (history and file) with their level and category,
    // after the level filter, and still go to the handler from before exactly once.
    void qtMessagesReachTheLog_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("categorised");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("line");
        // Messages of Qt's "default" category are listed under "Qt"; a named category keeps its
        // own name.
        QTest::newRow("debug at debug") << int(AppLogger::Debug) << int(QtDebugMsg) << false << true
                                        << "[DEBUG] [Qt] probe message";
        QTest::newRow("debug below info") << int(AppLogger::Info) << int(QtDebugMsg) << false << false << "";
        QTest::newRow("info") << int(AppLogger::Info) << int(QtInfoMsg) << false << true
                              << "[INFO] [Qt] probe message";
        QTest::newRow("warning") << int(AppLogger::Info) << int(QtWarningMsg) << false << true
                                 << "[WARN] [Qt] probe message";
        QTest::newRow("critical") << int(AppLogger::Info) << int(QtCriticalMsg) << false << true
                                  << "[ERROR] [Qt] probe message";
        QTest::newRow("warning with category") << int(AppLogger::Info) << int(QtWarningMsg) << true << true
                                               << "[WARN] [tolmar.probe] probe message";
        QTest::newRow("info below warning") << int(AppLogger::Warning) << int(QtInfoMsg) << false << false << "";
    }
    void qtMessagesReachTheLog()
    {
        QFETCH(int, minimum);
        QFETCH(int, type);
        QFETCH(bool, categorised);
        QFETCH(bool, kept);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tolmar.log"));
        AppLogger* logger = AppLogger::instance();
        logger->setLogToFile(path);
        logger->setLevel(AppLogger::Level(minimum));
        handedOn.clear();
        // Must come before the capture, which hands messages on to the handler it finds installed.
        const QtMessageHandler before = qInstallMessageHandler(recordingHandler);
        AppLogger::captureQtMessages();
        AppLogger::captureQtMessages(); // a second time changes nothing
        const QByteArray printed = standardErrorOf([&] {
            // Built by hand so that a row can choose the category.
            QMessageLogger emitter(nullptr, 0, nullptr, categorised ? "tolmar.probe" : "default");
            switch (QtMsgType(type)) {
            case QtDebugMsg: emitter.debug("probe message"); break;
            case QtInfoMsg: emitter.info("probe message"); break;
            case QtWarningMsg: emitter.warning("probe message"); break;
            default: emitter.critical("probe message"); break;
            }
        });
        // Handlers are undone in reverse order, and before the checks, because a failing check
        // returns at once and would leave the recorder installed for later tests.
        AppLogger::releaseQtMessages();
        qInstallMessageHandler(before);
        // Moves the log off `path` before that file is read.
        logger->setLogToFile(dir.filePath(QStringLiteral("other.log")));

        // Holds for dropped rows too: the level filter limits the log, not what is handed on. A
        // second capture that chained the log to itself would show up here.
        QCOMPARE(handedOn.size(), 1);
        QCOMPARE(int(handedOn.first().type), type);
        QCOMPARE(handedOn.first().message, QStringLiteral("probe message"));
        // The handler from before prints the message; the log does not print it a second time.
        QVERIFY2(!printed.contains("probe message"), printed.constData());

        const QList<AppLogger::Entry> entries = logger->recentEntries(10);
        QFile file(path);
        // The file has to exist even when no line was kept.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        if (!kept) {
            QVERIFY(entries.isEmpty());
            QVERIFY(written.isEmpty());
            return;
        }
        QCOMPARE(entries.size(), 1);
        // Only the end is compared, since the line starts with the current time.
        QVERIFY(AppLogger::formatLine(entries.first()).endsWith(line));
        QVERIFY2(written.endsWith(line + QLatin1Char('\n')), qPrintable(written));
    }

    // Once released, Qt's messages go only to the handler from before.
    void releasedLogTakesNoMoreMessages()
    {
        handedOn.clear();
        const QtMessageHandler before = qInstallMessageHandler(recordingHandler);
        AppLogger::captureQtMessages();
        AppLogger::releaseQtMessages();
        qWarning("after release");
        qInstallMessageHandler(before);
        QCOMPARE(handedOn.size(), 1);
        QVERIFY(AppLogger::instance()->recentEntries(10).isEmpty());
    }

    // A message raised while the log takes one (here by a listener of the new entry) never comes
    // back into the log.
    void messageWhileLoggingGoesOnlyToTheHandlerBefore()
    {
        AppLogger* logger = AppLogger::instance();
        handedOn.clear();
        auto c = connect(logger, &AppLogger::entryAdded, this, [](const AppLogger::Entry& e) {
            // Answering "outer" alone keeps this from recursing without end should "inner" ever
            // come back as an entry.
            if (e.message == QLatin1String("outer"))
                qWarning("inner");
        });
        const QtMessageHandler before = qInstallMessageHandler(recordingHandler);
        AppLogger::captureQtMessages();
        // While a handler runs, Qt prints a nested message to standard error instead of calling
        // the handler again. The capture keeps "inner" out of the test output, and the recorder
        // ends with one message.
        standardErrorOf([] { qWarning("outer"); });
        AppLogger::releaseQtMessages();
        qInstallMessageHandler(before);
        disconnect(c);
        QCOMPARE(handedOn.size(), 1);
        const QList<AppLogger::Entry> entries = logger->recentEntries(10);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().message, QStringLiteral("outer"));
    }
};

// No window system is needed, so the test also runs without a display. The moc include that
// follows is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_AppLogger)
#include "tst_applogger.moc"
