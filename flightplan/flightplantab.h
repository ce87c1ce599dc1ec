#pragma once

#include "flightplan/flightplan.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/simbriefservice.h"

#include "sim/flightplandelivery.h"

#include <QWidget>

#include <optional>

class QJsonObject;
class NavDataProvider;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class RoutePlanner;
class SimOperationDispatcher;

// The flight-plan page. It keeps no plan of its own: every edit goes to the plan service and the
// page redraws itself from the service's change signal. None of the services is owned; each
// setter only stores its pointer (and connects the service's signal where it has one), so every
// handler checks for the service it needs and does nothing without it.
// GUI thread only.
//
// Split by concern: flightplantab.cpp (layout, table, manual edits),
// flightplantab_files.cpp (import, export, SimBrief), flightplantab_airports.cpp (airport, runway
// and procedure boxes), flightplantab_route.cpp (new plan, re-planning, online route) and
// flightplantab_send.cpp (sending the plan to the simulator or the target agent).
class FlightPlanTab : public QWidget
{
    Q_OBJECT
public:
    explicit FlightPlanTab(QWidget* parent = nullptr);
    ~FlightPlanTab() override;

    void setFlightPlanService(FlightPlanService* service);
    void setNavData(NavDataProvider* navData);
    void setSimBriefService(SimBriefService* service);
    void setRoutePlanner(RoutePlanner* planner);
    void setDispatcher(SimOperationDispatcher* dispatcher);

    FlightPlanService* flightPlanService() const { return m_planService; }
    NavDataProvider* navData() const { return m_navData; }
    SimBriefService* simBriefService() const { return m_simBrief; }
    RoutePlanner* routePlanner() const { return m_routePlanner; }
    // Files up to this size are imported at once, larger ones on a worker thread. For tests.
    void setSyncImportBytes(qint64 bytes) { m_syncImportBytes = bytes; }
    SimOperationDispatcher* dispatcher() const { return m_dispatcher; }

public Q_SLOTS:
    void onNewPlan();
    void onImport();
    void onExport();
    void onAddWaypoint();
    void onRemoveWaypoint();
    void onSyncToSim();
    void onPlanChanged(const FlightPlan& plan);
    void onOnlineRouteReady(const QJsonObject& route);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupUI();
    void retranslateUi();
    void refreshWaypointTable();
    void showSummary(const FlightPlan& plan);
    void onMoveUp();
    void onMoveDown();
    void onSimBriefFetch();
    void onOfpReceived(const SimBriefService::OFPData& ofp);
    void onOfpError(const QString& message);
    void finishImport(const QString& path, const FlightPlanService::ReadFile& file);
    void showImportedChoices(const FlightPlan& plan, bool cruiseFromFile);

    // The two airport rows work alike; a side names one row's boxes and what differs.
    enum class Side { Origin, Destination };
    QComboBox* airportCombo(Side side) const;
    QComboBox* runwayCombo(Side side) const;
    QComboBox* procedureCombo(Side side) const;
    static QString runwayIdent(const QString& text);
    // The airport box's text trimmed and in upper case.
    QString airportCode(Side side) const;

    void initCompleters();
    void populateRunways(QComboBox* box, const QString& icao);
    void populateProcedures(QComboBox* box, const QString& icao, const QString& type, const QString& runway);
    void fillRunways(QComboBox* box, const QString& icao);
    void addRunwayItems(QComboBox* box, const QString& icao);
    void fillProcedures(QComboBox* box, const QString& icao, const QString& type, const QString& runway);
    void onAirportTextChanged(Side side, const QString& text);
    void onRunwayTextChanged(Side side, const QString& text);
    void onProcedureIndexChanged(Side side, int index);
    QList<FlightWaypoint> placeProcedureLegs(Side side, const QString& icao, const QString& name,
                                             const QString& runway) const;
    void askImportedChoices(Side side, const QString& icao, const QString& runway, const QString& procedure);
    void onRunwaysReady(const QString& icao);
    void onProceduresReady(const QString& icao, const QString& type);
    void onNavDataChanged();

    void replanEnroute();
    // Writes the plan's own en-route text into the route box.
    void showPlanRoute();
    // Whether the route box holds what the page last wrote there from the plan, unchanged since.
    bool routeBoxFromPlan() const;

    // Tells the user what became of the plan handed to the dispatcher.
    void reportSent(const FlightPlan& plan, const FlightPlanSent& sent);

    FlightPlanService* m_planService = nullptr;
    NavDataProvider* m_navData = nullptr;
    SimBriefService* m_simBrief = nullptr;
    RoutePlanner* m_routePlanner = nullptr;
    SimOperationDispatcher* m_dispatcher = nullptr;

    QComboBox* m_originCombo = nullptr;
    QComboBox* m_destCombo = nullptr;
    QComboBox* m_originRunwayCombo = nullptr;
    QComboBox* m_destRunwayCombo = nullptr;
    QComboBox* m_sidCombo = nullptr;
    QComboBox* m_starCombo = nullptr;
    QLineEdit* m_routeEdit = nullptr;
    QTableWidget* m_waypointTable = nullptr;
    QLabel* m_summaryLabel = nullptr;
    bool m_summaryShown = false;
    FlightPlan m_shownPlan; // the plan the summary line was last written for
    QComboBox* m_aircraftCombo = nullptr;
    QSpinBox* m_cruiseAltSpin = nullptr;

    QGroupBox* m_airportGroup = nullptr;
    QGroupBox* m_routeGroup = nullptr;
    QGroupBox* m_waypointGroup = nullptr;
    QLabel* m_originLabel = nullptr;
    QLabel* m_originRunwayLabel = nullptr;
    QLabel* m_sidLabel = nullptr;
    QLabel* m_destLabel = nullptr;
    QLabel* m_destRunwayLabel = nullptr;
    QLabel* m_starLabel = nullptr;
    QLabel* m_aircraftLabel = nullptr;
    QLabel* m_cruiseAltLabel = nullptr;
    QLabel* m_routeLabel = nullptr;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_syncButton = nullptr;

    // Online, the runway and procedure an imported plan names, shown once the service has
    // answered for its airport; per side (origin, destination). A new airport typed, a new plan or
    // another import drop them.
    struct ImportedChoice
    {
        QString icao;
        QString runway;
        QString procedure;
        bool runwaysShown = false;
    };
    std::optional<ImportedChoice> m_importedChoice[2];
    std::optional<ImportedChoice>& importedChoice(Side side) { return m_importedChoice[side == Side::Origin ? 0 : 1]; }

    bool m_completersInitialized = false;
    // Whether the plan's en-route part is the route planner's (planned again when a runway or
    // procedure changes) rather than typed, imported or fetched (kept then).
    bool m_enrouteAuto = true;
    // The text the page last wrote into the route box from the plan.
    QString m_planRouteText;
    // Counts the user's requests for a new plan (imports, New plan, an OFP): a file read on a
    // worker is taken only while its import is still the newest of them.
    quint64 m_planTicket = 0;
    qint64 m_syncImportBytes = 256 * 1024;
};
