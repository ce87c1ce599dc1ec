#pragma once

#include "instructor/scenario.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class BridgeServer;
class SimOperationDispatcher;
class QIODevice;

// Scenarios to and from JSON files (one per file), captured from the aircraft the agent server
// holds and deployed back to the agents as protocol commands. Keeps no state between calls;
// every call completes before it returns. GUI thread only.
class ScenarioManager : public QObject
{
    Q_OBJECT
public:
    // Scenario files are the instructor's own and small; anything larger is refused unread.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    // A listing reads at most this many files.
    static constexpr int MaxListedFiles = 500;

    explicit ScenarioManager(QObject* parent = nullptr);

    QJsonObject scenarioToJson(const Scenario& scenario) const;
    // Never fails: keys that are missing or of another type read as empty, zero or none.
    Scenario jsonToScenario(const QJsonObject& object) const;

    // Replaces the file as a whole or not at all; false when it was not written.
    bool saveToFile(const Scenario& scenario, const QString& path);

    enum class SaveOutcome { Saved, NameRefused, NotWritten };
    // Saves the scenario under its name (fileNameFor) in defaultDirectory(), which is made when
    // missing. `path` receives the file written or tried; it stays empty for a refused name.
    SaveOutcome saveToDefaultDirectory(const Scenario& scenario, QString* path = nullptr);
    // The scenarios of defaultDirectory(), as listScenarios() reads them.
    QList<Scenario> savedScenarios() const;
    // An empty scenario when the file cannot be read, is too large or is not JSON.
    Scenario loadFromFile(const QString& path) const;
    // The loadable scenarios (non-empty id) of the folder's "*.scenario.json" files, in the
    // folder's own listing order.
    QList<Scenario> listScenarios(const QString& dirPath) const;

    Scenario createFromCurrent(BridgeServer* server, const QString& name, const QString& description);
    // Sends each aircraft's commands along its agent's road from the dispatcher, in order; absent
    // agents receive nothing.
    void deploy(SimOperationDispatcher* dispatcher, const Scenario& scenario);

    // The folder the window saves to and loads from: "scenarios" in the current directory.
    static QString defaultDirectory();
    // The file name for a scenario name: blanks trimmed and collapsed, then each blank and each of
    // / \ : * ? " < > | becomes "_", followed by ".scenario.json". Empty when the name reduces
    // to "", "." or "..", which are refused.
    static QString fileNameFor(const QString& name);

Q_SIGNALS:
    void deploymentProgress(int current, int total, const QString& agentId);
    void deploymentCompleted();
    void deploymentFailed(const QString& agentId, const QString& error);

protected:
    // Writes the whole document; false when it did not all go out. Tests replace it to make a
    // write fail part-way.
    virtual bool writeDocument(QIODevice& file, const QByteArray& bytes);
};
