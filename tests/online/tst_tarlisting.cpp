/*
 * Checks the parser that turns a verbose tar listing with quoted names into members with a type, a
 * size and a name. The line test feeds single lines to parseLine, both accepted and rejected ones;
 * memberBound covers whole listings and their limit; realTarListing packs real files and parses
 * what the installed tar prints about them. That last test ties the hand-written lines to real
 * output, so it needs a tar program that can be started by name.
 */
#include "online/tarlisting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


class tst_TarListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("name");
        // Both helpers keep the five columns in step. For a rejected line the last three are mere
        // fillers, since line() returns before it compares them.
        const auto good = [](const char* row, const QByteArray& line, const char* type, qint64 size,
                             const QString& name) {
            QTest::newRow(row) << line << true << QString::fromLatin1(type) << size << name;
        };
        const auto bad = [](const char* row, const QByteArray& line) {
            QTest::newRow(row) << line << false << QString() << qint64(-1) << QString();
        };
        good("regular file", "-rw-r--r-- 0/0               5 2026-12-17 09:58 \"./a b.txt\"", "-", 5,
             QStringLiteral("./a b.txt"));
        // Seconds in the time are accepted as well as hours and minutes only, and the folder's
        // trailing slash stays in the name.
        good("folder", "drwxr-xr-x 1000/1000 0 2026-12-17 09:58:01 \"./sub/\"", "d", 0, QStringLiteral("./sub/"));
        // The doubled backslashes reach the parser as single ones. Each octal escape is one byte,
        // so \346\225\260 are the three UTF-8 bytes of 数; bytes must be collected first and
        // decoded together.
        good("octal UTF-8, quote and backslash",
             "-rw-r--r-- 0/0 1 2026-12-17 09:58 \"./sub/\\346\\225\\260\\346\\215\\256\\\"q\\\\.bin\"", "-", 1,
             QStringLiteral("./sub/数据\"q\\.bin"));
        good("line break and tab", "-rw-r--r-- 0/0 2 2026-12-17 09:58 \"a\\nb\\tc\"", "-", 2,
             QStringLiteral("a\nb\tc"));
        good("leading space", "-rw-r--r-- 0/0 0 2026-12-17 09:58 \" lead\"", "-", 0, QStringLiteral(" lead"));
        // The time is one field here instead of two, so the name cannot be found by counting
        // fields.
        good("time stamp as a number", "-rw-r--r-- 0/0 7 99999999999999 \"x\"", "-", 7, QStringLiteral("x"));
        // 8589934592 is 2 to the power of 33, too large for a 32-bit size.
        good("large size", "-rw-r--r-- 0/0 8589934592 2026-12-17 09:58 \"big\"", "-", 8589934592LL,
             QStringLiteral("big"));
        // The link target is checked as part of the line but not kept. The same arrow after a
        // regular file's name makes the line invalid, as a later row shows.
        good("symbolic link", "lrwxrwxrwx 0/0 0 2026-12-17 09:58 \"./link\" -> \"a b.txt\"", "l", 0,
             QStringLiteral("./link"));
        good("hard link", "hrw-r--r-- 0/0 0 2026-12-17 09:58 \"./hard\" link to \"./a b.txt\"", "h", 0,
             QStringLiteral("./hard"));
        // Devices print major and minor numbers where the size would be. The line is still valid,
        // and -1 marks that there is no size.
        good("device", "crw-r--r-- 0/0 1,3 2026-12-17 09:58 \"null\"", "c", -1, QStringLiteral("null"));
        bad("no quoted name", "-rw-r--r-- 0/0 5 2026-12-17 09:58 a.txt");
        bad("unterminated name", "-rw-r--r-- 0/0 5 2026-12-17 09:58 \"a.txt");
        bad("text after a file's name", "-rw-r--r-- 0/0 5 2026-12-17 09:58 \"a\" -> \"b\"");
        bad("owner by name", "-rw-r--r-- root/root 5 2026-12-17 09:58 \"a\"");
        bad("size not a number", "-rw-r--r-- 0/0 5k 2026-12-17 09:58 \"a\"");
        // Larger than 9223372036854775807, the greatest qint64, so it must be refused and not wrap
        // round.
        bad("size too long", "-rw-r--r-- 0/0 9999999999999999999 2026-12-17 09:58 \"a\"");
        bad("short mode", "-rw-r--r 0/0 5 2026-12-17 09:58 \"a\"");
        bad("missing fields", "-rw-r--r-- 0/0 \"a\"");
        bad("quote inside the fields", "-rw-r--r-- 0/0 5 \"2026\" \"a\"");
        bad("name not after a space", "-rw-r--r-- 0/0 5 2026-12-17 09:58\"a\"");
        // The line ends in a lone backslash, so the parser must not read past the end for the
        // escaped character.
        bad("escape at the end", "-rw-r--r-- 0/0 5 2026-12-17 09:58 \"a\\");
    }
    void line()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, parsed);
        QFETCH(QString, type);
        QFETCH(qint64, size);
        QFETCH(QString, name);
        tarlisting::Member member;
        QCOMPARE(tarlisting::parseLine(line, &member), parsed);
        if (!parsed)
            return;
        QCOMPARE(QString(QLatin1Char(member.type)), type);
        QCOMPARE(member.size, size);
        QCOMPARE(member.name, name);
    }

    void memberBound()
    {
        const QByteArray line = "-rw-r--r-- 0/0 5 2026-12-17 09:58 \"a\"";
        QList<tarlisting::Member> members;
        // Two members with a limit of 2 still pass, and the final line break does not count as
        // another line.
        QVERIFY(tarlisting::parse(line + '\n' + line + '\n', 2, &members));
        QCOMPARE(members.size(), 2);
        // The third line has no line break after it but still counts, and going over the limit
        // fails the parse instead of cutting the list.
        QVERIFY(!tarlisting::parse(line + '\n' + line + '\n' + line, 2, &members));
        // One unreadable line fails the whole listing, even with room left under the limit.
        QVERIFY(!tarlisting::parse(line + "\nrubbish\n", 5, &members));
    }

    // GNU tar itself lists an archive of awkward names; every name and size comes back as stored.
    void realTarListing()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString source = work.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/sub dir")));
        // These names hold what could confuse a line parser: spaces, a quote, a backslash, a line
        // break, non-ASCII letters and the arrow that also separates link targets. Body lengths
        // run from 0 to 6 bytes and differ, so a mixed-up size shows.
        const QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("a b.txt"), "hello"},
            {QStringLiteral("sub dir/数据.bin"), "x"},
            {QStringLiteral("quote\"d"), "12"},
            {QStringLiteral("back\\slash"), "123"},
            {QStringLiteral("new\nline"), "1234"},
            {QStringLiteral(" lead"), ""},
            {QStringLiteral("arrow -> here"), "123456"},
        };
        QStringList names;
        for (const auto& [name, body] : files) {
            // The file object ends with each pass, which flushes and closes the file before tar
            // reads it.
            QFile file(source + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(body), body.size());
            names.append(name);
        }
        const QString archive = work.filePath(QStringLiteral("p.tar.gz"));
        QProcess pack;
        pack.setWorkingDirectory(source);
        // Run inside the source folder with the bare names, so tar stores them exactly as listed,
        // without a folder in front.
        pack.start(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), archive} + names);
        QVERIFY(pack.waitForFinished(30000) && pack.exitCode() == 0);

        QProcess list;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A fixed locale keeps the output independent of the machine's language. The rest of the
        // environment is kept so that tar is still found through PATH.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        list.setProcessEnvironment(environment);
        list.start(QStringLiteral("tar"), tarlisting::listArguments(archive));
        QVERIFY(list.waitForFinished(30000) && list.exitCode() == 0);
        QList<tarlisting::Member> members;
        QVERIFY(tarlisting::parse(list.readAllStandardOutput(), 100, &members));
        QCOMPARE(members.size(), files.size());
        // tar stores files in the order of its arguments and lists them in stored order, so both
        // lists can be compared by index.
        for (int k = 0; k < files.size(); ++k) {
            QCOMPARE(members.at(k).type, '-');
            QCOMPARE(members.at(k).name, files.at(k).first);
            QCOMPARE(members.at(k).size, qint64(files.at(k).second.size()));
        }
    }
};

// No widgets are used, so a main without a GUI is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_TarListing)
#include "tst_tarlisting.moc"
