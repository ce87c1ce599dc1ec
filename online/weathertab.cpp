/*
 * Shows a station's decoded report beside the weather the simulator has, and sends the values in
 * its controls to the simulator. A fetched report passes through onMetarReceived(), which fills
 * the decoded lines and then the controls, with copyClouds() handling the cloud rows. Nothing is
 * injected until the user presses the inject button or a preset; both end in inject(), which reads
 * the controls back. The cloud rows, m_keepClouds, m_stationElevationFt and the cloud note
 * describe one state and have to change together.
 */
#include "online/weathertab.h"

#include "core/wheelguard.h"
#include "navdata/navdataprovider.h"
#include "online/weatherservice.h"
#include "sim/simoperationdispatcher.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The positions matter: presets store an index into this list, copyClouds() looks a coverage up in
// it, and inject() takes index 0 (SKC) as no layer.
const QStringList cloudTypes{QStringLiteral("SKC"), QStringLiteral("FEW"), QStringLiteral("SCT"),
                             QStringLiteral("BKN"), QStringLiteral("OVC")};

// The range is set before the value because a spin box clamps what it is given: with its default
// upper limit of 99, a QNH of 1013 would be cut down.
QSpinBox* spinBox(const char* name, int minimum, int maximum, int value, const QString& suffix)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// The dashes stand until the first report or simulator reading replaces them.
QLabel* valueLabel(const char* name)
{
    auto* label = new QLabel(QStringLiteral("--"));
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// Name, wind direction, speed, gust, visibility, temperature, dew point, QNH, precipitation,
// turbulence, cloud 1 type index, cloud 1 base.
const WeatherTab::Preset WeatherTab::presets[6] = {
    {"VFR", false, 360, 5, 0, 9999, 22, 17, 1013, 0, 0.0, 0, 5000},
    {"MVFR", false, 270, 12, 0, 8000, 18, 13, 1010, 0, 0.0, 2, 2500},
    {"IFR", false, 310, 18, 0, 2500, 14, 9, 1005, 1, 0.2, 4, 800},
    {"LIFR", false, 200, 8, 0, 800, 10, 5, 1002, 1, 0.3, 4, 200},
    {QT_TRANSLATE_NOOP("WeatherTab", "雷暴"), true, 240, 35, 45, 1000, 8, 3, 998, 1, 0.7, 4, 500},
    {QT_TRANSLATE_NOOP("WeatherTab", "强风"), true, 90, 35, 0, 9999, 20, 15, 1015, 0, 0.4, 1, 3000},
};

WeatherTab::WeatherTab(QWidget* parent)
    : QWidget(parent)
{
    WheelGuard::install();
    buildUi();
    // Started after buildUi(), so the labels exist when the timer fires. Until a dispatcher is
    // set, each tick returns without touching them.
    m_simTimer = new QTimer(this);
    m_simTimer->setObjectName(QStringLiteral("simulatorWeatherTimer"));
    connect(m_simTimer, &QTimer::timeout, this, &WeatherTab::refreshSimulatorWeather);
    m_simTimer->start(2000);
}

// Keeps the untranslated source beside the label so that retranslateUi() can translate it again.
// The list stores the bare pointer, so the source has to outlive the tab, as a string literal
// does.
QLabel* WeatherTab::translatedLabel(const char* source)
{
    auto* label = new QLabel(tr(source));
    m_translated.append({label, source});
    return label;
}

// Builds the page from top to bottom inside a scroll area. Widgets made here without a parent get
// one when their layout is installed or they are added to it. Texts that must follow a language
// change go through translatedLabel() or the two lambdas below, which enter them in m_translated.
void WeatherTab::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    // Left empty here; the dispatcher supplies its text once setDispatcher() hands the label over.
    m_actingOn = new QLabel(content);
    layout->addWidget(m_actingOn);

    const auto button = [this](const char* source, const char* name) {
        auto* b = new QPushButton(tr(source));
        b->setObjectName(QLatin1String(name));
        m_translated.append({b, source});
        return b;
    };
    const auto group = [this](const char* source) {
        auto* g = new QGroupBox(tr(source));
        m_translated.append({g, source});
        return g;
    };

    // Lookup.
    auto* lookup = new QHBoxLayout;
    m_icao = new QLineEdit;
    m_icao->setObjectName(QStringLiteral("icaoEdit"));
    m_icao->setPlaceholderText(tr("ICAO (e.g. ZSPD)"));
    m_icao->setMaxLength(4);
    m_icao->setMaximumWidth(200);
    connect(m_icao, &QLineEdit::returnPressed, this, &WeatherTab::onFetch);
    QPushButton* fetch = button(QT_TR_NOOP("查询"), "fetchButton");
    connect(fetch, &QPushButton::clicked, this, &WeatherTab::onFetch);
    QPushButton* refresh = button(QT_TR_NOOP("刷新"), "refreshButton");
    // With an empty field this button does nothing, whereas the fetch button and Enter go on to
    // onFetch(), which asks for a four-character code.
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (!m_icao->text().trimmed().isEmpty())
            onFetch();
    });
    lookup->addWidget(m_icao);
    lookup->addWidget(fetch);
    lookup->addWidget(refresh);
    lookup->addStretch();
    layout->addLayout(lookup);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setStyleSheet(QStringLiteral("color: gray;"));
    layout->addWidget(m_status);

    // What the simulator reports.
    QGroupBox* simGroup = group(QT_TR_NOOP("当前模拟器天气"));
    auto* simGrid = new QGridLayout(simGroup);
    m_simWind = valueLabel("simWindValue");
    m_simVisibility = valueLabel("simVisibilityValue");
    m_simTemperature = valueLabel("simTemperatureValue");
    m_simQnh = valueLabel("simQnhValue");
    simGrid->addWidget(translatedLabel(QT_TR_NOOP("风:")), 0, 0);
    simGrid->addWidget(m_simWind, 0, 1);
    simGrid->addWidget(translatedLabel(QT_TR_NOOP("能见度:")), 0, 2);
    simGrid->addWidget(m_simVisibility, 0, 3);
    simGrid->addWidget(translatedLabel(QT_TR_NOOP("温度:")), 1, 0);
    simGrid->addWidget(m_simTemperature, 1, 1);
    simGrid->addWidget(translatedLabel(QT_TR_NOOP("QNH:")), 1, 2);
    simGrid->addWidget(m_simQnh, 1, 3);
    layout->addWidget(simGroup);

    // The report as fetched.
    auto* rawGroup = new QGroupBox(QStringLiteral("METAR"));
    auto* rawLayout = new QVBoxLayout(rawGroup);
    m_raw = valueLabel("rawMetar");
    m_raw->setWordWrap(true);
    m_raw->setStyleSheet(QStringLiteral("font-family: Monospace; font-size: 13px;"));
    rawLayout->addWidget(m_raw);
    layout->addWidget(rawGroup);

    // The report decoded.
    QGroupBox* decodedGroup = group(QT_TR_NOOP("METAR 解码"));
    auto* decodedGrid = new QGridLayout(decodedGroup);
    m_decodedWind = valueLabel("decodedWind");
    m_decodedVisibility = valueLabel("decodedVisibility");
    m_decodedClouds = valueLabel("decodedClouds");
    m_decodedClouds->setWordWrap(true);
    m_decodedTemperature = valueLabel("decodedTemperature");
    m_decodedQnh = valueLabel("decodedQnh");
    m_decodedWeather = valueLabel("decodedWeather");
    // The order of the pairs is the order of the grid rows. The sources are marked for translation
    // here, because tr() later sees just a variable.
    const QList<QPair<const char*, QLabel*>> decodedRows{
        {QT_TR_NOOP("风:"), m_decodedWind},         {QT_TR_NOOP("能见度:"), m_decodedVisibility},
        {QT_TR_NOOP("云:"), m_decodedClouds},       {QT_TR_NOOP("温度:"), m_decodedTemperature},
        {QT_TR_NOOP("QNH:"), m_decodedQnh},         {QT_TR_NOOP("天气现象:"), m_decodedWeather}};
    for (int row = 0; row < decodedRows.size(); ++row) {
        decodedGrid->addWidget(translatedLabel(decodedRows[row].first), row, 0);
        decodedGrid->addWidget(decodedRows[row].second, row, 1);
    }
    layout->addWidget(decodedGroup);

    // The weather to inject.
    QGroupBox* injectGroup = group(QT_TR_NOOP("天气注入控制"));
    auto* grid = new QGridLayout(injectGroup);
    grid->setSpacing(4);
    m_windDirection = spinBox("windDirection", 0, 360, 360, QStringLiteral(" °"));
    m_windSpeed = spinBox("windSpeed", 0, 200, 5, QStringLiteral(" kt"));
    m_windGust = spinBox("windGust", 0, 200, 0, QStringLiteral(" kt"));
    // As reported: 9 statute miles are 14,484 m, more than a metric report's 9999.
    m_visibility = spinBox("visibility", 0, 99999, 9999, QStringLiteral(" m"));
    m_temperature = spinBox("temperature", -60, 60, 22, QStringLiteral(" °C"));
    m_dewPoint = spinBox("dewPoint", -60, 60, 15, QStringLiteral(" °C"));
    m_qnh = spinBox("qnh", 900, 1100, 1013, QStringLiteral(" hPa"));
    m_precipitation = new QComboBox;
    m_precipitation->setObjectName(QStringLiteral("precipitation"));
    // A separate method because retranslateUi() has to fill the list again in the new language.
    fillPrecipitationItems();
    m_turbulence = new QDoubleSpinBox;
    m_turbulence->setObjectName(QStringLiteral("turbulence"));
    m_turbulence->setRange(0.0, 1.0);
    m_turbulence->setSingleStep(0.1);
    m_turbulence->setDecimals(1);
    m_turbulence->setValue(0.0);

    grid->addWidget(translatedLabel(QT_TR_NOOP("风向:")), 0, 0);
    grid->addWidget(m_windDirection, 0, 1);
    grid->addWidget(translatedLabel(QT_TR_NOOP("风速:")), 0, 2);
    grid->addWidget(m_windSpeed, 0, 3);
    grid->addWidget(translatedLabel(QT_TR_NOOP("阵风:")), 0, 4);
    grid->addWidget(m_windGust, 0, 5);
    grid->addWidget(translatedLabel(QT_TR_NOOP("能见度:")), 1, 0);
    grid->addWidget(m_visibility, 1, 1, 1, 2);
    grid->addWidget(translatedLabel(QT_TR_NOOP("温度:")), 2, 0);
    grid->addWidget(m_temperature, 2, 1);
    grid->addWidget(translatedLabel(QT_TR_NOOP("露点:")), 2, 2);
    grid->addWidget(m_dewPoint, 2, 3);
    grid->addWidget(translatedLabel(QT_TR_NOOP("QNH:")), 2, 4);
    grid->addWidget(m_qnh, 2, 5);
    grid->addWidget(translatedLabel(QT_TR_NOOP("降水:")), 3, 0);
    grid->addWidget(m_precipitation, 3, 1);
    grid->addWidget(translatedLabel(QT_TR_NOOP("湍流:")), 3, 2);
    grid->addWidget(m_turbulence, 3, 3);

    const char* cloudLabels[3] = {QT_TR_NOOP("云层1:"), QT_TR_NOOP("云层2:"), QT_TR_NOOP("云层3:")};
    const int defaultBases[3] = {5000, 8000, 12000};
    for (int n = 0; n < 3; ++n) {
        CloudRow& row = m_clouds[n];
        row.type = new QComboBox;
        row.type->setObjectName(QStringLiteral("cloud%1Type").arg(n + 1));
        row.type->addItems(cloudTypes);
        // The first row starts as FEW at 5000 ft, the other two as SKC, so their default heights
        // have no effect until a cover is chosen.
        row.type->setCurrentIndex(n == 0 ? 1 : 0);
        row.base = new QSpinBox;
        row.base->setObjectName(QStringLiteral("cloud%1Base").arg(n + 1));
        row.base->setRange(0, 60000);
        row.base->setValue(defaultBases[n]);
        row.base->setSuffix(QStringLiteral(" ft"));
        // Two layers share a grid row, three columns each: layer 1 sits at row 4 column 0, layer 2
        // at row 4 column 3, layer 3 at row 5 column 0.
        const int gridRow = 4 + n / 2;
        const int column = (n % 2) * 3;
        grid->addWidget(translatedLabel(cloudLabels[n]), gridRow, column);
        grid->addWidget(row.type, gridRow, column + 1);
        grid->addWidget(row.base, gridRow, column + 2);
        // Connected after the row has its starting values, so that filling it does not count as
        // someone setting a cloud row; the note label does not exist yet at this point. Later
        // changes made by code do reach cloudRowSet(), just like the user's.
        connect(row.type, &QComboBox::currentIndexChanged, this, &WeatherTab::cloudRowSet);
        connect(row.base, &QSpinBox::valueChanged, this, &WeatherTab::cloudRowSet);
    }
    m_cloudNoteLabel = new QLabel;
    m_cloudNoteLabel->setObjectName(QStringLiteral("cloudNote"));
    m_cloudNoteLabel->setWordWrap(true);
    m_cloudNoteLabel->setVisible(false);
    grid->addWidget(m_cloudNoteLabel, 6, 0, 1, 6);
    QPushButton* injectButton = button(QT_TR_NOOP("注入天气到模拟器"), "injectButton");
    injectButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #2980b9; color: white; padding: 6px 16px; font-weight: bold; }"));
    connect(injectButton, &QPushButton::clicked, this, &WeatherTab::applyInjectionUI);
    grid->addWidget(injectButton, 7, 0, 1, 6);
    layout->addWidget(injectGroup);

    // Presets.
    QGroupBox* presetGroup = group(QT_TR_NOOP("天气预设"));
    auto* presetLayout = new QHBoxLayout(presetGroup);
    // The index is both the object name's number and what the click handler captures; the preset
    // itself is looked up in the static table at the click. Pressing the button fills the controls
    // and injects at once.
    for (int i = 0; i < 6; ++i) {
        const Preset& preset = presets[i];
        auto* b = new QPushButton(preset.translated ? tr(preset.name) : QString::fromLatin1(preset.name));
        b->setObjectName(QStringLiteral("preset%1").arg(i));
        if (preset.translated)
            m_translated.append({b, preset.name});
        connect(b, &QPushButton::clicked, this, [this, i] { applyPreset(presets[i]); });
        presetLayout->addWidget(b);
    }
    layout->addWidget(presetGroup);
    layout->addStretch();
}

// The position of an item is the precipitation code: 0 none, 1 rain, 2 snow, 3 ice.
// WeatherService::precipitationFromGroups() and the presets give these numbers and inject() sends
// the index as it is, so the order must not change.
void WeatherTab::fillPrecipitationItems()
{
    m_precipitation->addItems({tr("无"), tr("雨"), tr("雪"), tr("冰")});
}

void WeatherTab::setWeatherService(WeatherService* service)
{
    m_service = service;
    if (!service)
        return;
    // The unique connections keep a service that is set twice from delivering each report twice.
    connect(service, &WeatherService::metarReceived, this, &WeatherTab::onMetarReceived, Qt::UniqueConnection);
    connect(service, &WeatherService::fetchError, this, &WeatherTab::onFetchError, Qt::UniqueConnection);
}

void WeatherTab::setDispatcher(SimOperationDispatcher* dispatcher)
{
    // Setting the same dispatcher again does nothing, so the label is not handed to it a second
    // time.
    if (dispatcher == m_dispatcher)
        return;
    m_dispatcher = dispatcher;
    if (dispatcher)
        dispatcher->showActingOn(m_actingOn);
}

void WeatherTab::setNavData(NavDataProvider* navData)
{
    // Consulted when the next report arrives; heights already in the cloud rows are not worked out
    // again.
    m_navData = navData;
}

WeatherService* WeatherTab::weatherService() const
{
    return m_service;
}

NavDataProvider* WeatherTab::navData() const
{
    return m_navData;
}

SimOperationDispatcher* WeatherTab::dispatcher() const
{
    return m_dispatcher;
}

void WeatherTab::onFetch()
{
    if (!m_service)
        return;
    // Upper case matters beyond looks: the service caches and signals under the code exactly as it
    // receives it.
    const QString icao = m_icao->text().trimmed().toUpper();
    if (icao.size() != 4) {
        m_status->setText(tr("请输入 4 位 ICAO"));
        return;
    }
    m_status->setText(tr("查询中..."));
    m_service->fetchMetar(icao);
}

void WeatherTab::onMetarReceived(const QString& icao, const MetarData& data)
{
    Q_UNUSED(icao)
    m_status->setText(tr("已更新"));
    m_raw->setText(data.rawText);

    // A group the report left out or wrote as missing is shown as unknown, never as the
    // record's default (calm, 0 °C, 1013 hPa), and leaves its injection control as it was.
    const QString unknown = tr("未知");
    // Variable wind is marked by a negative direction and is tested before the gust, so it shows
    // its speed alone. The controls further down repeat this test, since a negative number is no
    // direction to inject.
    if (!data.windKnown)
        m_decodedWind->setText(unknown);
    else if (data.windDirection < 0)
        m_decodedWind->setText(QStringLiteral("VRB %1 kt").arg(data.windSpeed));
    else if (data.windGust <= 0)
        m_decodedWind->setText(QStringLiteral("%1° %2 kt").arg(data.windDirection).arg(data.windSpeed));
    else
        m_decodedWind->setText(QStringLiteral("%1° %2 kt G %3 kt")
                                   .arg(data.windDirection)
                                   .arg(data.windSpeed)
                                   .arg(data.windGust));
    // Three cases around 9999: 8000 shows as "8000 m", 9999 as ">10 km", and 14484, from a report
    // in statute miles, as "14.5 km".
    if (!data.visibilityKnown)
        m_decodedVisibility->setText(unknown);
    else
        m_decodedVisibility->setText(data.visibility < 9999    ? QStringLiteral("%1 m").arg(data.visibility)
                                     : data.visibility == 9999 ? QStringLiteral(">10 km")
                                                               : QStringLiteral("%1 km").arg(data.visibility / 1000.0, 0, 'f', 1));
    // The heights as reported, above the station. A report without a sky group does not say
    // the sky is clear.
    QStringList clouds;
    // A layer whose height is missing shows its cover followed by the word for unknown, instead of
    // a base of 0 ft that the report never gave.
    for (const MetarData::CloudLayer& layer : data.clouds) {
        if (layer.isLayer() && !layer.baseKnown)
            clouds << layer.coverage + QLatin1Char(' ') + unknown;
        else
            clouds << QStringLiteral("%1 %2 ft").arg(layer.coverage).arg(layer.base);
    }
    // An empty list means SKC just when the report had a sky group; without one the sky is
    // unknown.
    if (!data.cloudsKnown)
        m_decodedClouds->setText(unknown);
    else
        m_decodedClouds->setText(clouds.isEmpty() ? QStringLiteral("SKC") : clouds.join(QLatin1Char('\n')));
    if (data.temperatureKnown && data.dewPointKnown) {
        m_decodedTemperature->setText(tr("%1°C / 露点 %2°C").arg(data.temperature).arg(data.dewPoint));
    } else {
        // Reached when at least one of the two is missing, so each gets its own unit or the word
        // for unknown: a temperature of 12 without a dew point keeps its "12°C".
        const auto celsius = [&unknown](bool known, int value) {
            return known ? QStringLiteral("%1°C").arg(value) : unknown;
        };
        m_decodedTemperature->setText(tr("%1 / 露点 %2")
                                          .arg(celsius(data.temperatureKnown, data.temperature),
                                               celsius(data.dewPointKnown, data.dewPoint)));
    }
    m_decodedQnh->setText(data.qnhKnown ? QStringLiteral("%1 hPa").arg(data.qnh) : unknown);
    m_decodedWeather->setText(data.weather.isEmpty() ? QStringLiteral("--")
                                                     : data.weather.join(QStringLiteral(", ")));

    if (data.windKnown) {
        // The control has no setting for variable wind, so 360 stands in for it.
        m_windDirection->setValue(data.windDirection < 0 ? 360 : data.windDirection);
        m_windSpeed->setValue(data.windSpeed);
        m_windGust->setValue(data.windGust);
        // Turbulence is derived from the gust and overwrites what was set by hand. A gust of 30
        // gives 0.33, which the one-decimal box rounds to 0.3; a gust of 20 or less sets it back
        // to 0.
        m_turbulence->setValue(WeatherService::turbulenceFromGust(data.windGust));
    }
    if (data.visibilityKnown)
        m_visibility->setValue(data.visibility);
    if (data.temperatureKnown)
        m_temperature->setValue(data.temperature);
    if (data.dewPointKnown)
        m_dewPoint->setValue(data.dewPoint);
    if (data.qnhKnown)
        m_qnh->setValue(data.qnh);
    // Set for each report, unlike the controls above: a report without weather groups gives code 0
    // and so clears an earlier rain or snow.
    m_precipitation->setCurrentIndex(WeatherService::precipitationFromGroups(data.weather));
    // The lookup runs first, as the argument of the call, and stores the elevation that
    // copyClouds() adds to the layer heights.
    copyClouds(data, lookUpStation(data.station));
}

// The report's station elevation from the navigation data, 0 when it does not know the station:
// the report's cloud heights are above the station and its temperatures the station's.
bool WeatherTab::lookUpStation(const QString& station)
{
    // Reset before the lookup, so that a station that is not found does not inherit the elevation
    // of the one before it.
    m_stationElevationFt = 0;
    if (!m_navData || station.isEmpty())
        return false;
    const AirportRecord airport = m_navData->airport(station);
    // A record with another code counts as not found. Returning false, and not just an elevation
    // of 0, lets the note tell an unknown station from one that lies at sea level.
    if (airport.icao != station)
        return false;
    m_stationElevationFt = airport.elevation;
    return true;
}

// The rows take the report's layers at heights above sea level: the report's height above the
// station plus the station's elevation. A station the navigation data does not know leaves the
// heights as reported, and the note says so. A layer without a height ("BKN///") takes no row:
// it is never written at some other height. A report without a sky group, or whose layers all
// lack a height, leaves the rows as they are and the simulator's clouds too.
void WeatherTab::copyClouds(const MetarData& data, bool elevationKnown)
{
    // Stored before the early returns, because the note's text is built from it again when the
    // language changes.
    m_cloudStation = data.station;
    if (!data.cloudsKnown) {
        // The rows stay untouched and the flag alone stops inject() from sending them.
        m_keepClouds = true;
        showCloudNote(CloudNote::KeptAsTheyAre);
        return;
    }
    QList<MetarData::CloudLayer> layers;
    bool heightless = false;
    for (const MetarData::CloudLayer& layer : data.clouds) {
        if (layer.isLayer() && layer.baseKnown)
            layers.append(layer);
        heightless = heightless || (layer.isLayer() && !layer.baseKnown);
    }
    // One layer with a height is enough to go on. An empty list with no heightless layer goes on
    // as well: the sky group then reported no layer, so the rows below all become SKC and are to
    // be written.
    if (layers.isEmpty() && heightless) {
        m_keepClouds = true;
        showCloudNote(CloudNote::HeightsUnknown);
        return;
    }
    for (int n = 0; n < 3; ++n) {
        CloudRow& row = m_clouds[n];
        // Rows beyond the report's layers become SKC, so no layer of an earlier report is left
        // over. Layers beyond the third have no row and are not taken.
        if (n >= layers.size()) {
            row.type->setCurrentIndex(0);
            continue;
        }
        const QString coverage = WeatherService::injectedCoverage(layers[n].coverage);
        // A coverage that is not in the list gives -1, which the max turns into 0, so the row
        // reads SKC. Vertical visibility has already become OVC by then, which is index 4.
        row.type->setCurrentIndex(std::max(0, int(cloudTypes.indexOf(coverage))));
        // A base of 2000 ft above a station at 500 ft is entered as 2500 ft. The box limits the
        // sum to its range of 0 to 60000.
        row.base->setValue(m_stationElevationFt + layers[n].base);
    }
    // Set here even though changed rows already clear it through cloudRowSet(): a row that
    // receives the value it already holds emits no signal, and the flag of an earlier report would
    // then survive.
    m_keepClouds = false;
    if (layers.isEmpty())
        showCloudNote(CloudNote::None);
    else
        showCloudNote(elevationKnown ? CloudNote::AboveStation : CloudNote::ElevationUnknown);
}

// Whoever sets a cloud row means the clouds to be written.
void WeatherTab::cloudRowSet()
{
    m_keepClouds = false;
    // These two notes say that no clouds will be written, which stops being true with this change.
    // The notes about the elevation stay, as they explain where the heights came from.
    if (m_cloudNote == CloudNote::KeptAsTheyAre || m_cloudNote == CloudNote::HeightsUnknown)
        showCloudNote(CloudNote::None);
}

void WeatherTab::showCloudNote(CloudNote note)
{
    m_cloudNote = note;
    refreshCloudNote();
}

// Builds the text from the stored note, station and elevation instead of keeping the finished
// string, so that retranslateUi() can call it to repeat the same note in another language.
void WeatherTab::refreshCloudNote()
{
    const QString station = m_cloudStation.isEmpty() ? QStringLiteral("--") : m_cloudStation;
    QString text;
    switch (m_cloudNote) {
    case CloudNote::None: break;
    case CloudNote::KeptAsTheyAre:
        text = tr("报告未给出云况：云层未知，注入时不写入任何云层数据");
        break;
    case CloudNote::HeightsUnknown:
        text = tr("报告的云层没有高度：注入时不写入任何云层数据");
        break;
    case CloudNote::AboveStation:
        text = tr("云底高为海拔高度：报告的云高加 %1 的标高 %2 ft").arg(station).arg(m_stationElevationFt);
        break;
    case CloudNote::ElevationUnknown:
        text = tr("导航数据中没有 %1，其标高未知：报告的云高（离场站高度）按海拔高度注入").arg(station);
        break;
    }
    m_cloudNoteLabel->setText(text);
    // An empty text hides the label, so CloudNote::None takes up no room in the grid.
    m_cloudNoteLabel->setVisible(!text.isEmpty());
}

// Changes the status line alone: the last report, its decoded lines and the controls stay as they
// were.
void WeatherTab::onFetchError(const QString& icao, const QString& message)
{
    Q_UNUSED(icao)
    m_status->setText(tr("错误: %1").arg(message));
}

// Runs on each tick of the two-second timer and shows the aircraft that operations currently act
// on, either an agent's or the local simulator's. Each tick asks the dispatcher again, so a change
// of aircraft shows up at the next one.
void WeatherTab::refreshSimulatorWeather()
{
    if (!m_dispatcher)
        return;
    const ActedOnAircraft acted = m_dispatcher->actedOn();
    if (acted.isAgent) {
        // An agent reports wind, temperature and pressure, never the visibility.
        const RemoteAircraft& a = acted.agent;
        const QString none = QStringLiteral("--");
        m_simWind->setText(acted.known ? QStringLiteral("%1° / %2 kt").arg(qRound(a.wind_dir)).arg(a.wind_spd, 0, 'f', 1)
                                       : none);
        m_simVisibility->setText(none);
        m_simTemperature->setText(acted.known ? QStringLiteral("%1°C").arg(a.temp, 0, 'f', 1) : none);
        // A pressure of 0 or below counts as not reported and shows dashes, even when the agent is
        // known.
        m_simQnh->setText(acted.known && a.baro > 0 ? QStringLiteral("%1 hPa").arg(qRound(a.baro)) : none);
        return;
    }
    // No simulator linked: the lines keep what they showed.
    if (m_dispatcher->localSimType() == NoSim)
        return;
    const AircraftData& d = acted.local;
    m_simWind->setText(QStringLiteral("%1° / %2 kt")
                           .arg(qRound(d.windDirection))
                           .arg(d.windSpeed, 0, 'f', 1));
    // Readings above 9990 m show as ">10 km"; 9990 itself still shows in metres.
    m_simVisibility->setText(d.visibility > 9990 ? tr(">10 km")
                                                 : QStringLiteral("%1 m").arg(qRound(d.visibility)));
    m_simTemperature->setText(QStringLiteral("%1°C").arg(d.temperature, 0, 'f', 1));
    m_simQnh->setText(QStringLiteral("%1 hPa").arg(qRound(d.seaLevelPressure)));
}

// Takes its values from the controls, whoever filled them: a report, a preset or the user. The
// result keeps a missing dispatcher apart from one that could not pass the weather on, because the
// callers stay silent about the first and report the second.
WeatherTab::Injection WeatherTab::inject()
{
    if (!m_dispatcher)
        return Injection::NoDispatcher;
    WeatherInjection weather;
    weather.windDirection = m_windDirection->value();
    weather.windSpeed = m_windSpeed->value();
    weather.windGust = m_windGust->value();
    weather.visibility = m_visibility->value();
    weather.temperature = m_temperature->value();
    weather.dewPoint = m_dewPoint->value();
    weather.qnh = m_qnh->value();
    weather.precipitation = m_precipitation->currentIndex();
    weather.turbulence = m_turbulence->value();
    // The list of clouds is empty in two cases, when the clouds are to be left alone and when the
    // rows all read SKC. This flag is what tells the two apart.
    weather.keepClouds = m_keepClouds;
    weather.stationElevationFt = m_stationElevationFt;
    for (const CloudRow& row : m_clouds) {
        // Index 0 is SKC, so such a row adds no layer whatever height its box still shows.
        if (m_keepClouds || row.type->currentIndex() <= 0)
            continue;
        WeatherInjection::Cloud cloud;
        cloud.type = row.type->currentText();
        cloud.base = row.base->value();
        // The page has no control for the tops, so each layer is made 3000 ft thick: a base of
        // 5000 gives tops at 8000.
        cloud.tops = cloud.base + 3000;
        weather.clouds.append(cloud);
    }

    // Saying the weather was injected when nothing took it would be a lie.
    if (!m_dispatcher->injectWeather(weather))
        return Injection::NotConnected;
    return Injection::Sent;
}

void WeatherTab::applyInjectionUI()
{
    switch (inject()) {
    // Without a dispatcher the status line keeps its text.
    case Injection::NoDispatcher: break;
    case Injection::Sent: m_status->setText(tr("已注入天气到模拟器")); break;
    case Injection::NotConnected: m_status->setText(tr("模拟器未连接")); break;
    }
}

// Fills the controls first and then injects from them, so the page shows what was sent. The cloud
// flag, the elevation and the note have to be settled before inject(), which reads the first two.
void WeatherTab::applyPreset(const Preset& preset)
{
    m_windDirection->setValue(preset.windDirection);
    m_windSpeed->setValue(preset.windSpeed);
    m_windGust->setValue(preset.windGust);
    m_visibility->setValue(preset.visibility);
    m_temperature->setValue(preset.temperature);
    m_dewPoint->setValue(preset.dewPoint);
    m_qnh->setValue(preset.qnh);
    m_precipitation->setCurrentIndex(preset.precipitation);
    m_turbulence->setValue(preset.turbulence);
    m_clouds[0].type->setCurrentIndex(preset.cloudType);
    m_clouds[0].base->setValue(preset.cloudBase);
    // A preset has a single cloud layer; the other rows are cleared so that layers from a report
    // are not injected with it. Their heights may stay, since SKC rows are skipped.
    m_clouds[1].type->setCurrentIndex(0);
    m_clouds[2].type->setCurrentIndex(0);
    // A preset's clouds are its own, at heights above sea level.
    m_keepClouds = false;
    // inject() sends the elevation along, so the one from the last report must not go out with a
    // preset that belongs to no station.
    m_stationElevationFt = 0;
    showCloudNote(CloudNote::None);
    switch (inject()) {
    case Injection::NoDispatcher: break;
    case Injection::Sent:
        m_status->setText(tr("已注入: %1").arg(preset.translated ? tr(preset.name) : QString::fromLatin1(preset.name)));
        break;
    case Injection::NotConnected: m_status->setText(tr("模拟器未连接")); break;
    }
}

void WeatherTab::retranslateUi()
{
    // A language change can arrive before buildUi() has made the widgets used below.
    if (!m_icao)
        return;
    if (m_dispatcher)
        m_actingOn->setText(m_dispatcher->actingOn());
    // The list holds labels, buttons and group boxes, whose text is set through different methods,
    // hence the casts. An entry of another type would be passed over.
    for (const auto& [object, source] : std::as_const(m_translated)) {
        if (auto* label = qobject_cast<QLabel*>(object))
            label->setText(tr(source));
        else if (auto* button = qobject_cast<QAbstractButton*>(object))
            button->setText(tr(source));
        else if (auto* box = qobject_cast<QGroupBox*>(object))
            box->setTitle(tr(source));
    }
    refreshCloudNote();
    // Clearing the box loses the selection, so the index is saved and restored. It stays valid
    // because the refilled list has the same four items in the same order. The blocker keeps this
    // round trip from signalling a change that nobody made.
    const int index = m_precipitation->currentIndex();
    const QSignalBlocker blocker(m_precipitation);
    m_precipitation->clear();
    fillPrecipitationItems();
    m_precipitation->setCurrentIndex(index);
}

void WeatherTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base class still gets the event, including a language change already handled here.
    QWidget::changeEvent(event);
}
