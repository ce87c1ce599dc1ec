#pragma once

#include "simtypes/simtype.h"

#include <QList>
#include <QObject>

class QTimer;

// Finds running simulators by their process names. While watching, it reports what it sees on
// every tick, also when nothing changed, so the owner can retry a connection each time.
class SimDetector : public QObject
{
    Q_OBJECT
public:
    // How often detection runs while no simulator is connected.
    static constexpr int DefaultWatchIntervalMs = 5000;

    explicit SimDetector(QObject* parent = nullptr);

    // One detection: the simulator types seen, each once, smallest first.
    QList<SimType> detect() const;

    // The types named in a process list text (case-insensitive), each once, smallest first.
    static QList<SimType> simulatorsInProcessList(const QString& processList);

    // (Re)starts the watch timer; the first tick comes one interval later.
    void startWatching(int intervalMs);
    void stopWatching();
    bool isWatching() const;
    int watchInterval() const;

    // Tests shorten the watch interval; a value above 0 replaces whatever startWatching asks for,
    // 0 restores it.
    void setIntervalOverride(int intervalMs);

Q_SIGNALS:
    void simulatorsChanged(const QList<SimType>& sims);

private:
    void onTick();

    QTimer* m_watchTimer = nullptr;
    int m_requestedInterval = 0;
    int m_intervalOverride = 0;
};
