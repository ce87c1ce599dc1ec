/*
 * Checks that settings land in INI files in the application folder, that the main file stays
 * closed to other users, and how the interface language is chosen and loaded. The settings tests
 * write through the program's own functions and then look at the resulting file. The language
 * tests copy the built English translation into a test folder, start or switch LanguageManager,
 * and probe the result with texts whose translations are known. LanguageManager keeps its state
 * for the whole process, so it is reset before and after each test. A switch takes effect after
 * the call has returned, so those tests wait for it.
 */
#include "core/appsettings.h"
#include "core/applogger.h"
#include "app/languagemanager.h"
#include "platform/appdir.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

QString builtQm()
{
    return TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm");
}

// QFile::copy refuses to overwrite, so an old copy is removed first. A failed QVERIFY marks the
// test as failed but returns from this helper alone; the caller carries on.
void installQm(const QString& dir)
{
    QDir().mkpath(dir);
    QFile::remove(dir + QStringLiteral("/tolmar_en_US.qm"));
    QVERIFY(QFile::copy(builtQm(), dir + QStringLiteral("/tolmar_en_US.qm")));
}

// Probe for the active translator: the source text comes back unchanged when no translation is
// loaded, and "Map" when the English file is.
QString translatedMap()
{
    return QCoreApplication::translate("MainWindow", "地图");
}

} // namespace

class tst_Settings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { LanguageManager::resetForTesting(); }
    void cleanup() { LanguageManager::resetForTesting(); }

    void settingsFileBesideExecutable()
    {
        TestEnv env;
        {
            // The inner scope matters: destroying the QSettings object writes its values out
            // before the file is opened again under its literal name.
            QSettings s = appSettings();
            s.setValue(QStringLiteral("xplaneHost"), QStringLiteral("10.0.0.2"));
            s.setValue(QStringLiteral("xplanePort"), 49010);
        }
        QSettings raw(env.appPath(QStringLiteral("Tolmar.ini")), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("xplaneHost")).toString(), QStringLiteral("10.0.0.2"));
        QCOMPARE(raw.value(QStringLiteral("xplanePort")).toInt(), 49010);
        // Keys sit at the top level of the file, with no section around them.
        QVERIFY(raw.childGroups().isEmpty());
        // Nothing has written autoConnect, so the caller's default must come back.
        QCOMPARE(appSettings().value(QStringLiteral("autoConnect"), true).toBool(), true);
    }

    void sectionFile()
    {
        TestEnv env;
        {
            QSettings s = sectionSettings(QStringLiteral("FuelPresets"));
            s.setValue(QStringLiteral("k"), 1);
        }
        QVERIFY(QFile::exists(env.appPath(QStringLiteral("FuelPresets.ini"))));
    }

    void permissionWarning()
    {
        TestEnv env;
        const QString path = env.appPath(QStringLiteral("Tolmar.ini"));
        TestEnv::writeFile(path, "language=0\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!warnIfReadableByOthers(path, QStringLiteral("Settings file")));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QVERIFY(warnIfReadableByOthers(path, QStringLiteral("Settings file")));
        QVERIFY(AppLogger::instance()->recentEntries(1).value(0).message.contains(QLatin1String("readable")));
        // A file that does not exist gives no warning.
        QVERIFY(!warnIfReadableByOthers(env.appPath(QStringLiteral("missing.ini")), QStringLiteral("x")));
    }

    // The settings file the program makes at its first start is its owner's alone, also after it
    // has been rewritten: the start-up check never warns about it. A file already there is kept.
    void ownFileNotReadableByOthers()
    {
        TestEnv env;
        const QString path = appSettingsPath();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(createAppSettingsFile());
        QVERIFY(!createAppSettingsFile());
        {
            QSettings settings = appSettings();
            settings.setValue(QStringLiteral("language"), 1);
        }
        {
            // A second object forces another rewrite of the file, so the permissions checked below
            // are those after two saves, not those at creation.
            QSettings settings = appSettings();
            settings.setValue(QStringLiteral("xplanePort"), 49010);
        }
        QCOMPARE(appSettings().value(QStringLiteral("xplanePort")).toInt(), 49010);
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(!warnIfReadableByOthers(path, QStringLiteral("Settings file")));
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << "0" << "zh_CN";
        QTest::newRow("zh") << "zh" << "zh_CN";
        QTest::newRow("zh_CN") << "zh_CN" << "zh_CN";
        QTest::newRow("1") << "1" << "en_US";
        QTest::newRow("en") << "en" << "en_US";
        QTest::newRow("en_US") << "en_US" << "en_US";
        // Matching is exact: "EN" is not "en", and whatever is not recognised ends at Chinese.
        QTest::newRow("case matters") << "EN" << "zh_CN";
        QTest::newRow("unknown") << "fr_FR" << "zh_CN";
        QTest::newRow("empty") << "" << "zh_CN";
    }
    void normalize()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(LanguageManager::normalize(input), expected);
    }

    void startupWithoutKeyLoadsNothing()
    {
        TestEnv env;
        // The English file is in reach on purpose, so untranslated text shows that the locale kept
        // it out, not that the file was missing.
        installQm(env.appPath(QStringLiteral("translations")));
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        QCOMPARE(LanguageManager::currentLocale(), QStringLiteral("zh_CN"));
        QCOMPARE(translatedMap(), QStringLiteral("地图"));
    }

    void lookupOrder_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("loads");
        QTest::newRow("translations beside") << "bin/translations" << true;
        QTest::newRow("translations one up") << "translations" << true;
        QTest::newRow("elsewhere") << "other" << false;
    }
    void lookupOrder()
    {
        QFETCH(QString, where);
        QFETCH(bool, loads);
        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("bin")));
        // The override is process-wide. It is cleared before the comparisons because a failing
        // QCOMPARE returns at once and would leave it set for later tests.
        platform::setApplicationDirectoryOverride(root.filePath(QStringLiteral("bin")));
        installQm(root.filePath(where));
        LanguageManager::initLanguage(QStringLiteral("1"));
        platform::setApplicationDirectoryOverride(QString());
        // The locale becomes "en_US" only once the file has loaded; after a failed search the
        // stored value "1" is still reported.
        QCOMPARE(LanguageManager::currentLocale(), loads ? QStringLiteral("en_US") : QStringLiteral("1"));
        QCOMPARE(translatedMap(), loads ? QStringLiteral("Map") : QStringLiteral("地图"));
    }

    void corruptFileIsMissing()
    {
        TestEnv env;
        TestEnv::writeFile(env.appPath(QStringLiteral("translations/tolmar_en_US.qm")), "not a qm file");
        LanguageManager::initLanguage(QStringLiteral("1"));
        QCOMPARE(translatedMap(), QStringLiteral("地图"));
    }

    // Back to Chinese without a zh_CN file: the English translator goes, the source texts show.
    void backToChineseWithoutFile()
    {
        TestEnv env;
        installQm(env.appPath(QStringLiteral("translations")));
        LanguageManager::initLanguage(QStringLiteral("1"));
        QCOMPARE(translatedMap(), QStringLiteral("Map"));
        LanguageManager::switchLanguage(QStringLiteral("0"));
        // switchLanguage returns before the texts change, so the result is polled for up to two
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(translatedMap(), QStringLiteral("地图"), 2000);
        QCOMPARE(LanguageManager::currentLocale(), QStringLiteral("zh_CN"));
    }

    // Qt's own texts follow: Chinese buttons and file dialogs in Chinese, English in English; the
    // Chinese file is shipped beside the program's translations.
    void qtTextsFollowTheLanguage()
    {
        QVERIFY(QFile::exists(TestEnv::buildBinDir() + QStringLiteral("/translations/qtbase_zh_CN.qm")));
        // A lambda, so that the text is looked up afresh at each call and follows the translator
        // installed at that moment.
        const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
        TestEnv env;
        installQm(env.appPath(QStringLiteral("translations")));
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        QCOMPARE(cancel(), QStringLiteral("取消"));
        LanguageManager::switchLanguage(QStringLiteral("1"));
        // Once the locale has changed, Qt's texts and the program's must have changed with it;
        // they are compared without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(LanguageManager::currentLocale(), QStringLiteral("en_US"), 2000);
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
        QCOMPARE(translatedMap(), QStringLiteral("Map"));
        LanguageManager::switchLanguage(QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(cancel(), QStringLiteral("取消"), 2000);
    }

    void deferredSwitchTakesFirstRequest()
    {
        TestEnv env;
        installQm(env.appPath(QStringLiteral("translations")));
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        // Two requests before the event loop runs: "1" is carried out and "0" is dropped. Right
        // after the calls the text is still Chinese.
        LanguageManager::switchLanguage(QStringLiteral("1"));
        LanguageManager::switchLanguage(QStringLiteral("0"));
        QCOMPARE(translatedMap(), QStringLiteral("地图"));
        QTRY_COMPARE_WITH_TIMEOUT(LanguageManager::currentLocale(), QStringLiteral("en_US"), 2000);
        // Gives a second pending switch time to run, so a late return to Chinese would show up in
        // the next comparison.
        QTest::qWait(20);
        QCOMPARE(translatedMap(), QStringLiteral("Map"));
        // Asking for the current locale does nothing.
        LanguageManager::switchLanguage(QStringLiteral("en_US"));
        QTest::qWait(20);
        QCOMPARE(LanguageManager::currentLocale(), QStringLiteral("en_US"));
    }
};

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
