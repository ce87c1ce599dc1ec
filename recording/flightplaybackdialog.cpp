/*
 * Lists the recorded sessions and drives the recorder's replay of one of them. Playing converts
 * the slider position into a recording time and passes it to the recorder with the chosen step;
 * the recorder's ticks then move the slider and the time label. Until a tick has placed the
 * slider, a timer moves it from the recorder's own progress. m_rememberedStart, the start of the
 * session last played, anchors both conversions, and 0 means there is none, so seeks and ticks are
 * ignored. Without a recorder the list stays empty and nothing plays.
 */
#include "recording/flightplaybackdialog.h"

#include "platform/userprompts.h"
#include "recording/flightrecorder.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One entry of the speed box. The text is the untranslated source, translated by tr() when the box
// is filled, and the step travels as the item's data, where onSpeedChanged() picks it up.
struct SpeedItem
{
    const char* text;
    int stepMs;
};

// The step is both the recorder's tick period and its advance per tick, so every item replays at
// the recorded pace; the items differ in the length of each tick's window only.
const SpeedItem speedItems[] = {
    {QT_TRANSLATE_NOOP("FlightPlaybackDialog", "0.5x"), 200},
    {QT_TRANSLATE_NOOP("FlightPlaybackDialog", "1x"), 100},
    {QT_TRANSLATE_NOOP("FlightPlaybackDialog", "2x"), 50},
    {QT_TRANSLATE_NOOP("FlightPlaybackDialog", "4x"), 25},
    {QT_TRANSLATE_NOOP("FlightPlaybackDialog", "10x"), 10},
};
constexpr int DefaultSpeedIndex = 1;

const char* const PlayingStyle = "color: #27ae60;";
const char* const PausedStyle = "color: #f39c12;";
const char* const IdleStyle = "color: gray;";
const char* const FailedStyle = "color: #e74c3c;";

QString startText(const RecordingSession& session)
{
    return QDateTime::fromMSecsSinceEpoch(session.startTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Leaves the date out, so for a session that runs past midnight only the start text shows a date.
QString endText(const RecordingSession& session)
{
    return QDateTime::fromMSecsSinceEpoch(session.endTime).toString(QStringLiteral("HH:mm:ss"));
}

// Minutes are not wrapped into hours: 1 h 2 min 5 s reads 62:05.
QString durationText(const RecordingSession& session)
{
    // Whole seconds only, the rest is cut off: 65900 ms reads 1:05.
    const qint64 seconds = (recordtime::clamped(session.endTime) - recordtime::clamped(session.startTime)) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QPushButton* controlButton(const QString& text, const char* colour, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; padding: 8px 16px; }")
            .arg(QLatin1String(colour)));
    return button;
}

} // namespace

FlightPlaybackDialog::FlightPlaybackDialog(FlightRecorder* recorder, QWidget* parent)
    : QDialog(parent)
    , m_recorder(recorder)
{
    setWindowTitle(tr("飞行回放"));
    setMinimumSize(520, 420);
    auto* layout = new QVBoxLayout(this);

    auto* sessionGroup = new QGroupBox(tr("录制记录"), this);
    auto* sessionLayout = new QVBoxLayout(sessionGroup);
    m_sessionList = new QListWidget(sessionGroup);
    m_sessionList->setObjectName(QStringLiteral("sessionList"));
    m_sessionList->setMaximumHeight(150);
    m_sessionList->setWordWrap(true);
    sessionLayout->addWidget(m_sessionList);
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addStretch();
    m_deleteButton = new QPushButton(QStringLiteral("🗑 ") + tr("删除选中"), sessionGroup);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setStyleSheet(QStringLiteral("QPushButton { color: #e74c3c; padding: 4px 12px; }"));
    m_deleteButton->setEnabled(false);
    deleteRow->addWidget(m_deleteButton);
    sessionLayout->addLayout(deleteRow);
    layout->addWidget(sessionGroup);
    // Needs the list and the delete button, which it fills and disables, so it runs after both
    // exist. The selection signal is not connected yet.
    loadSessions();

    auto* controlGroup = new QGroupBox(tr("回放控制"), this);
    auto* controlLayout = new QVBoxLayout(controlGroup);
    m_timeline = new QSlider(Qt::Horizontal, controlGroup);
    m_timeline->setObjectName(QStringLiteral("timeline"));
    m_timeline->setRange(0, SliderMaximum);
    m_timeline->setValue(0);
    controlLayout->addWidget(m_timeline);
    m_timeLabel = new QLabel(tr("--:--:--"), controlGroup);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_timeLabel->setStyleSheet(QStringLiteral("color: #0f0; font-family: Monospace; font-size: 14px;"));
    controlLayout->addWidget(m_timeLabel);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    m_playButton = controlButton(tr("▶ 播放"), "#27ae60", QStringLiteral("playButton"), controlGroup);
    m_pauseButton = controlButton(tr("⏸ 暂停"), "#f39c12", QStringLiteral("pauseButton"), controlGroup);
    m_stopButton = controlButton(tr("⏹ 停止"), "#e74c3c", QStringLiteral("stopButton"), controlGroup);
    m_pauseButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    buttonRow->addWidget(m_playButton);
    buttonRow->addWidget(m_pauseButton);
    buttonRow->addWidget(m_stopButton);
    buttonRow->addStretch();
    controlLayout->addLayout(buttonRow);

    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(tr("速度:"), controlGroup));
    m_speedBox = new QComboBox(controlGroup);
    m_speedBox->setObjectName(QStringLiteral("speedBox"));
    for (const SpeedItem& item : speedItems)
        m_speedBox->addItem(tr(item.text), item.stepMs);
    // Set before the box is connected further down, so building the dialog does not run
    // onSpeedChanged().
    m_speedBox->setCurrentIndex(DefaultSpeedIndex);
    speedRow->addWidget(m_speedBox);
    speedRow->addStretch();
    controlLayout->addLayout(speedRow);
    layout->addWidget(controlGroup);

    m_statusLabel = new QLabel(tr("请选择一条录制记录"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setStyleSheet(QLatin1String(IdleStyle));
    m_statusLabel->setWordWrap(true);
    layout->addWidget(m_statusLabel);

    connect(m_sessionList, &QListWidget::currentRowChanged, this, &FlightPlaybackDialog::onSessionSelected);
    connect(m_deleteButton, &QPushButton::clicked, this, &FlightPlaybackDialog::onDeleteSession);
    // While the handle is held, neither ticks nor the timer may move it; they would pull it away
    // from the user. The seek waits for the release, so a drag restarts playback once and not at
    // each step on the way.
    connect(m_timeline, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_timeline, &QSlider::sliderReleased, this, [this] {
        m_dragging = false;
        seek(m_timeline->value());
    });
    connect(m_playButton, &QPushButton::clicked, this, &FlightPlaybackDialog::onPlay);
    connect(m_pauseButton, &QPushButton::clicked, this, &FlightPlaybackDialog::onPause);
    connect(m_stopButton, &QPushButton::clicked, this, &FlightPlaybackDialog::onStop);
    connect(m_speedBox, &QComboBox::currentIndexChanged, this, &FlightPlaybackDialog::onSpeedChanged);

    if (m_recorder)
        connect(m_recorder, &FlightRecorder::playbackTick, this, &FlightPlaybackDialog::onPlaybackTick);
    m_timelineTimer = new QTimer(this);
    m_timelineTimer->setInterval(TimelineIntervalMs);
    connect(m_timelineTimer, &QTimer::timeout, this, &FlightPlaybackDialog::updateTimeline);
    // Runs for the dialog's whole life; updateTimeline() returns at once when there is nothing to
    // show.
    m_timelineTimer->start();
}

void FlightPlaybackDialog::loadSessions()
{
    m_sessionList->clear();
    m_sessions = m_recorder ? m_recorder->querySessions() : QList<RecordingSession>();
    // A file that did not open is not an empty one: the list says why nothing is listed.
    m_unreadable = m_recorder ? m_recorder->unavailableReason() : QString();
    if (m_sessions.isEmpty()) {
        // The placeholder is a list row without a session behind it. It can be selected, and
        // selectedSession() answers null for it because m_sessions is empty.
        auto* item = new QListWidgetItem(m_unreadable.isEmpty() ? tr("暂无录制数据")
                                                                : tr("无法读取录制记录: %1").arg(m_unreadable));
        item->setToolTip(item->text());
        m_sessionList->addItem(item);
        m_deleteButton->setEnabled(false);
        return;
    }
    for (const RecordingSession& session : m_sessions) {
        m_sessionList->addItem(tr("%1 — %2 (%3) · %4 条记录")
                                   .arg(startText(session), endText(session), durationText(session))
                                   .arg(session.recordCount));
    }
}

// Rows and m_sessions share their index, so both must be filled in the same order. The pointer
// goes into m_sessions and is good only until loadSessions() replaces that list.
const RecordingSession* FlightPlaybackDialog::selectedSession() const
{
    const int row = m_sessionList->currentRow();
    if (row < 0 || row >= m_sessions.size())
        return nullptr;
    return &m_sessions[row];
}

qint64 FlightPlaybackDialog::sessionPosition(int value, qint64 end) const
{
    // The division is done in double, since in integers any value below the maximum would give 0.
    // A quarter of the slider in a session from 10000 to 70000 gives 10000 + 0.25 * 60000 = 25000.
    return m_rememberedStart + qint64(double(value) / SliderMaximum * double(end - m_rememberedStart));
}

// Callers must have checked m_recorder and set m_rememberedStart, which the position is computed
// from.
void FlightPlaybackDialog::startPlaybackAt(int value, qint64 end)
{
    // A new run starts with the timer moving the slider, until its first usable tick takes over.
    m_ticksDriveTimeline = false;
    m_recorder->startPlayback(sessionPosition(value, end), m_step);
}

void FlightPlaybackDialog::setStatus(const QString& text, const char* style)
{
    m_statusLabel->setText(text);
    m_statusLabel->setStyleSheet(QLatin1String(style));
}

// Touches only the buttons and the slider; callers stop the recorder themselves and set their own
// status text.
void FlightPlaybackDialog::showStopped()
{
    m_playButton->setEnabled(true);
    m_pauseButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    m_timeline->setValue(0);
}

void FlightPlaybackDialog::onSessionSelected()
{
    m_deleteButton->setEnabled(selectedSession() != nullptr);
}

void FlightPlaybackDialog::onPlay()
{
    if (!m_recorder)
        return;
    // With sessions listed but none selected, the first one is played. With none listed, the
    // status tells an empty recording from one that could not be read.
    const RecordingSession* session = selectedSession();
    if (!session) {
        if (m_sessions.isEmpty()) {
            if (m_unreadable.isEmpty())
                setStatus(tr("没有可回放的数据"), IdleStyle);
            else
                setStatus(tr("无法读取录制记录: %1").arg(m_unreadable), FailedStyle);
            return;
        }
        session = &m_sessions.first();
    }
    // Must precede startPlaybackAt(), which measures the slider position from this start.
    m_rememberedStart = session->startTime;
    // Starts from where the slider stands, so a position chosen while nothing was playing takes
    // effect here.
    startPlaybackAt(m_timeline->value(), session->endTime);
    m_playButton->setEnabled(false);
    m_pauseButton->setEnabled(true);
    m_stopButton->setEnabled(true);
    setStatus(tr("正在回放..."), PlayingStyle);
}

void FlightPlaybackDialog::onPause()
{
    if (!m_recorder)
        return;
    // One handler for both directions: it pauses a running playback and otherwise asks the
    // recorder to resume, swapping the two buttons to match.
    if (m_recorder->isPlaying()) {
        m_recorder->pausePlayback();
        m_playButton->setEnabled(true);
        m_pauseButton->setEnabled(false);
        setStatus(tr("已暂停"), PausedStyle);
    } else {
        m_recorder->resumePlayback();
        m_playButton->setEnabled(false);
        m_pauseButton->setEnabled(true);
        setStatus(tr("正在回放..."), PlayingStyle);
    }
}

void FlightPlaybackDialog::onStop()
{
    if (!m_recorder)
        return;
    m_recorder->stopPlayback();
    showStopped();
    setStatus(tr("已停止"), IdleStyle);
}

void FlightPlaybackDialog::onSpeedChanged(int index)
{
    // Stored before the checks, so a speed chosen while idle applies to the next playback.
    m_step = m_speedBox->itemData(index).toInt();
    if (!m_recorder || !m_recorder->isPlaying())
        return;
    const RecordingSession* session = selectedSession();
    // The recorder receives the step only when playback starts, so a running playback is stopped
    // and started again from the slider's position.
    m_recorder->stopPlayback();
    startPlaybackAt(m_timeline->value(), session ? session->endTime : 0);
}

void FlightPlaybackDialog::onProgressChanged(int value)
{
    // Setting the value from code does not emit sliderReleased, so the seek has to be called
    // explicitly. Reading the value back passes on what the slider accepted after limiting it to
    // its range.
    m_timeline->setValue(value);
    seek(m_timeline->value());
}

void FlightPlaybackDialog::seek(int value)
{
    if (!m_recorder || m_rememberedStart == 0)
        return;
    // Remembered before the stop, because isPlaying() can no longer tell afterwards whether to
    // restart. When nothing was playing, the recorder is left alone and only the slider keeps the
    // new position.
    const bool wasPlaying = m_recorder->isPlaying();
    if (wasPlaying)
        m_recorder->stopPlayback();
    const RecordingSession* session = selectedSession();
    if (!session)
        return;
    if (wasPlaying)
        startPlaybackAt(value, session->endTime);
}

void FlightPlaybackDialog::onPlaybackTick(const QList<FlightRecordEntry>& entries, qint64 time)
{
    Q_UNUSED(entries);
    const RecordingSession* session = selectedSession();
    // A tick is dropped while the user drags, so the time label also stands still until the
    // release.
    if (m_dragging || m_rememberedStart == 0 || !session)
        return;
    const qint64 start = m_rememberedStart;
    const qint64 end = session->endTime;
    // Keeps an empty or reversed session from dividing by zero or running backwards. For a session
    // from 1000 to 5000, a tick at 2000 gives a share of 0.25, a quarter of the slider.
    if (start < end) {
        // Bounded before the conversion: a tick far past the session's end is still the slider's end.
        const double share = qBound(0.0, double(time - start) / double(end - start), 1.0);
        m_timeline->setValue(int(share * SliderMaximum));
        m_ticksDriveTimeline = true;
    }
    m_timeLabel->setText(QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss")));
}

void FlightPlaybackDialog::updateTimeline()
{
    // Steps aside once a tick has placed the slider; otherwise two sources, the tick's time and
    // the recorder's progress, would move it in turn.
    if (!m_recorder || !m_recorder->isPlaying() || m_dragging || m_ticksDriveTimeline)
        return;
    m_timeline->setValue(int(m_recorder->playbackProgress() * SliderMaximum));
}

void FlightPlaybackDialog::onDeleteSession()
{
    const RecordingSession* selected = selectedSession();
    if (!selected || !m_recorder)
        return;
    // A copy, because the question below runs a nested event loop and the pointer is tied to the
    // current contents of m_sessions.
    const RecordingSession session = *selected;
    const QMessageBox::StandardButton answer = platform::UserPrompts::question(
        this, tr("确认删除"),
        tr("确定删除这段录制数据吗？\n%1 — %2\n%3 条记录")
            .arg(startText(session), endText(session))
            .arg(session.recordCount),
        QMessageBox::Yes | QMessageBox::No);
    // Closing the box without an answer counts as No, since only an explicit Yes goes on.
    if (answer != QMessageBox::Yes)
        return;
    // Playback is stopped before the records are removed, whichever session is playing.
    if (m_recorder->isPlaying()) {
        m_recorder->stopPlayback();
        showStopped();
    }
    m_recorder->deleteRecords(session.startTime, session.endTime);
    loadSessions();
    // Forgets the played session, so a later seek or a late tick does not work with a start that
    // may have been deleted.
    m_rememberedStart = 0;
    setStatus(tr("已删除"), IdleStyle);
}
