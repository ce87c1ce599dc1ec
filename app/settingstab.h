#pragma once

#include "navdata/navdatasource.h"
#include "simtypes/simtype.h"

#include <QString>
#include <QWidget>


class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The settings page. Every value is written to Tolmar.ini the moment it changes; the rest of the
// program hears about changes only through the signals below, and asks the page which navigation
// database belongs to which simulator.
class SettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsTab(QWidget* parent = nullptr);
    ~SettingsTab() override;

    // Folders of the three simulator kinds, as shown in their boxes (trimmed; MSFS without its label).
    QString xplaneDir() const;
    QString msfsDir() const;
    QString p3dDir() const;

    // The selected data source and its database file in the application directory.
    int currentNavDataSource() const;
    QString currentImportDbPath() const;

    // Read from the settings file at every call.
    NavDataSource sourceForSim(SimType sim) const;
    bool autoSwitchDatasource() const;
    NavDataSource defaultDatasource() const;

    // The database file to open for a simulator (NoSim: none connected). May name a missing file.
    QString resolveNavDbPath(SimType sim) const;

    void detectXPlanePaths();
    void detectMsfsPaths();
    void detectP3DPaths();

    void updateFetchModeUI();
    void updateImportButtons();
    void loadDatasourceSettings();
    void saveDatasourceSettings();

Q_SIGNALS:
    void simConnectionChanged();
    void testConnectionRequested();
    void xplanePathChanged(const QString& dir);
    void navDataSourceChanged(NavDataSource source);
    void importNavDataRequested(const QString& dir);
    void navDbChanged(const QString& path);
    void fetchModeChanged(DataFetchMode mode);
    void refreshOnlineRequested();
    void clearCacheRequested();
    void checkUpdateRequested();

public Q_SLOTS:
    void updateOnlineStatus(const QString& text);
    void onImportNavData();
    void onLoadNavDb();
    void onNavDataSourceChanged(int index);
    void onAutoSwitchToggled(bool checked);
    void onFetchModeChanged(int index);
    void onRefreshOnline();
    void onClearCache();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    QWidget* buildConnectionGroup();
    QWidget* buildNavDataGroup();
    QWidget* buildGeneralGroup();
    QWidget* buildSimBriefGroup();
    QWidget* buildAboutGroup();
    void loadGeneralSettings();
    void connectHandlers();
    void retranslateUi();
    void fillFetchModeBox();

    void saveGeneralSettings();
    void onDefaultSourceClicked(bool checked);
    void browseFolder(QComboBox* box, const char* title);

    bool m_built = false;

    QGroupBox* m_connectionGroup = nullptr;
    QCheckBox* m_autoConnectCheck = nullptr;
    QLineEdit* m_hostEdit = nullptr;
    QLabel* m_portLabel = nullptr;
    QSpinBox* m_portSpin = nullptr;
    QPushButton* m_testButton = nullptr;

    QGroupBox* m_navDataGroup = nullptr;
    QLabel* m_fetchModeLabel = nullptr;
    QComboBox* m_fetchModeCombo = nullptr;
    QWidget* m_offlinePanel = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    QCheckBox* m_defaultSourceCheck = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QLabel* m_importStatusLabel = nullptr;
    QComboBox* m_xplanePathCombo = nullptr;
    QComboBox* m_msfsPathCombo = nullptr;
    QComboBox* m_p3dPathCombo = nullptr;
    QCheckBox* m_autoSwitchCheck = nullptr;
    QComboBox* m_xplaneSourceCombo = nullptr;
    QComboBox* m_p3dSourceCombo = nullptr;
    QComboBox* m_msfsSourceCombo = nullptr;
    QWidget* m_onlinePanel = nullptr;
    QLabel* m_onlineStatusLabel = nullptr;
    QLabel* m_onlineInfoLabel = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_clearCacheButton = nullptr;

    QGroupBox* m_generalGroup = nullptr;
    QLabel* m_languageLabel = nullptr;
    QComboBox* m_languageCombo = nullptr;
    QCheckBox* m_trayCheck = nullptr;
    QCheckBox* m_autoUpdateCheck = nullptr;
    QPushButton* m_checkUpdateButton = nullptr;
    QLabel* m_logLevelLabel = nullptr;
    QComboBox* m_logLevelCombo = nullptr;

    QGroupBox* m_simbriefGroup = nullptr;
    QLabel* m_simbriefLabel = nullptr;

    QGroupBox* m_aboutGroup = nullptr;
    QLabel* m_aboutLabel = nullptr;
};
