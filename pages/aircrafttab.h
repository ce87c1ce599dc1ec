#pragma once

#include "navdata/navrecords.h"
#include "sim/simnames.h"
#include "sim/simoperation.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/remoteaircraft.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class ControlSurfaceWidget;
class FuelManager;
class NavDataProvider;
class PositionAircraft;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class SimOperationDispatcher;

// The aircraft page: the state of one aircraft (this computer's, or the dispatcher's target agent
// while the agent server holds its record) and the groups through which the user operates it.
// Collaborators are handed in by the main window at any time and never owned or deleted here; the
// positioning service and the fuel manager get their dispatcher from this page. GUI thread only:
// the refreshes run synchronously from the main window's and the agent server's signals.
class AircraftTab : public QWidget
{
    Q_OBJECT
public:
    explicit AircraftTab(QWidget* parent = nullptr);
    ~AircraftTab() override;

    // Also hands the dispatcher to the positioning service and the fuel manager. The page shows
    // the aircraft the dispatcher's current road reaches, and replaces every value on a change.
    void setDispatcher(SimOperationDispatcher* dispatcher);
    void setNavData(NavDataProvider* navData);
    // Both receive the page's current dispatcher.
    void setPositionAircraft(PositionAircraft* positionAircraft);
    void setFuelManager(FuelManager* fuelManager);

    SimOperationDispatcher* dispatcher() const;
    NavDataProvider* navData() const;
    PositionAircraft* positionAircraft() const;
    FuelManager* fuelManager() const;
    bool remoteMode() const { return m_remoteMode; }
    bool completersReady() const { return m_completersReady; }
    ControlSurfaceWidget* controlSurface() const { return m_surface; }

    // One local record; in remote mode the target agent's latest record instead, while the agent
    // server knows it.
    void updateData(const AircraftData& data);
    void updateDataFromRemote(const RemoteAircraft& aircraft);

    void retranslateUi();

    // Positioning group (aircrafttab_position.cpp).
    // The ICAO completion over every airport the navigation data holds; built once, on first show.
    void initCompleters();
    // Starts the current mode's controls afresh: the previous ones are deleted (deferred) and the
    // page's pointers to them are cleared.
    void updateParamRow();
    // One runway-box entry: "17L 170° (3800m)".
    static QString runwayEntryText(const RunwayRecord& runway);
    // The runway line: size, surface, ILS and reciprocal, each when known, joined with " | ".
    static QString runwayDetails(const RunwayRecord& runway);
    // The airport's runways with only the first of each ident: the runway box's entries in order.
    static QList<RunwayRecord> distinctRunways(const QList<RunwayRecord>& runways);

    // Fuel group (aircrafttab_fuel.cpp).
    // One slider row per tank of the fuel manager, or the waiting label while it has none.
    void rebuildTankUI();
    // Empty weight of profile 0..3; any other index, or no fuel manager, changes nothing.
    void applyProfile(int index);
    // Appends the profile names to a selector whose entry 0 stands for "no profile"; choosing
    // entry k applies profile k - 1.
    void initProfiles(QComboBox* box);
    static QString translateTank(const QString& name);

    // The decimal digits of `n` in 4-bit groups, least significant digit in bits 0 to 3: the form
    // Prepar3D's and FSX's ADF and transponder events take.
    static quint32 packBcd(quint32 n);

Q_SIGNALS:
    void locateAircraft();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    // Reads the pressed button from sender(); anything else is ignored.
    void onAutopilotButtonClicked();

private:
    struct EngineRow
    {
        QLabel* state = nullptr;
        QLabel* n1 = nullptr;
        QLabel* egt = nullptr;
        QLabel* fuelFlow = nullptr;
        QProgressBar* throttle = nullptr;
    };

    void buildPage();
    QGroupBox* addGroup(const char* title);
    QLabel* addCaption(const char* text);
    // A change of aircraft: every shown value is replaced at once, by the new aircraft's or "--".
    void showChosenAircraft();
    // Every value "--", every box unknown: nothing of the last aircraft stays to be read or sent.
    void clearShownValues();
    const EngineRow* engineRow(int index, int engineCount);
    static void fillEngineValues(const EngineRow& engine, bool turbine, double n1, double rpm, double egt,
                                 double fuelFlow, double throttle);
    static void setThrottle(QProgressBar* bar, double throttle);
    // Takes every item out of the layout; the widgets in it (also in nested layouts) are hidden
    // and deleted later, the nested layouts at once.
    static void discardLayoutItems(QLayout* layout);

    // Positioning group (aircrafttab_position.cpp).
    void buildPositionGroup(QVBoxLayout* column);
    void fillModeBox();
    int currentMode() const;
    QString airportCode() const;
    void refreshRunways(const QString& text);
    void refreshGates(const QString& text);
    void fillRunwayBox(const QString& code);
    void onRunwaysReady(const QString& icao);
    void refreshRunwayLine(int index);
    void locate();
    void showPositionOutcome(const QString& mark, const QString& message);

    // Fuel group (aircrafttab_fuel.cpp).
    void buildFuelGroup(QVBoxLayout* column);
    void fillPresetBox();
    void onFuelLoaded(double gallons, int percent);
    void onWeightSummary(double zeroFuelWeightKg, double grossWeightKg, double fuelWeightKg);
    void setWeightLabels(double zeroFuelWeightKg, double grossWeightKg, double fuelWeightKg);
    void savePreset();
    void deletePreset();
    void loadPayload(const QSlider* slider, QLabel* label);
    // The payload control shows the fuel manager's payload.
    void showPayload();
    void setFuelFreeze(bool on);
    void refreshFuel(const AircraftData& data);
    // A student's aircraft: its agent reports the fuel on board and the weight, not the tanks.
    void refreshRemoteFuel(const RemoteAircraft& aircraft);
    void updateFuelAvailability();
    // Greys out, with the reason, every control whose operation the aircraft acted on cannot
    // take; again whenever the simulator or the target changes.
    void updateAvailability();
    // What the dispatcher says of `op` for the aircraft acted on; nothing known without one.
    SimNames::Availability availability(const SimOperation& op) const;
    QLabel* newWaitingLabel();

    // Autopilot and radio groups (aircrafttab_autopilot.cpp).
    struct RadioRow
    {
        QLabel* display = nullptr;
        QDoubleSpinBox* active = nullptr;
        QDoubleSpinBox* standby = nullptr;
        QPushButton* swap = nullptr;
    };
    void buildAutopilotGroup(QGridLayout* grid);
    void buildRadioGroup(QVBoxLayout* rows);
    void updateAutopilotAvailability();
    bool perform(const SimOperation& op);
    void sendTarget(int index, double value);
    void sendStandby(int radio, double mhz);
    void swapRadio(int radio);
    void sendAdf();
    void sendTransponder();
    void updateActiveFreqLabels();
    void refreshAutopilotRadio(const AircraftData& data);
    void refreshAutopilotRadio(const RemoteAircraft& aircraft);
    struct RadioValues;
    void showAutopilotRadio(const RadioValues& values, bool remote);
    // Every box unknown ("--", sends nothing) and every display "--".
    void clearAutopilotRadio();
    // The fuel group's values "--" (the tank layout stays the fuel manager's).
    void clearFuel();

    QPointer<SimOperationDispatcher> m_dispatcher;
    QPointer<NavDataProvider> m_navData;
    QPointer<PositionAircraft> m_positionAircraft;
    QPointer<FuelManager> m_fuelManager;
    bool m_remoteMode = false;
    bool m_completersReady = false;

    // Fixed texts that follow the language: each widget with its source text.
    QList<QPair<QGroupBox*, const char*>> m_groupTitles;
    QList<QPair<QLabel*, const char*>> m_captions;

    // "飞机信息"
    // Which aircraft the page acts on, following the dispatcher's target.
    QLabel* m_actingOn = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_registrationLabel = nullptr;
    QLabel* m_icaoLabel = nullptr;
    QLabel* m_enginesLabel = nullptr;
    QLabel* m_weightLabel = nullptr;
    QLabel* m_cgLabel = nullptr;
    // "位置与速度"
    QLabel* m_latLabel = nullptr;
    QLabel* m_lonLabel = nullptr;
    QLabel* m_altLabel = nullptr;
    QLabel* m_hdgLabel = nullptr;
    QLabel* m_iasLabel = nullptr;
    QLabel* m_vsLabel = nullptr;
    QLabel* m_gsLabel = nullptr;
    QLabel* m_machLabel = nullptr;
    QLabel* m_pitchLabel = nullptr;
    QLabel* m_bankLabel = nullptr;
    QLabel* m_aglLabel = nullptr;
    QLabel* m_tasLabel = nullptr;
    // "飞控面状态"
    QLabel* m_gearLabel = nullptr;
    QLabel* m_flapsLabel = nullptr;
    QLabel* m_brakeLabel = nullptr;
    QLabel* m_spoilerLabel = nullptr;
    QLabel* m_groundLabel = nullptr;
    QLabel* m_elevatorTrimLabel = nullptr;
    QLabel* m_rudderTrimLabel = nullptr;
    QLabel* m_aileronTrimLabel = nullptr;
    ControlSurfaceWidget* m_surface = nullptr;
    // "引擎参数"
    EngineRow m_engines[4];

    // The middle groups of the three rows, filled by their own controls.
    QGroupBox* m_autopilotGroup = nullptr;
    QGroupBox* m_radioGroup = nullptr;
    QGroupBox* m_positionGroup = nullptr;
    QGroupBox* m_fuelGroup = nullptr;

    QPushButton* m_apButtons[9] = {};
    QDoubleSpinBox* m_apTargets[4] = {};
    RadioRow m_radios[4];
    QLabel* m_adfDisplay = nullptr;
    QDoubleSpinBox* m_adfBox = nullptr;
    QLabel* m_xpdrDisplay = nullptr;
    QSpinBox* m_xpdrBox = nullptr;
    // Below each group: what of it the aircraft acted on cannot take, hidden while nothing.
    QLabel* m_autopilotUnavailable = nullptr;
    QLabel* m_radioUnavailable = nullptr;

    // "飞机定位"
    QComboBox* m_icaoBox = nullptr;
    QComboBox* m_modeBox = nullptr;
    QPushButton* m_locateButton = nullptr;
    QWidget* m_runwayRow = nullptr;
    QComboBox* m_runwayBox = nullptr;
    QLabel* m_runwayLine = nullptr;
    QHBoxLayout* m_paramRow = nullptr;
    QPointer<QComboBox> m_patternBox;
    QPointer<QComboBox> m_vectorsBox;
    QPointer<QComboBox> m_gateBox;
    QPointer<QDoubleSpinBox> m_latBox;
    QPointer<QDoubleSpinBox> m_lonBox;
    QPointer<QDoubleSpinBox> m_altBox;
    QPointer<QDoubleSpinBox> m_hdgBox;
    QLabel* m_positionStatus = nullptr;

    // "油量与载重"
    QLabel* m_totalLabel = nullptr;
    QVBoxLayout* m_tankArea = nullptr;
    QLabel* m_waitingLabel = nullptr;
    QList<QSlider*> m_tankSliders;
    QList<QLabel*> m_tankLabels;
    QSlider* m_uniformSlider = nullptr;
    QLabel* m_uniformLabel = nullptr;
    QComboBox* m_presetBox = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QCheckBox* m_freezeBox = nullptr;
    QPushButton* m_loadPayloadButton = nullptr;
    QSlider* m_payloadSlider = nullptr;
    QLabel* m_payloadLabel = nullptr;
    // Beside the payload control: it acts on this simulator whatever the target.
    QLabel* m_payloadActsLocally = nullptr;
    QLabel* m_fuelUnavailable = nullptr;
    QLabel* m_emptyWeightLabel = nullptr;
    QLabel* m_zfwLabel = nullptr;
    QLabel* m_fuelWeightLabel = nullptr;
    QLabel* m_grossWeightLabel = nullptr;
};
