// The aircraft page's positioning group: an airport, one of its runways and a mode are gathered
// here and handed to the positioning service, which does the geometry and the sending and answers
// with the texts shown in the status line.
#include "pages/aircrafttab.h"

#include "navdata/navdataprovider.h"
#include "navdata/navtexts.h"
#include "services/positionaircraft.h"
#include "sim/simoperationdispatcher.h"

#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The kind decides which controls updateParamRow builds and which service call locate makes. The
// three final modes share one kind and differ in their distance.
enum class Kind { Runway, Final, Pattern, Vectors, Gate, Free };

struct Mode
{
    const char* name;
    Kind kind;
    double finalNm; // final modes only
};

// In the mode box's order; a mode is recognised by its text in the current language.
const Mode modes[] = {
    {QT_TRANSLATE_NOOP("AircraftTab", "跑道起飞"), Kind::Runway, 0},
    {QT_TRANSLATE_NOOP("AircraftTab", "短五边 (3nm)"), Kind::Final, 3},
    {QT_TRANSLATE_NOOP("AircraftTab", "长五边 (10nm)"), Kind::Final, 10},
    {QT_TRANSLATE_NOOP("AircraftTab", "15nm 进近"), Kind::Final, 15},
    {QT_TRANSLATE_NOOP("AircraftTab", "起落航线"), Kind::Pattern, 0},
    {QT_TRANSLATE_NOOP("AircraftTab", "Vectors 引导"), Kind::Vectors, 0},
    {QT_TRANSLATE_NOOP("AircraftTab", "停机位"), Kind::Gate, 0},
    {QT_TRANSLATE_NOOP("AircraftTab", "自由坐标"), Kind::Free, 0},
};

// The pattern box's entries and the leg each one sends, by index.
const struct
{
    const char* entry;
    // Sent to the service untranslated, so the language of the entry does not matter: index 3
    // shows "Base 右" in translation and sends "base_right".
    const char* leg;
} legs[] = {
    {QT_TRANSLATE_NOOP("AircraftTab", "Downwind 左"), "downwind_left"},
    {QT_TRANSLATE_NOOP("AircraftTab", "Downwind 右"), "downwind_right"},
    {QT_TRANSLATE_NOOP("AircraftTab", "Base 左"), "base_left"},
    {QT_TRANSLATE_NOOP("AircraftTab", "Base 右"), "base_right"},
    {QT_TRANSLATE_NOOP("AircraftTab", "Crosswind 左"), "crosswind_left"},
    {QT_TRANSLATE_NOOP("AircraftTab", "Crosswind 右"), "crosswind_right"},
};

// Fixed arguments of the service calls: glide-path extra height, pattern height above the field
// and pattern distance, vectors distance from the threshold and intercept angle.
constexpr double FinalExtraHeightFt = 0;
constexpr double PatternHeightFt = 1000;
constexpr double PatternDistanceNm = 1;
constexpr double VectorsDistanceNm = 10;
constexpr double VectorsInterceptDeg = 30;

// Written as an exclusion: a kind added to the enum counts as needing a runway until it is named
// here. updateParamRow shows the runway row by this answer, and locate checks the chosen runway
// entry by it.
bool usesRunway(Kind kind)
{
    return kind != Kind::Gate && kind != Kind::Free;
}

// Lookups and comparisons work on this form: " zbaa " becomes "ZBAA". Trimming comes before the
// four-character checks, so a stray space neither completes a code nor spoils one.
QString normalisedCode(const QString& text)
{
    return text.trimmed().toUpper();
}

} // namespace

// Creates the controls first, calls updateParamRow once by hand and connects the signals last, so
// no slot runs against a control that does not exist yet. updateParamRow needs the airport box,
// the filled mode box, the runway row and the parameter layout.
void AircraftTab::buildPositionGroup(QVBoxLayout* column)
{
    auto* controls = new QHBoxLayout;
    m_icaoBox = new QComboBox;
    m_icaoBox->setObjectName(QStringLiteral("icaoBox"));
    // Must come before the placeholder: a combo box has no line edit until it is editable, and
    // lineEdit() returns null.
    m_icaoBox->setEditable(true);
    m_icaoBox->lineEdit()->setPlaceholderText(tr("ICAO"));
    m_icaoBox->setMaximumWidth(100);
    controls->addWidget(m_icaoBox);
    controls->addWidget(addCaption(QT_TR_NOOP("模式:")));
    m_modeBox = new QComboBox;
    m_modeBox->setObjectName(QStringLiteral("modeBox"));
    m_modeBox->setFixedWidth(140);
    fillModeBox();
    controls->addWidget(m_modeBox);
    m_locateButton = new QPushButton(QStringLiteral("📍 ") + tr("定位"));
    m_locateButton->setObjectName(QStringLiteral("locateButton"));
    m_locateButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #2980b9; color: white; padding: 6px 14px; font-weight: bold; }"));
    controls->addWidget(m_locateButton);
    controls->addStretch();
    column->addLayout(controls);

    m_runwayRow = new QWidget;
    m_runwayRow->setObjectName(QStringLiteral("runwayRow"));
    auto* runwayLayout = new QHBoxLayout(m_runwayRow);
    runwayLayout->setContentsMargins(0, 0, 0, 0);
    runwayLayout->addWidget(addCaption(QT_TR_NOOP("跑道:")));
    m_runwayBox = new QComboBox;
    m_runwayBox->setObjectName(QStringLiteral("runwayBox"));
    // As wide as its longest entry ("07C 70° (3989 m)").
    m_runwayBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    runwayLayout->addWidget(m_runwayBox);
    m_runwayLine = new QLabel;
    m_runwayLine->setObjectName(QStringLiteral("runwayLine"));
    m_runwayLine->setStyleSheet(QStringLiteral("font-size: 10px; color: #8899aa;"));
    m_runwayLine->setWordWrap(true);
    runwayLayout->addWidget(m_runwayLine, 1);
    column->addWidget(m_runwayRow);

    auto* paramWidget = new QWidget;
    paramWidget->setObjectName(QStringLiteral("paramRow"));
    m_paramRow = new QHBoxLayout(paramWidget);
    m_paramRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(paramWidget);

    m_positionStatus = new QLabel;
    m_positionStatus->setObjectName(QStringLiteral("positionStatus"));
    m_positionStatus->setStyleSheet(QStringLiteral("color: #27ae60; font-weight: bold;"));
    column->addWidget(m_positionStatus);

    updateParamRow();

    connect(m_icaoBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        refreshGates(text);
        refreshRunways(text);
    });
    // Also fires while fillRunwayBox works: clearing a filled box reports index -1 and the first
    // added entry reports index 0, which is how the details line follows a refill.
    connect(m_runwayBox, &QComboBox::currentIndexChanged, this, &AircraftTab::refreshRunwayLine);
    connect(m_modeBox, &QComboBox::currentIndexChanged, this, &AircraftTab::updateParamRow);
    // The locate request goes out before the positioning, so the map can follow at once.
    connect(m_locateButton, &QPushButton::clicked, this, &AircraftTab::locateAircraft);
    connect(m_locateButton, &QPushButton::clicked, this, &AircraftTab::locate);
}

// Fills the mode box in the current language and keeps the chosen mode; the parameter row keeps
// its controls, since the mode did not change.
void AircraftTab::fillModeBox()
{
    const int index = m_modeBox->currentIndex();
    // Without this, clear() and the first addItem() would report index changes, and updateParamRow
    // would throw away the coordinates or choices already entered.
    const QSignalBlocker blocker(m_modeBox);
    m_modeBox->clear();
    for (const Mode& mode : modes)
        m_modeBox->addItem(tr(mode.name));
    m_modeBox->setCurrentIndex(index < 0 ? 0 : index);
}

// Returns the index into modes, or -1 when the text matches no entry, as can happen after a
// language change until fillModeBox has run. updateParamRow then shows the plain runway layout and
// locate sends nothing.
int AircraftTab::currentMode() const
{
    const QString text = m_modeBox->currentText();
    for (int i = 0; i < int(std::size(modes)); ++i) {
        if (text == tr(modes[i].name))
            return i;
    }
    return -1;
}

QString AircraftTab::airportCode() const
{
    return normalisedCode(m_icaoBox->currentText());
}

// Moves the runwaysReady connection from the old provider to the new one; null detaches. The
// runway box is not refilled here; it follows the next edit of the code or the next runwaysReady
// for it.
void AircraftTab::setNavData(NavDataProvider* navData)
{
    if (m_navData)
        disconnect(m_navData, &NavDataProvider::runwaysReady, this, nullptr);
    m_navData = navData;
    if (navData)
        connect(navData, &NavDataProvider::runwaysReady, this, &AircraftTab::onRunwaysReady);
}

// Results come back through the two signals rather than return values, so locate ends without
// knowing the outcome and showPositionOutcome writes it. Null detaches the old service and leaves
// locate without effect.
void AircraftTab::setPositionAircraft(PositionAircraft* positionAircraft)
{
    if (m_positionAircraft)
        disconnect(m_positionAircraft, nullptr, this, nullptr);
    m_positionAircraft = positionAircraft;
    if (!positionAircraft)
        return;
    positionAircraft->dispatcher = m_dispatcher.data();
    connect(positionAircraft, &PositionAircraft::positionSet, this,
            [this](const QString& message) { showPositionOutcome(QStringLiteral("✅"), message); });
    connect(positionAircraft, &PositionAircraft::positionFailed, this,
            [this](const QString& message) { showPositionOutcome(QStringLiteral("❌"), message); });
}

// Success and failure share the green style; only the mark differs.
void AircraftTab::showPositionOutcome(const QString& mark, const QString& message)
{
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the service's
    // message is shown as it is.
    m_positionStatus->setText(QStringLiteral("%1 %2").arg(mark, message));
}

// Keeps the first record of an ident and the provider's order: 07L, 25R, 07L gives 07L, 25R. The
// runway box's indexes count in this list, so refreshRunwayLine and locate must pass their runways
// through here too before indexing.
QList<RunwayRecord> AircraftTab::distinctRunways(const QList<RunwayRecord>& runways)
{
    QList<RunwayRecord> out;
    QSet<QString> listed;
    for (const RunwayRecord& runway : runways) {
        if (listed.contains(runway.ident))
            continue;
        listed.insert(runway.ident);
        out.append(runway);
    }
    return out;
}

QString AircraftTab::runwayEntryText(const RunwayRecord& runway)
{
    return QStringLiteral("%1 %2° (%3)")
        .arg(runway.ident, QString::number(runway.heading, 'f', 0), navtexts::runwayLengthText(runway.length));
}

QString AircraftTab::runwayDetails(const RunwayRecord& runway)
{
    QStringList parts{navtexts::runwayLengthText(runway.length) + QStringLiteral(" × ")
                      + navtexts::runwayWidthText(runway)};
    if (!runway.surface.isEmpty())
        parts << navtexts::runwaySurfaceText(runway.surface);
    if (runway.ilsFreq > 0)
        parts << QStringLiteral("ILS %1 %2").arg(QString::number(runway.ilsFreq, 'f', 2), runway.ilsIdent);
    if (!runway.reciprocalIdent.isEmpty())
        parts << tr("反跑道: %1").arg(runway.reciprocalIdent);
    return parts.join(QStringLiteral(" | "));
}

// Each entry carries its runway's ident, so a positioning can tell whether the airport's list
// still holds the runway the entry was made for.
void AircraftTab::fillRunwayBox(const QString& code)
{
    m_runwayBox->clear();
    if (!m_navData)
        return;
    for (const RunwayRecord& runway : distinctRunways(m_navData->runways(code)))
        m_runwayBox->addItem(runwayEntryText(runway), runway.ident);
}

// Until the code is complete the lists of the last airport stay.
void AircraftTab::refreshRunways(const QString& text)
{
    const QString code = normalisedCode(text);
    if (code.size() != 4)
        return;
    if (m_navData)
        m_navData->requestRunways(code);
    m_runwayLine->clear();
    fillRunwayBox(code);
}

// Like the runways, the gates of the last airport stay while a code is being typed.
void AircraftTab::refreshGates(const QString& text)
{
    const QString code = normalisedCode(text);
    if (!m_gateBox || code.size() != 4)
        return;
    m_gateBox->clear();
    if (!m_navData)
        return;
    for (const ParkingRecord& parking : m_navData->parkings(code))
        m_gateBox->addItem(parking.name);
}

// The online service's runways arrive later than the typed code; other airports' are ignored.
void AircraftTab::onRunwaysReady(const QString& icao)
{
    // The comparison is exact and airportCode() gives upper case, so the provider has to report
    // the code in upper case as well.
    if (airportCode() == icao)
        fillRunwayBox(icao);
}

// Reads the list again for the code now in the box, which may already be another airport's while
// the entries are still the last one's; an index past that list clears the line instead of reading
// beyond it.
void AircraftTab::refreshRunwayLine(int index)
{
    if (!m_navData || index < 0) {
        m_runwayLine->clear();
        return;
    }
    const QList<RunwayRecord> runways = distinctRunways(m_navData->runways(airportCode()));
    if (index >= runways.size())
        m_runwayLine->clear();
    else
        m_runwayLine->setText(runwayDetails(runways.at(index)));
}

void AircraftTab::updateParamRow()
{
    discardLayoutItems(m_paramRow);
    // The pointers are emptied before building, because refreshGates and locate take a null
    // pointer to mean that the control is not shown.
    m_patternBox = nullptr;
    m_vectorsBox = nullptr;
    m_gateBox = nullptr;
    m_latBox = nullptr;
    m_lonBox = nullptr;
    m_altBox = nullptr;
    m_hdgBox = nullptr;

    const int mode = currentMode();
    const bool runwayShown = mode < 0 || usesRunway(modes[mode].kind);
    m_runwayRow->setVisible(runwayShown);
    switch (mode < 0 ? Kind::Runway : modes[mode].kind) {
    case Kind::Pattern:
        m_paramRow->addWidget(new QLabel(tr("起落航线:")));
        m_patternBox = new QComboBox;
        m_patternBox->setObjectName(QStringLiteral("patternBox"));
        m_patternBox->setFixedWidth(150);
        for (const auto& leg : legs)
            m_patternBox->addItem(tr(leg.entry));
        m_paramRow->addWidget(m_patternBox);
        break;
    case Kind::Vectors:
        m_paramRow->addWidget(new QLabel(QStringLiteral("Vectors:")));
        m_vectorsBox = new QComboBox;
        m_vectorsBox->setObjectName(QStringLiteral("vectorsBox"));
        m_vectorsBox->setFixedWidth(80);
        // locate reads this box by index: 0 is sent as "right", anything else as "left".
        // Reordering the entries would swap the sides.
        m_vectorsBox->addItems({tr("右侧"), tr("左侧")});
        m_paramRow->addWidget(m_vectorsBox);
        break;
    case Kind::Gate:
        m_paramRow->addWidget(new QLabel(tr("停机位:")));
        m_gateBox = new QComboBox;
        m_gateBox->setObjectName(QStringLiteral("gateBox"));
        m_gateBox->setMinimumWidth(200);
        m_paramRow->addWidget(m_gateBox);
        // Changing the mode leaves the airport text as it is and sends no text signal, so the new
        // box has to be filled here; an incomplete code leaves it empty.
        refreshGates(m_icaoBox->currentText());
        break;
    case Kind::Free: {
        const struct
        {
            const char* caption;
            const char* name;
            double minimum;
            double maximum;
            int decimals;
            double step;
            const char* suffix;
            int width;
            QPointer<QDoubleSpinBox> AircraftTab::*box;
        } coordinates[] = {
            {"LAT:", "latBox", -90, 90, 5, 0.001, "", 100, &AircraftTab::m_latBox},
            {"LON:", "lonBox", -180, 180, 5, 0.001, "", 100, &AircraftTab::m_lonBox},
            {"ALT:", "altBox", 0, 60000, 0, 100, " ft", 90, &AircraftTab::m_altBox},
            {"HDG:", "hdgBox", 0, 360, 1, 5, " °", 80, &AircraftTab::m_hdgBox},
        };
        for (const auto& c : coordinates) {
            auto* box = new QDoubleSpinBox;
            box->setObjectName(QLatin1String(c.name));
            box->setRange(c.minimum, c.maximum);
            // For latitude and longitude, five decimals resolve 0.00001°, about 1.1 m of latitude;
            // Qt's default of two would round to about 1.1 km.
            box->setDecimals(c.decimals);
            box->setSingleStep(c.step);
            box->setSuffix(QString::fromUtf8(c.suffix));
            box->setFixedWidth(c.width);
            box->setValue(0);
            m_paramRow->addWidget(new QLabel(QLatin1String(c.caption)));
            m_paramRow->addWidget(box);
            this->*c.box = box;
        }
        break;
    }
    case Kind::Runway:
    case Kind::Final:
        break;
    }
    m_paramRow->addStretch();
}

// Collects the input in stages and leaves at the first one that fails: service and provider,
// airport code, airport record, runways, mode, runway entry, then the mode's own controls. The
// airport and its runways are required before the mode is looked at, so gate and free positions
// need them too.
void AircraftTab::locate()
{
    if (!m_positionAircraft || !m_navData)
        return;
    const QString code = airportCode();
    if (code.isEmpty())
        return;
    const AirportRecord airport = m_navData->airport(code);
    if (airport.icao.isEmpty()) {
        m_positionStatus->setText(QStringLiteral("❌ ") + tr("未找到机场 %1").arg(code));
        return;
    }
    const QList<RunwayRecord> runways = distinctRunways(m_navData->runways(code));
    if (runways.isEmpty()) {
        m_positionStatus->setText(QStringLiteral("❌ ") + tr("无跑道数据"));
        return;
    }
    const int mode = currentMode();
    if (mode < 0)
        return;
    const Kind kind = modes[mode].kind;

    // Stands in when the runway box is empty, since the provider may by now have runways that the
    // box does not show yet. Gate and free modes do not read it.
    RunwayRecord runway = runways.first();
    // Valid only against the distinct list the box was built from. If entry 1 was made for 25R and
    // the list now holds 07R there, the stored ident differs and nothing is sent.
    const int entry = m_runwayBox->currentIndex();
    if (usesRunway(kind) && entry >= 0) {
        // An entry made from an older list of the airport may name another runway now: the box
        // is filled afresh and the user picks again.
        if (entry >= runways.size() || runways.at(entry).ident != m_runwayBox->itemData(entry).toString()) {
            fillRunwayBox(code);
            m_positionStatus->clear();
            return;
        }
        runway = runways.at(entry);
    }
    // Cleared before the call, since the service may answer while it runs and clearing afterwards
    // would wipe that answer.
    m_positionStatus->clear();

    PositionAircraft* service = m_positionAircraft;
    const double elevation = airport.elevation;
    switch (kind) {
    case Kind::Runway:
        service->positionAtRunway(code, runway.lat, runway.lon, runway.heading, elevation);
        break;
    case Kind::Final:
        service->positionAtFinal(code, runway.lat, runway.lon, runway.heading, elevation, modes[mode].finalNm,
                                 FinalExtraHeightFt);
        break;
    case Kind::Pattern: {
        if (!m_patternBox)
            return;
        const int leg = m_patternBox->currentIndex();
        if (leg < 0 || leg >= int(std::size(legs)))
            return;
        service->positionAtPattern(code, runway.lat, runway.lon, runway.heading, elevation,
                                   QLatin1String(legs[leg].leg), PatternHeightFt, PatternDistanceNm);
        break;
    }
    case Kind::Vectors:
        if (!m_vectorsBox)
            return;
        service->positionAtVectors(code, runway.lat, runway.lon, runway.heading, elevation,
                                   m_vectorsBox->currentIndex() == 0 ? QStringLiteral("right") : QStringLiteral("left"),
                                   VectorsDistanceNm, VectorsInterceptDeg);
        break;
    case Kind::Gate:
        if (!m_gateBox || m_gateBox->count() == 0) {
            m_positionStatus->setText(QStringLiteral("❌ ") + tr("该机场无停机位数据"));
            return;
        }
        service->positionAtGate(code, m_gateBox->currentText());
        break;
    case Kind::Free:
        if (!m_latBox || !m_lonBox || !m_altBox || !m_hdgBox)
            return;
        service->positionAt(m_latBox->value(), m_lonBox->value(), m_altBox->value(), m_hdgBox->value());
        break;
    }
}

// Takes a snapshot of the airport list, so it has to run after the provider is set and its
// airports are loaded; it also needs the combo box that buildPositionGroup creates.
void AircraftTab::initCompleters()
{
    if (!m_navData)
        return;
    QStringList idents;
    for (const AirportRecord& airport : m_navData->airports())
        idents << airport.icao;
    auto* completer = new QCompleter(idents, this);
    completer->setObjectName(QStringLiteral("icaoCompleter"));
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(20);
    m_icaoBox->setCompleter(completer);
}
