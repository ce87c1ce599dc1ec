#pragma once

#include "sim/simnames.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class SimOperationDispatcher;
class QTimer;
struct AircraftData;

// One catalogue failure. A default-constructed record (fail value 1.0) is what a lookup of an
// unknown id yields; every catalogue row carries 6.0.
struct FailureDef
{
    QString id;          // lower-case ASCII letters, digits and underscores
    QString name;        // display name, Chinese, shown through the failures page's own table
    QString category;    // display category, Chinese
    double failValue = 1.0;
    double resetValue = 0.0;
    int state = 0;       // 0 normal, 2 failed; no other value is stored
    QString triggerSource;
    int elapsedSeconds = 0; // whole seconds since last set; 0 while normal
};

// A named group of catalogue failures, set together in list order.
struct FailurePreset
{
    QString name;
    QStringList failureIds;
};

// One line of the failure history.
struct FailureLogEntry
{
    QString id;
    QString name;
    QString action;        // "触发" set, "重置" cleared
    qint64 timestamp = 0;  // ms since the epoch, UTC
};

// Sets and clears the catalogue failures in the local simulator only (the dispatcher keeps failures
// on this computer whatever the target: an agent gets failures only from a deployed scenario), counts how long each has been
// failed, keeps the last 200 sets and clears, applies presets, and sets failures by itself at
// random and on conditions of the aircraft's state. Everything lives in memory and runs on the
// GUI thread: the page's calls, the three timers and the back-end calls.
//
// The dispatcher is borrowed. Without this computer's simulator connected every operation still
// changes state, history and signals; only the write is skipped.
class FailureManager : public QObject
{
    Q_OBJECT
public:
    enum State { Normal = 0, Failed = 2 };

    // One conditional failure. Comparison: 0 greater than, 1 less than, 2 equal within Qt's
    // fuzzy tolerance; any other value never fires.
    struct ConditionTrigger
    {
        QString failureId;
        QString parameter;
        double threshold = 0.0;
        int comparison = 0;
        bool armed = true;
    };

    static constexpr int HistoryLimit = 200;
    static constexpr int ElapsedIntervalMs = 1000;
    static constexpr int ConditionCheckIntervalMs = 2000;
    static constexpr int RandomCheckIntervalMs = 60000;
    static constexpr int DefaultMtbfHours = 500;

    explicit FailureManager(QObject* parent = nullptr);

    // Stores the pointer; a new simulator link starts with no event marked as sent.
    void setDispatcher(SimOperationDispatcher* dispatcher);
    SimOperationDispatcher* dispatcher() const;

    // The catalogue in ascending id order, with current state and elapsed time.
    QList<FailureDef> failures() const;
    // The entry with that id, or a default-constructed record.
    FailureDef failure(const QString& id) const;
    // Whether the connected simulator can take that failure (NoSimulator without one). A failure
    // it cannot take is never set while it is connected: nothing would fail in the aircraft.
    SimNames::Availability availability(const QString& id) const;
    QList<FailurePreset> presets() const;
    // Newest first.
    QList<FailureLogEntry> history() const;
    int activeCount() const;

    void triggerFailure(const QString& id);
    void resetFailure(const QString& id);
    void resetAll();
    void loadPreset(const QString& name);
    void clearHistory();

    // Random failures: on starts the 60 s check, off stops it.
    void setRandomFailuresEnabled(bool enabled);
    bool randomFailuresEnabled() const { return m_randomEnabled; }
    // 0 or less is stored as 1; no upper bound.
    void setMtbf(int hours);
    int mtbf() const { return m_mtbf; }

    void addConditionTrigger(const FailureManager::ConditionTrigger& trigger);
    void clearConditionTriggers();
    QList<FailureManager::ConditionTrigger> conditionTriggers() const { return m_conditionTriggers; }

public Q_SLOTS:
    void tickElapsed();
    void onRandomCheck();
    void onConditionCheck();

Q_SIGNALS:
    void failureTriggered(const QString& id);
    void failureReset(const QString& id);
    void allReset();
    void randomFailureTriggered(const QString& id, const QString& system);
    void historyChanged();
    void conditionTriggered(const QString& failureId, const QString& condition);
    // Another simulator, or the link came or went: what availability() says may differ.
    void availabilityChanged();

private:
    void initFailures();
    void initPresets();
    void addLog(const QString& id, const QString& name, const QString& action);
    void writeToSimulator(const FailureDef& failure, bool failing);
    // Which toggle event carries the failure on the current back-end; empty where it is no toggle.
    QString toggleOf(const FailureDef& failure) const;
    bool anyFailed(const QString& event) const;

    QMap<QString, FailureDef> m_failures;
    QList<FailurePreset> m_presets;
    QList<FailureLogEntry> m_history;
    QList<ConditionTrigger> m_conditionTriggers;
    QTimer* m_randomTimer = nullptr;
    QTimer* m_elapsedTimer = nullptr;
    QTimer* m_conditionTimer = nullptr;
    bool m_randomEnabled = false;
    int m_mtbf = DefaultMtbfHours;
    // Guarded: a back-end destroyed before its lost notice reads as none.
    QPointer<SimOperationDispatcher> m_dispatcher;
    quint64 m_linkSerial = 0;
    // The SimConnect failure events toggle the simulator's state, so what was actually sent to the
    // current back-end decides whether an event goes out: one "on" per event while any of its
    // failures is failed, one "off" when the last of them is cleared.
    QSet<QString> m_eventsSent;
    // Bumped by clearConditionTriggers, so a check pass notices a list replaced under it.
    quint64 m_triggerGeneration = 0;
};
