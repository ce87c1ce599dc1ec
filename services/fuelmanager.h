#pragma once

#include "core/units.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QSettings;
class SimOperationDispatcher;

// The aircraft's fuel tanks, payload stations and loading presets, and the one owner of the
// payload: every payload write (the page's control, a preset that saved one) comes from the
// stations here, which hold what the simulator reported it carries, so a fuel load never writes a
// payload other than the one shown. Fuel goes through the dispatcher to the aircraft acted on;
// payload only ever goes to this computer's simulator (the fuel freeze is the aircraft page's). The simulator's own reports (fuel
// configuration, tank contents) arrive through the build and update calls and are never written
// back. Nothing reports failure: writes without a connected back-end are skipped, memory still
// changes and every signal is still emitted. GUI thread only.
//
// Split by concern: fuelmanager.cpp (tanks, loading, writes), fuelmanager_payload.cpp (stations),
// fuelmanager_presets.cpp (presets and their INI file).
class FuelManager : public QObject
{
    Q_OBJECT
public:
    struct TankInfo
    {
        QString name;
        double capacity = 0;  // US gallons
        double current = 0;   // US gallons
        int simIndex = -1;    // the simulator's own tank number; -1 none (the list position is used)
    };

    struct PayloadStation
    {
        QString name;
        double maxKg = 0;     // 0 or less: the maximum is unknown
        double currentKg = 0;
    };

    struct FuelPreset
    {
        QString name;               // built-in presets begin with BuiltInPrefix
        QList<int> tankPercents;    // by position in `tanks`
        QList<double> payloadKg;    // by position in `stations`
    };

    static constexpr double PoundsPerGallon = 6.6;
    // Kilograms per gallon, kept apart from the pound factor on purpose: they are not derived
    // from each other and each has its own users.
    static constexpr double LitresPerGallon = 3.78541;
    static constexpr double KgPerLitre = 0.804;
    static constexpr double PoundsPerKg = units::PoundsPerKilogram;
    static constexpr int MaxSimTanks = 9;
    // The highest tank index the SimConnect tank variables name.
    static constexpr int MaxSimConnectTankIndex = 10;
    static constexpr int MaxXPlaneStations = 9;
    static constexpr int MaxSimConnectStations = 20;
    static constexpr double DefaultEmptyWeightKg = 42000;
    static constexpr double DefaultPayloadCapacityKg = 20000;

    explicit FuelManager(QObject* parent = nullptr);
    ~FuelManager() override;

    // Tanks from a total capacity in pounds and one share per simulator tank (X-Plane, bridge).
    void buildTanksFromSim(double totalPounds, const QList<double>& ratios);
    // Named tanks from a SimConnect configuration, in its tank order; weights in kilograms. The
    // last two are accepted for the caller's convenience and not used.
    void setTanksFromSim(const QList<TankInfo>& simTanks, double emptyWeightKg, double maxGrossWeightKg,
                         double fuelWeightPerGallon);
    void updateTankQuantities(const QList<double>& quantitiesLbs);
    void updateTankLevels(const QList<double>& levelsPercent);
    // A new aircraft (another simulator, or another title or type in the same one) starts from an
    // empty record: no tanks, the program's own stations without weight and the default empty
    // weight, until its simulator reports its own layout. Nothing is written.
    void forgetAircraft();

    void loadFuel(int percent);
    void loadTank(int index, int percent);
    // Only whole percents of the total capacity are loaded.
    void loadFuelGallons(double gallons);
    void drainFuel();
    void setTanks(const QList<TankInfo>& newTanks);
    void addTank(const QString& name, double capacity);
    void writeFuelToSim();

    double totalCapacity() const;
    double totalCapacityLbs() const;
    double totalCurrent() const;
    int fuelPercent() const;
    double totalFuelWeightKg() const;

    // Payload (fuelmanager_payload.cpp); never sent to an agent.
    // `weighed`: the stations come with their weights (SimConnect); X-Plane 12 names its
    // stations first and weighs them afterwards (updatePayloadFromSim).
    void setPayloadStationsFromSim(const QList<PayloadStation>& simStations, bool weighed = true);
    // The aircraft has no stations of its own: the program's stations again (their weights at 0),
    // whose sum goes out as one weight. Nothing changes while the program's stations are in use.
    void useOwnPayloadStations();
    bool payloadStationsFromSim() const { return m_stationsFromSim; }
    void setPayloadStations(const QList<PayloadStation>& newStations);
    // What the simulator reports its aircraft carries, before anything is written: the weight
    // on board and, where the simulator weighs its stations one by one (X-Plane 12), each
    // station's. The simulator's own stations take their weights; the program's stations share
    // the total by their maxima. Nothing is written back.
    void updatePayloadFromSim(double totalKg, const QList<double>& stationKg);
    // The payload control's full scale: the aircraft's own maximum payload. The maxima of the
    // simulator's stations summed where it gives each (X-Plane 12), else the maximum gross weight
    // less the empty weight where the simulator reported both (SimConnect), else
    // DefaultPayloadCapacityKg, since the aircraft said nothing of its maximum.
    double payloadCapacityKg() const;
    // Whether the stations hold a payload the simulator reported or the user loaded; until then
    // the payload is unknown, never 0.
    bool payloadKnown() const { return m_payloadKnown; }
    // Spreads the total over the stations by their maxima (evenly where no maximum is known);
    // false when there is no station to take it or this computer's simulator did not.
    bool loadPayloadTotal(double totalKg);
    void loadPayloadStation(int index, double kg);
    // The simulator's own stations where it reported them (SimConnect's station weights, X-Plane
    // 12's stations), else the whole payload as one weight where the simulator keeps one
    // (X-Plane), else station by station. False when the simulator took none of it.
    bool writePayloadToSim();
    double totalPayloadWeight() const;

    // Presets (fuelmanager_presets.cpp), stored in the section file "FuelPresets".
    void loadDefaultPresets();
    void loadUserPresetsFromSettings();
    void rebuildDefaultPresets();
    void applyPreset(const QString& name);
    void saveUserPreset(const QString& name);
    void deleteUserPreset(const QString& name);
    void addPreset(const FuelPreset& preset);

    static QString builtInPrefix();
    // A ratio or quotient as a whole percent, truncated towards zero: a value that is not a finite
    // number gives 0, and a huge one is held to the int range first.
    static int wholePercent(double value);

    // Written by whoever hands the dispatcher around; not owned.
    QPointer<SimOperationDispatcher> dispatcher;
    QList<TankInfo> tanks;
    QList<PayloadStation> stations;
    QList<FuelPreset> presets;
    double emptyWeight = DefaultEmptyWeightKg;
    // The simulator link the layout was read from, and the aircraft (title and type) it was read
    // for; kept by the link that reads it (FuelBackendLink).
    QPointer<const QObject> layoutLink;
    bool layoutLinked = false;
    QString layoutAircraft;

Q_SIGNALS:
    void fuelLoaded(double totalGallons, int percent);
    void weightSummaryChanged(double zeroFuelWeightKg, double grossWeightKg, double fuelWeightKg);
    void tanksChanged();
    void fuelDrained();
    void payloadChanged();
    void presetApplied(const QString& name);

private:
    static QList<PayloadStation> ownPayloadStations();
    // Shares a total over the stations by their maxima (evenly without maxima); nothing is written.
    void spreadPayload(double totalKg);
    QList<double> stationWeights() const;
    bool localConnected() const;
    int effectiveSimIndex(int position) const;
    void emitFuelStatus();
    void emitWeightSummary();
    // A station's stored weight for a requested one.
    static double clampStationWeight(const PayloadStation& station, double kg);
    void writeUserPresetNames(QSettings& settings) const;

    // The stations are the simulator's own (reported by it), not the program's defaults.
    bool m_stationsFromSim = false;
    bool m_payloadKnown = false;
    // The simulator's maximum gross weight (kg), 0 while unknown.
    double m_maxGrossWeightKg = 0;
};
