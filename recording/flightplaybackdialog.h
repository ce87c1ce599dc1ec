#pragma once

#include "recording/flightrecordentry.h"
#include "recording/recordingsession.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class FlightRecorder;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;

// Picks a finished recording and drives the recorder's playback of it: play, pause, stop, seek,
// the playback step, and deleting recordings. The played-back samples reach the map and the
// pages through the main window, not through this dialog; it only follows the ticks to move its
// timeline. Closing it leaves a running playback alone.
//
// The timeline has two movers: each tick, relative to the selected session, and every 200 ms the
// recorder's own progress, relative to its playback range. They disagree after a seek or when
// later sessions follow in the table, so the 200 ms rule only moves the slider until the first
// tick of a playback has arrived; from then on the ticks alone drive it.
//
// The recorder is borrowed and may be null: then every control is inert and the list is empty.
// GUI thread only.
class FlightPlaybackDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int TimelineIntervalMs = 200;
    static constexpr int SliderMaximum = 1000;

    explicit FlightPlaybackDialog(FlightRecorder* recorder, QWidget* parent = nullptr);

    QList<RecordingSession> sessions() const { return m_sessions; }
    int step() const { return m_step; }
    qint64 rememberedStart() const { return m_rememberedStart; }

public Q_SLOTS:
    void onPlay();
    void onPause();
    void onStop();
    void onSpeedChanged(int index);
    // Seeks to a slider value (0 to 1000); the slider's release runs the same seek.
    void onProgressChanged(int value);
    void onPlaybackTick(const QList<FlightRecordEntry>& entries, qint64 time);
    void onDeleteSession();
    void onSessionSelected();
    void updateTimeline();

private:
    void loadSessions();
    // The session in the current row; null when the row indexes none.
    const RecordingSession* selectedSession() const;
    // Start time for slider value `value` between the remembered start and `end`.
    qint64 sessionPosition(int value, qint64 end) const;
    void startPlaybackAt(int value, qint64 end);
    void seek(int value);
    void setStatus(const QString& text, const char* style);
    void showStopped();

    QPointer<FlightRecorder> m_recorder;
    QList<RecordingSession> m_sessions;
    // Why the recorder's file cannot be read; empty when it can.
    QString m_unreadable;
    int m_step = 100;
    qint64 m_rememberedStart = 0;
    bool m_dragging = false;
    // A tick has moved the slider since the last start of a playback.
    bool m_ticksDriveTimeline = false;

    QListWidget* m_sessionList = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QSlider* m_timeline = nullptr;
    QLabel* m_timeLabel = nullptr;
    QPushButton* m_playButton = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QComboBox* m_speedBox = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTimer* m_timelineTimer = nullptr;
};
