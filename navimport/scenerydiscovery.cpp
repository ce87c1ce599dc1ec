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

namespace scenery {

namespace {

// A configuration line "key = value": the key trimmed and lowered, the value trimmed. False for
// a line without "=".
bool keyValue(const QString& line, QString* key, QString* value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed().toLower();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

bool isTrue(const QString& value)
{
    return value.toLower() == QLatin1String("true");
}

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
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("\\\\"))
        || drive.match(path).hasMatch();
}

QString cleanPath(const QString& path)
{
    QString p = path;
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
    return cleanPath(base + QLatin1Char('/') + value);
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool readFile(const QString& path, QByteArray* content)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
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
    return trimmed.mid(open + 1, close - open - 1);
}

QStringList activeContentPackages(const QString& contentXml)
{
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
    const QString type = QJsonDocument::fromJson(manifestJson).object().value(QLatin1String("content_type")).toString();
    return type == QLatin1String("CORE") || type == QLatin1String("SCENERY");
}

QStringList layoutBglPaths(const QByteArray& layoutJson)
{
    QStringList paths;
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
    closeArea();
    return areas;
}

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
    static const QRegularExpression component(QStringLiteral("<AddOn\\.Component[^>]*>(.*?)</AddOn\\.Component>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pathTag(QStringLiteral("<Path>([^<]+)</Path>"));
    QStringList paths;
    auto it = component.globalMatch(addOnXml);
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        if (!text.contains(QLatin1String("Scenery")))
            continue;
        const QRegularExpressionMatch path = pathTag.match(text);
        if (path.hasMatch())
            paths << path.captured(1);
    }
    return paths;
}

void readBglFiles(BglReader& merged, const QStringList& files, SimType simType, const char* failedMessage,
                  const std::function<void(int filesRead)>& afterFiles)
{
    int read = 0;
    for (const QString& path : files) {
        {
            BglReader reader(simType);
            if (reader.parseFile(path))
                merged.mergeFrom(reader);
            else
                qWarning() << failedMessage << path << reader.lastError;
        }
        ++read;
        if (read % 50 == 0 && afterFiles)
            afterFiles(read);
    }
}

} // namespace scenery
