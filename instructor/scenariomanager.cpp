/*
 * Turns the aircraft held by the server into a scenario, stores it as JSON and sends it back out
 * as commands. createFromCurrent() fills in a Scenario, scenarioToJson() and saveToFile() put it
 * on disk, and loadFromFile() with jsonToScenario() rebuilds it for deploy(). The position object
 * passes through all of these steps unchanged, so the keys chosen at capture are the ones an
 * agent's placement command is built from. Failures inside a load collapse into a scenario with an
 * empty id, which listScenarios() uses to leave a file out.
 */
#include "instructor/scenariomanager.h"

#include "platform/clock.h"
#include "sim/agentoperations.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

namespace {

// Shared by fileNameFor() and the filter in listScenarios(): a file saved under another ending
// would not show up in the listing.
const QString fileSuffix = QStringLiteral(".scenario.json");

// Does not convert: a number such as 7 under the key reads as an empty string, not as "7", the
// same as a missing key.
QString text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QJsonObject aircraftToJson(const ScenarioAircraft& aircraft)
{
    QJsonObject object{
        {QStringLiteral("agentId"), aircraft.agentId},
        {QStringLiteral("callsign"), aircraft.callsign},
        {QStringLiteral("position"), aircraft.position},
    };
    // Weather, failures and fuel are written only when there is something to send. Their absence
    // reads back as empty or 0, which deploy() skips; a fuel value of -5 is left out too and
    // returns as 0, still meaning none.
    if (!aircraft.weather.isEmpty())
        object.insert(QStringLiteral("weather"), aircraft.weather);
    if (!aircraft.failures.isEmpty())
        object.insert(QStringLiteral("failures"), QJsonArray::fromStringList(aircraft.failures));
    if (aircraft.fuelGallons > 0)
        object.insert(QStringLiteral("fuelGallons"), aircraft.fuelGallons);
    return object;
}

ScenarioAircraft aircraftFromJson(const QJsonObject& object)
{
    ScenarioAircraft aircraft;
    aircraft.agentId = text(object, QStringLiteral("agentId"));
    aircraft.callsign = text(object, QStringLiteral("callsign"));
    // Taken over whole, without a look at its keys; a value that is not an object gives an empty
    // position.
    aircraft.position = object.value(QStringLiteral("position")).toObject();
    aircraft.weather = text(object, QStringLiteral("weather"));
    const QJsonArray failures = object.value(QStringLiteral("failures")).toArray();
    for (const QJsonValue& failure : failures)
        aircraft.failures << (failure.isString() ? failure.toString() : QString());
    aircraft.fuelGallons = object.value(QStringLiteral("fuelGallons")).toDouble(0);
    return aircraft;
}

} // namespace

ScenarioManager::ScenarioManager(QObject* parent)
    : QObject(parent)
{
}

QJsonObject ScenarioManager::scenarioToJson(const Scenario& scenario) const
{
    QJsonArray aircraft;
    for (const ScenarioAircraft& entry : scenario.aircraft)
        aircraft.append(aircraftToJson(entry));
    return QJsonObject{
        {QStringLiteral("id"), scenario.id},
        {QStringLiteral("name"), scenario.name},
        {QStringLiteral("description"), scenario.description},
        {QStringLiteral("createdAt"), scenario.createdAt},
        {QStringLiteral("aircraft"), aircraft},
    };
}

Scenario ScenarioManager::jsonToScenario(const QJsonObject& object) const
{
    Scenario scenario;
    scenario.id = text(object, QStringLiteral("id"));
    scenario.name = text(object, QStringLiteral("name"));
    scenario.description = text(object, QStringLiteral("description"));
    // Milliseconds since the epoch are beyond the range of a 32-bit int, for which toInt() would
    // give its default, so the value is read as 64 bits.
    scenario.createdAt = object.value(QStringLiteral("createdAt")).toInteger(0);
    const QJsonArray aircraft = object.value(QStringLiteral("aircraft")).toArray();
    for (const QJsonValue& entry : aircraft)
        scenario.aircraft.append(aircraftFromJson(entry.toObject()));
    return scenario;
}

// A short count and the -1 of a failed write both differ from the size, so either one reads as
// failure.
bool ScenarioManager::writeDocument(QIODevice& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

// Written beside the target and renamed over it only when complete, so a failed save leaves an
// earlier file as it was.
bool ScenarioManager::saveToFile(const Scenario& scenario, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning().noquote() << "[ScenarioManager] Cannot save:" << path;
        return false;
    }
    const QByteArray bytes = QJsonDocument(scenarioToJson(scenario)).toJson(QJsonDocument::Indented);
    if (!writeDocument(file, bytes)) {
        // After cancelWriting(), commit() discards the temporary file instead of renaming it over
        // the target.
        file.cancelWriting();
        file.commit();
        qWarning().noquote() << "[ScenarioManager] Cannot save:" << path;
        return false;
    }
    // Bytes still buffered are flushed here, so a full disk may show only now, even though
    // writeDocument() succeeded.
    if (!file.commit()) {
        qWarning().noquote() << "[ScenarioManager] Cannot save:" << path << file.errorString();
        return false;
    }
    qDebug().noquote() << "[ScenarioManager] Saved scenario:" << scenario.name << "→" << path;
    return true;
}

Scenario ScenarioManager::loadFromFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "[ScenarioManager] Cannot load:" << path;
        return {};
    }
    // The extra byte tells a file that just fits from one that is too large: 4194304 bytes pass,
    // 4194305 are refused, and no more than that is held in memory. A failed read gives no bytes,
    // which the parser below then reports as a JSON error.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        qWarning().noquote() << "[ScenarioManager] Cannot load:" << path << "larger than" << MaxFileBytes << "bytes";
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "[ScenarioManager] JSON error:" << error.errorString();
        return {};
    }
    // Valid JSON whose top level is an array gives an empty object here, and so a scenario without
    // an id.
    return jsonToScenario(document.object());
}

QList<Scenario> ScenarioManager::listScenarios(const QString& dirPath) const
{
    QList<Scenario> scenarios;
    // QDir takes an empty path as the current directory, hence the separate test for it.
    QDir dir(dirPath);
    if (dirPath.isEmpty() || !dir.exists())
        return scenarios;
    // Name filters match without regard to case unless told otherwise. A name that starts with
    // a dot (".. plan" is saved as ".._plan") is still a scenario the instructor saved.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*") + fileSuffix}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    // Counts files tried, not scenarios found, so unreadable ones use up the limit too. Exactly
    // 500 files give no warning; the 501st stops the loop before it is opened.
    int read = 0;
    for (const QFileInfo& info : files) {
        if (read++ == MaxListedFiles) {
            qWarning().noquote() << "[ScenarioManager] Only the first" << MaxListedFiles << "files of" << dirPath
                                 << "were read";
            break;
        }
        Scenario scenario = loadFromFile(info.absoluteFilePath());
        if (!scenario.id.isEmpty())
            scenarios.append(scenario);
    }
    return scenarios;
}

// Without a server the result still has an id, name and time, only no aircraft. Weather, failures
// and fuel are not captured, so deploying an unedited capture sends placements alone.
Scenario ScenarioManager::createFromCurrent(BridgeServer* server, const QString& name, const QString& description)
{
    Scenario scenario;
    scenario.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    scenario.name = name;
    scenario.description = description;
    scenario.createdAt = platform::currentMSecsSinceEpoch();
    if (!server)
        return scenario;
    for (const RemoteAircraft& remote : server->aircraftList()) {
        ScenarioAircraft aircraft;
        aircraft.agentId = remote.agentId;
        aircraft.callsign = remote.callsign;
        // Already in the form of reposition parameters, since deploy() hands this object on as it
        // is; the ground speed goes in as "speed".
        aircraft.position = QJsonObject{
            {QStringLiteral("method"), QStringLiteral("coordinates")},
            {QStringLiteral("lat"), remote.lat},
            {QStringLiteral("lon"), remote.lon},
            {QStringLiteral("alt"), remote.alt},
            {QStringLiteral("hdg"), remote.hdg},
            {QStringLiteral("speed"), remote.gs},
        };
        scenario.aircraft.append(aircraft);
    }
    return scenario;
}

// A position key named "type", "requestId" or "action" replaces that envelope value: scenario
// files are the instructor's own, and this lets one steer an agent's reposition command.
// Each aircraft's commands go along its own agent's road, taken once for all of them; the
// station's chosen aircraft is neither used nor changed.
void ScenarioManager::deploy(SimOperationDispatcher* dispatcher, const Scenario& scenario)
{
    if (!dispatcher)
        return;
    const int total = int(scenario.aircraft.size());
    for (int i = 0; i < total; ++i) {
        const ScenarioAircraft& aircraft = scenario.aircraft.at(i);
        // Counts from 1 and comes before the aircraft's commands: three aircraft report 1, 2 and 3
        // of 3.
        emit deploymentProgress(i + 1, total, aircraft.agentId);
        const std::shared_ptr<SimRoad> road = dispatcher->agentRoad(aircraft.agentId);
        road->performStored(AgentOperations::storedPlacement(aircraft.position.toVariantMap()));
        if (!aircraft.weather.isEmpty())
            road->performStored(AgentOperations::observedWeather(aircraft.weather));
        for (const QString& failure : aircraft.failures)
            road->performStored(AgentOperations::componentFailure(failure));
        if (aircraft.fuelGallons > 0)
            road->performStored(AgentOperations::scenarioFuel(aircraft.fuelGallons));
    }
    // Also emitted for a scenario without aircraft, while a null dispatcher gives no signal at
    // all.
    emit deploymentCompleted();
}

ScenarioManager::SaveOutcome ScenarioManager::saveToDefaultDirectory(const Scenario& scenario, QString* path)
{
    // Worked out first, so that a refused name neither creates the folder nor touches `path`.
    const QString fileName = fileNameFor(scenario.name);
    if (fileName.isEmpty())
        return SaveOutcome::NameRefused;
    const QString dir = defaultDirectory();
    // A folder that cannot be made shows as the file that could not be written.
    QDir().mkpath(dir);
    const QString file = dir + QLatin1Char('/') + fileName;
    if (path)
        *path = file;
    return saveToFile(scenario, file) ? SaveOutcome::Saved : SaveOutcome::NotWritten;
}

QList<Scenario> ScenarioManager::savedScenarios() const
{
    return listScenarios(defaultDirectory());
}

// Worked out anew on each call, so it follows a change of the process's current directory.
QString ScenarioManager::defaultDirectory()
{
    return QDir::currentPath() + QStringLiteral("/scenarios");
}

// "Pattern  work: 09/27" is first collapsed to single blanks and ends as
// "Pattern_work__09_27.scenario.json". With both slashes replaced, the result is a single path
// component, which saveToDefaultDirectory() relies on when it joins it to the folder. Different
// names can meet in one file: "a b" and "a/b" both give "a_b".
QString ScenarioManager::fileNameFor(const QString& name)
{
    QString base = name.simplified();
    for (QChar& c : base) {
        if (c == QLatin1Char(' ') || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Tested after the replacement, so a name of blanks alone is refused, while "/" has become "_"
    // and passes.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base + fileSuffix;
}
