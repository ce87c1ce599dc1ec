// The statistics page's widgets, its recording and sampling, the touchdown score and the summary.
// The approach analysis and the runway geometry are in statisticstab_approach.cpp.
#include "recording/statisticstab.h"

#include "navdata/navdataprovider.h"
#include "platform/clock.h"
#include "recording/flightrecorder.h"
#include "recording/linechartwidget.h"
#include "sim/isimbackend.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString placeholderStyle = QStringLiteral("font-size: 11px; color: #aaa;");
const QString idleStatusStyle = QStringLiteral("color: #aaa; font-size: 11px;");

// One line of a chart. Its place in the chart's list is the series index that appendPoint takes,
// so Bank, second in the attitude chart, is series 1.
struct SeriesSpec
{
    const char* name;
    const char* color;
};

// The eight charts in the page's Chart order: title, y label and series.
struct ChartSpec
{
    // The untranslated source text: QT_TRANSLATE_NOOP only marks it for the translation tools, and
    // retranslateUi looks it up with tr() each time the language changes.
    const char* title;
    const char* yLabel;
    QList<SeriesSpec> series;
};

// Indexed by the Chart values when setupUi builds the charts and retranslateUi titles them, so a
// row moved here without its enum value puts the wrong title, unit and series on a chart.
const ChartSpec chartSpecs[] = {
    {QT_TRANSLATE_NOOP("StatisticsTab", "高度"), "ft", {{"ALT", "#64c8ff"}}},
    {QT_TRANSLATE_NOOP("StatisticsTab", "空速"), "kt", {{"IAS", "#50ff78"}}},
    {QT_TRANSLATE_NOOP("StatisticsTab", "垂直速度"), "fpm", {{"VS", "#ffb450"}}},
    {QT_TRANSLATE_NOOP("StatisticsTab", "姿态"), "°", {{"Pitch", "#00dcdc"}, {"Bank", "#dc64dc"}}},
    {QT_TRANSLATE_NOOP("StatisticsTab", "G 力"), "G", {{"G", "#ff6464"}}},
    {QT_TRANSLATE_NOOP("StatisticsTab", "引擎 N1"), "%", {{"ENG1", "#64c8ff"}, {"ENG2", "#ffc864"}}},
    {QT_TRANSLATE_NOOP("StatisticsTab", "LOC 偏差"), "dots", {{"LOC", "#50ff50"}}},
    {QT_TRANSLATE_NOOP("StatisticsTab", "GS 偏差"), "ft", {{"ALT", "#64c8ff"}, {"GS 3°", "#ffff50"}, {"GND", "#8b5a2b"}}},
};

// The button starts without text; retranslateUi supplies it, so that a language change and the
// first display take the same path.
QPushButton* makeButton(const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setStyleSheet(style);
    return button;
}

QLabel* makeLabel(const QString& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(style);
    return label;
}

// Before the first tick of a recording: which aircraft each side will show.
QString recordingPlanText()
{
    return StatisticsTab::tr("记录文件: 有学员 (Agent) 连接时记录学员飞机, 否则记录本机 · 图表: 本机");
}

QFrame* makeSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #555;"));
    return line;
}

} // namespace

// The timer is only prepared here and runs from onStartRecording to onStopRecording. setupUi has
// to come before retranslateUi, which writes into the labels, buttons and charts that setupUi
// creates.
StatisticsTab::StatisticsTab(QWidget* parent)
    : QWidget(parent)
{
    m_sampleTimer = new QTimer(this);
    m_sampleTimer->setInterval(SampleIntervalMs);
    connect(m_sampleTimer, &QTimer::timeout, this, &StatisticsTab::onSampleData);
    setupUi();
    retranslateUi();
}

// The backend may be null: onSampleData then adds no points, and the summary reports a fuel use of
// 0.
void StatisticsTab::setSimBackend(const ISimBackend* backend)
{
    m_backend = backend;
}

void StatisticsTab::setNavData(NavDataProvider* navData)
{
    m_navData = navData;
}

void StatisticsTab::setFlightRecorder(FlightRecorder* recorder)
{
    // Drops every connection from the old recorder to this page. Without this, a replaced recorder
    // could still stop the page's recording, and setting the same recorder twice would run each
    // slot twice per signal.
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    if (recorder) {
        connect(recorder, &FlightRecorder::recordingFailed, this, &StatisticsTab::onRecorderFailed);
        connect(recorder, &FlightRecorder::tickRecorded, this, &StatisticsTab::onRecorderTick);
    }
}

void StatisticsTab::onRecorderFailed(const QString& reason)
{
    // The recorder has stopped (or never started): the page stops with it, so it never shows a
    // recording whose rows are not stored. The reason may be long (a path): it gets the line of
    // its own, where it wraps instead of being cut.
    if (m_recording)
        onStopRecording();
    // These texts have to follow onStopRecording, which writes its own "stopped" status and grey
    // style into the same label.
    m_statusLabel->setText(tr("记录失败"));
    m_statusLabel->setStyleSheet(QStringLiteral("color: #e74c3c; font-size: 11px;"));
    showRecordingNote(tr("记录失败: %1").arg(reason), true);
}

// Tells whose rows the tick put into the file. The charts are fed separately by onSampleData from
// the local backend, which is why each text names the file's subject and the charts' subject
// apart. Only the students' text uses the row count.
void StatisticsTab::onRecorderTick(FlightRecorder::Subject subject, int rows)
{
    switch (subject) {
    case FlightRecorder::Subject::Students:
        showRecordingNote(tr("记录文件: %1 架学员飞机 (Agent) · 图表: 本机").arg(rows), false);
        break;
    case FlightRecorder::Subject::LocalAircraft:
        showRecordingNote(tr("记录文件: 本机 · 图表: 本机"), false);
        break;
    case FlightRecorder::Subject::Nothing:
        showRecordingNote(tr("记录文件: 暂无飞机 (模拟器未连接, 也没有学员) · 图表: 本机"), false);
        break;
    }
}

void StatisticsTab::showRecordingNote(const QString& text, bool failure)
{
    m_recordingNote->setText(text);
    m_recordingNote->setStyleSheet(failure ? QStringLiteral("color: #e74c3c; font-size: 11px;") : idleStatusStyle);
}

// Builds the page from top to bottom: control row, recording note, landing values, summary box,
// the grid of time charts and the approach panel. The summary box and the approach panel start
// hidden. Only the grid is added with a stretch, so it takes the spare height.
void StatisticsTab::setupUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    m_startRecButton = makeButton(QStringLiteral("QPushButton { background-color: #e74c3c; color: white; "
                                                 "padding: 5px 14px; font-weight: bold; }"), this);
    m_stopRecButton = makeButton(QStringLiteral("QPushButton { padding: 5px 14px; }"), this);
    m_stopRecButton->setEnabled(false);
    m_clearButton = makeButton(QStringLiteral("QPushButton { padding: 5px 14px; }"), this);
    m_summaryButton = makeButton(
        QStringLiteral("QPushButton { background-color: #2980b9; color: white; padding: 5px 14px; }"), this);
    m_airportLabel = makeLabel(QStringLiteral("font-weight: bold; font-size: 11px; color: #ddd;"), this);
    m_runwayLabel = makeLabel(QStringLiteral("font-size: 11px; color: #bbb;"), this);
    m_startApproachButton = makeButton(
        QStringLiteral("QPushButton { background-color: #27ae60; color: white; padding: 5px 12px; }"), this);
    m_stopApproachButton = makeButton(QStringLiteral("QPushButton { padding: 5px 12px; }"), this);
    m_stopApproachButton->setEnabled(false);
    m_statusLabel = makeLabel(idleStatusStyle, this);
    // The casts give the braced list one element type; with mixed pointer types the loop could not
    // deduce it. The list's order is the order on screen, with the two separators created in
    // place.
    for (QWidget* w : {static_cast<QWidget*>(m_startRecButton), static_cast<QWidget*>(m_stopRecButton),
                       static_cast<QWidget*>(m_clearButton), static_cast<QWidget*>(m_summaryButton),
                       static_cast<QWidget*>(makeSeparator(this)), static_cast<QWidget*>(m_airportLabel),
                       static_cast<QWidget*>(m_runwayLabel), static_cast<QWidget*>(m_startApproachButton),
                       static_cast<QWidget*>(m_stopApproachButton), static_cast<QWidget*>(makeSeparator(this))})
        controls->addWidget(w);
    // The status label takes the width the buttons leave over, and its text may change with each
    // sample without moving them.
    controls->addWidget(m_statusLabel, 1);
    layout->addLayout(controls);
    m_recordingNote = makeLabel(idleStatusStyle, this);
    m_recordingNote->setObjectName(QStringLiteral("recordingNote"));
    m_recordingNote->setWordWrap(true);
    // The note can contain a failure reason from the recorder. As plain text it is shown
    // literally, whereas the label's automatic detection could take characters such as angle
    // brackets for markup.
    m_recordingNote->setTextFormat(Qt::PlainText);
    layout->addWidget(m_recordingNote);
    connect(m_startRecButton, &QPushButton::clicked, this, &StatisticsTab::onStartRecording);
    connect(m_stopRecButton, &QPushButton::clicked, this, &StatisticsTab::onStopRecording);
    connect(m_clearButton, &QPushButton::clicked, this, &StatisticsTab::onClearCharts);
    connect(m_summaryButton, &QPushButton::clicked, this, &StatisticsTab::onGenerateSummary);
    connect(m_startApproachButton, &QPushButton::clicked, this, &StatisticsTab::onStartApproach);
    connect(m_stopApproachButton, &QPushButton::clicked, this, &StatisticsTab::onStopApproach);

    auto* landing = new QHBoxLayout;
    landing->setSpacing(12);
    m_scoreLabel = makeLabel(QStringLiteral("font-size: 12px; font-weight: bold; color: #2ecc71;"), this);
    m_vsLabel = makeLabel(placeholderStyle, this);
    m_gLabel = makeLabel(placeholderStyle, this);
    m_pitchLabel = makeLabel(placeholderStyle, this);
    m_bankLabel = makeLabel(placeholderStyle, this);
    m_distanceLabel = makeLabel(placeholderStyle, this);
    m_centrelineLabel = makeLabel(placeholderStyle, this);
    for (QLabel* label : {m_scoreLabel, m_vsLabel, m_gLabel, m_pitchLabel, m_bankLabel, m_distanceLabel,
                          m_centrelineLabel})
        landing->addWidget(label);
    landing->addStretch();
    layout->addLayout(landing);
    // Not translated: the same in every language.
    m_vsLabel->setText(QStringLiteral("VS: --"));
    m_gLabel->setText(QStringLiteral("G: --"));

    m_summaryBox = new QTextEdit(this);
    m_summaryBox->setReadOnly(true);
    m_summaryBox->setMaximumHeight(90);
    m_summaryBox->setStyleSheet(QStringLiteral("QTextEdit { background-color: #1a1a2e; color: #e0e0e0; "
                                               "font-family: Monospace; font-size: 12px; }"));
    m_summaryBox->hide();
    layout->addWidget(m_summaryBox);

    // All charts are created here in table order, so a chart's series indexes match its row in
    // chartSpecs. They are placed in their layouts further down, and titled by retranslateUi.
    for (int c = 0; c < ChartCount; ++c) {
        auto* chart = new LineChartWidget(this);
        chart->setYLabel(QString::fromUtf8(chartSpecs[c].yLabel));
        for (const SeriesSpec& s : chartSpecs[c].series)
            chart->addSeries(QString::fromUtf8(s.name), QColor(QLatin1String(s.color)));
        m_charts[c] = chart;
    }

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    // Three charts to a row: altitude, the first, goes to row 0, column 0, and N1, number 5
    // counting from 0, to row 1, column 2. The two approach charts after N1 are left for the panel
    // below.
    for (int c = AltitudeChart; c <= N1Chart; ++c)
        grid->addWidget(m_charts[c], c / 3, c % 3);
    layout->addLayout(grid, 1);

    m_approachPanel = new QWidget(this);
    auto* approach = new QHBoxLayout(m_approachPanel);
    approach->setContentsMargins(0, 0, 0, 0);
    approach->setSpacing(4);
    LineChartWidget* loc = m_charts[LocChart];
    loc->setXLabel(QStringLiteral("nm to rwy"));
    // The x value is the distance to the runway, which shrinks during the approach. Reversing the
    // axis lets the trace still advance from left to right.
    loc->setReverseX(true);
    // A fixed range keeps the scale steady while the deviation changes, and leaves the reference
    // lines at -2 and +2 inside the plot.
    loc->setFixedYRange(-2.7, 2.7);
    loc->setRefLines({{0, QColor(0x64, 0x64, 0x64), Qt::DashLine, QString()},
                      {-2, QColor(0xff, 0x50, 0x50), Qt::DotLine, QStringLiteral("-2")},
                      {2, QColor(0xff, 0x50, 0x50), Qt::DotLine, QStringLiteral("+2")}});
    m_charts[GlidePathChart]->setXLabel(QStringLiteral("nm to rwy"));
    // Adding a chart to this layout makes the panel its parent, so hiding or showing the panel
    // does the same to both approach charts.
    approach->addWidget(loc);
    approach->addWidget(m_charts[GlidePathChart]);
    m_approachPanel->hide();
    layout->addWidget(m_approachPanel);
}

// Rewrites every translated text, both at construction and on a language change. The landing
// labels go back to their placeholders, since their earlier values are not kept for formatting
// again; the VS and G labels hold no translated text and are left alone.
void StatisticsTab::retranslateUi()
{
    // The button stands for the whole set of widgets: without it setupUi has not run and there is
    // nothing to write into.
    if (!m_startRecButton)
        return;
    m_statusLabel->setText(tr("就绪"));
    showRecordingNote(recordingPlanText(), false);
    m_startRecButton->setText(tr("开始记录"));
    m_stopRecButton->setText(tr("停止记录"));
    m_clearButton->setText(tr("清除"));
    m_summaryButton->setText(tr("飞行摘要"));
    m_airportLabel->setText(tr("机场: --"));
    m_runwayLabel->setText(tr("跑道: --"));
    m_startApproachButton->setText(tr("开始进近"));
    m_stopApproachButton->setText(tr("停止进近"));
    m_scoreLabel->setText(tr("着陆评分: --"));
    m_distanceLabel->setText(tr("距离: --"));
    m_centrelineLabel->setText(tr("中线: --"));
    m_pitchLabel->setText(tr("俯仰: --"));
    m_bankLabel->setText(tr("横滚: --"));
    for (int c = 0; c < ChartCount; ++c) {
        m_charts[c]->setTitle(tr(chartSpecs[c].title));
        // setTitle only stores the text, so the chart has to be told to repaint.
        m_charts[c]->update();
    }
}

// Qt sends LanguageChange when a translator is installed or removed. The base class still gets
// every event, this one included.
void StatisticsTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void StatisticsTab::onStartRecording()
{
    // Set before the recorder is started at the end of this method, because onRecorderFailed stops
    // the page only while this flag is on.
    m_recording = true;
    m_startMs = platform::currentMSecsSinceEpoch();
    m_sampleCount = 0;
    // Marks that there is no earlier sample yet. updateExtremes then takes its starting values
    // from the first sample instead of the zeros below, and onSampleData does not compare its
    // ground state with the false set on the next line.
    m_firstSample = true;
    m_prevOnGround = false;
    m_elapsedSec = 0;
    m_takeoffs = 0;
    m_landings = 0;
    // For the fuel, 0 means "not known yet": updateExtremes fills it from the first sample that
    // reports more than 0.
    m_maxAlt = m_maxIas = m_minVs = m_maxVs = m_maxG = m_minG = m_maxBank = m_initialFuel = 0;
    m_startRecButton->setEnabled(false);
    m_stopRecButton->setEnabled(true);
    m_statusLabel->setText(tr("正在记录..."));
    m_statusLabel->setStyleSheet(QStringLiteral("color: #e74c3c; font-size: 11px;"));
    showRecordingNote(recordingPlanText(), false);
    m_sampleTimer->start();
    // Comes last so that a failure reported during this call finds the page already recording, and
    // its message is not overwritten by the texts set above.
    if (m_recorder)
        m_recorder->startRecording(m_sampleTimer->interval());
}

// Ends sampling but keeps the sample count, extremes and counters, so the summary can still be
// opened afterwards; the next start resets them. A running approach is not ended here.
void StatisticsTab::onStopRecording()
{
    m_recording = false;
    m_sampleTimer->stop();
    m_startRecButton->setEnabled(true);
    m_stopRecButton->setEnabled(false);
    m_statusLabel->setText(tr("已停止 (%1 点)").arg(m_sampleCount));
    m_statusLabel->setStyleSheet(idleStatusStyle);
    if (m_recorder)
        m_recorder->stopRecording();
}

// Adds one sample to the six time charts, for live samples and playback alike. With clampN1 a
// negative N1 is drawn as 0, so -1 becomes 0 while 85 stays 85; a NaN becomes 0 too, because
// std::max returns its first argument when the comparison is false. Live samples pass N1 through
// unchanged.
void StatisticsTab::appendTimeCharts(double t, const AircraftData& d, bool clampN1)
{
    const auto n1 = [&](int engine) { return clampN1 ? std::max(0.0, d.engineN1[engine]) : d.engineN1[engine]; };
    m_charts[AltitudeChart]->appendPoint(0, t, d.indicatedAltitude);
    m_charts[SpeedChart]->appendPoint(0, t, d.ias);
    m_charts[VerticalSpeedChart]->appendPoint(0, t, d.verticalSpeed);
    m_charts[AttitudeChart]->appendPoint(0, t, d.pitch);
    m_charts[AttitudeChart]->appendPoint(1, t, d.bank);
    m_charts[GForceChart]->appendPoint(0, t, d.gForce);
    m_charts[N1Chart]->appendPoint(0, t, n1(0));
    m_charts[N1Chart]->appendPoint(1, t, n1(1));
}

// Handles one timer tick. The order matters: the approach is settled first because onTouchdown
// measures against its threshold, and the extremes are updated while m_firstSample still tells
// whether this is the first sample.
void StatisticsTab::onSampleData()
{
    if (!m_recording || !m_backend)
        return;
    const AircraftData d = m_backend->aircraftData();
    // Seconds since the recording started, with the fraction kept: 1500 ms gives 1.5. The chart x
    // values and the flight time in the summary both come from this.
    const double t = (platform::currentMSecsSinceEpoch() - m_startMs) / 1000.0;
    appendTimeCharts(t, d, false);

    if (!m_approach)
        checkAutoApproach();
    // A test of its own rather than an else, so that the sample on which checkAutoApproach begins
    // an approach is also the first one analysed.
    if (m_approach)
        approachSample(d);

    updateExtremes(t, d);

    // A change of ground state counts as a landing or a takeoff: ground, air, air, ground gives
    // one of each. A bounce seen by a sample counts as a further takeoff and landing; one that
    // falls between two samples goes unnoticed. The first sample is left out, or a recording
    // started on the ground would begin with a landing.
    if (!m_firstSample && d.onGround != m_prevOnGround) {
        if (d.onGround)
            onTouchdown(d);
        else
            ++m_takeoffs;
    }
    m_prevOnGround = d.onGround;
    m_firstSample = false;

    ++m_sampleCount;
    m_statusLabel->setText(tr("记录中... (%1 点)").arg(m_sampleCount));
}

void StatisticsTab::updateExtremes(double t, const AircraftData& d)
{
    // Bank counts by size, whichever the side: -25 and 25 both give 25.
    const double bank = std::fabs(d.bank);
    // Starting from real values matters: from 0, the lowest G of a flight between 0.9 and 1.3
    // would stay 0, and the highest vertical speed of a pure descent would too.
    if (m_firstSample) {
        m_maxAlt = d.indicatedAltitude;
        m_maxIas = d.ias;
        m_minVs = m_maxVs = d.verticalSpeed;
        m_minG = m_maxG = d.gForce;
        m_maxBank = bank;
    } else {
        m_maxAlt = std::max(m_maxAlt, d.indicatedAltitude);
        m_maxIas = std::max(m_maxIas, d.ias);
        m_minVs = std::min(m_minVs, d.verticalSpeed);
        m_maxVs = std::max(m_maxVs, d.verticalSpeed);
        m_minG = std::min(m_minG, d.gForce);
        m_maxG = std::max(m_maxG, d.gForce);
        m_maxBank = std::max(m_maxBank, bank);
    }
    // Taken once, from the first positive reading, so a backend that reports 0 at first does not
    // fix the start at 0, and refuelling later does not move it.
    if (m_initialFuel <= 0 && d.fuelTotal > 0)
        m_initialFuel = d.fuelTotal;
    m_elapsedSec = t;
}

// Scores the sample in which the aircraft was first seen on the ground and shows its values. Each
// further touchdown replaces the labels, so they describe the latest landing, while m_landings
// counts them all.
void StatisticsTab::onTouchdown(const AircraftData& d)
{
    ++m_landings;
    m_touchdownLat = d.latitude;
    m_touchdownLon = d.longitude;

    // Whole parts only, as the score counts steps of 20 fpm and of half a degree of bank. A value
    // that is not finite scores 0 rather than reaching an integer conversion.
    const double vsPenalty = std::floor(std::fabs(d.verticalSpeed + 200) / 20);
    // For example, -350 fpm is 150 away from -200, which makes 7 whole steps of 20, and 1.7° of
    // bank makes 3 half degrees; with a pitch of 4° the score is 100 - 7 - 3 = 90. A touchdown
    // softer than 200 fpm loses points as well: -100 fpm costs 5.
    const double bankPenalty = std::floor(2 * std::fabs(d.bank));
    double score = 100 - vsPenalty - bankPenalty;
    // Both limits are free of the deduction: exactly 0° and exactly 10° cost nothing.
    if (d.pitch < 0 || d.pitch > 10)
        score -= 10;
    // NaN needs its own test because std::clamp returns it unchanged. An infinite vertical speed
    // or bank gives minus infinity, which the clamp below turns into 0.
    if (std::isnan(score))
        score = 0;
    const int shown = int(std::clamp(score, 0.0, 100.0));

    QString rating;
    QString colour;
    // The deductions are whole numbers, so the bands are 90 to 100, 70 to 89, 50 to 69 and below
    // 50. The unclamped score is compared; a negative one lands in the lowest band, just as the 0
    // shown for it would.
    if (score > 89) {
        rating = tr("完美!");
        colour = QStringLiteral("#2ecc71");
    } else if (score > 69) {
        rating = tr("良好");
        colour = QStringLiteral("#27ae60");
    } else if (score < 50) {
        rating = tr("需练习");
        colour = QStringLiteral("#e74c3c");
    } else {
        rating = tr("一般");
        colour = QStringLiteral("#f39c12");
    }
    m_scoreLabel->setText(tr("着陆评分: %1/100 %2").arg(shown).arg(rating));
    m_scoreLabel->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold; color: %1;").arg(colour));
    m_vsLabel->setText(QStringLiteral("VS: %1 fpm").arg(d.verticalSpeed, 0, 'f', 0));
    m_gLabel->setText(QStringLiteral("G: %1").arg(d.gForce, 0, 'f', 2));
    m_pitchLabel->setText(tr("俯仰: %1°").arg(d.pitch, 0, 'f', 1));
    m_bankLabel->setText(tr("横滚: %1°").arg(d.bank, 0, 'f', 1));

    // Distance and centreline need the threshold and heading of an approach's runway. Without an
    // approach, both labels keep the text they had.
    if (!m_approach)
        return;
    const double distance = haversineM(m_touchdownLat, m_touchdownLon, m_thresholdLat, m_thresholdLon);
    m_distanceLabel->setText(tr("距离: %1 m").arg(distance, 0, 'f', 1));
    const double offset = crossTrackDistanceM(
        distance, calcBearing(m_thresholdLat, m_thresholdLon, m_touchdownLat, m_touchdownLon), m_runwayHeading);
    // The sign gives the side, positive being right of the centreline, and anything under a metre
    // either way reads as centred: 0.9 is centred, while -3.2 is shown as 3.2 m left, with the
    // minus sign removed.
    if (offset >= 1)
        m_centrelineLabel->setText(tr("中线: %1 m 右").arg(offset, 0, 'f', 1));
    else if (offset <= -1)
        m_centrelineLabel->setText(tr("中线: %1 m 左").arg(-offset, 0, 'f', 1));
    else
        m_centrelineLabel->setText(tr("中线: 居中"));
}

// Draws one played-back sample at the x the caller gives. It leaves the sample count, extremes and
// landing counters alone, so playback does not enter the flight summary.
void StatisticsTab::injectPlaybackPoint(double x, const AircraftData& data)
{
    appendTimeCharts(x, data, true);
    m_charts[LocChart]->appendPoint(0, x, data.cdi);
    m_charts[GlidePathChart]->appendPoint(0, x, data.gsi);
}

void StatisticsTab::resetLandingLabels()
{
    m_scoreLabel->setText(tr("着陆评分: --"));
    m_distanceLabel->setText(tr("距离: --"));
    m_centrelineLabel->setText(tr("中线: --"));
    m_vsLabel->setText(QStringLiteral("VS: --"));
    m_gLabel->setText(QStringLiteral("G: --"));
    m_pitchLabel->setText(tr("俯仰: --"));
    m_bankLabel->setText(tr("横滚: --"));
}

// May be used during a recording: sampling goes on and the sample count starts again from 0. The
// start time, extremes, takeoffs, landings and initial fuel stay, so a later summary still covers
// the whole recording in everything but its sample count. The recorder is not touched.
void StatisticsTab::onClearCharts()
{
    for (LineChartWidget* chart : m_charts)
        chart->clearAll();
    m_sampleCount = 0;
    resetLandingLabels();
    m_summaryBox->hide();
}

void StatisticsTab::onGenerateSummary()
{
    // The button works as a toggle. isVisibleTo asks whether the box would show if the page did,
    // so the answer does not depend on the page itself being on screen.
    if (m_summaryBox->isVisibleTo(this)) {
        m_summaryBox->hide();
        return;
    }
    // With no samples the extremes hold no measured values, so a hint is shown instead of figures.
    if (m_sampleCount == 0) {
        m_summaryBox->setPlainText(tr("无数据，请先记录飞行数据。"));
        m_summaryBox->show();
        return;
    }
    // Compares the first known fuel with what the backend reports when the button is pressed: 8000
    // at the start and 7400 now gives 600. It stays 0 when either side is missing.
    const double fuelUsed = m_initialFuel > 0 && m_backend ? m_initialFuel - m_backend->aircraftData().fuelTotal : 0;
    // Whole seconds; a clock that jumped far does not reach an out-of-range conversion.
    const qint64 seconds = std::isfinite(m_elapsedSec) ? qint64(std::clamp(m_elapsedSec, -1e15, 1e15)) : 0;
    // Each arg() fills the lowest-numbered placeholder still left, so the calls must stay in the
    // order of the numbers, though a translation may place them anywhere in its text. A flight of
    // 125.8 seconds is cut to 125 and shown as 2m 5s.
    m_summaryBox->setPlainText(tr("═══════════ 飞行摘要 ═══════════\n"
                                  "飞行时间: %1m %2s | 起落: %3起 %4落\n"
                                  "最大高度: %5 ft | 最大空速: %6 kt\n"
                                  "VS范围: %7 ~ %8 fpm | G力: %9 ~ %10 G\n"
                                  "最大横滚: %11° | 燃油消耗: %12 kg | 采样: %13 点")
                                   .arg(seconds / 60)
                                   .arg(seconds % 60)
                                   .arg(m_takeoffs)
                                   .arg(m_landings)
                                   .arg(m_maxAlt, 0, 'f', 0)
                                   .arg(m_maxIas, 0, 'f', 0)
                                   .arg(m_minVs, 0, 'f', 0)
                                   .arg(m_maxVs, 0, 'f', 0)
                                   .arg(m_minG, 0, 'f', 2)
                                   .arg(m_maxG, 0, 'f', 2)
                                   .arg(m_maxBank, 0, 'f', 1)
                                   .arg(fuelUsed, 0, 'f', 0)
                                   .arg(m_sampleCount));
    m_summaryBox->show();
}
