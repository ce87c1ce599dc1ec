#pragma once

#include "flightplan/flightplan.h"
#include "flightplan/simbriefservice.h"

#include <QWidget>

class FlightPlanService;
class ISimBackend;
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
// flightplantab_files.cpp (import, export, SimBrief).
class FlightPlanTab : public QWidget
{
    Q_OBJECT
public:
    explicit FlightPlanTab(QWidget* parent = nullptr);
    ~FlightPlanTab() override;

    void setFlightPlanService(FlightPlanService* service);
    void setNavData(NavDataProvider* navData);
    void setSimBriefService(SimBriefService* service);
    void setSimBackend(ISimBackend* backend);
    void setRoutePlanner(RoutePlanner* planner);
    void setDispatcher(SimOperationDispatcher* dispatcher);

    FlightPlanService* flightPlanService() const { return m_planService; }
    NavDataProvider* navData() const { return m_navData; }
    SimBriefService* simBriefService() const { return m_simBrief; }
    ISimBackend* simBackend() const { return m_backend; }
    RoutePlanner* routePlanner() const { return m_routePlanner; }
    SimOperationDispatcher* dispatcher() const { return m_dispatcher; }

public Q_SLOTS:
    void onNewPlan();
    void onImport();
    void onExport();
    void onAddWaypoint();
    void onRemoveWaypoint();
    void onSyncToSim();
    void onPlanChanged(const FlightPlan& plan);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void retranslateUi();
    void refreshWaypointTable();
    void onMoveUp();
    void onMoveDown();
    void onSimBriefFetch();
    void onOfpReceived(const SimBriefService::OFPData& ofp);

    FlightPlanService* m_planService = nullptr;
    NavDataProvider* m_navData = nullptr;
    SimBriefService* m_simBrief = nullptr;
    ISimBackend* m_backend = nullptr;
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

    bool m_completersInitialized = false;
};
