/*
 * Turns simulator configuration text into lists of scenery folders and files, and feeds the BGL
 * files among them to a reader. The parsing functions work on text the caller has already read and
 * return names or paths as the configuration gives them, so a relative value still has to go
 * through resolvePath or sceneryPackFolder. For X-Plane the functions also touch the disk:
 * xplaneSources tries candidate files in order of priority and calls customAirportFiles, which
 * reads the pack list and keeps the packs that have an apt.dat. No state is shared between calls
 * apart from precompiled patterns.
 */
#include "navimport/scenerydiscovery.h"

#include "navimport/bglreader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace scenery {

namespace {

// A configuration line "key = value": the key trimmed and lowered, the value trimmed. False for
// a line without "=".
bool keyValue(const QString& line, QString* key, QString* value)
{
    // Only the first "=" divides the line, so "path=a=b" gives the key "path" and the value "a=b".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed().toLower();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// Letter case is ignored, but nothing else counts as true: "1", "yes" and an empty value, as left
// by a missing key, all read as false.
bool isTrue(const QString& value)
{
    return value.toLower() == QLatin1String("true");
}

// Trimming each line also removes the '\r' of files with Windows line ends, which would otherwise
// defeat tests such as endsWith(']').
QStringList lines(const QString& text)
{
    QStringList out = text.split(QLatin1Char('\n'));
    for (QString& line : out)
        line = line.trimmed();
    return out;
}

} // namespace

bool isAbsolutePath(const QString& path)
{
    // The separator after the colon is required: "C:/Sim" matches, while "C:Sim", which is
    // relative to the drive's current folder, does not.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("\\\\"))
        || drive.match(path).hasMatch();
}

QString cleanPath(const QString& path)
{
    QString p = path;
    // Separators are converted first, because the network path test below and QDir::cleanPath work
    // on forward slashes. For "\\server\a\..\b" the text becomes "//server/a/../b"; cleaning it
    // from the second slash gives "/server/b", and the slash put back in front gives "//server/b".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A network path keeps its two leading separators.
    if (p.startsWith(QLatin1String("//")) && !p.startsWith(QLatin1String("///")))
        return QLatin1Char('/') + QDir::cleanPath(p.mid(1));
    return QDir::cleanPath(p);
}

QString resolvePath(const QString& base, const QString& value)
{
    if (isAbsolutePath(value))
        return cleanPath(value);
    // Cleaning after joining resolves ".." against base: base "C:/Sim/Cfg" with the value
    // "..\Scenery" gives "C:/Sim/Scenery". An empty value gives base itself.
    return cleanPath(base + QLatin1Char('/') + value);
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

// The bytes are collected in a local array and moved out only on success, so content keeps its old
// value whenever false is returned. A file of exactly MaxConfigFileBytes is still accepted.
bool readFile(const QString& path, QByteArray* content)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Read one byte past the bound so that a file that grows while it is read is caught as well.
    QByteArray bytes = file.read(MaxConfigFileBytes + 1);
    if (bytes.size() > MaxConfigFileBytes) {
        qWarning() << "Configuration file larger than" << MaxConfigFileBytes << "bytes skipped:" << path;
        return false;
    }
    *content = std::move(bytes);
    return true;
}

QString installedPackagesValue(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1String("InstalledPackagesPath")))
        return QString();
    const qsizetype open = trimmed.indexOf(QLatin1Char('"'));
    if (open < 0)
        return QString();
    const qsizetype close = trimmed.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return QString();
    // The text strictly between the quotes: with the quotes at 22 and 30, seven characters from
    // position 23 are taken. Two adjacent quotes give an empty value.
    return trimmed.mid(open + 1, close - open - 1);
}

QStringList installedPackagesValues(const QByteArray& userCfg)
{
    QStringList values;
    qsizetype start = 0;
    while (start < userCfg.size()) {
        qsizetype end = userCfg.indexOf('\n', start);
        // The last line may lack a '\n'; it then ends at the end of the text, and the step to end
        // + 1 finishes the loop.
        if (end < 0)
            end = userCfg.size();
        const QByteArrayView line(userCfg.constData() + start, end - start);
        // Advanced before any continue below, otherwise a skipped line would be found again
        // forever.
        start = end + 1;
        // Only the short lines that can be the key are decoded; a huge line of another key is
        // stepped over at the cost of finding its end.
        if (!line.trimmed().startsWith("InstalledPackagesPath"))
            continue;
        const QString value = installedPackagesValue(QString::fromUtf8(line));
        if (!value.isEmpty())
            values << value;
    }
    return values;
}

QStringList activeContentPackages(const QString& contentXml)
{
    // The pattern expects name directly followed by active, with white space between them, and
    // double quotes around both values. Because letter case is ignored, active="TRUE" matches too.
    // The pattern is static, so it is compiled once.
    static const QRegularExpression package(QStringLiteral("<Package\\s+name=\"([^\"]+)\"\\s+active=\"true\""),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    auto it = package.globalMatch(contentXml);
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

bool isSceneryManifest(const QByteArray& manifestJson)
{
    // Each step of this chain falls back to an empty value: a document that does not parse gives
    // an empty object, and a missing or non-text content_type an empty string, which matches
    // neither name below.
    const QString type = QJsonDocument::fromJson(manifestJson).object().value(QLatin1String("content_type")).toString();
    return type == QLatin1String("CORE") || type == QLatin1String("SCENERY");
}

QStringList layoutBglPaths(const QByteArray& layoutJson)
{
    QStringList paths;
    // Entries without a text "path" read as an empty string and fail the suffix test, so malformed
    // entries need no check of their own.
    const QJsonArray content = QJsonDocument::fromJson(layoutJson).object().value(QLatin1String("content")).toArray();
    for (const QJsonValue& entry : content) {
        const QString path = entry.toObject().value(QLatin1String("path")).toString();
        if (path.endsWith(QLatin1String(".bgl"), Qt::CaseInsensitive))
            paths << path;
    }
    return paths;
}

QStringList packageFoldersIn(const QString& root)
{
    QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The exact comparison breaks ties between names that differ only in letter case, which makes
    // the order the same on each run: "Beta" comes before "beta", and both come after "alpha".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    QStringList folders;
    for (const QString& name : names) {
        const QString folder = root + QLatin1Char('/') + name;
        if (QFileInfo(folder + QStringLiteral("/manifest.json")).isFile())
            folders << folder;
    }
    return folders;
}

QStringList activeSceneryAreas(const QString& sceneryCfg)
{
    QStringList areas;
    QString local;
    QString active;
    // An area's keys can come in either order, so the decision waits until the section ends.
    // Clearing both values keeps an area without its own "Active" or "Local" line from inheriting
    // those of the area before it.
    const auto closeArea = [&]() {
        if (!local.isEmpty() && isTrue(active))
            areas << local;
        local.clear();
        active.clear();
    };
    for (const QString& line : lines(sceneryCfg)) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            closeArea();
            continue;
        }
        QString key, value;
        if (!keyValue(line, &key, &value))
            continue;
        if (key == QLatin1String("local"))
            local = value.replace(QLatin1Char('\\'), QLatin1Char('/'));
        else if (key == QLatin1String("active"))
            active = value;
    }
    // No header follows the last section, so it has to be closed here or its area would be lost.
    closeArea();
    return areas;
}

// Works like activeSceneryAreas, but tracks the kind of section as well: keys count only below a
// header that contains "Package.", so a "Path" in another section is ignored.
QStringList activeAddOnPackages(const QString& addOnsCfg)
{
    QStringList packages;
    bool inPackage = false;
    QString path;
    QString active;
    const auto closePackage = [&]() {
        if (inPackage && !path.isEmpty() && isTrue(active))
            packages << path;
        inPackage = false;
        path.clear();
        active.clear();
    };
    for (const QString& line : lines(addOnsCfg)) {
        if (line.startsWith(QLatin1Char('['))) {
            closePackage();
            // Set after closePackage(), which resets the flag for the section that just ended.
            inPackage = line.contains(QLatin1String("Package."));
            continue;
        }
        QString key, value;
        if (!inPackage || !keyValue(line, &key, &value))
            continue;
        if (key == QLatin1String("path"))
            path = value;
        else if (key == QLatin1String("active"))
            active = value;
    }
    closePackage();
    return packages;
}

QStringList addOnSceneryComponents(const QString& addOnXml)
{
    // The lazy "(.*?)" stops at the nearest closing tag; a greedy one would swallow all components
    // up to the last one as a single match. Dots have to match line ends because a component
    // usually spans several lines.
    static const QRegularExpression component(QStringLiteral("<AddOn\\.Component[^>]*>(.*?)</AddOn\\.Component>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pathTag(QStringLiteral("<Path>([^<]+)</Path>"));
    QStringList paths;
    auto it = component.globalMatch(addOnXml);
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        // The word may stand anywhere inside the component, its path included, and its letter case
        // matters. Only the first <Path> of a component is taken.
        if (!text.contains(QLatin1String("Scenery")))
            continue;
        const QRegularExpressionMatch path = pathTag.match(text);
        if (path.hasMatch())
            paths << path.captured(1);
    }
    return paths;
}

QStringList enabledSceneryPacks(const QString& sceneryPacksIni)
{
    QStringList packs;
    for (const QString& line : lines(sceneryPacksIni)) {
        // The second test is needed because a disabled line also begins with "SCENERY_PACK".
        if (!line.startsWith(QLatin1String("SCENERY_PACK")) || line.startsWith(QLatin1String("SCENERY_PACK_DISABLED")))
            continue;
        // "SCENERY_PACK" is 12 characters long, so "SCENERY_PACK Custom Scenery/Demo/" leaves
        // "Custom Scenery/Demo/" once trimmed.
        const QString pack = line.mid(12).trimmed();
        if (!pack.isEmpty())
            packs << pack;
    }
    return packs;
}

QString sceneryPackFolder(const QString& xplaneFolder, const QString& pack)
{
    QString folder = pack;
    if (!pack.contains(QLatin1Char(':')) && !isAbsolutePath(pack))
        folder = xplaneFolder + QLatin1Char('/') + pack;
    // Callers append a file name directly, so the separator must be there; one that is already
    // present, of either kind, is not doubled.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

namespace {

// Candidates are listed by falling priority and begin with a slash, as they are appended to root
// without a separator.
QString firstExistingFile(const QString& root, std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates) {
        const QString path = root + QLatin1String(candidate);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

QString firstExistingFolder(const QString& root, std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates) {
        const QString path = root + QLatin1String(candidate);
        if (QDir(path).exists())
            return path;
    }
    return QString();
}

} // namespace

// Both paths are relative and have no leading slash, unlike the candidates in xplaneSources; the
// caller adds the separator.
const char* const kXPlane12Airports = "Global Scenery/Global Airports/Earth nav data/apt.dat";
const char* const kXPlane11Airports = "Resources/default scenery/default apt dat/Earth nav data/apt.dat";

QString xplaneAirportFile(bool xplane12)
{
    return QLatin1String(xplane12 ? kXPlane12Airports : kXPlane11Airports);
}

XPlaneSources xplaneSources(const QString& xplaneFolder)
{
    XPlaneSources sources;
    // The X-Plane 12 location is tried first, so it wins in a folder that holds both files.
    for (bool xplane12 : {true, false}) {
        const QString path = xplaneFolder + QLatin1Char('/') + xplaneAirportFile(xplane12);
        if (QFile::exists(path)) {
            sources.airports = path;
            break;
        }
    }
    sources.navaids = firstExistingFile(xplaneFolder, {
        "/Custom Data/earth_nav.dat", "/Resources/default data/earth_nav.dat",
        "/Resources/default scenery/default nav_dat/Earth nav data/earth_nav.dat",
        "/Resources/default scenery/default nav_dat/earth_nav.dat"});
    sources.fixes = firstExistingFile(xplaneFolder, {
        "/Custom Data/earth_fix.dat", "/Resources/default data/earth_fix.dat",
        "/Resources/default scenery/default nav_dat/Earth nav data/earth_fix.dat",
        "/Resources/default scenery/default nav_dat/earth_fix.dat"});
    sources.airways = firstExistingFile(xplaneFolder, {
        "/Custom Data/earth_awy.dat", "/Resources/default data/earth_awy.dat"});
    sources.procedures = firstExistingFolder(xplaneFolder, {
        "/Custom Data/CIFP", "/Resources/default data/CIFP"});
    sources.customAirports = customAirportFiles(xplaneFolder);
    return sources;
}

QStringList customAirportFiles(const QString& xplaneFolder)
{
    // A pack list that is missing or cannot be read means no custom airports, not an error.
    QByteArray ini;
    if (!readFile(xplaneFolder + QStringLiteral("/Custom Scenery/scenery_packs.ini"), &ini))
        return {};
    QStringList files;
    for (const QString& pack : enabledSceneryPacks(QString::fromUtf8(ini))) {
        const QString apt = sceneryPackFolder(xplaneFolder, pack) + QStringLiteral("Earth nav data/apt.dat");
        if (QFile::exists(apt))
            files << apt;
    }
    return files;
}

bool isNavigraphDataFolder(const QString& folder)
{
    return QFile::exists(folder + QStringLiteral("/earth_nav.dat")) && QDir(folder + QStringLiteral("/CIFP")).exists();
}

// Files are parsed one at a time, and a rejected file adds nothing to merged.
void readBglFiles(BglReader& merged, const QStringList& files, SimType simType, const char* failedMessage,
                  const std::function<void(int filesRead)>& afterFiles)
{
    int read = 0;
    for (const QString& path : files) {
        {
            // The inner block ends the reader's life before afterFiles runs, so its data does not
            // pile up from file to file.
            BglReader reader(simType);
            if (reader.parseFile(path))
                merged.mergeFrom(reader);
            else
                qWarning() << failedMessage << path << reader.lastError;
        }
        ++read;
        // With 120 files the callback runs at 50 and 100 but not at the end, so the caller has to
        // handle the remaining 20 itself. An empty callback is allowed.
        if (read % 50 == 0 && afterFiles)
            afterFiles(read);
    }
}

} // namespace scenery
