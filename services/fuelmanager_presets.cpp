#include "services/fuelmanager.h"

#include "core/appsettings.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString PresetSection = QStringLiteral("FuelPresets");
const QString NamesKey = QStringLiteral("preset_names");
const QString TankPercentsKey = QStringLiteral("tank_percents");
const QString PayloadKey = QStringLiteral("payload_kg");

struct BuiltIn
{
    const char* name;
    int percent;
};
const BuiltIn builtIns[] = {
    {"__full", 100}, {"__3/4", 75}, {"__half", 50}, {"__1/4", 25}, {"__min", 10},
};

bool isBuiltIn(const QString& name)
{
    return name.startsWith(FuelManager::builtInPrefix());
}

// The settings file sees "/" and "\" in a group name as levels: "a/b" is stored inside "a", so
// one group per name holds everything below it. A name made only of separators has no group of
// its own; its lists are not stored, so that nothing at the top level is touched in its place.
QString groupOf(const QString& name)
{
    QString group = name;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// A hand-edited value with unquoted commas reads back as a list of strings.
QString textValue(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QStringList parts(const QString& text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

QString FuelManager::builtInPrefix()
{
    return QStringLiteral("__");
}

void FuelManager::loadDefaultPresets()
{
    presets.clear();
    for (const BuiltIn& b : builtIns)
        presets.append({QString::fromLatin1(b.name), {}, {}});
}

void FuelManager::loadUserPresetsFromSettings()
{
    QSettings settings = sectionSettings(PresetSection);
    const QStringList names = settings.value(NamesKey).toStringList();
    for (const QString& name : names) {
        FuelPreset preset{name, {}, {}};
        const QString group = groupOf(name);
        if (!group.isEmpty()) {
            settings.beginGroup(group);
            for (const QString& part : parts(textValue(settings, TankPercentsKey)))
                preset.tankPercents.append(part.toInt(nullptr, 10));
            for (const QString& part : parts(textValue(settings, PayloadKey))) {
                const double kg = part.toDouble();
                // "nan" and "inf" parse as numbers but are no weight.
                preset.payloadKg.append(std::isfinite(kg) ? kg : 0.0);
            }
            settings.endGroup();
        }
        presets.append(preset);
    }
}

void FuelManager::rebuildDefaultPresets()
{
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [](const FuelPreset& p) { return isBuiltIn(p.name); }),
                  presets.end());
    QList<FuelPreset> rebuilt;
    for (const BuiltIn& b : builtIns)
        rebuilt.append({QString::fromLatin1(b.name), QList<int>(tanks.size(), b.percent), {}});
    presets = rebuilt + presets;
}

void FuelManager::applyPreset(const QString& name)
{
    const auto found = std::find_if(presets.cbegin(), presets.cend(),
                                    [&name](const FuelPreset& p) { return p.name == name; });
    if (found == presets.cend())
        return;
    const FuelPreset preset = *found;
    const int tankCount = std::min<int>(int(tanks.size()), int(preset.tankPercents.size()));
    for (int i = 0; i < tankCount; ++i) {
        // A hand-edited file may hold any integer; a tank holds no more than its capacity.
        const int percent = std::clamp(preset.tankPercents.at(i), 0, 100);
        tanks[i].current = percent * tanks.at(i).capacity / 100.0;
    }
    // A fuel preset writes fuel only. A preset saved with a payload writes that payload, which
    // the page then shows; the stations it names nothing for keep what the simulator reported.
    const int stationCount = std::min<int>(int(stations.size()), int(preset.payloadKg.size()));
    for (int j = 0; j < stationCount; ++j)
        stations[j].currentKg = clampStationWeight(stations.at(j), preset.payloadKg.at(j));
    writeFuelToSim();
    if (stationCount > 0) {
        m_payloadKnown = true;
        writePayloadToSim();
    }
    emitFuelStatus();
    Q_EMIT presetApplied(name);
    emitWeightSummary();
    if (stationCount > 0)
        Q_EMIT payloadChanged();
}

void FuelManager::saveUserPreset(const QString& name)
{
    FuelPreset preset{name, {}, {}};
    QStringList percentTexts;
    for (const TankInfo& tank : tanks) {
        const int percent = tank.capacity > 0 ? wholePercent(tank.current / tank.capacity * 100.0) : 0;
        preset.tankPercents.append(percent);
        percentTexts.append(QString::number(percent));
    }
    QStringList payloadTexts;
    for (const PayloadStation& station : stations) {
        preset.payloadKg.append(station.currentKg);
        payloadTexts.append(QString::number(station.currentKg, 'f', 1));
    }
    presets.removeIf([&name](const FuelPreset& p) { return p.name == name; });
    presets.append(preset);

    QSettings settings = sectionSettings(PresetSection);
    writeUserPresetNames(settings);
    const QString group = groupOf(name);
    if (group.isEmpty())
        return;
    settings.beginGroup(group);
    settings.setValue(TankPercentsKey, percentTexts.join(QLatin1Char(',')));
    settings.setValue(PayloadKey, payloadTexts.join(QLatin1Char(',')));
    settings.endGroup();
}

void FuelManager::deleteUserPreset(const QString& name)
{
    presets.removeIf([&name](const FuelPreset& p) { return p.name == name; });
    QSettings settings = sectionSettings(PresetSection);
    const QString group = groupOf(name);
    // Only the preset's own keys go: removing its group would also take every preset whose name
    // continues it after "/" ("a/b" is stored inside "a"). A name without a group stored nothing.
    if (!group.isEmpty()) {
        settings.beginGroup(group);
        settings.remove(TankPercentsKey);
        settings.remove(PayloadKey);
        settings.endGroup();
    }
    writeUserPresetNames(settings);
}

void FuelManager::addPreset(const FuelPreset& preset)
{
    presets.append(preset);
}

void FuelManager::writeUserPresetNames(QSettings& settings) const
{
    QStringList names;
    for (const FuelPreset& preset : presets) {
        if (!isBuiltIn(preset.name))
            names.append(preset.name);
    }
    settings.setValue(NamesKey, names);
}
