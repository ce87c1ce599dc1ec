// Simulator folders on this computer and the navigation database that belongs to each simulator.

#include "app/settingstab.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "navimport/databasebuilder.h"
#include "platform/appdir.h"
#include "platform/installfolders.h"
#include "platform/userprompts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

// The labels that MSFS entries carry in front of their folder.
const char* const msfsLabels[] = {
    "MSFS 2020 - ",
    "MSFS 2024 - ",
    "MSFS 2020 Community - ",
    "MSFS 2024 Community - ",
};

// The name the import question gives a source.
QString sourceDisplayName(int source)
{
    switch (source) {
    case NavDataXPlane12: return QStringLiteral("X-Plane 12");
    case NavDataP3D: return QStringLiteral("P3D/FSX");
    case NavDataMsfs2020: return QStringLiteral("MSFS 2020");
    case NavDataMsfs2024: return QStringLiteral("MSFS 2024");
    default: break;
    }
    // NavDataXPlane11 has no case of its own and ends up here, as does a number that matches no
    // listed source.
    return QStringLiteral("X-Plane 11");
}

// Joins the application directory and the file name that belongs to the source. Nothing here
// checks that the file exists, so a caller that needs it has to test the result.
QString databasePath(int source)
{
    return platform::applicationDirectory() + QLatin1Char('/') + navDatabaseFileName(source);
}

// Existing is not enough: the path must be a file with at least one byte. A zero-byte file counts
// as absent, so resolveNavDbPath() moves on to its next candidate instead of returning it.
bool isUsableDatabase(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Used by sourceForSim() when the settings hold no choice for the simulator. P3D and FSX share one
// source, and a simulator without a case here gets X-Plane 12.
NavDataSource defaultSourceForSim(SimType sim)
{
    switch (sim) {
    case MSFS2020: return NavDataMsfs2020;
    case MSFS2024: return NavDataMsfs2024;
    case P3D:
    case FSX: return NavDataP3D;
    default: break;
    }
    return NavDataXPlane12;
}

} // namespace

// Each list file is read as one install folder per line. A file that cannot be opened is skipped
// and the remaining ones are still read.
void SettingsTab::detectXPlanePaths()
{
    for (const QString& listFile : platform::xplaneInstallListFiles()) {
        QFile list(listFile);
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QByteArray content = list.readAll();
        for (const QByteArray& raw : content.split('\n')) {
            // Trimming matters because stray whitespace around a path would make the isDir() test
            // fail. Blank lines and folders that do not exist are not offered.
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.isEmpty() && QFileInfo(line).isDir())
                m_xplanePathCombo->addItem(line);
        }
    }
    if (m_xplanePathCombo->count() > 0)
        m_xplanePathCombo->setCurrentIndex(0);
}

// An edition can add two entries: its data folder, then the Community folder below the packages
// path obtained through UserCfg.opt. 2020 is handled before 2024, so if the box starts empty and
// both are present, the 2020 data folder ends up selected.
void SettingsTab::detectMsfsPaths()
{
    const struct
    {
        platform::MsfsEdition edition;
        const char* label;
        const char* communityLabel;
    } versions[] = {
        {platform::MsfsEdition::Msfs2020, msfsLabels[0], msfsLabels[2]},
        {platform::MsfsEdition::Msfs2024, msfsLabels[1], msfsLabels[3]},
    };
    for (const auto& v : versions) {
        const QString dataFolder = platform::msfsLocalCacheFolder(v.edition);
        if (dataFolder.isEmpty() || !QFileInfo(dataFolder).isDir())
            continue;
        // The visible text carries the label, the item data the bare folder. msfsDir() works from
        // the text, so a new label must also be listed in msfsLabels or it would stay in front of
        // the returned path.
        m_msfsPathCombo->addItem(QLatin1String(v.label) + dataFolder, dataFolder);
        const QString packages = DatabaseBuilder::getMsfsPackagesPath(dataFolder + QStringLiteral("/UserCfg.opt"));
        if (packages.isEmpty())
            continue;
        const QString community = packages + QStringLiteral("/Community");
        if (QFileInfo(community).isDir())
            m_msfsPathCombo->addItem(QLatin1String(v.communityLabel) + community, community);
    }
    if (m_msfsPathCombo->count() > 0)
        m_msfsPathCombo->setCurrentIndex(0);
}

void SettingsTab::detectP3DPaths()
{
    // Candidates are added in the order they are given, so in a box that starts empty the first
    // one that exists becomes the selection.
    for (const QString& folder : platform::p3dFsxInstallCandidates()) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            m_p3dPathCombo->addItem(folder);
    }
    if (m_p3dPathCombo->count() > 0)
        m_p3dPathCombo->setCurrentIndex(0);
}

// Without a box the result is an empty string, the same as for an empty box. onImportNavData()
// takes that as the reason to ask for a folder.
QString SettingsTab::xplaneDir() const
{
    return m_xplanePathCombo ? m_xplanePathCombo->currentText().trimmed() : QString();
}

QString SettingsTab::p3dDir() const
{
    return m_p3dPathCombo ? m_p3dPathCombo->currentText().trimmed() : QString();
}

// Cuts off the matching label by its length: "MSFS 2024 - D:/Sim" loses 12 characters and gives
// "D:/Sim". No label is the beginning of another, so their order does not matter here, but
// detectMsfsPaths() picks them by index and does depend on it.
QString SettingsTab::msfsDir() const
{
    if (!m_msfsPathCombo)
        return QString();
    const QString text = m_msfsPathCombo->currentText().trimmed();
    for (const char* label : msfsLabels) {
        if (text.startsWith(QLatin1String(label)))
            return text.mid(int(qstrlen(label)));
    }
    // Text without a known label, such as a bare path, is returned as it stands.
    return text;
}

int SettingsTab::currentNavDataSource() const
{
    // With nothing selected there is no item data, and toInt() would turn that into 0 whatever
    // source 0 is. This test gives a definite answer instead.
    if (!m_sourceCombo || m_sourceCombo->currentIndex() < 0)
        return NavDataXPlane12;
    return m_sourceCombo->currentData().toInt();
}

QString SettingsTab::currentImportDbPath() const
{
    return databasePath(currentNavDataSource());
}

NavDataSource SettingsTab::sourceForSim(SimType sim) const
{
    // The key ends in the number of the simulator, so number 3 reads "datasource_3"; renumbering
    // SimType would attach saved choices to other simulators. isValid() separates a missing key
    // from a stored 0, which counts as a real choice.
    const QVariant stored = appSettings().value(QStringLiteral("datasource_%1").arg(int(sim)));
    return stored.isValid() ? NavDataSource(stored.toInt()) : defaultSourceForSim(sim);
}

bool SettingsTab::autoSwitchDatasource() const
{
    return appSettings().value(keys::AutoSwitchDatasource, keys::AutoSwitchDatasourceDefault).toBool();
}

NavDataSource SettingsTab::defaultDatasource() const
{
    return NavDataSource(appSettings().value(keys::DefaultDatasource, int(NavDataXPlane12)).toInt());
}

// Tries the preferred source first, then X-Plane 11, X-Plane 12 and P3D in that order. For
// example, with automatic switching on, MSFS 2024 connected and its database empty, a filled
// X-Plane 11 file is returned. If no candidate is usable a path still comes back, so the caller
// must cope with a file that cannot be opened.
QString SettingsTab::resolveNavDbPath(SimType sim) const
{
    const int preferred = (autoSwitchDatasource() && sim != NoSim) ? sourceForSim(sim) : defaultDatasource();
    const QString preferredPath = databasePath(preferred);
    if (isUsableDatabase(preferredPath))
        return preferredPath;
    // The MSFS databases are never a stand-in for another simulator's data.
    for (int fallback : {NavDataXPlane11, NavDataXPlane12, NavDataP3D}) {
        const QString path = databasePath(fallback);
        if (isUsableDatabase(path))
            return path;
    }
    return databasePath(sim != NoSim ? sourceForSim(sim) : defaultDatasource());
}

// Opens nothing itself: it passes the path of the selected source to the receivers of
// navDbChanged() and shows the outcome of the existence test in the label.
void SettingsTab::onLoadNavDb()
{
    const QString path = currentImportDbPath();
    if (QFileInfo::exists(path)) {
        emit navDbChanged(path);
        m_importStatusLabel->setText(tr("已加载: %1").arg(QFileInfo(path).fileName()));
    } else {
        m_importStatusLabel->setText(tr("数据库不存在，请先导入"));
    }
}

// Settles on a folder, asks for confirmation and then emits the request; the import itself is not
// done here. The folder dialog appears only when the path box for the source is empty.
void SettingsTab::onImportNavData()
{
    const int source = currentNavDataSource();
    auto askFolder = [this](const QString& title) {
        return platform::UserPrompts::instance()->existingDirectory(this, title, QString());
    };

    QString folder;
    switch (source) {
    case NavDataXPlane11:
    case NavDataXPlane12:
        folder = xplaneDir();
        if (folder.isEmpty())
            folder = askFolder(tr("选择 X-Plane 根目录或 Navigraph 数据目录"));
        break;
    case NavDataP3D:
        folder = p3dDir();
        if (folder.isEmpty())
            folder = askFolder(tr("选择 Prepar3D / FSX 安装目录"));
        break;
    case NavDataMsfs2020:
        folder = msfsDir();
        if (folder.isEmpty())
            folder = askFolder(tr("选择 MSFS 2020 LocalCache 目录"));
        break;
    // A folder from the box that holds Navigraph data is passed on as it is. Otherwise the word
    // facility_api takes its place, so receivers of importNavDataRequested() must expect that
    // marker as well as a path.
    case NavDataMsfs2024:
        folder = msfsDir();
        if (folder.isEmpty())
            folder = askFolder(tr("选择 MSFS LocalCache 或 Navigraph 数据目录"));
        else if (!DatabaseBuilder::isNavigraphMsfsDir(folder))
            folder = QStringLiteral("facility_api"); // MSFS 2024 data is read from the simulator itself
        break;
    default:
        return;
    }
    // Still empty after the dialog means that no folder was chosen, so neither the question nor
    // the signal follows.
    if (folder.isEmpty())
        return;

    const QString dbName = QFileInfo(currentImportDbPath()).fileName();
    const QString name = sourceDisplayName(source);
    // The first import of a source makes its file: there is nothing yet to overwrite or update.
    const QString question = !QFileInfo::exists(currentImportDbPath())
                                 ? tr("导入 %1 导航数据将创建数据库 %2，是否继续？").arg(name, dbName)
                             : DatabaseBuilder::isNavigraphMsfsDir(folder)
                                 ? tr("导入 %1 导航数据将增量更新现有数据库 %2，是否继续？").arg(name, dbName)
                                 : tr("导入 %1 导航数据将覆盖现有数据库 %2，是否继续？").arg(name, dbName);
    const auto answer = platform::UserPrompts::question(this, tr("确认导入"), question,
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Closing the question with anything but Yes ends the method without a signal.
    if (answer == QMessageBox::Yes)
        emit importNavDataRequested(folder);
}
