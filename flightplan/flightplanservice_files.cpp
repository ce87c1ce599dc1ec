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
    switch (formatOf(path)) {
    case Format::Pln: return importPln(path);
    case Format::Fms: return importFms(path);
    case Format::Unknown: break;
    }
    m_importError = tr("只能导入 .pln 或 .fms 文件：%1").arg(path);
    return false;
}

bool FlightPlanService::exportToFile(const QString& path, PlnLayout layout) const
{
    switch (formatOf(path)) {
    case Format::Pln: return exportPln(path, layout);
    case Format::Fms: return exportFms(path);
    case Format::Unknown: break;
    }
    return false;
}

// Only regular files are read (a device or a pipe could block or never end), and only up to the
// bound: a plan is a few kilobytes.
bool FlightPlanService::readPlanFile(const QString& path, const char* openWarning, QByteArray* bytes)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning() << openWarning << path;
        m_importError = tr("无法打开文件：%1").arg(path);
        return false;
    }
    *bytes = file.read(maxPlanFileBytes + 1);
    if (bytes->size() > maxPlanFileBytes) {
        qWarning() << "Flight plan file larger than" << maxPlanFileBytes << "bytes, not read:" << path;
        m_importError = tr("文件大于 %1 字节，不是飞行计划。").arg(maxPlanFileBytes);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        qWarning() << openWarning << path << file.errorString();
        m_importError = tr("无法读取文件：%1").arg(file.errorString());
        return false;
    }
    return true;
}

bool FlightPlanService::refuseImport(const QString& path, const QString& reason)
{
    qWarning() << "Flight plan file not imported:" << path << reason;
    m_importError = reason;
    return false;
}

bool FlightPlanService::adoptImported(const QString& path, const FlightPlan& imported)
{
    if (imported.waypoints.isEmpty())
        return refuseImport(path, tr("文件中没有航路点。"));
    m_plan = imported;
    recalculateDistances();
    m_plan.created = platform::currentDateTime();
    Q_EMIT planChanged(m_plan);
    Q_EMIT importFinished(path, true);
    return true;
}

bool FlightPlanService::importPln(const QString& path)
{
    QByteArray bytes;
    if (!readPlanFile(path, "Cannot open PLN file:", &bytes))
        return false;
    FlightPlan imported = m_plan;
    imported.clear();
    QString reason;
    if (!flightplanfiles::readPln(bytes, &imported, &reason))
        return refuseImport(path, reason);
    return adoptImported(path, imported);
}

bool FlightPlanService::importFms(const QString& path)
{
    QByteArray bytes;
    if (!readPlanFile(path, "Cannot open FMS file:", &bytes))
        return false;
    FlightPlan imported = m_plan;
    imported.clear();
    QString reason;
    if (!flightplanfiles::readFms(bytes, &imported, &reason))
        return refuseImport(path, reason);
    return adoptImported(path, imported);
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

bool FlightPlanService::exportFms(const QString& path) const
{
    return writePlanFile(path, "Cannot write FMS file:", flightplanfiles::writeFms(m_plan));
}
