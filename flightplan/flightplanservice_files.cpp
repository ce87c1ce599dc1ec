#include "flightplan/flightplanservice.h"

#include "flightplan/flightplanfiles.h"
#include "platform/clock.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

enum class Format { Unknown, Pln, Fms };

Format formatOf(const QString& path)
{
    if (path.endsWith(QLatin1String(".pln"), Qt::CaseInsensitive))
        return Format::Pln;
    if (path.endsWith(QLatin1String(".fms"), Qt::CaseInsensitive))
        return Format::Fms;
    qWarning() << "Unknown flight plan format:" << path;
    return Format::Unknown;
}

} // namespace

bool FlightPlanService::importFromFile(const QString& path)
{
    if (formatOf(path) == Format::Unknown) {
        m_importError = tr("只能导入 .pln 或 .fms 文件：%1").arg(path);
        return false;
    }
    return adoptFile(path, readFile(path));
}

bool FlightPlanService::exportToFile(const QString& path, PlnLayout layout,
                                     const QList<flightplanfiles::FmsEntry>& entries) const
{
    switch (formatOf(path)) {
    case Format::Pln: return exportPln(path, layout);
    case Format::Fms: return exportFms(path, entries);
    case Format::Unknown: break;
    }
    return false;
}

// Only regular files are read (a device or a pipe could block or never end), and only up to the
// bound: a plan is a few kilobytes. The format follows the suffix.
FlightPlanService::ReadFile FlightPlanService::readFile(const QString& path)
{
    const Format format = formatOf(path);
    if (format == Format::Unknown) {
        ReadFile result;
        result.error = tr("只能导入 .pln 或 .fms 文件：%1").arg(path);
        return result;
    }
    return readFileAs(path, format == Format::Pln);
}

FlightPlanService::ReadFile FlightPlanService::readFileAs(const QString& path, bool pln)
{
    ReadFile result;
    const Format format = pln ? Format::Pln : Format::Fms;
    const char* openWarning = format == Format::Pln ? "Cannot open PLN file:" : "Cannot open FMS file:";
    QFile file(path);
    const QFileInfo info(path);
    // A pipe, a device or a link to one is refused before it is opened: opening a pipe waits for
    // a writer, and a device such as /dev/zero never ends. The opened file is asked again, in case
    // the path was replaced in between.
    const QString notAFile = tr("不是普通文件（可能是设备、管道或指向它们的链接），不能作为飞行计划读取：%1").arg(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        qWarning() << openWarning << path << "is not a regular file";
        result.error = notAFile;
        return result;
    }
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning() << openWarning << path;
        result.error = tr("无法打开文件：%1").arg(path);
        return result;
    }
    if (file.isSequential()) {
        qWarning() << openWarning << path << "is not a regular file";
        result.error = notAFile;
        return result;
    }
    const QString tooLarge = tr("文件大于 %1 字节，不是飞行计划。").arg(maxPlanFileBytes);
    if (info.size() > maxPlanFileBytes) {
        qWarning() << "Flight plan file larger than" << maxPlanFileBytes << "bytes, not read:" << path;
        result.error = tooLarge;
        return result;
    }
    // The size may have changed since it was asked; the read is bounded all the same.
    const QByteArray bytes = file.read(maxPlanFileBytes + 1);
    if (bytes.size() > maxPlanFileBytes) {
        qWarning() << "Flight plan file larger than" << maxPlanFileBytes << "bytes, not read:" << path;
        result.error = tooLarge;
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        qWarning() << openWarning << path << file.errorString();
        result.error = tr("无法读取文件：%1").arg(file.errorString());
        return result;
    }
    result.ok = format == Format::Pln ? flightplanfiles::readPln(bytes, &result.plan, &result.error, &result.details)
                                      : flightplanfiles::readFms(bytes, &result.plan, &result.error,
                                                                 &result.details.warnings);
    return result;
}

bool FlightPlanService::refuseImport(const QString& path, const QString& reason)
{
    qWarning() << "Flight plan file not imported:" << path << reason;
    m_importError = reason;
    return false;
}

bool FlightPlanService::adoptFile(const QString& path, const ReadFile& file)
{
    if (!file.ok)
        return refuseImport(path, file.error);
    FlightPlan imported = file.plan;
    QString reason;
    if (!flightplanfiles::settleUnplaced(&imported, file.details.unplaced, &reason))
        return refuseImport(path, reason);
    if (imported.waypoints.isEmpty())
        return refuseImport(path, tr("文件中没有航路点。"));
    // What the file does not say stays the user's: the aircraft, the speed and, unless the file
    // gives one, the cruise altitude.
    imported.aircraftType = m_plan.aircraftType;
    imported.cruiseSpeed = m_plan.cruiseSpeed;
    if (!file.details.hasCruiseAltitude)
        imported.cruiseAltitude = m_plan.cruiseAltitude;
    imported.modified = m_plan.modified;
    for (const QString& warning : file.details.warnings)
        qWarning() << "Flight plan file read with a warning:" << path << warning;
    m_plan = imported;
    recalculateDistances();
    m_plan.created = platform::currentDateTime();
    Q_EMIT planChanged(m_plan);
    Q_EMIT importFinished(path, true);
    return true;
}

bool FlightPlanService::importPln(const QString& path)
{
    return adoptFile(path, readFileAs(path, true));
}

bool FlightPlanService::importFms(const QString& path)
{
    return adoptFile(path, readFileAs(path, false));
}

// Written through a temporary file that replaces the target only once complete, so a failed
// write leaves an existing file as it was.
bool FlightPlanService::writePlanFile(const QString& path, const char* writeWarning, const QByteArray& bytes) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << writeWarning << path;
        return false;
    }
    const qint64 written = m_writer ? m_writer(file, bytes) : file.write(bytes);
    if (written != bytes.size()) {
        file.cancelWriting();
        file.commit();
        qWarning() << writeWarning << path << file.errorString();
        return false;
    }
    if (!file.commit()) {
        qWarning() << writeWarning << path << file.errorString();
        return false;
    }
    Q_EMIT const_cast<FlightPlanService*>(this)->exportFinished(path, true);
    return true;
}

bool FlightPlanService::exportPln(const QString& path, PlnLayout layout) const
{
    const QByteArray text = flightplanfiles::writePln(m_plan, layout);
    if (text.isEmpty()) {
        qWarning() << "Cannot write PLN file:" << path << "the plan holds characters XML cannot carry";
        return false;
    }
    return writePlanFile(path, "Cannot write PLN file:", text);
}

bool FlightPlanService::exportFms(const QString& path, const QList<flightplanfiles::FmsEntry>& entries) const
{
    return writePlanFile(path, "Cannot write FMS file:", flightplanfiles::writeFms(m_plan, entries));
}
