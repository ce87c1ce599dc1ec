/*
 * Builds the settings page, fills it from the stored settings and writes changes straight back,
 * emitting signals where the main window has to react. The constructor runs setupUI, which fixes
 * the order: build the groups, set the texts, detect folders, load stored values, and only then
 * connect the handlers. Two methods do most of the saving, one for the general values and one for
 * the navigation data sources, and each rewrites its whole set from the widgets. The widgets thus
 * hold the working state, and a language change only replaces their texts.
 */
#include "app/settingstab.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "core/wheelguard.h"
#include "app/languagemanager.h"
#include "platform/userprompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The five data sources with their literal names; selects `source` when one item carries it.
void populateSourceCombo(QComboBox* box, NavDataSource source)
{
    box->clear();
    box->addItem(QStringLiteral("X-Plane 11"), int(NavDataXPlane11));
    box->addItem(QStringLiteral("X-Plane 12"), int(NavDataXPlane12));
    box->addItem(QStringLiteral("Prepar3D"), int(NavDataP3D));
    box->addItem(QStringLiteral("MSFS 2020"), int(NavDataMsfs2020));
    box->addItem(QStringLiteral("MSFS 2024"), int(NavDataMsfs2024));
    // The first item added to an empty box becomes current, so a source that no item carries
    // leaves X-Plane 11 selected. NavDataP3D is found at index 2, which selects Prepar3D.
    const int index = box->findData(int(source));
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Selects the first item carrying `value`; a value no item carries leaves the box as it was.
void selectByData(QComboBox* box, int value)
{
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

QFrame* separatorLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// In this editable box the text in the edit field is the value and the list only offers
// suggestions. NoInsert keeps text confirmed with Enter from being added to that list.
QComboBox* folderBox(QWidget* parent, const char* objectName)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Object names of widgets that have no member variable. They are set while building and searched
// with findChild later, so both sides must use these constants.
const char* const simbriefEditName = "simbriefEdit";
const char* const xplaneBrowseName = "xplaneBrowseButton";
const char* const msfsBrowseName = "msfsBrowseButton";
const char* const p3dBrowseName = "p3dBrowseButton";

} // namespace

SettingsTab::SettingsTab(QWidget* parent)
    : QWidget(parent)
{
    // A turn of the wheel over a box must scroll the page, never change a setting by accident.
    WheelGuard::install();
    setupUI();
}

SettingsTab::~SettingsTab() = default;

// Runs once, from the constructor. The steps after the groups are built depend on each other, so
// keep their order.
void SettingsTab::setupUI()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(buildConnectionGroup());
    layout->addWidget(buildNavDataGroup());
    layout->addWidget(buildGeneralGroup());
    layout->addWidget(buildSimBriefGroup());
    layout->addWidget(buildAboutGroup());
    layout->addStretch(1);
    // Must come before retranslateUi and loadGeneralSettings: findChild reaches the browse buttons
    // and the SimBrief field only once the content is below this page.
    scroll->setWidget(content);

    // From here on the widget pointers are valid, and retranslateUi may use them.
    m_built = true;
    // Also fills the fetch mode box, which must have its items before loadDatasourceSettings
    // selects one.
    retranslateUi();

    // Detection runs before loading, so that the stored folders have the last word on the text
    // shown.
    detectXPlanePaths();
    detectMsfsPaths();
    detectP3DPaths();

    loadGeneralSettings();
    loadDatasourceSettings();
    updateImportButtons();
    // Connected only after loading. Otherwise the first loaded value would trigger a save while
    // the other widgets still held defaults: with English and Error stored, selecting English
    // would write Info over Error before the log level was read.
    connectHandlers();
    // The mode was loaded before its handler was connected, so the matching panel has to be shown
    // by hand.
    updateFetchModeUI();
}

// The widgets are created without a parent and are adopted when their layout is installed; the
// returned group is adopted by the page's layout in the same way. Translatable texts stay empty
// until retranslateUi, and the values set here last only until the stored ones are loaded. The
// other build methods follow the same pattern.
QWidget* SettingsTab::buildConnectionGroup()
{
    m_connectionGroup = new QGroupBox;
    auto* form = new QFormLayout(m_connectionGroup);

    m_autoConnectCheck = new QCheckBox;
    m_autoConnectCheck->setObjectName(QStringLiteral("autoConnectCheck"));
    m_autoConnectCheck->setChecked(true);
    form->addRow(m_autoConnectCheck);

    auto* hostRow = new QHBoxLayout;
    m_hostEdit = new QLineEdit(QStringLiteral("127.0.0.1"));
    m_hostEdit->setObjectName(QStringLiteral("hostEdit"));
    hostRow->addWidget(m_hostEdit, 3);
    m_portLabel = new QLabel;
    hostRow->addWidget(m_portLabel);
    m_portSpin = new QSpinBox;
    m_portSpin->setObjectName(QStringLiteral("portSpin"));
    // The box clamps to this range, also for values set from code.
    m_portSpin->setRange(1024, 65535);
    m_portSpin->setValue(49000);
    hostRow->addWidget(m_portSpin, 1);
    form->addRow(QStringLiteral("X-Plane:"), hostRow);

    m_testButton = new QPushButton;
    m_testButton->setObjectName(QStringLiteral("testConnectionButton"));
    form->addRow(QString(), m_testButton);
    return m_connectionGroup;
}

// Builds both panels of the group, offline and online. They share the space under the mode line,
// and updateFetchModeUI shows one of them at a time.
QWidget* SettingsTab::buildNavDataGroup()
{
    m_navDataGroup = new QGroupBox;
    auto* group = new QVBoxLayout(m_navDataGroup);

    auto* modeLine = new QHBoxLayout;
    m_fetchModeLabel = new QLabel;
    modeLine->addWidget(m_fetchModeLabel);
    m_fetchModeCombo = new QComboBox;
    m_fetchModeCombo->setObjectName(QStringLiteral("fetchModeBox"));
    m_fetchModeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    modeLine->addWidget(m_fetchModeCombo);
    modeLine->addStretch();
    group->addLayout(modeLine);

    m_offlinePanel = new QWidget;
    m_offlinePanel->setObjectName(QStringLiteral("offlinePanel"));
    auto* offline = new QVBoxLayout(m_offlinePanel);
    offline->setContentsMargins(0, 0, 0, 0);

    auto* sourceLine = new QHBoxLayout;
    m_sourceLabel = new QLabel;
    sourceLine->addWidget(m_sourceLabel);
    m_sourceCombo = new QComboBox;
    m_sourceCombo->setObjectName(QStringLiteral("sourceBox"));
    populateSourceCombo(m_sourceCombo, NavDataXPlane12);
    sourceLine->addWidget(m_sourceCombo);
    m_defaultSourceCheck = new QCheckBox;
    m_defaultSourceCheck->setObjectName(QStringLiteral("defaultSourceCheck"));
    sourceLine->addWidget(m_defaultSourceCheck);
    m_loadButton = new QPushButton;
    m_loadButton->setObjectName(QStringLiteral("loadButton"));
    sourceLine->addWidget(m_loadButton);
    sourceLine->addSpacing(8);
    m_importButton = new QPushButton;
    m_importButton->setObjectName(QStringLiteral("importButton"));
    sourceLine->addWidget(m_importButton);
    m_importStatusLabel = new QLabel;
    m_importStatusLabel->setObjectName(QStringLiteral("importStatusLabel"));
    sourceLine->addWidget(m_importStatusLabel, 1);
    offline->addLayout(sourceLine);

    offline->addWidget(separatorLine(m_offlinePanel));

    auto* folders = new QFormLayout;
    // Adds one line with a folder box and its browse button, and returns the button so that the
    // caller can connect it. The label is fixed text, while the button gets its caption in
    // retranslateUi through the object name.
    auto folderRow = [this, folders](const QString& label, QComboBox* box, const char* browseName) {
        auto* row = new QHBoxLayout;
        row->addWidget(box, 1);
        auto* browse = new QPushButton;
        browse->setObjectName(QLatin1String(browseName));
        row->addWidget(browse);
        folders->addRow(label, row);
        return browse;
    };
    m_xplanePathCombo = folderBox(m_offlinePanel, "xplanePathBox");
    m_msfsPathCombo = folderBox(m_offlinePanel, "msfsPathBox");
    m_p3dPathCombo = folderBox(m_offlinePanel, "p3dPathBox");
    QPushButton* xplaneBrowse = folderRow(QStringLiteral("X-Plane:"), m_xplanePathCombo, xplaneBrowseName);
    QPushButton* msfsBrowse = folderRow(QStringLiteral("MSFS:"), m_msfsPathCombo, msfsBrowseName);
    QPushButton* p3dBrowse = folderRow(QStringLiteral("P3D/FSX:"), m_p3dPathCombo, p3dBrowseName);
    offline->addLayout(folders);
    // Does the same as browseFolder and also announces the folder, because the X-Plane path is
    // used outside this page.
    connect(xplaneBrowse, &QPushButton::clicked, this, [this] {
        saveGeneralSettings();
        const QString dir = platform::UserPrompts::instance()->existingDirectory(
            this, tr("选择 X-Plane 安装目录"), m_xplanePathCombo->currentText());
        if (dir.isEmpty())
            return;
        // Changing the text already runs the editTextChanged handler. The explicit save and signal
        // below also cover choosing the folder that is already shown, where the text does not
        // change and that handler stays silent.
        m_xplanePathCombo->setEditText(dir);
        saveGeneralSettings();
        emit xplanePathChanged(dir);
    });
    // QT_TR_NOOP only marks the title for translation; browseFolder translates it at each click,
    // so it follows the current language.
    connect(msfsBrowse, &QPushButton::clicked, this, [this] {
        browseFolder(m_msfsPathCombo, QT_TR_NOOP("选择 MSFS LocalCache 目录"));
    });
    connect(p3dBrowse, &QPushButton::clicked, this, [this] {
        browseFolder(m_p3dPathCombo, QT_TR_NOOP("选择 Prepar3D / FSX 安装目录"));
    });

    offline->addWidget(separatorLine(m_offlinePanel));

    auto* autoLine = new QHBoxLayout;
    m_autoSwitchCheck = new QCheckBox;
    m_autoSwitchCheck->setObjectName(QStringLiteral("autoSwitchCheck"));
    m_autoSwitchCheck->setChecked(true);
    autoLine->addWidget(m_autoSwitchCheck);
    autoLine->addStretch();
    offline->addLayout(autoLine);

    // Three rows serve six simulators, as each row stands for a pair; saveDatasourceSettings holds
    // the pairing.
    auto* perSim = new QFormLayout;
    m_xplaneSourceCombo = new QComboBox;
    m_xplaneSourceCombo->setObjectName(QStringLiteral("xplaneSourceBox"));
    populateSourceCombo(m_xplaneSourceCombo, NavDataXPlane12);
    perSim->addRow(QStringLiteral("  X-Plane →"), m_xplaneSourceCombo);
    m_p3dSourceCombo = new QComboBox;
    m_p3dSourceCombo->setObjectName(QStringLiteral("p3dSourceBox"));
    populateSourceCombo(m_p3dSourceCombo, NavDataP3D);
    perSim->addRow(QStringLiteral("  P3D/FSX →"), m_p3dSourceCombo);
    m_msfsSourceCombo = new QComboBox;
    m_msfsSourceCombo->setObjectName(QStringLiteral("msfsSourceBox"));
    populateSourceCombo(m_msfsSourceCombo, NavDataMsfs2020);
    perSim->addRow(QStringLiteral("  MSFS →"), m_msfsSourceCombo);
    offline->addLayout(perSim);
    group->addWidget(m_offlinePanel);

    m_onlinePanel = new QWidget;
    m_onlinePanel->setObjectName(QStringLiteral("onlinePanel"));
    auto* online = new QVBoxLayout(m_onlinePanel);
    online->setContentsMargins(0, 0, 0, 0);
    m_onlineStatusLabel = new QLabel;
    m_onlineStatusLabel->setObjectName(QStringLiteral("onlineStatusLabel"));
    online->addWidget(m_onlineStatusLabel);
    m_onlineInfoLabel = new QLabel;
    m_onlineInfoLabel->setObjectName(QStringLiteral("onlineInfoLabel"));
    online->addWidget(m_onlineInfoLabel);
    auto* buttons = new QHBoxLayout;
    m_refreshButton = new QPushButton;
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    buttons->addWidget(m_refreshButton);
    m_clearCacheButton = new QPushButton;
    m_clearCacheButton->setObjectName(QStringLiteral("clearCacheButton"));
    buttons->addWidget(m_clearCacheButton);
    buttons->addStretch();
    online->addLayout(buttons);
    // Hidden from the start, so both panels are never shown together before the stored mode is
    // known.
    m_onlinePanel->hide();
    group->addWidget(m_onlinePanel);
    return m_navDataGroup;
}

QWidget* SettingsTab::buildGeneralGroup()
{
    m_generalGroup = new QGroupBox;
    auto* form = new QFormLayout(m_generalGroup);

    m_languageLabel = new QLabel;
    m_languageCombo = new QComboBox;
    m_languageCombo->setObjectName(QStringLiteral("languageBox"));
    // The position in this list is what gets stored: 0 for Chinese, 1 for English. Reordering the
    // items would change the meaning of stored settings, and a further language also needs a case
    // in saveGeneralSettings.
    m_languageCombo->addItem(QStringLiteral("中文"));
    m_languageCombo->addItem(QStringLiteral("English"));
    form->addRow(m_languageLabel, m_languageCombo);

    m_trayCheck = new QCheckBox;
    m_trayCheck->setObjectName(QStringLiteral("trayCheck"));
    form->addRow(m_trayCheck);

    auto* updateRow = new QHBoxLayout;
    m_autoUpdateCheck = new QCheckBox;
    m_autoUpdateCheck->setObjectName(QStringLiteral("autoUpdateCheck"));
    m_autoUpdateCheck->setChecked(true);
    updateRow->addWidget(m_autoUpdateCheck);
    m_checkUpdateButton = new QPushButton;
    m_checkUpdateButton->setObjectName(QStringLiteral("checkUpdateButton"));
    m_checkUpdateButton->setFixedWidth(100);
    updateRow->addWidget(m_checkUpdateButton);
    updateRow->addStretch();
    form->addRow(updateRow);

    m_logLevelLabel = new QLabel;
    m_logLevelCombo = new QComboBox;
    m_logLevelCombo->setObjectName(QStringLiteral("logLevelBox"));
    // The level is stored through the item data, 1 to 3, and not through the position, so these
    // items can be reordered freely.
    m_logLevelCombo->addItem(QStringLiteral("Info"), 1);
    m_logLevelCombo->addItem(QStringLiteral("Warning"), 2);
    m_logLevelCombo->addItem(QStringLiteral("Error"), 3);
    m_logLevelCombo->setCurrentIndex(0);
    form->addRow(m_logLevelLabel, m_logLevelCombo);
    return m_generalGroup;
}

QWidget* SettingsTab::buildSimBriefGroup()
{
    m_simbriefGroup = new QGroupBox(QStringLiteral("SimBrief"));
    auto* form = new QFormLayout(m_simbriefGroup);
    m_simbriefLabel = new QLabel;
    auto* field = new QLineEdit;
    field->setObjectName(QLatin1String(simbriefEditName));
    form->addRow(m_simbriefLabel, field);
    // Connected here and not in connectHandlers. Loading does not trigger it, because setText does
    // not emit editingFinished.
    connect(field, &QLineEdit::editingFinished, this, &SettingsTab::saveGeneralSettings);
    return m_simbriefGroup;
}

QWidget* SettingsTab::buildAboutGroup()
{
    m_aboutGroup = new QGroupBox;
    auto* layout = new QVBoxLayout(m_aboutGroup);
    m_aboutLabel = new QLabel;
    m_aboutLabel->setObjectName(QStringLiteral("aboutLabel"));
    layout->addWidget(m_aboutLabel);
    return m_aboutGroup;
}

// Refills the box in the current language, with the mode kept as item data. Clearing loses the
// selection, so the caller has to restore it, and once the handlers are connected it must block
// the box's signals.
void SettingsTab::fillFetchModeBox()
{
    m_fetchModeCombo->clear();
    m_fetchModeCombo->addItem(tr("离线数据库"), int(FetchOffline));
    m_fetchModeCombo->addItem(tr("自动（在线优先）"), int(FetchOnline));
}

// Copies the stored general values into the widgets. It must run before connectHandlers, since
// setting the widgets would otherwise save them again.
void SettingsTab::loadGeneralSettings()
{
    QSettings s = appSettings();
    // The value is a list position. One outside the list, such as 5 or -1, is ignored and the box
    // keeps its first entry.
    const int language = s.value(keys::Language, 0).toInt();
    if (language >= 0 && language < m_languageCombo->count())
        m_languageCombo->setCurrentIndex(language);
    m_autoConnectCheck->setChecked(s.value(keys::AutoConnect, keys::AutoConnectDefault).toBool());
    m_trayCheck->setChecked(s.value(keys::MinimizeToTray, false).toBool());
    m_autoUpdateCheck->setChecked(s.value(keys::AutoCheckUpdate, true).toBool());
    // An unknown level leaves Info selected, which was set when the box was built.
    selectByData(m_logLevelCombo, s.value(keys::LogLevel, keys::LogLevelDefault).toInt());
    m_hostEdit->setText(s.value(keys::XPlaneHost, keys::XPlaneHostDefault).toString());
    // Text that is not a number becomes 0, and the box raises it to its minimum: a stored 80 or 0
    // shows as 1024.
    m_portSpin->setValue(int(s.value(keys::XPlanePort, keys::XPlanePortDefault).toUInt()));
    // The stored folder wins even when empty; the detected folders stay in the lists.
    m_xplanePathCombo->setEditText(s.value(keys::XPlanePath).toString());
    m_msfsPathCombo->setEditText(s.value(keys::MsfsPath).toString());
    m_p3dPathCombo->setEditText(s.value(keys::P3dPath).toString());
    if (auto* field = findChild<QLineEdit*>(QLatin1String(simbriefEditName)))
        field->setText(s.value(keys::SimbriefUser).toString());
}

// Connects the page's widgets to saving and to the outgoing signals. Call it once, after loading;
// a second call would save and emit twice for each change.
void SettingsTab::connectHandlers()
{
    connect(m_languageCombo, &QComboBox::currentIndexChanged, this, &SettingsTab::saveGeneralSettings);
    connect(m_logLevelCombo, &QComboBox::currentIndexChanged, this, &SettingsTab::saveGeneralSettings);
    connect(m_autoConnectCheck, &QCheckBox::toggled, this, &SettingsTab::saveGeneralSettings);
    connect(m_trayCheck, &QCheckBox::toggled, this, &SettingsTab::saveGeneralSettings);
    connect(m_autoUpdateCheck, &QCheckBox::toggled, this, &SettingsTab::saveGeneralSettings);
    connect(m_msfsPathCombo, &QComboBox::editTextChanged, this, &SettingsTab::saveGeneralSettings);
    connect(m_p3dPathCombo, &QComboBox::editTextChanged, this, &SettingsTab::saveGeneralSettings);

    // Sent on Enter or when the field loses focus, not for each character, so the link is not
    // restarted while an address is being typed. The value is saved before the signal, so a
    // receiver that reads the settings finds the new host.
    connect(m_hostEdit, &QLineEdit::editingFinished, this, [this] {
        saveGeneralSettings();
        emit simConnectionChanged();
    });
    // The same order as for the host: save first, then announce.
    connect(m_portSpin, &QSpinBox::valueChanged, this, [this] {
        saveGeneralSettings();
        emit simConnectionChanged();
    });
    connect(m_testButton, &QPushButton::clicked, this, &SettingsTab::testConnectionRequested);
    connect(m_checkUpdateButton, &QPushButton::clicked, this, &SettingsTab::checkUpdateRequested);

    // Runs for each edit, so receivers also see partly typed folders.
    connect(m_xplanePathCombo, &QComboBox::editTextChanged, this, [this](const QString& text) {
        saveGeneralSettings();
        emit xplanePathChanged(text);
    });

    connect(m_sourceCombo, &QComboBox::currentIndexChanged, this, &SettingsTab::onNavDataSourceChanged);
    // Uses clicked, not toggled: onNavDataSourceChanged sets this box from code, and that must not
    // rewrite the stored default.
    connect(m_defaultSourceCheck, &QCheckBox::clicked, this, &SettingsTab::onDefaultSourceClicked);
    connect(m_autoSwitchCheck, &QCheckBox::toggled, this, &SettingsTab::onAutoSwitchToggled);
    // The three rows share one handler, which writes them all together.
    for (QComboBox* row : {m_xplaneSourceCombo, m_p3dSourceCombo, m_msfsSourceCombo})
        connect(row, &QComboBox::currentIndexChanged, this, &SettingsTab::saveDatasourceSettings);
    connect(m_loadButton, &QPushButton::clicked, this, &SettingsTab::onLoadNavDb);
    connect(m_importButton, &QPushButton::clicked, this, &SettingsTab::onImportNavData);

    connect(m_fetchModeCombo, &QComboBox::currentIndexChanged, this, &SettingsTab::onFetchModeChanged);
    connect(m_refreshButton, &QPushButton::clicked, this, &SettingsTab::onRefreshOnline);
    connect(m_clearCacheButton, &QPushButton::clicked, this, &SettingsTab::onClearCache);
}

// Every general value is written together, so the file always matches what the page shows.
void SettingsTab::saveGeneralSettings()
{
    QSettings s = appSettings();
    const int language = m_languageCombo->currentIndex();
    s.setValue(keys::Language, language);
    // Called on each save, whichever setting changed. Index 1 selects English, and any other index
    // falls back to Chinese.
    LanguageManager::switchLanguage(language == 1 ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    s.setValue(keys::AutoConnect, m_autoConnectCheck->isChecked());
    s.setValue(keys::MinimizeToTray, m_trayCheck->isChecked());
    s.setValue(keys::AutoCheckUpdate, m_autoUpdateCheck->isChecked());
    s.setValue(keys::LogLevel, m_logLevelCombo->currentData().toInt());
    s.setValue(keys::XPlaneHost, m_hostEdit->text());
    s.setValue(keys::XPlanePort, m_portSpin->value());
    s.setValue(keys::XPlanePath, m_xplanePathCombo->currentText());
    s.setValue(keys::MsfsPath, msfsDir());
    s.setValue(keys::P3dPath, m_p3dPathCombo->currentText());
    if (auto* field = findChild<QLineEdit*>(QLatin1String(simbriefEditName)))
        s.setValue(keys::SimbriefUser, field->text());
    // The same key is written by onFetchModeChanged. Both take the number from the item data, so
    // they agree.
    s.setValue(keys::FetchMode, m_fetchModeCombo->currentData().toInt());
}

// Lets the user choose a folder for one box. The title is an untranslated source string, and the
// dialog opens at the folder currently shown.
void SettingsTab::browseFolder(QComboBox* box, const char* title)
{
    // Saves before the dialog opens, so the text in the boxes is stored even when the user
    // cancels.
    saveGeneralSettings();
    const QString dir = platform::UserPrompts::instance()->existingDirectory(this, tr(title), box->currentText());
    // An empty result means that no folder was chosen; the box keeps its text.
    if (dir.isEmpty())
        return;
    box->setEditText(dir);
    saveGeneralSettings();
}

// The index is not used; the source is read back from the page. The new choice is stored before
// the signal goes out, so receivers that read the settings see it.
void SettingsTab::onNavDataSourceChanged(int /*index*/)
{
    updateImportButtons();
    saveDatasourceSettings();
    const int source = currentNavDataSource();
    emit navDataSourceChanged(NavDataSource(source));
    // The tick shows whether the source now selected is the stored default. With sources 1 and 2
    // and a stored 2, changing from 1 to 2 sets the tick and changing back clears it, while the
    // stored default stays as it is.
    const int stored = appSettings().value(keys::DefaultDatasource, 0).toInt();
    m_defaultSourceCheck->setChecked(stored == source);
}

// Only one default exists, so ticking replaces the previous one. Unticking removes the key
// altogether, and later reads in this class then get 0.
void SettingsTab::onDefaultSourceClicked(bool checked)
{
    QSettings s = appSettings();
    if (checked)
        s.setValue(keys::DefaultDatasource, currentNavDataSource());
    else
        s.remove(keys::DefaultDatasource);
}

// The argument can be ignored because the save reads the box itself.
void SettingsTab::onAutoSwitchToggled(bool /*checked*/)
{
    saveDatasourceSettings();
}

// Writes the selected source, the automatic switch and the source for each simulator. The whole
// set is written whichever of them changed.
void SettingsTab::saveDatasourceSettings()
{
    QSettings s = appSettings();
    s.setValue(keys::ImportTargetSource, m_sourceCombo->currentData().toInt());
    s.setValue(keys::AutoSwitchDatasource, m_autoSwitchCheck->isChecked());
    // Each row applies to two simulators, for example the MSFS row to both the 2020 and the 2024
    // version. Add a simulator here and in loadDatasourceSettings together.
    const struct
    {
        QComboBox* row;
        SimType first;
        SimType second;
    } rows[] = {
        {m_xplaneSourceCombo, XPlane11, XPlane12},
        {m_p3dSourceCombo, P3D, FSX},
        {m_msfsSourceCombo, MSFS2020, MSFS2024},
    };
    for (const auto& r : rows) {
        // The key ends in the number of the SimType value, so renumbering that enum would detach
        // the stored settings. Both keys of a pair get the same value.
        const int value = r.row->currentData().toInt();
        s.setValue(QStringLiteral("datasource_%1").arg(int(r.first)), value);
        s.setValue(QStringLiteral("datasource_%1").arg(int(r.second)), value);
    }
}

// Restores what saveDatasourceSettings wrote, and also the fetch mode. It runs before the handlers
// are connected, so no change signal reaches the main window.
void SettingsTab::loadDatasourceSettings()
{
    QSettings s = appSettings();
    selectByData(m_sourceCombo, s.value(keys::ImportTargetSource, 0).toInt());
    m_autoSwitchCheck->setChecked(s.value(keys::AutoSwitchDatasource, keys::AutoSwitchDatasourceDefault).toBool());
    m_defaultSourceCheck->setChecked(s.value(keys::DefaultDatasource, 0).toInt()
                                     == currentNavDataSource());
    // Only the first simulator of each pair is read, which is enough because both keys are saved
    // with one value. A number that no item carries keeps the choice made while building.
    selectByData(m_xplaneSourceCombo, s.value(QStringLiteral("datasource_%1").arg(int(XPlane11)), 1).toInt());
    selectByData(m_p3dSourceCombo, s.value(QStringLiteral("datasource_%1").arg(int(P3D)), 2).toInt());
    selectByData(m_msfsSourceCombo, s.value(QStringLiteral("datasource_%1").arg(int(MSFS2020)), 3).toInt());
    // Needs the items that the first retranslateUi call added; in an empty box nothing would be
    // found.
    selectByData(m_fetchModeCombo, s.value(keys::FetchMode, keys::FetchModeDefault).toInt());
}

void SettingsTab::updateImportButtons()
{
    m_importButton->setEnabled(true);
}

// Shows the panel that belongs to the selected mode. Anything other than FetchOnline counts as
// offline, so exactly one panel is visible.
void SettingsTab::updateFetchModeUI()
{
    const bool online = m_fetchModeCombo->currentData().toInt() == FetchOnline;
    m_onlinePanel->setVisible(online);
    m_offlinePanel->setVisible(!online);
}

// Stores the mode and switches the panels before emitting, so a receiver finds both the settings
// and the page up to date.
void SettingsTab::onFetchModeChanged(int index)
{
    const int mode = m_fetchModeCombo->itemData(index).toInt();
    appSettings().setValue(keys::FetchMode, mode);
    updateFetchModeUI();
    emit fetchModeChanged(DataFetchMode(mode));
}

// Clearing the "initial" mark protects the reported text from retranslateUi, which would otherwise
// put the connecting text back at the next language change. Reporting an empty text brings that
// placeholder back at the next change.
void SettingsTab::updateOnlineStatus(const QString& text)
{
    m_onlineStatusLabel->setProperty("initial", false);
    m_onlineStatusLabel->setText(text);
}

void SettingsTab::onRefreshOnline()
{
    // Receivers connected directly run before the text below is set, so this text replaces
    // anything they put in the same label.
    emit refreshOnlineRequested();
    m_onlineInfoLabel->setText(tr("正在刷新..."));
}

void SettingsTab::onClearCache()
{
    const auto answer = platform::UserPrompts::question(
        this, tr("清除缓存"), tr("确定清除所有在线导航数据缓存？清除后需要重新下载。"),
        QMessageBox::Yes | QMessageBox::No);
    // Anything but an explicit Yes leaves the cache alone and the info text unchanged.
    if (answer != QMessageBox::Yes)
        return;
    emit clearCacheRequested();
    m_onlineInfoLabel->setText(tr("缓存已清除"));
}

// Changes the texts in place, so the values and selections on the page survive a change of
// language.
void SettingsTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Sets the translatable texts of the page, both at the end of building and after each language
// change. A new widget with translated text needs its line here, since the build methods leave it
// blank.
void SettingsTab::retranslateUi()
{
    // A language event may arrive before the groups exist, when the pointers used below are not
    // yet usable.
    if (!m_built)
        return;

    m_connectionGroup->setTitle(tr("模拟器连接"));
    m_autoConnectCheck->setText(tr("启动时自动连接模拟器"));
    m_hostEdit->setPlaceholderText(tr("X-Plane 所在机器的 IP"));
    m_portLabel->setText(tr("端口:"));
    m_portSpin->setToolTip(tr("X-Plane UDP 端口(默认 49000)"));
    m_testButton->setText(tr("测试连接"));

    m_navDataGroup->setTitle(tr("导航数据"));
    m_fetchModeLabel->setText(tr("获取方式:"));
    {
        // Rebuilt quietly: a new language is not a new choice of fetch mode.
        const QSignalBlocker blocker(m_fetchModeCombo);
        // The position is remembered because refilling resets it: with the second mode selected,
        // index 1 drops to -1 on clearing, becomes 0 with the first new item and is set back to 1.
        // On the first call it is -1, and the first entry stays selected.
        const int index = m_fetchModeCombo->currentIndex();
        fillFetchModeBox();
        if (index >= 0 && index < m_fetchModeCombo->count())
            m_fetchModeCombo->setCurrentIndex(index);
    }
    m_sourceLabel->setText(tr("数据源:"));
    m_defaultSourceCheck->setText(tr("设为默认"));
    m_defaultSourceCheck->setToolTip(tr("勾选后,无模拟器连接时使用此数据源"));
    m_loadButton->setText(tr("加载"));
    m_loadButton->setToolTip(tr("加载已导入的导航数据到当前地图"));
    m_importButton->setText(tr("导入导航数据"));
    m_importButton->setToolTip(tr("从下方选择的目录导入导航数据"));
    // The browse buttons are local to buildNavDataGroup, so they are found by name.
    for (const char* name : {xplaneBrowseName, msfsBrowseName, p3dBrowseName}) {
        if (auto* browse = findChild<QPushButton*>(QLatin1String(name)))
            browse->setText(tr("浏览..."));
    }
    // The line edit exists because folderBox makes these boxes editable; a plain combo box would
    // return null here.
    m_xplanePathCombo->lineEdit()->setPlaceholderText(tr("X-Plane 安装目录(自动检测)"));
    m_xplanePathCombo->setToolTip(tr("自动从 x-plane_install_*.txt 检测"));
    m_msfsPathCombo->lineEdit()->setPlaceholderText(tr("MSFS LocalCache 目录(自动检测)"));
    m_msfsPathCombo->setToolTip(tr("自动检测 MSFS 2020/2024 LocalCache 目录"));
    m_p3dPathCombo->lineEdit()->setPlaceholderText(tr("Prepar3D / FSX 安装目录(自动检测)"));
    m_p3dPathCombo->setToolTip(tr("自动检测 Prepar3D / FSX 安装目录"));
    m_autoSwitchCheck->setText(tr("连接模拟器时自动切换数据源"));
    m_refreshButton->setText(tr("刷新数据"));
    m_clearCacheButton->setText(tr("清除缓存"));
    // The status text is the provider's once the main window has reported one.
    if (m_onlineStatusLabel->text().isEmpty() || m_onlineStatusLabel->property("initial").toBool()) {
        m_onlineStatusLabel->setText(tr("● 连接中..."));
        // Marks the text as the page's own, so the next language change may translate it again.
        m_onlineStatusLabel->setProperty("initial", true);
    }

    m_generalGroup->setTitle(tr("通用"));
    m_languageLabel->setText(tr("语言:"));
    m_trayCheck->setText(tr("最小化到系统托盘"));
    m_autoUpdateCheck->setText(tr("自动检查更新"));
    m_checkUpdateButton->setText(tr("检查更新"));
    m_logLevelLabel->setText(tr("日志级别:"));

    m_simbriefLabel->setText(tr("用户名:"));
    if (auto* field = findChild<QLineEdit*>(QLatin1String(simbriefEditName)))
        field->setPlaceholderText(tr("SimBrief 用户名"));

    m_aboutGroup->setTitle(tr("关于"));
    m_aboutLabel->setText(tr("Tolmar v0.3.0\n飞行模拟器辅助控制软件\n模拟器连接 · 导航数据 · 教员席\n\n"
                             "支持 MSFS 2020/2024, P3D, FSX, X-Plane"));
}
