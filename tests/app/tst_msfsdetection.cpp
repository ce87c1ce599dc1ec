// The settings page's MSFS folder detection with the importer's own reading of UserCfg.opt: no
// start-up step is needed for the Community entries.

#include "app/settingstab.h"
#include "support/scopedenv.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Joins each entry's caption and its stored path as "caption => path", in box order, so that one
// list comparison covers texts, data, order and number of entries.
QStringList msfsEntries(const SettingsTab& page)
{
    const QComboBox* box = page.findChild<QComboBox*>(QStringLiteral("msfsPathBox"));
    QStringList texts;
    // Without the box the loop ends at once and the list stays empty, so the comparison fails
    // instead of the test crashing.
    for (int i = 0; box && i < box->count(); ++i)
        texts << box->itemText(i) + QStringLiteral(" => ") + box->itemData(i).toString();
    return texts;
}

} // namespace

// Each row builds a fake LOCALAPPDATA tree, constructs the settings page on it and compares the
// folder box with the expected entries.
class tst_MsfsDetection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In the UserCfg.opt text, %ROOT% stands for the temporary LOCALAPPDATA folder; in the
    // expected entries too. Folders lists what exists besides the two LocalCache folders.
    void detection_data()
    {
        QTest::addColumn<QByteArray>("userCfg2020");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("expected2020");

        // The rows are built before the temporary folder exists, so %ROOT% stays as text here and
        // detection() fills it in.
        const QString cache = QStringLiteral("%ROOT%/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache");
        const QString base = QStringLiteral("MSFS 2020 - ") + cache + QStringLiteral(" => ") + cache;
        QTest::newRow("absolute packages folder")
            << QByteArray("[GRAPHICS]\nInstalledPackagesPath \"%ROOT%/Library/Packages\"\n")
            << QStringList{"Library/Packages/Community"}
            << QStringList{base, "MSFS 2020 Community - %ROOT%/Library/Packages/Community => "
                                 "%ROOT%/Library/Packages/Community"};
        // A relative value is resolved against the folder that holds UserCfg.opt: "Packages"
        // becomes LocalCache/Packages, and Community is looked for below it.
        QTest::newRow("relative to the LocalCache folder")
            << QByteArray("InstalledPackagesPath \"Packages\"\n")
            << QStringList{"Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/Packages/Community"}
            << QStringList{base, "MSFS 2020 Community - " + cache + "/Packages/Community => " + cache +
                                     "/Packages/Community"};
        // The key may occur more than once; a value whose folder is missing must not end the
        // search, so Gone is passed over and Lib gives the entry.
        QTest::newRow("missing folder, then an existing one")
            << QByteArray("InstalledPackagesPath \"%ROOT%/Gone\"\nInstalledPackagesPath \"%ROOT%/Lib\"\n")
            << QStringList{"Lib/Community"}
            << QStringList{base, "MSFS 2020 Community - %ROOT%/Lib/Community => %ROOT%/Lib/Community"};
        QTest::newRow("packages folder without Community")
            << QByteArray("InstalledPackagesPath \"%ROOT%/Lib\"\n") << QStringList{"Lib/Official"}
            << QStringList{base};
        QTest::newRow("only a missing folder")
            << QByteArray("InstalledPackagesPath \"%ROOT%/Gone\"\n") << QStringList{} << QStringList{base};
        // Lib/Community exists here, so only the missing quotes can keep its entry out.
        QTest::newRow("line without quotes")
            << QByteArray("InstalledPackagesPath %ROOT%/Lib\n") << QStringList{"Lib/Community"} << QStringList{base};
        // Options of many megabytes on one line must not hide the key after them.
        QTest::newRow("line of 16 MiB before the key")
            << "[GRAPHICS]\nTexturePaths " + QByteArray(16 * 1024 * 1024, 'x')
                   + "\r\nInstalledPackagesPath \"%ROOT%/Lib\"\r\n"
            << QStringList{"Lib/Community"}
            << QStringList{base, "MSFS 2020 Community - %ROOT%/Lib/Community => %ROOT%/Lib/Community"};
        // A null QByteArray, not merely an empty one, tells detection() to write no file at all.
        QTest::newRow("no UserCfg.opt") << QByteArray() << QStringList{"Lib/Community"} << QStringList{base};
    }
    void detection()
    {
        QFETCH(QByteArray, userCfg2020);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, expected2020);
        TestEnv env;
        QTemporaryDir local;
        QTemporaryDir roaming;
        const QString root = local.path();
        ScopedEnv localAppData("LOCALAPPDATA", root);
        ScopedEnv appData("APPDATA", roaming.path());

        const QString cache2020 = root + QStringLiteral("/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache");
        const QString cache2024 = root + QStringLiteral("/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache");
        // Both folders exist in every row, which is why the plain entry of each simulator is
        // expected even when no Community folder is found.
        QVERIFY(QDir().mkpath(cache2020));
        QVERIFY(QDir().mkpath(cache2024));
        for (const QString& folder : folders)
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + folder));
        if (!userCfg2020.isNull()) {
            QByteArray text = userCfg2020;
            TestEnv::writeFile(cache2020 + QStringLiteral("/UserCfg.opt"), text.replace("%ROOT%", root.toUtf8()));
        }
        // MSFS 2024 reads its own UserCfg.opt the same way.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Lib2024/Community")));
        // Lib2024 is a folder no row uses, so an entry taken from the other simulator's file would
        // show up in the comparison.
        TestEnv::writeFile(cache2024 + QStringLiteral("/UserCfg.opt"),
                           "InstalledPackagesPath \"" + root.toUtf8() + "/Lib2024\"\n");

        // The box is read right after construction, so the folders, both option files and the
        // environment variables have to be in place before this line.
        SettingsTab page;
        QStringList expected;
        for (const QString& line : expected2020)
            expected << QString(line).replace(QStringLiteral("%ROOT%"), root);
        // The 2024 entries are the same for every row and follow those of 2020.
        expected << QStringLiteral("MSFS 2024 - ") + cache2024 + QStringLiteral(" => ") + cache2024
                 << QStringLiteral("MSFS 2024 Community - ") + root + QStringLiteral("/Lib2024/Community => ") + root
                        + QStringLiteral("/Lib2024/Community");
        QCOMPARE(msfsEntries(page), expected);
    }
};

QTEST_MAIN(tst_MsfsDetection)
#include "tst_msfsdetection.moc"
