/*
 * Drives the settings page through its named child controls and checks what it shows, stores,
 * signals and detects. Most tests prepare a test folder with an INI file, simulator folders or
 * databases, then build the page, which reads them while it is constructed. They then operate a
 * control and compare the stored keys, the signals caught by QSignalSpy and the prompts recorded
 * by ScriptedPrompts. Environment, install candidates and language are process-wide, so they are
 * put back after each test.
 */
#include "core/appsettings.h"
#include "app/languagemanager.h"
#include "app/settingstab.h"
#include "platform/installfolders.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

// Sets or unsets LOCALAPPDATA for the scope of a test.
class ScopedLocalAppData
{
public:
    // A null string unsets the variable, while an empty but non-null one sets it to an empty
    // value; noLocalAppData relies on that difference. The old state is captured in the
    // initialiser list, before the body changes anything.
    explicit ScopedLocalAppData(const QString& value)
        : m_had(qEnvironmentVariableIsSet("LOCALAPPDATA"))
        , m_old(qgetenv("LOCALAPPDATA"))
    {
        if (value.isNull())
            qunsetenv("LOCALAPPDATA");
        else
            qputenv("LOCALAPPDATA", value.toUtf8());
    }
    // Restores what the constructor found. Guards nest: a test's own local guard ends before
    // cleanup() drops the outer one, so the values are put back in reverse order.
    ~ScopedLocalAppData()
    {
        if (m_had)
            qputenv("LOCALAPPDATA", m_old);
        else
            qunsetenv("LOCALAPPDATA");
    }

private:
    // Needed beside m_old because qgetenv returns an empty array both for an unset variable and
    // for one set to nothing.
    bool m_had;
    QByteArray m_old;
};

// Read back from the file itself, as the next component to open it would.
QVariant stored(const QString& key)
{
    return QSettings(appSettingsPath(), QSettings::IniFormat).value(key);
}

// Tells a missing key from one stored with an empty value, which stored() alone would show alike
// once converted to a string.
bool storedContains(const QString& key)
{
    return QSettings(appSettingsPath(), QSettings::IniFormat).contains(key);
}

// Finds a child by object name and type. A missing control, or one of another type, ends the whole
// run through qFatal, so the result is never null and callers chain on it directly. Renaming a
// control in the page therefore means changing its name here too.
template<typename T>
T* control(const SettingsTab& page, const char* name)
{
    T* widget = page.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// Lists the drop-down entries alone. In an editable box the text in the edit field is separate and
// has to be read with currentText().
QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The keys that are written together when one general control changes. The data source keys, such
// as importTargetSource and datasource_5, are not among them; they are written by their own
// controls.
const QStringList generalKeys = {"language", "autoConnect", "minimizeToTray", "autoCheckUpdate", "logLevel",
                                 "xplaneHost", "xplanePort", "xplanePath", "msfsPath", "p3dPath",
                                 "simbriefUser", "fetchMode"};

} // namespace

class tst_SettingsTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. The null string unsets LOCALAPPDATA, so simulators
    // installed on the machine running the tests do not appear in the detected folders. Tests that
    // need the variable put their own guard on top.
    void init() { m_localAppData.reset(new ScopedLocalAppData(QString())); }
    // Qt Test runs this after a failed test as well, so an early return from a failing check does
    // not leak the environment, the candidates or the language into the next test.
    void cleanup()
    {
        m_localAppData.reset();
        platform::resetP3dFsxInstallCandidates();
        LanguageManager::resetForTesting();
    }

    void firstStartDefaults()
    {
        TestEnv env;
        QTemporaryDir p3d;
        // Has to come before the page is built, since the folder list is filled during
        // construction.
        platform::setP3dFsxInstallCandidates({p3d.path()});
        SettingsTab page;

        QCOMPARE(control<QComboBox>(page, "languageBox")->currentIndex(), 0);
        QVERIFY(control<QCheckBox>(page, "autoConnectCheck")->isChecked());
        QVERIFY(!control<QCheckBox>(page, "trayCheck")->isChecked());
        QVERIFY(control<QCheckBox>(page, "autoUpdateCheck")->isChecked());
        QCOMPARE(control<QComboBox>(page, "logLevelBox")->currentText(), QStringLiteral("Info"));
        QCOMPARE(control<QLineEdit>(page, "hostEdit")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(control<QSpinBox>(page, "portSpin")->value(), 49000);
        QCOMPARE(page.currentNavDataSource(), int(NavDataXPlane11));
        QVERIFY(control<QCheckBox>(page, "defaultSourceCheck")->isChecked());
        QVERIFY(control<QCheckBox>(page, "autoSwitchCheck")->isChecked());
        QCOMPARE(control<QComboBox>(page, "xplaneSourceBox")->currentText(), QStringLiteral("X-Plane 12"));
        QCOMPARE(control<QComboBox>(page, "p3dSourceBox")->currentText(), QStringLiteral("Prepar3D"));
        QCOMPARE(control<QComboBox>(page, "msfsSourceBox")->currentText(), QStringLiteral("MSFS 2020"));
        QCOMPARE(control<QComboBox>(page, "fetchModeBox")->currentText(), QStringLiteral("离线数据库"));
        // isHidden() tells whether the widget itself was hidden explicitly. isVisible() would be
        // of no use here: the page is never shown, so it would be false for both panels.
        QVERIFY(!control<QWidget>(page, "offlinePanel")->isHidden());
        QVERIFY(control<QWidget>(page, "onlinePanel")->isHidden());
        QCOMPARE(control<QLabel>(page, "onlineStatusLabel")->text(), QStringLiteral("● 连接中..."));
        QVERIFY(control<QPushButton>(page, "importButton")->isEnabled());
        // The detected folder stays in the list while the edit field shows the (empty) stored one.
        QComboBox* p3dBox = control<QComboBox>(page, "p3dPathBox");
        QCOMPARE(itemTexts(p3dBox), QStringList{p3d.path()});
        QCOMPARE(p3dBox->currentText(), QString());
        QCOMPARE(page.p3dDir(), QString());
        QVERIFY(control<QLabel>(page, "aboutLabel")->text().startsWith(QStringLiteral("Tolmar v0.3.0\n")));
        // Building the page writes nothing.
        QVERIFY(!QFile::exists(appSettingsPath()));
    }

    void storedValuesRestored()
    {
        TestEnv env;
        // The values differ from those of a first start, so a control that ignored its key would
        // be noticed. In datasource_5=0 the number in the key is the simulator and the value is
        // the source: simulator 5 is X-Plane 11, and source 0 is the X-Plane 11 data. fetchMode=0
        // is the online mode, which is why the panels are swapped below.
        TestEnv::writeFile(appSettingsPath(),
                           "language=1\nautoConnect=false\nminimizeToTray=true\nautoCheckUpdate=false\nlogLevel=3\n"
                           "xplaneHost=10.1.1.1\nxplanePort=51000\nxplanePath=/xp\nmsfsPath=/ms\np3dPath=/p3d\n"
                           "simbriefUser=ace\nfetchMode=0\nimportTargetSource=4\nautoSwitchDatasource=false\n"
                           "defaultDatasource=4\ndatasource_5=0\ndatasource_3=3\ndatasource_1=4\n");
        SettingsTab page;
        QCOMPARE(control<QComboBox>(page, "languageBox")->currentIndex(), 1);
        QVERIFY(!control<QCheckBox>(page, "autoConnectCheck")->isChecked());
        QVERIFY(control<QCheckBox>(page, "trayCheck")->isChecked());
        QVERIFY(!control<QCheckBox>(page, "autoUpdateCheck")->isChecked());
        QCOMPARE(control<QComboBox>(page, "logLevelBox")->currentData().toInt(), 3);
        QCOMPARE(control<QLineEdit>(page, "hostEdit")->text(), QStringLiteral("10.1.1.1"));
        QCOMPARE(control<QSpinBox>(page, "portSpin")->value(), 51000);
        QCOMPARE(page.xplaneDir(), QStringLiteral("/xp"));
        QCOMPARE(page.msfsDir(), QStringLiteral("/ms"));
        QCOMPARE(page.p3dDir(), QStringLiteral("/p3d"));
        QCOMPARE(control<QLineEdit>(page, "simbriefEdit")->text(), QStringLiteral("ace"));
        QCOMPARE(page.currentNavDataSource(), int(NavDataMsfs2024));
        // Checked because importTargetSource and defaultDatasource are both 4 in the file.
        QVERIFY(control<QCheckBox>(page, "defaultSourceCheck")->isChecked());
        QVERIFY(!control<QCheckBox>(page, "autoSwitchCheck")->isChecked());
        // Each row serves two simulators but shows the value of one: keys 5, 3 and 1 are the ones
        // read here for the X-Plane, Prepar3D and MSFS rows.
        QCOMPARE(control<QComboBox>(page, "xplaneSourceBox")->currentData().toInt(), 0);
        QCOMPARE(control<QComboBox>(page, "p3dSourceBox")->currentData().toInt(), 3);
        QCOMPARE(control<QComboBox>(page, "msfsSourceBox")->currentData().toInt(), 4);
        QVERIFY(control<QWidget>(page, "offlinePanel")->isHidden());
        QVERIFY(!control<QWidget>(page, "onlinePanel")->isHidden());
    }

    // Stored numbers without a matching item must not leave a box with no selection. Language 7
    // stays at index 0, log level 9 at the item with value 1, and fetch mode 5 at value 1, the
    // offline database.
    void valuesMatchingNoItemLeaveBoxes()
    {
        TestEnv env;
        TestEnv::writeFile(appSettingsPath(), "language=7\nlogLevel=9\nimportTargetSource=12\ndatasource_5=-3\nfetchMode=5\n");
        SettingsTab page;
        QCOMPARE(control<QComboBox>(page, "languageBox")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>(page, "logLevelBox")->currentData().toInt(), 1);
        // An unknown import source ends at X-Plane 12, which differs from a missing key:
        // firstStartDefaults gets X-Plane 11.
        QCOMPARE(page.currentNavDataSource(), int(NavDataXPlane12));
        QCOMPARE(control<QComboBox>(page, "xplaneSourceBox")->currentData().toInt(), 1);
        QCOMPARE(control<QComboBox>(page, "fetchModeBox")->currentData().toInt(), 1);
    }

    // Each control writes its key the moment it changes.
    void writesKeyAtOnce_data()
    {
        // Each row names a control, how to operate it, the argument for that, the key to look at
        // and the value expected there. An invalid expected value means that the key must be gone
        // afterwards.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");

        // The click rows expect the opposite of the first-start state: autoConnect starts checked,
        // so one click stores false, while minimizeToTray starts unchecked and becomes true.
        QTest::newRow("auto connect") << "autoConnectCheck" << "click" << QVariant() << "autoConnect" << QVariant(false);
        QTest::newRow("tray") << "trayCheck" << "click" << QVariant() << "minimizeToTray" << QVariant(true);
        QTest::newRow("update check") << "autoUpdateCheck" << "click" << QVariant() << "autoCheckUpdate" << QVariant(false);
        // The stored number is the item's data, not its position: index 2 stores 3 here, and in
        // the fetch mode row index 1 stores 0. Index rows must also choose an item other than the
        // current one, because setting the same index again emits no change.
        QTest::newRow("log level") << "logLevelBox" << "index" << QVariant(2) << "logLevel" << QVariant(3);
        QTest::newRow("language") << "languageBox" << "index" << QVariant(1) << "language" << QVariant(1);
        QTest::newRow("host") << "hostEdit" << "line" << QVariant("192.168.1.20") << "xplaneHost" << QVariant("192.168.1.20");
        QTest::newRow("port") << "portSpin" << "spin" << QVariant(50123) << "xplanePort" << QVariant(50123);
        QTest::newRow("x-plane folder") << "xplanePathBox" << "edit" << QVariant("/sims/X-Plane 12") << "xplanePath"
                                        << QVariant("/sims/X-Plane 12");
        // The text has the form of a detected entry, label included; the part after the label is
        // what gets stored.
        QTest::newRow("msfs folder without label") << "msfsPathBox" << "edit"
                                                   << QVariant("MSFS 2024 Community - /c/Community") << "msfsPath"
                                                   << QVariant("/c/Community");
        QTest::newRow("p3d folder") << "p3dPathBox" << "edit" << QVariant("/sims/P3D v5") << "p3dPath"
                                    << QVariant("/sims/P3D v5");
        QTest::newRow("simbrief") << "simbriefEdit" << "line" << QVariant("pilot42") << "simbriefUser" << QVariant("pilot42");
        QTest::newRow("fetch mode") << "fetchModeBox" << "index" << QVariant(1) << "fetchMode" << QVariant(0);
        QTest::newRow("data source") << "sourceBox" << "index" << QVariant(4) << "importTargetSource" << QVariant(4);
        QTest::newRow("auto switch") << "autoSwitchCheck" << "click" << QVariant() << "autoSwitchDatasource"
                                     << QVariant(false);
        // One box writes two keys, so each row of the page appears twice here with the same
        // action: index 0 of xplaneSourceBox must reach both datasource_5 and datasource_6.
        QTest::newRow("x-plane row, 11") << "xplaneSourceBox" << "index" << QVariant(0) << "datasource_5" << QVariant(0);
        QTest::newRow("x-plane row, 12") << "xplaneSourceBox" << "index" << QVariant(0) << "datasource_6" << QVariant(0);
        QTest::newRow("p3d row, p3d") << "p3dSourceBox" << "index" << QVariant(3) << "datasource_3" << QVariant(3);
        QTest::newRow("p3d row, fsx") << "p3dSourceBox" << "index" << QVariant(3) << "datasource_4" << QVariant(3);
        QTest::newRow("msfs row, 2020") << "msfsSourceBox" << "index" << QVariant(4) << "datasource_1" << QVariant(4);
        QTest::newRow("msfs row, 2024") << "msfsSourceBox" << "index" << QVariant(4) << "datasource_2" << QVariant(4);
        // The click unchecks the box, which removes the key instead of storing a value; hence the
        // invalid expectation.
        QTest::newRow("default source") << "defaultSourceCheck" << "click" << QVariant() << "defaultDatasource"
                                        << QVariant();
    }
    void writesKeyAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QVariant, argument);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        TestEnv env;
        // Makes the default-source box start checked: the page begins with source 0 and the stored
        // default is 0 as well. Without this line the click in the last row would not be an
        // unchecking backed by a stored key.
        TestEnv::writeFile(appSettingsPath(), "defaultDatasource=0\n");
        SettingsTab page;
        QWidget* widget = page.findChild<QWidget*>(name);
        QVERIFY(widget);
        // The key has to be absent at first, otherwise finding it later would not prove that the
        // control wrote it. defaultDatasource is excepted because it was seeded above.
        QVERIFY(!storedContains(key) || key == QLatin1String("defaultDatasource"));

        if (action == QLatin1String("click"))
            qobject_cast<QAbstractButton*>(widget)->click();
        else if (action == QLatin1String("index"))
            qobject_cast<QComboBox*>(widget)->setCurrentIndex(argument.toInt());
        else if (action == QLatin1String("edit"))
            qobject_cast<QComboBox*>(widget)->setEditText(argument.toString());
        else if (action == QLatin1String("spin"))
            qobject_cast<QSpinBox*>(widget)->setValue(argument.toInt());
        else if (action == QLatin1String("line")) {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            edit->setText(argument.toString());
            QVERIFY(!storedContains(key)); // typing alone writes nothing; finishing the edit does
            // setText() does not emit editingFinished, which normally follows Enter or loss of
            // focus, so the signal is emitted by hand.
            emit edit->editingFinished();
        }

        if (expected.isValid()) {
            QVERIFY2(storedContains(key), qPrintable(key));
            // Compared as strings because an INI file does not keep the types: a stored false may
            // come back as the text "false" and 50123 as "50123".
            QCOMPARE(stored(key).toString(), expected.toString());
        } else {
            QVERIFY(!storedContains(key));
        }
    }

    // One change writes every general value, so the file matches the page.
    void generalSaveWritesAllKeys()
    {
        TestEnv env;
        SettingsTab page;
        control<QCheckBox>(page, "trayCheck")->click();
        for (const QString& key : generalKeys)
            QVERIFY2(storedContains(key), qPrintable(key));
        // None of these was touched; a single click on the tray box wrote them with the values the
        // page was showing.
        QCOMPARE(stored(QStringLiteral("xplaneHost")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(stored(QStringLiteral("xplanePort")).toInt(), 49000);
        QCOMPARE(stored(QStringLiteral("fetchMode")).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("logLevel")).toInt(), 1);
    }

    // simConnectionChanged is counted step by step: port 50000 makes one, 50001 makes two, the
    // repeated 50001 adds none because a spin box reports real changes only, and finishing the
    // host edit makes three.
    void connectionSignals()
    {
        TestEnv env;
        SettingsTab page;
        QSignalSpy changed(&page, &SettingsTab::simConnectionChanged);
        QSignalSpy test(&page, &SettingsTab::testConnectionRequested);
        QSignalSpy update(&page, &SettingsTab::checkUpdateRequested);

        QSpinBox* port = control<QSpinBox>(page, "portSpin");
        port->setValue(50000);
        QCOMPARE(changed.count(), 1);
        // A port change goes through the general save too, so the remaining general keys are in
        // the file after it.
        for (const QString& key : generalKeys)
            QVERIFY2(storedContains(key), qPrintable(key));
        port->setValue(50001);
        port->setValue(50001);
        QCOMPARE(changed.count(), 2);

        QLineEdit* host = control<QLineEdit>(page, "hostEdit");
        host->setText(QStringLiteral("10.0.0.9"));
        emit host->editingFinished();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(stored(QStringLiteral("xplaneHost")).toString(), QStringLiteral("10.0.0.9"));

        // The two buttons just ask for something through their own signals; the connection
        // settings are unchanged, so the third counter stays at three.
        control<QPushButton>(page, "testConnectionButton")->click();
        control<QPushButton>(page, "checkUpdateButton")->click();
        QCOMPARE(test.count(), 1);
        QCOMPARE(update.count(), 1);
        QCOMPARE(changed.count(), 3);
    }

    // The signal carries the text exactly as it stands in the box, spaces included, while
    // xplaneDir() returns it trimmed. A receiver of the signal must not assume a trimmed folder.
    void xplaneFolderSignals()
    {
        TestEnv env;
        ScriptedPrompts prompts;
        SettingsTab page;
        QSignalSpy spy(&page, &SettingsTab::xplanePathChanged);
        QComboBox* box = control<QComboBox>(page, "xplanePathBox");

        box->setEditText(QStringLiteral("  /sims/xp  "));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("  /sims/xp  "));
        QCOMPARE(page.xplaneDir(), QStringLiteral("/sims/xp"));

        // A cancelled dialog changes nothing.
        control<QPushButton>(page, "xplaneBrowseButton")->click();
        // No text answer was queued, so the scripted dialog counts as cancelled. The prompt is
        // recorded all the same, with the untrimmed box text as its starting folder.
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).kind, QStringLiteral("directory"));
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("选择 X-Plane 安装目录"));
        QCOMPARE(prompts.asked.at(0).text, QStringLiteral("  /sims/xp  "));
        QCOMPARE(spy.count(), 1);

        prompts.textAnswers << QStringLiteral("/chosen/X-Plane 11");
        control<QPushButton>(page, "xplaneBrowseButton")->click();
        // One choice may emit the signal more than once, so the count is left open and the last
        // value decides.
        QVERIFY(spy.count() >= 2);
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("/chosen/X-Plane 11"));
        QCOMPARE(stored(QStringLiteral("xplanePath")).toString(), QStringLiteral("/chosen/X-Plane 11"));
    }

    void otherBrowseButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("msfs") << "msfsBrowseButton" << "选择 MSFS LocalCache 目录" << "msfsPath";
        QTest::newRow("p3d") << "p3dBrowseButton" << "选择 Prepar3D / FSX 安装目录" << "p3dPath";
    }
    // Both buttons take the picked folder into their own box and store it under their own key.
    // Neither may emit xplanePathChanged, which belongs to the X-Plane folder alone.
    void otherBrowseButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, key);
        TestEnv env;
        ScriptedPrompts prompts;
        SettingsTab page;
        QSignalSpy xplane(&page, &SettingsTab::xplanePathChanged);
        prompts.textAnswers << QStringLiteral("/picked");
        page.findChild<QPushButton*>(button)->click();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, title);
        QCOMPARE(stored(key).toString(), QStringLiteral("/picked"));
        QCOMPARE(xplane.count(), 0);
    }

    // Follows the box through two kinds of change. A click by the user stores or removes
    // defaultDatasource; a change of source merely updates the check mark to show whether the
    // current source is the stored default. If the second kind wrote to the file, looking at
    // another source would lose the default.
    void dataSourceSignalAndDefaultBox()
    {
        TestEnv env;
        SettingsTab page;
        QSignalSpy spy(&page, &SettingsTab::navDataSourceChanged);
        QComboBox* source = control<QComboBox>(page, "sourceBox");
        QCheckBox* isDefault = control<QCheckBox>(page, "defaultSourceCheck");

        source->setCurrentIndex(3);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<NavDataSource>(), NavDataMsfs2020);
        QVERIFY(!isDefault->isChecked());
        QVERIFY(control<QPushButton>(page, "importButton")->isEnabled());

        isDefault->click();
        QCOMPARE(stored(QStringLiteral("defaultDatasource")).toInt(), 3);

        // Another source unchecks the box but keeps the stored default; coming back checks it again.
        source->setCurrentIndex(1);
        QVERIFY(!isDefault->isChecked());
        QCOMPARE(stored(QStringLiteral("defaultDatasource")).toInt(), 3);
        source->setCurrentIndex(3);
        QVERIFY(isDefault->isChecked());
        // The selections 3, 1 and 3 make three signals; the click on the check box in between adds
        // none.
        QCOMPARE(spy.count(), 3);

        isDefault->click();
        QVERIFY(!storedContains(QStringLiteral("defaultDatasource")));
        // With the key removed, the default falls back to X-Plane 12, not to the source that is
        // currently selected.
        QCOMPARE(page.defaultDatasource(), NavDataXPlane12);
    }

    void fetchModeSwitch()
    {
        TestEnv env;
        {
            // The block ends the first page before a second one is built from the same file, which
            // stands in for a restart of the program.
            SettingsTab page;
            QSignalSpy spy(&page, &SettingsTab::fetchModeChanged);
            control<QComboBox>(page, "fetchModeBox")->setCurrentIndex(1);
            QCOMPARE(spy.count(), 1);
            // The signal carries the mode held in the item's data, not the index: item 1 is the
            // online mode and is stored as 0.
            QCOMPARE(spy.at(0).at(0).value<DataFetchMode>(), FetchOnline);
            QCOMPARE(stored(QStringLiteral("fetchMode")).toInt(), 0);
            QVERIFY(!control<QWidget>(page, "onlinePanel")->isHidden());
            QVERIFY(control<QWidget>(page, "offlinePanel")->isHidden());
        }
        SettingsTab restarted;
        QCOMPARE(control<QComboBox>(restarted, "fetchModeBox")->currentData().toInt(), 0);
        QVERIFY(!control<QWidget>(restarted, "onlinePanel")->isHidden());
    }

    void onlinePanelCommands()
    {
        TestEnv env;
        ScriptedPrompts prompts;
        SettingsTab page;
        QSignalSpy refresh(&page, &SettingsTab::refreshOnlineRequested);
        QSignalSpy clear(&page, &SettingsTab::clearCacheRequested);
        QLabel* info = control<QLabel>(page, "onlineInfoLabel");

        page.updateOnlineStatus(QStringLiteral("● 已连接"));
        QCOMPARE(control<QLabel>(page, "onlineStatusLabel")->text(), QStringLiteral("● 已连接"));

        control<QPushButton>(page, "refreshButton")->click();
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(info->text(), QStringLiteral("正在刷新..."));

        // Answers are queued before the click, because the prompt is asked and answered while
        // click() is still running.
        prompts.buttonAnswers << QMessageBox::No;
        control<QPushButton>(page, "clearCacheButton")->click();
        QCOMPARE(clear.count(), 0);
        // Declining must leave the earlier message in place as well as emit nothing.
        QCOMPARE(info->text(), QStringLiteral("正在刷新..."));
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("清除缓存"));
        QCOMPARE(prompts.asked.at(0).text, QStringLiteral("确定清除所有在线导航数据缓存？清除后需要重新下载。"));
        QCOMPARE(prompts.asked.at(0).buttons, QMessageBox::Yes | QMessageBox::No);

        prompts.buttonAnswers << QMessageBox::Yes;
        control<QPushButton>(page, "clearCacheButton")->click();
        QCOMPARE(clear.count(), 1);
        QCOMPARE(info->text(), QStringLiteral("缓存已清除"));
    }

    // The wheel over any box scrolls the page and leaves the selection alone.
    void wheelScrollsPage_data()
    {
        // One row for each combo box by object name. A box added to the page needs its name here
        // to have its wheel behaviour checked.
        QTest::addColumn<QString>("name");
        for (const char* name : {"fetchModeBox", "sourceBox", "xplanePathBox", "msfsPathBox", "p3dPathBox",
                                 "xplaneSourceBox", "p3dSourceBox", "msfsSourceBox", "languageBox", "logLevelBox"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void wheelScrollsPage()
    {
        QFETCH(QString, name);
        TestEnv env;
        QTemporaryDir a, b;
        // Gives the Prepar3D folder box two entries, so the step below can select index 1 there
        // too. Boxes with fewer than two entries keep the selection they have.
        platform::setP3dFsxInstallCandidates({a.path(), b.path()});
        SettingsTab page;
        // The low height makes the contents taller than the view. Without a scroll range the wheel
        // would have nothing to move, and the check on the bar's maximum would fail.
        page.resize(600, 150);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar* bar = control<QScrollArea>(page, "settingsScroll")->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);

        QComboBox* box = page.findChild<QComboBox*>(name);
        QVERIFY(box);
        if (box->count() > 1)
            box->setCurrentIndex(1);
        // Read after the selection was changed above, so these are the values the wheel must leave
        // alone. The bar is then put at 0 to make any scrolling visible.
        const int index = box->currentIndex();
        const QString text = box->currentText();
        bar->setValue(0);

        const QPointF pos(box->width() / 2.0, box->height() / 2.0);
        // An angle delta of -120 is one notch downwards, so the bar's value must grow from 0.
        QWheelEvent wheel(pos, box->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system: only such wheel events travel on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Delivers the event synchronously and through QApplication's own handling, which passes
        // an ignored wheel event on to the parent widgets. The results can be checked as soon as
        // it returns.
        qApp->notify(box, &wheel);

        QCOMPARE(box->currentIndex(), index);
        QCOMPARE(box->currentText(), text);
        QVERIFY(bar->value() > 0);
    }

    // Retranslating replaces the item texts. That must keep the selected item and its data, and
    // must not look like a change of fetch mode to listeners, who would otherwise act on a switch
    // that nobody made.
    void retranslatesWithoutFetchModeSignal()
    {
        TestEnv env;
        QDir().mkpath(env.appPath(QStringLiteral("translations")));
        QVERIFY(QFile::copy(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm"),
                            env.appPath(QStringLiteral("translations/tolmar_en_US.qm"))));
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        SettingsTab page;
        QComboBox* fetch = control<QComboBox>(page, "fetchModeBox");
        // Done before the spy exists, so the spy's count covers the language switch alone. Index 1
        // is not the default, so a selection lost during retranslation would be noticed.
        fetch->setCurrentIndex(1);
        QSignalSpy spy(&page, &SettingsTab::fetchModeChanged);

        control<QComboBox>(page, "languageBox")->setCurrentIndex(1);
        QCOMPARE(stored(QStringLiteral("language")).toInt(), 1);
        // The switch happens after the box change has been handled, so the test waits for one
        // translated text and then checks the others directly.
        QTRY_COMPARE_WITH_TIMEOUT(control<QPushButton>(page, "testConnectionButton")->text(),
                                  QStringLiteral("Test Connection"), 2000);
        QCOMPARE(fetch->currentIndex(), 1);
        QCOMPARE(fetch->currentText(), QStringLiteral("Automatic (online first)"));
        QCOMPARE(fetch->currentData().toInt(), 0);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(control<QPushButton>(page, "xplaneBrowseButton")->text(), QStringLiteral("Browse..."));
        QCOMPARE(control<QLabel>(page, "onlineStatusLabel")->text(), QStringLiteral("● Connecting..."));
        QCOMPARE(control<QComboBox>(page, "sourceBox")->itemText(2), QStringLiteral("Prepar3D"));
        QVERIFY(control<QLabel>(page, "aboutLabel")->text().contains(QStringLiteral("Supports MSFS 2020/2024")));
        QStringList titles;
        for (QGroupBox* group : page.findChildren<QGroupBox*>())
            titles << group->title();
        // findChildren returns the groups in the order of the widget tree, so this list fixes the
        // order of the groups as well as their titles.
        QCOMPARE(titles, (QStringList{"Simulator Connection", "Navigation Data", "General", "SimBrief", "About"}));
    }

    void xplaneDetection()
    {
        TestEnv env;
        QTemporaryDir local;
        // Covers the unset variable from init() and must be in place before the page is built,
        // since that is when the lists are read.
        ScopedLocalAppData variable(local.path());
        const QString a = local.filePath(QStringLiteral("sims/X-Plane 12"));
        const QString b = local.filePath(QStringLiteral("飞行/X-Plane 11"));
        QVERIFY(QDir().mkpath(a));
        QVERIFY(QDir().mkpath(b));
        // This list holds an entry with spaces around it, a blank line and a folder that does not
        // exist; just the first entry survives, trimmed. The other list uses CRLF line ends and a
        // non-ASCII folder, which must be read as UTF-8.
        TestEnv::writeFile(local.filePath(QStringLiteral("x-plane_install_12.txt")),
                           ("  " + a + "  \n\n" + local.filePath(QStringLiteral("missing")) + "\n").toUtf8());
        TestEnv::writeFile(local.filePath(QStringLiteral("x-plane_install_11.txt")), (a + "\r\n" + b + "\r\n").toUtf8());
        // A list that cannot be opened as a file is passed over.
        QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("x-plane_install_10.txt"))));

        SettingsTab page;
        QComboBox* box = control<QComboBox>(page, "xplanePathBox");
        // The list for version 12 comes before the one for 11, and duplicates are kept: a is named
        // in both files and so appears twice, followed by b.
        QCOMPARE(itemTexts(box), (QStringList{a, a, b}));
        QCOMPARE(box->currentText(), QString());
    }

    void storedFolderShownOverDetected()
    {
        TestEnv env;
        QTemporaryDir local;
        ScopedLocalAppData variable(local.path());
        // Any existing folder passes as an installation, so the temporary folder itself will do.
        // The list has no line end, which also covers a last line without one.
        TestEnv::writeFile(local.filePath(QStringLiteral("x-plane_install_12.txt")), local.path().toUtf8());
        TestEnv::writeFile(appSettingsPath(), "xplanePath=/stored/xp\n");
        SettingsTab page;
        QCOMPARE(itemTexts(control<QComboBox>(page, "xplanePathBox")), QStringList{local.path()});
        QCOMPARE(page.xplaneDir(), QStringLiteral("/stored/xp"));
    }

    // For each version the LocalCache folder is listed when it exists. The packages folder named
    // in UserCfg.opt adds a second entry when it contains Community. Here 2020 has Official
    // instead, so the result is three entries rather than four.
    void msfsDetection()
    {
        TestEnv env;
        QTemporaryDir local;
        ScopedLocalAppData variable(local.path());
        const QString cache2020 = local.filePath(QStringLiteral("Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache"));
        const QString cache2024 = local.filePath(QStringLiteral("Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache"));
        const QString packages2024 = local.filePath(QStringLiteral("Packages2024"));
        QVERIFY(QDir().mkpath(cache2020));
        QVERIFY(QDir().mkpath(cache2024));
        QVERIFY(QDir().mkpath(packages2024 + QStringLiteral("/Community")));

        // Each version's UserCfg.opt names its packages folder; 2020's has no Community folder.
        QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("Packages2020/Official"))));
        TestEnv::writeFile(cache2020 + QStringLiteral("/UserCfg.opt"),
                           "InstalledPackagesPath \"" + local.filePath(QStringLiteral("Packages2020")).toUtf8() + "\"\n");
        TestEnv::writeFile(cache2024 + QStringLiteral("/UserCfg.opt"),
                           "InstalledPackagesPath \"" + packages2024.toUtf8() + "\"\n");
        SettingsTab page;
        QComboBox* box = control<QComboBox>(page, "msfsPathBox");
        QCOMPARE(itemTexts(box), (QStringList{"MSFS 2020 - " + cache2020, "MSFS 2024 - " + cache2024,
                                             "MSFS 2024 Community - " + packages2024 + "/Community"}));
        // The item's data holds the bare folder, while its text carries the label in front.
        QCOMPARE(box->itemData(2).toString(), packages2024 + QStringLiteral("/Community"));

        // Choosing an entry puts its labelled text into the box; msfsDir() and the stored key must
        // both give the folder without the label.
        box->setCurrentIndex(2);
        QCOMPARE(page.msfsDir(), packages2024 + QStringLiteral("/Community"));
        box->setCurrentIndex(0);
        QCOMPARE(page.msfsDir(), cache2020);
        QCOMPARE(stored(QStringLiteral("msfsPath")).toString(), cache2020);
    }

    // A missing UserCfg.opt costs the Community entry alone; the LocalCache entry is still
    // offered.
    void msfsDetectionWithoutUserCfg()
    {
        TestEnv env;
        QTemporaryDir local;
        ScopedLocalAppData variable(local.path());
        const QString cache2024 = local.filePath(QStringLiteral("Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache"));
        QVERIFY(QDir().mkpath(cache2024));
        SettingsTab page;
        QCOMPARE(itemTexts(control<QComboBox>(page, "msfsPathBox")), QStringList{"MSFS 2024 - " + cache2024});
    }

    void noLocalAppData_data()
    {
        QTest::addColumn<QString>("value");
        // A null string makes the guard unset the variable, unlike the empty string in the next
        // row, which leaves it set without a value.
        QTest::newRow("unset") << QString();
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("root") << QStringLiteral("/");
    }
    void noLocalAppData()
    {
        QFETCH(QString, value);
        TestEnv env;
        ScopedLocalAppData variable(value);
        SettingsTab page;
        QCOMPARE(control<QComboBox>(page, "xplanePathBox")->count(), 0);
        QCOMPARE(control<QComboBox>(page, "msfsPathBox")->count(), 0);
    }

    void p3dDetection()
    {
        TestEnv env;
        QTemporaryDir v5, fsx;
        // The missing middle folder is dropped and the other two keep the order in which they were
        // given.
        platform::setP3dFsxInstallCandidates({v5.path(), v5.filePath(QStringLiteral("missing")), fsx.path()});
        SettingsTab page;
        QCOMPARE(itemTexts(control<QComboBox>(page, "p3dPathBox")), (QStringList{v5.path(), fsx.path()}));
    }

    // Spaces at both ends go first, then a known label is cut off. For "  MSFS 2024 - /lc 2024 "
    // that leaves "/lc 2024", with the inner space intact. The label must match in case, and text
    // without one is returned as typed.
    void msfsDirStripsLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2020") << "MSFS 2020 - /lc" << "/lc";
        QTest::newRow("2024") << "  MSFS 2024 - /lc 2024 " << "/lc 2024";
        QTest::newRow("2020 community") << "MSFS 2020 Community - /c" << "/c";
        QTest::newRow("2024 community") << "MSFS 2024 Community - /c" << "/c";
        QTest::newRow("typed folder") << "/my/LocalCache" << "/my/LocalCache";
        QTest::newRow("other case kept") << "msfs 2020 - /lc" << "msfs 2020 - /lc";
    }
    void msfsDirStripsLabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TestEnv env;
        SettingsTab page;
        control<QComboBox>(page, "msfsPathBox")->setEditText(text);
        QCOMPARE(page.msfsDir(), expected);
    }

    // Pairs a simulator number with the source used when nothing is stored. The two numberings
    // differ: simulator 1, MSFS 2020, maps to source 3, and both Prepar3D and FSX map to 2. No
    // simulator, or an unknown one, gives source 1, X-Plane 12.
    void sourceForSim_data()
    {
        QTest::addColumn<int>("sim");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("msfs 2020") << 1 << 3;
        QTest::newRow("msfs 2024") << 2 << 4;
        QTest::newRow("prepar3d") << 3 << 2;
        QTest::newRow("fsx") << 4 << 2;
        QTest::newRow("x-plane 11") << 5 << 1;
        QTest::newRow("x-plane 12") << 6 << 1;
        QTest::newRow("unknown") << 9 << 1;
    }
    void sourceForSim()
    {
        QFETCH(int, sim);
        QFETCH(int, expected);
        TestEnv env;
        SettingsTab page;
        QCOMPARE(int(page.sourceForSim(SimType(sim))), expected);
        // The key is written after the page was built, so the answer has to come from the settings
        // at the time of the call. The value 0 is used because no row expects it by default, so it
        // can come from the stored key alone.
        QSettings s = appSettings();
        s.setValue(QStringLiteral("datasource_%1").arg(sim), 0);
        s.sync();
        QCOMPARE(int(page.sourceForSim(SimType(sim))), 0);
    }

    // The preferred source depends on the simulator or the default, and its file is taken if it
    // exists and is not empty. Otherwise other databases are tried, X-Plane 11 ahead of X-Plane 12
    // and Prepar3D, never the MSFS ones. If none fits, a path is still returned, naming a file
    // that need not exist.
    void resolveNavDbPath_data()
    {
        QTest::addColumn<QStringList>("files"); // name:size
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("sim");
        QTest::addColumn<QString>("expected");

        QTest::newRow("fsx takes the p3d file") << QStringList{"tolmar_navdata_p3d.db:10", "tolmar_navdata_xp11.db:10"}
                                                << QByteArray() << 4 << "tolmar_navdata_p3d.db";
        QTest::newRow("msfs 2020") << QStringList{"tolmar_navdata_msfs2020.db:1"} << QByteArray() << 1
                                   << "tolmar_navdata_msfs2020.db";
        // With automatic switching off, the running simulator does not count: the MSFS 2020 file
        // is there for simulator 1, yet the default source decides.
        QTest::newRow("auto off uses default 12") << QStringList{"tolmar_navdata_xp11.db:5", "tolmar_navdata_xp12.db:5",
                                                                 "tolmar_navdata_msfs2020.db:5"}
                                                  << QByteArray("autoSwitchDatasource=false\n") << 1
                                                  << "tolmar_navdata_xp12.db";
        QTest::newRow("auto off, stored default") << QStringList{"tolmar_navdata_msfs2024.db:5"}
                                                  << QByteArray("autoSwitchDatasource=false\ndefaultDatasource=4\n")
                                                  << 5 << "tolmar_navdata_msfs2024.db";
        // Simulator 0 means that none is connected, so datasource_0 is ignored and the stored
        // default 2 picks the Prepar3D file.
        QTest::newRow("no simulator uses default")
            << QStringList{"tolmar_navdata_p3d.db:1", "tolmar_navdata_xp11.db:1"}
            << QByteArray("defaultDatasource=2\ndatasource_0=0\n") << 0 << "tolmar_navdata_p3d.db";
        QTest::newRow("stored per-simulator source") << QStringList{"tolmar_navdata_xp11.db:3", "tolmar_navdata_xp12.db:3"}
                                                     << QByteArray("datasource_6=0\n") << 6 << "tolmar_navdata_xp11.db";
        // A file of size 0 counts as missing. Both X-Plane files are empty, so the search goes on
        // to the Prepar3D file with its 7 bytes.
        QTest::newRow("empty preferred file passed over")
            << QStringList{"tolmar_navdata_xp12.db:0", "tolmar_navdata_xp11.db:0", "tolmar_navdata_p3d.db:7"}
            << QByteArray() << 0 << "tolmar_navdata_p3d.db";
        QTest::newRow("fallback order") << QStringList{"tolmar_navdata_p3d.db:1", "tolmar_navdata_xp12.db:1",
                                                       "tolmar_navdata_xp11.db:1"}
                                        << QByteArray() << 2 << "tolmar_navdata_xp11.db";
        // Simulator 2 prefers the MSFS 2024 file, which is absent. The MSFS 2020 file is not
        // accepted in its place, so the path of the absent preferred file comes back.
        QTest::newRow("msfs never a fallback") << QStringList{"tolmar_navdata_msfs2020.db:10"} << QByteArray() << 2
                                               << "tolmar_navdata_msfs2024.db";
        QTest::newRow("nothing, no simulator") << QStringList{} << QByteArray() << 0 << "tolmar_navdata_xp12.db";
        QTest::newRow("nothing, stored default 0") << QStringList{} << QByteArray("defaultDatasource=0\n") << 0
                                                   << "tolmar_navdata_xp11.db";
        // When no file exists, the last resort follows the simulator's stored source even though
        // automatic switching is off: datasource_3=4 names the MSFS 2024 file.
        QTest::newRow("nothing, auto off still names the simulator's file")
            << QStringList{} << QByteArray("autoSwitchDatasource=false\ndatasource_3=4\n") << 3
            << "tolmar_navdata_msfs2024.db";
        QTest::newRow("unknown stored source") << QStringList{} << QByteArray("datasource_5=17\n") << 5
                                               << "tolmar_navdata_xp11.db";
    }
    void resolveNavDbPath()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, ini);
        QFETCH(int, sim);
        QFETCH(QString, expected);
        TestEnv env;
        TestEnv::writeFile(appSettingsPath(), ini);
        // Each entry is "name:size". The size becomes that many filler bytes, so
        // "tolmar_navdata_xp12.db:0" creates an existing but empty file.
        for (const QString& file : files) {
            const QStringList parts = file.split(QLatin1Char(':'));
            TestEnv::writeFile(env.appPath(parts.at(0)), QByteArray(parts.at(1).toInt(), 'x'));
        }
        SettingsTab page;
        QCOMPARE(page.resolveNavDbPath(SimType(sim)), env.appDir() + QLatin1Char('/') + expected);
    }

    void loadCommand()
    {
        TestEnv env;
        SettingsTab page;
        QSignalSpy spy(&page, &SettingsTab::navDbChanged);
        QLabel* status = control<QLabel>(page, "importStatusLabel");
        control<QComboBox>(page, "sourceBox")->setCurrentIndex(1);

        // Called directly for the missing file and through the button for the present one. A
        // missing database changes the status text but must not emit navDbChanged, since listeners
        // would get a path they cannot open.
        page.onLoadNavDb();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(status->text(), QStringLiteral("数据库不存在，请先导入"));

        // An empty file still loads: the size is not the load command's concern.
        TestEnv::writeFile(env.appPath(QStringLiteral("tolmar_navdata_xp12.db")), QByteArray());
        control<QPushButton>(page, "loadButton")->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), env.appPath(QStringLiteral("tolmar_navdata_xp12.db")));
        QCOMPARE(status->text(), QStringLiteral("已加载: tolmar_navdata_xp12.db"));
    }

    void importCommand_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("folderBox");
        QTest::addColumn<QString>("folderText");
        QTest::addColumn<QStringList>("dialogAnswers");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("dialogTitle"); // empty: no directory dialog
        QTest::addColumn<QString>("question");    // empty: no question
        QTest::addColumn<QString>("emitted");     // empty: nothing emitted
        QTest::addColumn<bool>("existing");       // the source's database is there from an earlier import

        // The buttons are kept as int because the column is declared with that type; importCommand
        // converts them back.
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        // The question depends on what the import will do to the database: overwrite it, update it
        // in place, or, with no database yet, create it. The placeholders are the source's name
        // and its file name.
        const QString overwrite = QStringLiteral("导入 %1 导航数据将覆盖现有数据库 %2，是否继续？");
        const QString update = QStringLiteral("导入 %1 导航数据将增量更新现有数据库 %2，是否继续？");

        QTest::newRow("x-plane 11 from its box")
            << 0 << "xplanePathBox" << "  /xp  " << QStringList{} << yes << ""
            << overwrite.arg("X-Plane 11", "tolmar_navdata_xp11.db") << "/xp" << true;
        QTest::newRow("x-plane 12 from its box")
            << 1 << "xplanePathBox" << "/xp" << QStringList{} << yes << ""
            << overwrite.arg("X-Plane 12", "tolmar_navdata_xp12.db") << "/xp" << true;
        // An empty folder box opens a directory dialog. The empty answer stands for cancelling it,
        // so neither the question nor the signal may follow.
        QTest::newRow("x-plane, empty box, cancelled")
            << 0 << "xplanePathBox" << "" << QStringList{""} << yes << "选择 X-Plane 根目录或 Navigraph 数据目录" << ""
            << "" << true;
        QTest::newRow("x-plane, empty box, chosen")
            << 0 << "xplanePathBox" << "" << QStringList{"/chosen"} << yes << "选择 X-Plane 根目录或 Navigraph 数据目录"
            << overwrite.arg("X-Plane 11", "tolmar_navdata_xp11.db") << "/chosen" << true;
        QTest::newRow("p3d from its box") << 2 << "p3dPathBox" << "/p3d" << QStringList{} << yes << ""
                                          << overwrite.arg("P3D/FSX", "tolmar_navdata_p3d.db") << "/p3d" << true;
        QTest::newRow("p3d, empty box") << 2 << "p3dPathBox" << "" << QStringList{"/p"} << yes
                                        << "选择 Prepar3D / FSX 安装目录"
                                        << overwrite.arg("P3D/FSX", "tolmar_navdata_p3d.db") << "/p" << true;
        QTest::newRow("msfs 2020 without label")
            << 3 << "msfsPathBox" << "MSFS 2020 - /lc" << QStringList{} << yes << ""
            << overwrite.arg("MSFS 2020", "tolmar_navdata_msfs2020.db") << "/lc" << true;
        QTest::newRow("msfs 2020, empty box") << 3 << "msfsPathBox" << "" << QStringList{""} << yes
                                              << "选择 MSFS 2020 LocalCache 目录" << "" << "" << true;
        // For MSFS 2024 a folder without Navigraph's packages is not passed on. The signal carries
        // the word "facility_api" instead of a path, so receivers must tell the two apart.
        QTest::newRow("msfs 2024 reads the simulator")
            << 4 << "msfsPathBox" << "MSFS 2024 - /lc" << QStringList{} << yes << ""
            << overwrite.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << "facility_api" << true;
        // With Navigraph's packages in the folder, the folder itself is emitted and the question
        // speaks of an incremental update instead of overwriting.
        QTest::newRow("msfs 2024 navigraph folder")
            << 4 << "msfsPathBox" << "%NAVIGRAPH%" << QStringList{} << yes << ""
            << update.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << "%NAVIGRAPH%" << true;
        // A folder picked in the dialog is emitted as it is, even without Navigraph's packages;
        // the same kind of folder typed into the box leads to "facility_api".
        QTest::newRow("msfs 2024, empty box, folder taken as chosen")
            << 4 << "msfsPathBox" << "" << QStringList{"/any"} << yes << "选择 MSFS LocalCache 或 Navigraph 数据目录"
            << overwrite.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << "/any" << true;
        QTest::newRow("answered no") << 1 << "xplanePathBox" << "/xp" << QStringList{} << no << ""
                                     << overwrite.arg("X-Plane 12", "tolmar_navdata_xp12.db") << "" << true;
        const QString create = QStringLiteral("导入 %1 导航数据将创建数据库 %2，是否继续？");
        QTest::newRow("x-plane 12, first import") << 1 << "xplanePathBox" << "/xp" << QStringList{} << yes << ""
                                                  << create.arg("X-Plane 12", "tolmar_navdata_xp12.db") << "/xp"
                                                  << false;
        // A missing database takes precedence: the same Navigraph folder that asks about an update
        // above asks about creating the file here.
        QTest::newRow("msfs 2024 navigraph folder, first import")
            << 4 << "msfsPathBox" << "%NAVIGRAPH%" << QStringList{} << yes << ""
            << create.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << "%NAVIGRAPH%" << false;
    }
    // Sets up the page from the row, clicks the import button once and then checks the prompts in
    // the order asked: directory dialog, question, signal. Empty columns mean that the step must
    // not happen.
    void importCommand()
    {
        QFETCH(int, source);
        QFETCH(QString, folderBox);
        QFETCH(QString, folderText);
        QFETCH(QStringList, dialogAnswers);
        QFETCH(int, answer);
        QFETCH(QString, dialogTitle);
        QFETCH(QString, question);
        QFETCH(QString, emitted);
        QFETCH(bool, existing);
        TestEnv env;
        ScriptedPrompts prompts;
        // %NAVIGRAPH% stands for a folder that holds Navigraph's two packages for MSFS.
        QTemporaryDir navigraph;
        QVERIFY(QDir().mkpath(navigraph.filePath(QStringLiteral("navigraph-navdata-base"))));
        QVERIFY(QDir().mkpath(navigraph.filePath(QStringLiteral("navigraph-navdata"))));
        // The temporary folder's name is unknown when the table is built, so the marker is
        // replaced here, in the input and in the expected result alike.
        folderText.replace(QStringLiteral("%NAVIGRAPH%"), navigraph.path());
        emitted.replace(QStringLiteral("%NAVIGRAPH%"), navigraph.path());
        SettingsTab page;
        control<QComboBox>(page, "sourceBox")->setCurrentIndex(source);
        page.findChild<QComboBox*>(folderBox)->setEditText(folderText);
        // Must follow the choice of source, because currentImportDbPath() depends on it. An empty
        // file is enough: the wording of the question turns on whether the file exists, not on its
        // size.
        if (existing)
            TestEnv::writeFile(page.currentImportDbPath(), QByteArray());
        prompts.textAnswers = dialogAnswers;
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        QSignalSpy spy(&page, &SettingsTab::importNavDataRequested);

        control<QPushButton>(page, "importButton")->click();

        // Index of the next prompt to check. It advances once for each expected prompt, so
        // comparing it with the number asked at the end also catches prompts that were not
        // expected.
        int next = 0;
        if (!dialogTitle.isEmpty()) {
            QVERIFY(prompts.asked.size() > next);
            QCOMPARE(prompts.asked.at(next).kind, QStringLiteral("directory"));
            QCOMPARE(prompts.asked.at(next).title, dialogTitle);
            QCOMPARE(prompts.asked.at(next).text, QString());
            ++next;
        }
        if (!question.isEmpty()) {
            QVERIFY(prompts.asked.size() > next);
            QCOMPARE(prompts.asked.at(next).title, QStringLiteral("确认导入"));
            QCOMPARE(prompts.asked.at(next).text, question);
            QCOMPARE(prompts.asked.at(next).buttons, QMessageBox::Yes | QMessageBox::No);
            // No is the default button, so pressing Enter by reflex does not start an import.
            QCOMPARE(prompts.asked.at(next).defaultButton, QMessageBox::No);
            ++next;
        }
        QCOMPARE(prompts.asked.size(), next);
        QCOMPARE(spy.count(), emitted.isEmpty() ? 0 : 1);
        if (!emitted.isEmpty())
            QCOMPARE(spy.at(0).at(0).toString(), emitted);
    }

    // The position in the source box, the source number and the database file go together: index
    // 3, for instance, must lead to tolmar_navdata_msfs2020.db in the application folder.
    // Reordering the items would send imports to another source's file.
    void importPathFollowsSource()
    {
        TestEnv env;
        SettingsTab page;
        const QStringList names = {"tolmar_navdata_xp11.db", "tolmar_navdata_xp12.db", "tolmar_navdata_p3d.db",
                                   "tolmar_navdata_msfs2020.db", "tolmar_navdata_msfs2024.db"};
        for (int i = 0; i < names.size(); ++i) {
            control<QComboBox>(page, "sourceBox")->setCurrentIndex(i);
            QCOMPARE(page.currentImportDbPath(), env.appDir() + QLatin1Char('/') + names.at(i));
        }
    }

private:
    // Owns the outer guard from init() to cleanup(). It is a member because the guard has to
    // outlive init() and cover the whole test function.
    std::unique_ptr<ScopedLocalAppData> m_localAppData;
};

QTEST_MAIN(tst_SettingsTab)
#include "tst_settingstab.moc"
