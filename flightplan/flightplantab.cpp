/*
 * Builds the flight plan page and keeps it in step with the plan service. The waypoint buttons and
 * the altitude box only call FlightPlanService; its planChanged comes back to onPlanChanged, which
 * refills the airport boxes, the table and the summary. Table row and waypoint index are the same
 * number, and the remove and move handlers rely on that. The services are handed in after
 * construction, so code that needs the plan service checks for it first. The last plan shown is
 * kept so that a language change can write the summary again.
 */
#include "flightplan/flightplantab.h"

#include "flightplan/flightplanservice.h"
#include "flightplan/identresolver.h"
#include "flightplan/procedureconstraint.h"
#include "platform/userprompts.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Seven widths serve eight columns because the last one stretches. A further column needs a width
// here, a header label in retranslateUi and a cell in refreshWaypointTable, all in the same order.
constexpr int ColumnCount = 8;
const int columnWidths[] = {40, 80, 60, 70, 60, 70, 80};

// The fixed horizontal policy holds a label at the width of its text, so spare room in the grid
// goes to the boxes.
QLabel* fixedLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

QComboBox* airportBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // The line edit exists only once the box is editable; before setEditable(true) lineEdit()
    // returns null.
    box->lineEdit()->setPlaceholderText(QStringLiteral("ICAO"));
    box->setMinimumWidth(100);
    return box;
}

QComboBox* listBox(int minimumWidth, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setMinimumWidth(minimumWidth);
    return box;
}

QString summaryPlaceholder()
{
    // A free function has no translation context of its own, so the text is looked up under
    // FlightPlanTab. The look-up happens on each call and so follows the current language.
    return FlightPlanTab::tr("总距离: -- | 预计时间: -- | 预计燃油: --");
}

QString kindCell(int type)
{
    const QString text = FlightWaypoint::kindText(type);
    // A type without a text shows as question marks, so the row does not look as if its kind had
    // been left out.
    return text.isEmpty() ? QStringLiteral("??") : text;
}

// The altitude the files write for the row, "--" where they write none.
QString altitudeCell(double feet)
{
    // The cast cuts the fraction, so 3499.8 shows as 3499 ft; zero and negative values give the
    // dashes.
    return feet > 0 ? QStringLiteral("%1 ft").arg(qint64(feet)) : QStringLiteral("--");
}

// A procedure leg shows its published constraint; any other point the altitude its file gets.
QString rowAltitude(const FlightPlan& plan, const FlightWaypoint& wp)
{
    const QString constraint = procedureconstraint::altitudeText(wp);
    // The dashes returned by altitudeText serve as the marker for "no constraint". If that text
    // changed there, rows without a constraint would no longer fall back to the planned altitude.
    return constraint != QLatin1String("--") ? constraint : altitudeCell(plan.plannedAltitude(wp));
}

} // namespace

FlightPlanTab::FlightPlanTab(QWidget* parent)
    : QWidget(parent)
{
    setupUI();
}

FlightPlanTab::~FlightPlanTab() = default;

// Creates the widgets mostly without texts, then names and connects them, and leaves the
// translated texts to retranslateUi. Every widget gets a parent, which deletes it, so the member
// pointers own nothing.
void FlightPlanTab::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);

    m_airportGroup = new QGroupBox(this);
    auto* grid = new QGridLayout(m_airportGroup);
    grid->setHorizontalSpacing(4);
    // The boxes sit in columns 1, 3 and 5 and share the spare width equally; the labels between
    // them do not grow.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    m_originLabel = fixedLabel(m_airportGroup);
    m_originRunwayLabel = fixedLabel(m_airportGroup);
    m_sidLabel = fixedLabel(m_airportGroup);
    m_destLabel = fixedLabel(m_airportGroup);
    m_destRunwayLabel = fixedLabel(m_airportGroup);
    m_starLabel = fixedLabel(m_airportGroup);
    m_originCombo = airportBox(m_airportGroup);
    m_destCombo = airportBox(m_airportGroup);
    m_originRunwayCombo = listBox(80, m_airportGroup);
    m_destRunwayCombo = listBox(80, m_airportGroup);
    m_sidCombo = listBox(120, m_airportGroup);
    m_starCombo = listBox(120, m_airportGroup);
    grid->addWidget(m_originLabel, 0, 0);
    grid->addWidget(m_originCombo, 0, 1);
    grid->addWidget(m_originRunwayLabel, 0, 2);
    grid->addWidget(m_originRunwayCombo, 0, 3);
    grid->addWidget(m_sidLabel, 0, 4);
    grid->addWidget(m_sidCombo, 0, 5);
    grid->addWidget(m_destLabel, 1, 0);
    grid->addWidget(m_destCombo, 1, 1);
    grid->addWidget(m_destRunwayLabel, 1, 2);
    grid->addWidget(m_destRunwayCombo, 1, 3);
    grid->addWidget(m_starLabel, 1, 4);
    grid->addWidget(m_starCombo, 1, 5);
    layout->addWidget(m_airportGroup);

    m_routeGroup = new QGroupBox(this);
    auto* routeRow = new QHBoxLayout(m_routeGroup);
    m_aircraftLabel = new QLabel(m_routeGroup);
    m_aircraftCombo = new QComboBox(m_routeGroup);
    m_aircraftCombo->addItems({QStringLiteral("B738"), QStringLiteral("A320"), QStringLiteral("A321"),
                               QStringLiteral("B77W"), QStringLiteral("A359"), QStringLiteral("C172"),
                               QStringLiteral("B744")});
    m_aircraftCombo->setMinimumWidth(80);
    m_cruiseAltLabel = new QLabel(m_routeGroup);
    m_cruiseAltSpin = new QSpinBox(m_routeGroup);
    // The range has to come before the value: a spin box starts with 0 to 99 and would cut 35000
    // down to 99. Both are set before the connection below, so the starting value is not sent as
    // an edit.
    m_cruiseAltSpin->setRange(1000, 60000);
    m_cruiseAltSpin->setValue(35000);
    m_cruiseAltSpin->setSuffix(QStringLiteral(" ft"));
    m_cruiseAltSpin->setMinimumWidth(100);
    // The box is the plan's cruise altitude: what is sent, exported and drawn in the profile.
    connect(m_cruiseAltSpin, &QSpinBox::valueChanged, this, [this](int feet) {
        // The box exists before setFlightPlanService is called; until then a change stays in the
        // box.
        if (m_planService)
            m_planService->setCruiseAltitude(feet);
    });
    m_routeLabel = new QLabel(m_routeGroup);
    m_routeEdit = new QLineEdit(m_routeGroup);
    routeRow->addWidget(m_aircraftLabel);
    routeRow->addWidget(m_aircraftCombo);
    routeRow->addWidget(m_cruiseAltLabel);
    routeRow->addWidget(m_cruiseAltSpin);
    routeRow->addWidget(m_routeLabel);
    routeRow->addWidget(m_routeEdit, 1);
    layout->addWidget(m_routeGroup);

    m_waypointGroup = new QGroupBox(this);
    auto* waypointLayout = new QVBoxLayout(m_waypointGroup);
    m_waypointTable = new QTableWidget(0, ColumnCount, m_waypointGroup);
    QHeaderView* header = m_waypointTable->horizontalHeader();
    header->setStretchLastSection(true);
    // The row number column cannot be dragged to another width.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // Stops before the last column, whose width follows the space left over.
    for (int column = 0; column < ColumnCount - 1; ++column)
        m_waypointTable->setColumnWidth(column, columnWidths[column]);
    m_waypointTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The "#" column numbers the rows; the header's own numbers would say it twice.
    m_waypointTable->verticalHeader()->hide();
    // Text typed into a cell would not reach the plan, and the next refresh would overwrite it.
    m_waypointTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    waypointLayout->addWidget(m_waypointTable);
    // The stretch factor gives the table the height that the other parts of the page do not need.
    layout->addWidget(m_waypointGroup, 1);

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: #aaa; padding: 4px;"));
    layout->addWidget(m_summaryLabel);

    // Has no parent yet; addLayout below hands it to the page's layout, which then owns it.
    auto* buttons = new QHBoxLayout;
    m_newButton = new QPushButton(this);
    m_addButton = new QPushButton(this);
    m_removeButton = new QPushButton(this);
    m_upButton = new QPushButton(this);
    m_downButton = new QPushButton(this);
    m_importButton = new QPushButton(this);
    m_exportButton = new QPushButton(this);
    auto* simBriefButton = new QPushButton(QStringLiteral("🌐 SimBrief"), this);
    simBriefButton->setObjectName(QStringLiteral("simBriefButton"));
    simBriefButton->setToolTip(tr("从 SimBrief 获取 OFP 并填充飞行计划"));
    m_syncButton = new QPushButton(this);
    m_syncButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #27ae60; color: white; }"));
    for (QPushButton* button : {m_newButton, m_addButton, m_removeButton, m_upButton, m_downButton, m_importButton,
                                m_exportButton, simBriefButton})
        buttons->addWidget(button);
    // The stretch pushes the sync button to the right edge, apart from the buttons that edit the
    // plan.
    buttons->addStretch();
    buttons->addWidget(m_syncButton);
    layout->addLayout(buttons);

    // Names for finding the parts from outside (tests, screenshots).
    m_waypointTable->setObjectName(QStringLiteral("waypointTable"));
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_routeEdit->setObjectName(QStringLiteral("routeEdit"));
    // The pointers are copied into this list, so it has to stand after the buttons are created.
    const std::pair<QPushButton*, const char*> names[] = {
        {m_newButton, "newButton"},         {m_addButton, "addButton"},   {m_removeButton, "removeButton"},
        {m_upButton, "upButton"},           {m_downButton, "downButton"}, {m_importButton, "importButton"},
        {m_exportButton, "exportButton"},   {m_syncButton, "syncButton"},
    };
    for (const auto& [button, name] : names)
        button->setObjectName(QLatin1String(name));
    const std::pair<QWidget*, const char*> boxNames[] = {
        {m_originCombo, "originCombo"}, {m_destCombo, "destCombo"}, {m_originRunwayCombo, "originRunwayCombo"},
        {m_destRunwayCombo, "destRunwayCombo"}, {m_sidCombo, "sidCombo"}, {m_starCombo, "starCombo"},
        {m_cruiseAltSpin, "cruiseAltSpin"},
    };
    for (const auto& [box, name] : boxNames)
        box->setObjectName(QLatin1String(name));

    connect(m_newButton, &QPushButton::clicked, this, &FlightPlanTab::onNewPlan);
    connect(m_addButton, &QPushButton::clicked, this, &FlightPlanTab::onAddWaypoint);
    connect(m_removeButton, &QPushButton::clicked, this, &FlightPlanTab::onRemoveWaypoint);
    connect(m_upButton, &QPushButton::clicked, this, &FlightPlanTab::onMoveUp);
    connect(m_downButton, &QPushButton::clicked, this, &FlightPlanTab::onMoveDown);
    connect(m_importButton, &QPushButton::clicked, this, &FlightPlanTab::onImport);
    connect(m_exportButton, &QPushButton::clicked, this, &FlightPlanTab::onExport);
    connect(simBriefButton, &QPushButton::clicked, this, &FlightPlanTab::onSimBriefFetch);
    connect(m_syncButton, &QPushButton::clicked, this, &FlightPlanTab::onSyncToSim);

    // Comes last because it writes to widgets created all through this method.
    retranslateUi();
}

// Runs once at construction and again on each language change, so it may only set texts: anything
// created or connected here would pile up.
void FlightPlanTab::retranslateUi()
{
    m_airportGroup->setTitle(tr("机场选择"));
    m_routeGroup->setTitle(tr("航路"));
    m_waypointGroup->setTitle(tr("航路点"));
    m_originLabel->setText(tr("出发:"));
    m_originRunwayLabel->setText(tr("跑道:"));
    m_sidLabel->setText(tr("离场程序:"));
    m_destLabel->setText(tr("到达:"));
    m_destRunwayLabel->setText(tr("跑道:"));
    m_starLabel->setText(tr("进场程序:"));
    m_aircraftLabel->setText(tr("机型:"));
    m_cruiseAltLabel->setText(tr("巡航高度:"));
    m_routeLabel->setText(tr("航路输入:"));
    m_routeEdit->setPlaceholderText(tr("SHA PIKAS IBEG ... (空格分隔航路点)"));
    // The labels follow the order of the cells in refreshWaypointTable. The "table column" note
    // lets this heading be translated differently from the group title, which has the same source
    // text.
    m_waypointTable->setHorizontalHeaderLabels({QStringLiteral("#"), tr("航路点", "table column"), tr("类型"), tr("距离"),
                                                tr("航向"), tr("高度"), tr("航路"), tr("备注")});
    // The symbol stays outside tr, so the translation key is the words alone. The two move buttons
    // below have their arrows inside the key.
    m_newButton->setText(QStringLiteral("📄 ") + tr("新建"));
    m_addButton->setText(QStringLiteral("➕ ") + tr("添加航路点"));
    m_removeButton->setText(QStringLiteral("🗑 ") + tr("删除航路点"));
    m_upButton->setText(tr("⬆ 上移"));
    m_downButton->setText(tr("⬇ 下移"));
    m_importButton->setText(QStringLiteral("📂 ") + tr("导入"));
    m_exportButton->setText(QStringLiteral("💾 ") + tr("导出"));
    m_syncButton->setText(QStringLiteral("🔄 ") + tr("同步到模拟器"));
    // A plan already shown keeps its figures across a language switch.
    if (m_summaryShown)
        showSummary(m_shownPlan);
    else
        m_summaryLabel->setText(summaryPlaceholder());
}

void FlightPlanTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base class gets every event, language changes included, because it also reacts to style
    // and font changes.
    QWidget::changeEvent(event);
}

// Connects to later changes only: the page is filled by the next planChanged, not by this call.
void FlightPlanTab::setFlightPlanService(FlightPlanService* service)
{
    m_planService = service;
    if (service)
        connect(service, &FlightPlanService::planChanged, this, &FlightPlanTab::onPlanChanged);
}

void FlightPlanTab::setSimBriefService(SimBriefService* service)
{
    m_simBrief = service;
    // A null service only clears the pointer. Otherwise both outcomes of a fetch, a received plan
    // or an error, are connected.
    if (service) {
        connect(service, &SimBriefService::ofpReceived, this, &FlightPlanTab::onOfpReceived);
        connect(service, &SimBriefService::ofpError, this, &FlightPlanTab::onOfpError);
    }
}

void FlightPlanTab::setRoutePlanner(RoutePlanner* planner)
{
    m_routePlanner = planner;
}

void FlightPlanTab::setDispatcher(SimOperationDispatcher* dispatcher)
{
    m_dispatcher = dispatcher;
}

// Runs inside the service call that made the edit, so the page is already up to date when that
// call returns to a button handler.
void FlightPlanTab::onPlanChanged(const FlightPlan& plan)
{
    {
        // Setting the texts must not start the airport boxes' own look-ups.
        const QSignalBlocker originBlocker(m_originCombo);
        const QSignalBlocker destBlocker(m_destCombo);
        // The boxes are editable, so setCurrentText shows an ident that is not in their lists too.
        m_originCombo->setCurrentText(plan.origin);
        m_destCombo->setCurrentText(plan.destination);
    }
    // Reads the plan from the service again; it is the one passed in here, because the service
    // emits only after its edit is complete.
    refreshWaypointTable();
    showSummary(plan);
}

void FlightPlanTab::showSummary(const FlightPlan& plan)
{
    m_summaryShown = true;
    // retranslateUi passes m_shownPlan itself, so this assignment has to cope with a plan assigned
    // to itself.
    m_shownPlan = plan;
    const int minutes = plan.estimatedTime();
    m_summaryLabel->setText(tr("总距离: %1 nm | 预计时间: %2:%3 | 预计燃油: %4 kg")
                                .arg(plan.totalDistance(), 0, 'f', 0)
                                .arg(minutes / 60)
                                .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                .arg(plan.estimatedFuel()));
}

void FlightPlanTab::refreshWaypointTable()
{
    if (!m_planService)
        return;
    const FlightPlan plan = m_planService->currentPlan();
    // Shrinking the count deletes the surplus rows with their items; new rows stay empty until the
    // loop fills them.
    m_waypointTable->setRowCount(int(plan.waypoints.size()));
    for (int row = 0; row < plan.waypoints.size(); ++row) {
        const FlightWaypoint& wp = plan.waypoints.at(row);
        // The first row shows dashes because no leg leads to it and its figures are only zeros. A
        // bearing is rounded to whole degrees, so 359.6 shows as 360°. An entry too many would not
        // compile, while a missing one would leave the last cell empty.
        const QString cells[ColumnCount] = {
            QString::number(row + 1),
            wp.ident,
            kindCell(wp.type),
            row == 0 ? QStringLiteral("--") : QStringLiteral("%1 nm").arg(wp.legDistance, 0, 'f', 1),
            row == 0 ? QStringLiteral("--") : QStringLiteral("%1°").arg(wp.bearing, 0, 'f', 0),
            rowAltitude(plan, wp),
            wp.airway.isEmpty() ? QStringLiteral("--") : wp.airway,
            wp.remarks,
        };
        for (int column = 0; column < ColumnCount; ++column)
            m_waypointTable->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

void FlightPlanTab::onRemoveWaypoint()
{
    const int row = m_waypointTable->currentRow();
    // currentRow is -1 when no cell is current. The table has already shrunk when removeWaypoint
    // returns, so the row number must not be used after it.
    if (m_planService && row >= 0)
        m_planService->removeWaypoint(row);
}

// Nothing moves into the first row: the origin stays where it is.
void FlightPlanTab::onMoveUp()
{
    const int row = m_waypointTable->currentRow();
    // Row 1 is refused because it would trade places with row 0, and -1 for no current row fails
    // the same test; row 2 is the first that can move.
    if (!m_planService || row <= 1)
        return;
    m_planService->swapWaypoints(row, row - 1);
    // The swap has already refilled the table, so this selects the moved point at its new place
    // and repeated clicks carry it further.
    m_waypointTable->selectRow(row - 1);
}

void FlightPlanTab::onMoveDown()
{
    const int row = m_waypointTable->currentRow();
    // The first row stays, and the last has nothing below it: of five rows, 1 to 3 can move down.
    if (!m_planService || row <= 0 || row >= m_waypointTable->rowCount() - 1)
        return;
    m_planService->swapWaypoints(row, row + 1);
    m_waypointTable->selectRow(row + 1);
}

void FlightPlanTab::onAddWaypoint()
{
    if (!m_planService)
        return;
    bool ok = false;
    const QString text = platform::UserPrompts::instance()
                             ->text(this, tr("添加航路点"), tr("航路点标识:"), QString(), &ok)
                             .trimmed();
    // Cancelling and entering nothing end alike. The text is trimmed before the test, so blanks
    // alone count as nothing.
    if (!ok || text.isEmpty())
        return;
    // The look-up and the new waypoint both use the upper-case form, so lower-case input gives the
    // same ident.
    const QString ident = text.toUpper();
    // The point is appended, so it lands in the last row, even after a destination; onMoveUp can
    // carry it to its place.
    m_planService->addWaypoint(
        identresolver::enrouteWaypoint(ident, identresolver::airportNavaidOrWaypoint(m_navData, ident)));
}
