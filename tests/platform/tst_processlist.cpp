/*
 * Checks how process entries are read from a proc-style folder tree and how an installed source
 * feeds the list text. One test writes small trees and passes their root to processesUnder; the
 * other swaps sources through setProcessListSource and reads processListText. An entry is a line
 * of quoted fields: name, id and, where available, program path.
 */
#include "platform/processlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QFile does not create missing folders, so the parent path is made first. QVERIFY returns without
// a value, so this helper has to stay void.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// The list is read from a proc file system written here in /proc's own layout (a folder per
// process id with "comm", the name, and "cmdline", the NUL-separated arguments): the test never
// looks at what runs on this machine.
class tst_ProcessList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Leaves a source with no processes, not the real one, so a later test cannot read the
    // machine's list by accident.
    void cleanup() { platform::setProcessListSource([] { return QStringList(); }); }

    void procFolders_data()
    {
        QTest::addColumn<QStringList>("folders"); // "<entry>|<comm>|<cmdline with \0 as ~>"
        QTest::addColumn<QStringList>("expected");
        // The newline after the name is dropped and the path ends at the first NUL, not at the
        // space in "X-Plane 12".
        QTest::newRow("name and path") << QStringList{"4242|X-Plane\n|/games/X-Plane 12/X-Plane~--no_sound~"}
                                       << QStringList{"\"X-Plane\",\"4242\",\"/games/X-Plane 12/X-Plane\""};
        QTest::newRow("kernel thread without command line") << QStringList{"2|kthreadd\n|"}
                                                            << QStringList{"\"kthreadd\",\"2\""};
        QTest::newRow("not a process folder") << QStringList{"self|bash\n|/bin/bash~", "net||"} << QStringList{};
        QTest::newRow("ended while read") << QStringList{"77||"} << QStringList{};
        // The path is 3001 characters and ends before the 5000 of arguments, so it is kept whole
        // although the command line exceeds 8000.
        QTest::newRow("long command line")
            << QStringList{"9|fsx.exe\n|/" + QString(3000, QLatin1Char('f')) + "~" + QString(5000, QLatin1Char('a'))}
            << QStringList{"\"fsx.exe\",\"9\",\"/" + QString(3000, QLatin1Char('f')) + "\""};
        // No NUL turns up within the bound, so the path is left out rather than given cut short.
        QTest::newRow("program path beyond the bound: the name alone")
            << QStringList{"9|fsx.exe\n|" + QString(5000, QLatin1Char('f'))} << QStringList{"\"fsx.exe\",\"9\""};
    }
    void procFolders()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, expected);
        QTemporaryDir proc;
        for (const QString& folder : folders) {
            const QStringList parts = folder.split(QLatin1Char('|'));
            QDir(proc.path()).mkpath(parts.at(0));
            // An empty part writes no file at all, so these rows test a missing file, not an empty
            // one.
            if (!parts.at(1).isEmpty())
                writeFile(proc.filePath(parts.at(0) + "/comm"), parts.at(1).toUtf8());
            QByteArray cmdline = parts.at(2).toUtf8();
            cmdline.replace('~', '\0');
            if (!cmdline.isEmpty())
                writeFile(proc.filePath(parts.at(0) + "/cmdline"), cmdline);
        }
        QStringList found = platform::processesUnder(proc.path());
        found.sort();
        QCOMPARE(found, expected);
    }

    void injectedListReplacesTheRealOne()
    {
        const QStringList list{"\"fsx.exe\",\"12\"", "\"X-Plane.exe\",\"13\""};
        const platform::ProcessListSource before = platform::setProcessListSource([list] { return list; });
        QCOMPARE(platform::processListText(), QStringLiteral("\"fsx.exe\",\"12\"\n\"X-Plane.exe\",\"13\""));

        // The one installed before comes back as it was.
        platform::setProcessListSource([] { return QStringList{"\"other\",\"1\""}; });
        // Installing a source returns the one it replaces; calling that result shows it is the
        // "other" list and still works after removal.
        const platform::ProcessListSource replaced = platform::setProcessListSource(before);
        QVERIFY(replaced);
        QCOMPARE(replaced(), QStringList{"\"other\",\"1\""});
    }
};

QTEST_GUILESS_MAIN(tst_ProcessList)
#include "tst_processlist.moc"
