/*
 * Finds running simulators by searching the text of the process list for known names, once through
 * detect() or repeatedly on a timer. Each tick emits simulatorsChanged with the full result, even
 * when it equals the last one. The first signal comes after one interval, not at the start.
 */
#include "sim/simdetector.h"

#include "platform/processlist.h"

#include <QTimer>

#include <algorithm>

SimDetector::SimDetector(QObject* parent)
    : QObject(parent)
{
    // Queued signal connections need the list type registered.
    qRegisterMetaType<QList<SimType>>();
}

QList<SimType> SimDetector::simulatorsInProcessList(const QString& processList)
{
    auto seen = [&processList](const char* name) {
        return processList.contains(QLatin1String(name), Qt::CaseInsensitive);
    };

    QList<SimType> sims;
    // With the ".exe" this does not match "FlightSimulator2024.exe".
    if (seen("FlightSimulator.exe"))
        sims << MSFS2020;
    if (seen("FlightSimulator2024"))
        sims << MSFS2024;
    if (seen("Prepar3D"))
        sims << P3D;
    if (seen("fsx.exe"))
        sims << FSX;
    // "X-Plane" is part of the X-Plane 12 names too, so it means version 11 only on its own.
    if (seen("X-Plane 12") || seen("X-Plane12"))
        sims << XPlane12;
    else if (seen("X-Plane"))
        sims << XPlane11;

    // std::unique drops only neighbouring duplicates, so the list must be sorted first.
    std::sort(sims.begin(), sims.end());
    sims.erase(std::unique(sims.begin(), sims.end()), sims.end());
    return sims;
}

QList<SimType> SimDetector::detect() const
{
    return simulatorsInProcessList(platform::processListText());
}

void SimDetector::startWatching(int intervalMs)
{
    if (!m_watchTimer) {
        m_watchTimer = new QTimer(this);
        connect(m_watchTimer, &QTimer::timeout, this, &SimDetector::onTick);
    }
    // The requested interval is kept beside the override: with 5000 requested and an override of
    // 20 the timer runs at 20, and clearing the override restores 5000.
    m_requestedInterval = intervalMs;
    m_watchTimer->start(m_intervalOverride > 0 ? m_intervalOverride : intervalMs);
}

void SimDetector::stopWatching()
{
    if (m_watchTimer)
        m_watchTimer->stop();
}

bool SimDetector::isWatching() const
{
    return m_watchTimer && m_watchTimer->isActive();
}

int SimDetector::watchInterval() const
{
    return m_watchTimer ? m_watchTimer->interval() : 0;
}

void SimDetector::setIntervalOverride(int intervalMs)
{
    // Zero or less means no override. A stopped watch stays stopped and uses the new value at its
    // next start.
    m_intervalOverride = qMax(0, intervalMs);
    if (isWatching())
        startWatching(m_requestedInterval);
}

void SimDetector::onTick()
{
    emit simulatorsChanged(detect());
}
