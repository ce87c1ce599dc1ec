// The aircraft page's frame: construction, collaborators, remote mode and language changes. The
// refreshes from a local or remote record are in aircrafttab_display.cpp.
#include "pages/aircrafttab.h"

#include "core/wheelguard.h"
#include "pages/controlsurfacewidget.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "sim/simoperationdispatcher.h"
#include "navdata/navdataprovider.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Selectable by mouse, so a reading can be copied out of the page.
QLabel* dataLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Starts as "--", the page's mark for no reading yet. The fixed width keeps the position grid from
// shifting when a value grows or loses digits.
QLabel* valueLabel()
{
    QLabel* label = dataLabel(QStringLiteral("--"));
    label->setFixedWidth(90);
    return label;
}

// Hands the label back so that creating, naming and storing it fit in one expression. The name
// goes through QLatin1String, so it has to stay within Latin-1.
QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// The widgets are built here rather than at first show, because setDispatcher and retranslateUi
// use labels such as m_actingOn without testing them for null.
AircraftTab::AircraftTab(QWidget* parent)
    : QWidget(parent)
{
    WheelGuard::install();
    buildPage();
}

// The widgets go with their Qt parent; the caption lists only point at them.
AircraftTab::~AircraftTab() = default;

// The title is translated now and its source text kept for retranslateUi. Only the pointer is
// stored, so pass a string literal, marked with QT_TR_NOOP so that the translation tools find it.
// The group has no parent until the caller adds it to a row.
QGroupBox* AircraftTab::addGroup(const char* title)
{
    auto* group = new QGroupBox(tr(title));
    m_groupTitles.append({group, title});
    return group;
}

// Works like addGroup, for labels. Captions that read the same in each language, such as "ICAO:",
// are made as plain QLabel objects instead and stay out of the list.
QLabel* AircraftTab::addCaption(const char* text)
{
    auto* label = new QLabel(tr(text));
    m_captions.append({label, text});
    return label;
}

// Lays the page out as a scroll area holding one column: the acting-on line, then three rows of
// groups. The autopilot, radio, position and fuel groups are filled by their own build methods;
// the others are filled here.
void AircraftTab::buildPage()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    // A click on the page's background takes the focus: a value typed into a box is committed
    // when the user clicks elsewhere, as it is when Tab leaves the box.
    content->setFocusPolicy(Qt::ClickFocus);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(12, 8, 12, 8);
    // Has no text until setDispatcher passes it to the dispatcher.
    m_actingOn = new QLabel(content);
    rows->addWidget(m_actingOn);
    rows->setSpacing(6);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    auto* row3 = new QHBoxLayout;
    for (QHBoxLayout* row : {row1, row2, row3}) {
        row->setSpacing(8);
        rows->addLayout(row);
    }
    // Takes up the spare height, so the rows stay together at the top of a tall window.
    rows->addStretch();
    // Comes after the layout is set on the content, since QScrollArea does not show a widget whose
    // layout is added later. The scroll area owns the content from here on.
    scroll->setWidget(content);

    // Row 1: aircraft information, position and speed, autopilot.
    QGroupBox* info = addGroup(QT_TR_NOOP("飞机信息"));
    auto* infoForm = new QFormLayout(info);
    infoForm->setSpacing(3);
    // The second argument is itself an assignment: the label is created, named and stored in its
    // member, and the same pointer goes into the form.
    infoForm->addRow(addCaption(QT_TR_NOOP("机型:")), m_typeLabel = named(dataLabel(QStringLiteral("--")), "typeValue"));
    infoForm->addRow(addCaption(QT_TR_NOOP("注册号:")),
                     m_registrationLabel = named(dataLabel(QStringLiteral("--")), "registrationValue"));
    infoForm->addRow(new QLabel(QStringLiteral("ICAO:")), m_icaoLabel = named(dataLabel(QStringLiteral("--")), "icaoValue"));
    infoForm->addRow(addCaption(QT_TR_NOOP("引擎:")), m_enginesLabel = named(dataLabel(QStringLiteral("--")), "enginesValue"));
    infoForm->addRow(addCaption(QT_TR_NOOP("重量:")), m_weightLabel = named(dataLabel(QStringLiteral("--")), "weightValue"));
    infoForm->addRow(new QLabel(QStringLiteral("CG:")), m_cgLabel = named(dataLabel(QStringLiteral("--")), "cgValue"));
    // Stretch 0 here and 1 on the position group: spare width in the row goes to the position
    // group.
    row1->addWidget(info, 0);

    QGroupBox* position = addGroup(QT_TR_NOOP("位置与速度"));
    auto* grid = new QGridLayout(position);
    grid->setSpacing(3);
    // Each entry holds the address of a label member, so the loop below can both create the label
    // and store it. A new reading needs one line here and its member.
    const struct
    {
        const char* caption;
        const char* name;
        QLabel** value;
    } cells[] = {
        {"LAT:", "latValue", &m_latLabel},     {"LON:", "lonValue", &m_lonLabel},
        {"ALT:", "altValue", &m_altLabel},     {"HDG:", "hdgValue", &m_hdgLabel},
        {"IAS:", "iasValue", &m_iasLabel},     {"VS:", "vsValue", &m_vsLabel},
        {"GS:", "gsValue", &m_gsLabel},        {"M:", "machValue", &m_machLabel},
        {"PIT:", "pitchValue", &m_pitchLabel}, {"BANK:", "bankValue", &m_bankLabel},
        {"AGL:", "aglValue", &m_aglLabel},     {"TAS:", "tasValue", &m_tasLabel},
    };
    int cell = 0;
    for (const auto& c : cells) {
        // Two caption and value pairs share a grid row. Cell 5, "VS:", gets row 5 / 2 = 2 and
        // column (5 % 2) * 2 = 2, so its value lands in column 3.
        const int r = cell / 2;
        const int column = (cell % 2) * 2;
        *c.value = named(valueLabel(), c.name);
        grid->addWidget(new QLabel(QLatin1String(c.caption)), r, column);
        grid->addWidget(*c.value, r, column + 1);
        ++cell;
    }
    row1->addWidget(position, 1);

    m_autopilotGroup = addGroup(QT_TR_NOOP("AP 控制"));
    auto* autopilot = new QGridLayout(m_autopilotGroup);
    autopilot->setSpacing(3);
    buildAutopilotGroup(autopilot);
    row1->addWidget(m_autopilotGroup, 0);

    // Row 2: control surfaces, engines, radio tuning.
    QGroupBox* surfaces = addGroup(QT_TR_NOOP("飞控面状态"));
    auto* surfaceForm = new QFormLayout(surfaces);
    surfaceForm->setSpacing(3);
    surfaceForm->addRow(addCaption(QT_TR_NOOP("起落架:")), m_gearLabel = named(dataLabel(QStringLiteral("--")), "gearValue"));
    surfaceForm->addRow(addCaption(QT_TR_NOOP("襟翼:")), m_flapsLabel = named(dataLabel(QStringLiteral("--")), "flapsValue"));
    surfaceForm->addRow(addCaption(QT_TR_NOOP("刹车:")), m_brakeLabel = named(dataLabel(QStringLiteral("--")), "brakeValue"));
    surfaceForm->addRow(addCaption(QT_TR_NOOP("减速板:")),
                        m_spoilerLabel = named(dataLabel(QStringLiteral("--")), "spoilerValue"));
    // Without a caption the value still sits in the form's value column, under the others.
    surfaceForm->addRow(QString(), m_groundLabel = named(dataLabel(QStringLiteral("--")), "groundValue"));
    surfaceForm->addRow(addCaption(QT_TR_NOOP("升降配平:")),
                        m_elevatorTrimLabel = named(dataLabel(QStringLiteral("--")), "elevatorTrimValue"));
    surfaceForm->addRow(addCaption(QT_TR_NOOP("方向配平:")),
                        m_rudderTrimLabel = named(dataLabel(QStringLiteral("--")), "rudderTrimValue"));
    surfaceForm->addRow(addCaption(QT_TR_NOOP("副翼配平:")),
                        m_aileronTrimLabel = named(dataLabel(QStringLiteral("--")), "aileronTrimValue"));
    m_surface = new ControlSurfaceWidget;
    surfaceForm->addRow(addCaption(QT_TR_NOOP("可视化:")), m_surface);
    row2->addWidget(surfaces, 0);

    QGroupBox* engines = addGroup(QT_TR_NOOP("引擎参数"));
    auto* engineRows = new QVBoxLayout(engines);
    engineRows->setSpacing(2);
    // The header and each engine line are separate layouts, so the columns line up only roughly
    // and only while both use the same stretch factors: 0, 1, 1, 1, 1, 2. Change them together.
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("#")), 0);
    header->addWidget(addCaption(QT_TR_NOOP("状态")), 1);
    header->addWidget(new QLabel(QStringLiteral("N1")), 1);
    header->addWidget(new QLabel(QStringLiteral("EGT")), 1);
    header->addWidget(new QLabel(QStringLiteral("FF")), 1);
    header->addWidget(addCaption(QT_TR_NOOP("油门")), 2);
    engineRows->addLayout(header);
    // Four lines are built whatever the aircraft has. The array counts from 0 but the shown number
    // and the object names from 1: m_engines[0] is line "1", with labels such as "engine1N1".
    for (int n = 0; n < 4; ++n) {
        EngineRow& engine = m_engines[n];
        const QString prefix = QStringLiteral("engine%1").arg(n + 1);
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QString::number(n + 1)), 0);
        engine.state = dataLabel(QStringLiteral("--"));
        engine.n1 = dataLabel(QStringLiteral("--"));
        engine.egt = dataLabel(QStringLiteral("--"));
        engine.fuelFlow = dataLabel(QStringLiteral("--"));
        engine.state->setObjectName(prefix + QStringLiteral("State"));
        engine.n1->setObjectName(prefix + QStringLiteral("N1"));
        engine.egt->setObjectName(prefix + QStringLiteral("Egt"));
        engine.fuelFlow->setObjectName(prefix + QStringLiteral("FuelFlow"));
        engine.throttle = new QProgressBar;
        engine.throttle->setObjectName(prefix + QStringLiteral("Throttle"));
        engine.throttle->setRange(0, 100);
        engine.throttle->setMaximumHeight(12);
        engine.throttle->setFormat(QStringLiteral("%p%"));
        // An explicit hide outlasts the showing of the page, so no empty bar appears before
        // something shows it.
        engine.throttle->hide();
        line->addWidget(engine.state, 1);
        line->addWidget(engine.n1, 1);
        line->addWidget(engine.egt, 1);
        line->addWidget(engine.fuelFlow, 1);
        line->addWidget(engine.throttle, 2);
        engineRows->addLayout(line);
    }
    row2->addWidget(engines, 1);

    m_radioGroup = addGroup(QT_TR_NOOP("频率调谐"));
    auto* radio = new QVBoxLayout(m_radioGroup);
    radio->setContentsMargins(6, 8, 6, 6);
    radio->setSpacing(4);
    buildRadioGroup(radio);
    row2->addWidget(m_radioGroup, 0);

    // Row 3: positioning and fuel, each a vertical column of its own controls.
    m_positionGroup = addGroup(QT_TR_NOOP("飞机定位"));
    // A layout constructed with the group as its parent is installed on that group and owned by
    // it.
    buildPositionGroup(new QVBoxLayout(m_positionGroup));
    row3->addWidget(m_positionGroup, 1);
    m_fuelGroup = addGroup(QT_TR_NOOP("油量与载重"));
    buildFuelGroup(new QVBoxLayout(m_fuelGroup));
    row3->addWidget(m_fuelGroup, 1);
}

// Empties a layout for refilling; the layout passed in survives. takeAt only detaches an item, so
// each one is deleted here. A nested layout is its own item: the recursion empties it first, then
// the delete below removes it. Spacers need nothing more than that delete.
void AircraftTab::discardLayoutItems(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, which lets a widget be discarded from within its
            // own signal. Until then it is still a child of the page, so it is hidden at once.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            discardLayoutItems(nested);
        }
        delete item;
    }
}

// May be called again with the same dispatcher, another one or null. The position and fuel helpers
// are given the pointer too, so that they never act through a different dispatcher than the page;
// null reaches them as well before the early return.
void AircraftTab::setDispatcher(SimOperationDispatcher* dispatcher)
{
    if (m_dispatcher && m_dispatcher != dispatcher)
        disconnect(m_dispatcher, nullptr, this, nullptr);
    m_dispatcher = dispatcher;
    if (m_positionAircraft)
        m_positionAircraft->dispatcher = dispatcher;
    if (m_fuelManager)
        m_fuelManager->dispatcher = dispatcher;
    if (!dispatcher)
        return;
    dispatcher->showActingOn(m_actingOn);
    // The unique connections matter when the same dispatcher is set twice: the disconnect above is
    // skipped then, and a plain connect would run each slot twice per signal.
    connect(dispatcher, &SimOperationDispatcher::targetChanged, this, &AircraftTab::showChosenAircraft,
            Qt::UniqueConnection);
    // Only the chosen student's records reach the page; every other agent's are ignored.
    connect(dispatcher, &SimOperationDispatcher::chosenAgentUpdated, this, &AircraftTab::updateDataFromRemote,
            Qt::UniqueConnection);
    // A simulator that comes, goes or is replaced (X-Plane 11 by 12) may take other operations.
    connect(dispatcher, &SimOperationDispatcher::localLinkChanged, this, &AircraftTab::updateAvailability,
            Qt::UniqueConnection);
    // The signals report later changes only, so the aircraft already chosen has to be drawn now.
    showChosenAircraft();
}

void AircraftTab::showChosenAircraft()
{
    // Clearing comes first, so an aircraft with no data yet shows blanks instead of the previous
    // one's figures.
    clearShownValues();
    if (!m_dispatcher)
        return;
    const ActedOnAircraft acted = m_dispatcher->actedOn();
    // Set before the updates below, so that they run in the mode of the new target.
    m_remoteMode = acted.isAgent;
    if (acted.isAgent)
        updateDataFromRemote(acted.agent);
    else if (acted.known)
        updateData(acted.local);
    updateAvailability();
}

void AircraftTab::updateAvailability()
{
    updateAutopilotAvailability();
    updateFuelAvailability();
}

// A missing dispatcher counts as no simulator, which spares callers a null test of their own.
SimNames::Availability AircraftTab::availability(const SimOperation& op) const
{
    return m_dispatcher ? m_dispatcher->availability(op) : SimNames::Availability::NoSimulator;
}

SimOperationDispatcher* AircraftTab::dispatcher() const
{
    return m_dispatcher;
}

NavDataProvider* AircraftTab::navData() const
{
    return m_navData;
}

PositionAircraft* AircraftTab::positionAircraft() const
{
    return m_positionAircraft;
}

FuelManager* AircraftTab::fuelManager() const
{
    return m_fuelManager;
}

void AircraftTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The completers are set up at the first show that finds navigation data, and once only. A
    // show without the data leaves the flag unset, so a later one tries again.
    if (!m_completersReady && m_navData) {
        m_completersReady = true;
        initCompleters();
    }
}

void AircraftTab::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed. The base class still gets it
    // afterwards.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Texts written by the refreshes follow the language at the next refresh.
void AircraftTab::retranslateUi()
{
    if (m_dispatcher)
        m_actingOn->setText(m_dispatcher->actingOn());
    updateAvailability();
    // The stored source text is translated again, not the text on display, because a translated
    // title is no longer a key that tr can look up.
    for (const auto& group : std::as_const(m_groupTitles))
        group.first->setTitle(tr(group.second));
    for (const auto& caption : std::as_const(m_captions))
        caption.first->setText(tr(caption.second));
    // The pin stays outside tr, so the translation key is the bare word.
    m_locateButton->setText(QStringLiteral("📍 ") + tr("定位"));
    m_freezeBox->setText(tr("冻结油量"));
    // The button is found by its object name, and skipped when no such child exists.
    if (auto* apply = findChild<QPushButton*>(QStringLiteral("applyPresetButton")))
        apply->setText(tr("应用"));
    m_deleteButton->setText(tr("删除"));
    m_loadPayloadButton->setText(tr("加载载重"));
    // The fuel lines again in the new language: the fuel manager's figures, or "--" before any.
    if (m_fuelManager && !m_fuelManager->tanks.isEmpty()) {
        onFuelLoaded(m_fuelManager->totalCurrent(), m_fuelManager->fuelPercent());
    } else {
        m_totalLabel->setText(tr("总计: --"));
        m_emptyWeightLabel->setText(tr("空重: -- kg"));
        m_fuelWeightLabel->setText(tr("燃油: -- kg"));
        m_grossWeightLabel->setText(tr("总重: -- kg"));
    }
    m_payloadActsLocally->setText(SimOperationDispatcher::actingLocally());
    // Created as "保存"; after a language change the button names what it saves.
    m_saveButton->setText(tr("保存预设"));
    if (m_waitingLabel)
        m_waitingLabel->setText(tr("等待模拟器连接..."));
    // The modes are recognised by their text in the current language, so the list follows it.
    fillModeBox();
}
