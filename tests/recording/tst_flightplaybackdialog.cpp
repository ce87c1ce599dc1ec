#include "recording/flightplaybackdialog.h"

#include "recording/flightrecorder.h"
#include "support/flightrecorderprobe.h"
#include "support/flightrecordseed.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

namespace {

// Two closed recordings on the seeded day, a row every 10 s in each: 10:00:00–10:10:00 and
// 11:00:00–12:02:05 (1 h 2 min 5 s), listed newest first.
const qint64 FirstStart = seededTime(10, 0);
const qint64 FirstEnd = seededTime(10, 10);
const qint64 SecondStart = seededTime(11, 0);
const qint64 SecondEnd = seededTime(12, 2, 5);

struct Controls
{
    explicit Controls(FlightPlaybackDialog& d)
        : list(d.findChild<QListWidget*>("sessionList"))
        , remove(d.findChild<QPushButton*>("deleteButton"))
        , timeline(d.findChild<QSlider*>("timeline"))
        , time(d.findChild<QLabel*>("timeLabel"))
        , play(d.findChild<QPushButton*>("playButton"))
        , pause(d.findChild<QPushButton*>("pauseButton"))
        , stop(d.findChild<QPushButton*>("stopButton"))
        , speed(d.findChild<QComboBox*>("speedBox"))
        , status(d.findChild<QLabel*>("statusLabel"))
    {
    }
    bool complete() const { return list && remove && timeline && time && play && pause && stop && speed && status; }
    // Enabled states of play, pause and stop as "ppp" of 1 and 0.
    QString buttons() const
    {
        return QString::number(play->isEnabled()) + QString::number(pause->isEnabled())
               + QString::number(stop->isEnabled());
    }

    QListWidget* list;
    QPushButton* remove;
    QSlider* timeline;
    QLabel* time;
    QPushButton* play;
    QPushButton* pause;
    QPushButton* stop;
    QComboBox* speed;
    QLabel* status;
};

// A working folder whose record file is seeded with the two recordings (or left without any), a
// recorder opened on it, and a dialog on that recorder.
struct SeededDialog
{
    explicit SeededDialog(bool withSessions = true)
        : seeded(seed(env, withSessions))
        , opened(recorder.init(env.workPath(QStringLiteral("flight_records.db"))))
        , dialog(&recorder)
        , c(dialog)
    {
    }
    bool isReady() const { return seeded && opened && c.complete(); }

    static bool seed(const TestEnv& env, bool withSessions)
    {
        if (!withSessions)
            return seedFlightRecords(env.workPath(QStringLiteral("flight_records.db")), {}, {});
        return seedFlightRecords(env.workPath(QStringLiteral("flight_records.db")),
                                 seededRun(FirstStart, FirstEnd, 10000) + seededRun(SecondStart, SecondEnd, 10000),
                                 {{FirstStart, FirstEnd, 61}, {SecondStart, SecondEnd, 373}});
    }

    TestEnv env{true};
    bool seeded;
    FlightRecorder recorder;
    bool opened;
    FlightPlaybackDialog dialog;
    Controls c;
};

} // namespace

// The playback dialog on a real recorder and a seeded record file: the session list, the controls'
// effect on the recorder, the timeline and deleting recordings.
class tst_FlightPlaybackDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void sessionItems();
    void noSessions();
    void nullRecorderIsInert();
    void playStartsAtSliderPosition_data();
    void playStartsAtSliderPosition();
    void buttonStates();
    void speedItems_data();
    void speedItems();
    void speedChangeWhilePausedRestarts();
    void seek_data();
    void seek();
    void timeline();
    void deleteSession_data();
    void deleteSession();
    void deleteWhilePlaying();
    void rangeWithoutRows();
    void refusedFile_data();
    void refusedFile();
    void hugeTimes();
};

void tst_FlightPlaybackDialog::layout()
{
    SeededDialog f;
    QVERIFY(f.isReady());
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("飞行回放"));
    QCOMPARE(f.dialog.minimumSize(), QSize(520, 420));
    QVERIFY(!f.dialog.isModal());
    QCOMPARE(f.c.list->maximumHeight(), 150);
    QCOMPARE(f.c.remove->text(), QStringLiteral("🗑 删除选中"));
    QVERIFY(!f.c.remove->isEnabled());
    QCOMPARE(f.c.timeline->minimum(), 0);
    QCOMPARE(f.c.timeline->maximum(), 1000);
    QCOMPARE(f.c.timeline->value(), 0);
    QCOMPARE(f.c.time->text(), QStringLiteral("--:--:--"));
    QCOMPARE(f.c.play->text(), QStringLiteral("▶ 播放"));
    QCOMPARE(f.c.pause->text(), QStringLiteral("⏸ 暂停"));
    QCOMPARE(f.c.stop->text(), QStringLiteral("⏹ 停止"));
    QCOMPARE(f.c.buttons(), QStringLiteral("100"));
    QCOMPARE(f.c.speed->currentText(), QStringLiteral("1x"));
    QCOMPARE(f.dialog.step(), 100);
    QCOMPARE(f.c.status->text(), QStringLiteral("请选择一条录制记录"));
    QCOMPARE(f.c.status->styleSheet(), QStringLiteral("color: gray;"));
    QCOMPARE(f.dialog.rememberedStart(), 0);
}

void tst_FlightPlaybackDialog::sessionItems()
{
    SeededDialog f;
    QVERIFY(f.isReady());
    QCOMPARE(f.c.list->count(), 2);
    QCOMPARE(f.c.list->item(0)->text(), QStringLiteral("2026-03-01 11:00:00 — 12:02:05 (62:05) · 373 条记录"));
    QCOMPARE(f.c.list->item(1)->text(), QStringLiteral("2026-03-01 10:00:00 — 10:10:00 (10:00) · 61 条记录"));
    QCOMPARE(f.dialog.sessions().size(), 2);
    QCOMPARE(f.dialog.sessions().first().startTime, SecondStart);

    f.c.list->setCurrentRow(1);
    QVERIFY(f.c.remove->isEnabled());
    f.c.list->setCurrentRow(-1);
    QVERIFY(!f.c.remove->isEnabled());
}

void tst_FlightPlaybackDialog::noSessions()
{
    SeededDialog f(false);
    QVERIFY(f.isReady());
    QCOMPARE(f.c.list->count(), 1);
    QCOMPARE(f.c.list->item(0)->text(), QStringLiteral("暂无录制数据"));
    f.c.list->setCurrentRow(0);
    QVERIFY(!f.c.remove->isEnabled());
    f.c.play->click();
    QCOMPARE(f.c.status->text(), QStringLiteral("没有可回放的数据"));
    QVERIFY(!f.recorder.isPlaying());
    QCOMPARE(f.c.buttons(), QStringLiteral("100"));
}

void tst_FlightPlaybackDialog::nullRecorderIsInert()
{
    ScriptedPrompts prompts;
    FlightPlaybackDialog dialog(nullptr);
    Controls c(dialog);
    QCOMPARE(c.list->count(), 1);
    QCOMPARE(c.list->item(0)->text(), QStringLiteral("暂无录制数据"));
    QVERIFY(dialog.sessions().isEmpty());
    c.play->click();
    dialog.onPause();
    dialog.onStop();
    dialog.onProgressChanged(300);
    c.speed->setCurrentIndex(3);
    dialog.onDeleteSession();
    dialog.updateTimeline();
    QCOMPARE(c.buttons(), QStringLiteral("100"));
    QCOMPARE(c.status->text(), QStringLiteral("请选择一条录制记录"));
    QCOMPARE(dialog.rememberedStart(), 0);
    QVERIFY(prompts.asked.isEmpty());
}

void tst_FlightPlaybackDialog::playStartsAtSliderPosition_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("slider");
    QTest::addColumn<qint64>("start");
    QTest::newRow("500 of 10:00-10:10") << 1 << 500 << seededTime(10, 5);
    QTest::newRow("0 of 10:00-10:10") << 1 << 0 << FirstStart;
    QTest::newRow("250 of 10:00-10:10") << 1 << 250 << seededTime(10, 2, 30);
    QTest::newRow("no row takes the first session") << -1 << 0 << SecondStart;
    QTest::newRow("500 of 11:00-12:02:05, next row at 11:31:10") << 0 << 500 << seededTime(11, 31, 10);
}

void tst_FlightPlaybackDialog::playStartsAtSliderPosition()
{
    QFETCH(int, row);
    QFETCH(int, slider);
    QFETCH(qint64, start);
    SeededDialog f;
    QVERIFY(f.isReady());
    f.c.list->setCurrentRow(row);
    f.c.timeline->setValue(slider);
    f.c.play->click();
    QVERIFY(f.recorder.isPlaying());
    QCOMPARE(FlightRecorderProbe::playbackStart(f.recorder), start);
    QCOMPARE(FlightRecorderProbe::step(f.recorder), 100);
    QCOMPARE(f.dialog.rememberedStart(), row == 1 ? FirstStart : SecondStart);
}

void tst_FlightPlaybackDialog::buttonStates()
{
    SeededDialog f;
    QVERIFY(f.isReady());
    f.c.list->setCurrentRow(1);
    f.c.timeline->setValue(400);

    f.c.play->click();
    QCOMPARE(f.c.buttons(), QStringLiteral("011"));
    QCOMPARE(f.c.status->text(), QStringLiteral("正在回放..."));
    QCOMPARE(f.c.status->styleSheet(), QStringLiteral("color: #27ae60;"));

    f.c.pause->click();
    QCOMPARE(f.c.buttons(), QStringLiteral("101"));
    QVERIFY(FlightRecorderProbe::paused(f.recorder));
    QCOMPARE(f.c.status->text(), QStringLiteral("已暂停"));
    QCOMPARE(f.c.status->styleSheet(), QStringLiteral("color: #f39c12;"));

    // Play after a pause starts afresh from the slider.
    f.c.timeline->setValue(800);
    f.c.play->click();
    QVERIFY(!FlightRecorderProbe::paused(f.recorder));
    QCOMPARE(FlightRecorderProbe::playbackStart(f.recorder), seededTime(10, 8));
    QCOMPARE(f.c.buttons(), QStringLiteral("011"));

    f.c.stop->click();
    QVERIFY(!f.recorder.isPlaying());
    QCOMPARE(f.c.buttons(), QStringLiteral("100"));
    QCOMPARE(f.c.timeline->value(), 0);
    QCOMPARE(f.c.status->text(), QStringLiteral("已停止"));
    QCOMPARE(f.c.status->styleSheet(), QStringLiteral("color: gray;"));
    QCOMPARE(f.dialog.rememberedStart(), FirstStart);

    // Pause while nothing plays resumes the recorder and shows the playing state.
    f.dialog.onPause();
    QCOMPARE(f.c.buttons(), QStringLiteral("010"));
    QCOMPARE(f.c.status->text(), QStringLiteral("正在回放..."));
}

void tst_FlightPlaybackDialog::speedItems_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    QTest::newRow("0.5x") << 0 << "0.5x" << 200;
    QTest::newRow("1x") << 1 << "1x" << 100;
    QTest::newRow("2x") << 2 << "2x" << 50;
    QTest::newRow("4x") << 3 << "4x" << 25;
    QTest::newRow("10x") << 4 << "10x" << 10;
}

void tst_FlightPlaybackDialog::speedItems()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, step);
    SeededDialog f;
    QVERIFY(f.isReady());
    QCOMPARE(f.c.speed->count(), 5);
    QCOMPARE(f.c.speed->itemText(index), text);
    QCOMPARE(f.c.speed->itemData(index).toInt(), step);
    f.c.speed->setCurrentIndex(index);
    QCOMPARE(f.dialog.step(), step);
    // Not playing: nothing starts.
    QVERIFY(!f.recorder.isPlaying());
    f.c.list->setCurrentRow(1);
    f.c.play->click();
    // The recorder's floor of 50 ms holds for the faster items.
    QCOMPARE(FlightRecorderProbe::step(f.recorder), qMax(step, 50));
}

void tst_FlightPlaybackDialog::speedChangeWhilePausedRestarts()
{
    SeededDialog f;
    QVERIFY(f.isReady());
    f.c.list->setCurrentRow(1);
    f.c.timeline->setValue(500);
    f.c.play->click();
    f.c.pause->click();
    QVERIFY(FlightRecorderProbe::paused(f.recorder));

    f.c.speed->setCurrentIndex(0);
    QVERIFY(f.recorder.isPlaying());
    QVERIFY(!FlightRecorderProbe::paused(f.recorder));
    QCOMPARE(FlightRecorderProbe::step(f.recorder), 200);
    QCOMPARE(FlightRecorderProbe::playbackStart(f.recorder), seededTime(10, 5));
    // The buttons keep showing the pause.
    QCOMPARE(f.c.buttons(), QStringLiteral("101"));
    QCOMPARE(f.c.status->text(), QStringLiteral("已暂停"));
}

void tst_FlightPlaybackDialog::seek_data()
{
    QTest::addColumn<bool>("played");   // Play was pressed before (a start is remembered)
    QTest::addColumn<bool>("playing");  // and the recorder still plays at the seek
    QTest::addColumn<int>("seekRow");   // the current row at the seek
    QTest::addColumn<bool>("playsAfter");
    QTest::newRow("while playing") << true << true << 1 << true;
    QTest::newRow("while stopped") << true << false << 1 << false;
    QTest::newRow("never played") << false << false << 1 << false;
    QTest::newRow("playing, no row selected") << true << true << -1 << false;
}

void tst_FlightPlaybackDialog::seek()
{
    QFETCH(bool, played);
    QFETCH(bool, playing);
    QFETCH(int, seekRow);
    QFETCH(bool, playsAfter);
    SeededDialog f;
    QVERIFY(f.isReady());
    f.c.list->setCurrentRow(1);
    if (played) {
        f.c.play->click();
        if (!playing)
            f.c.stop->click();
    }
    f.c.list->setCurrentRow(seekRow);
    f.dialog.onProgressChanged(250);
    QCOMPARE(f.c.timeline->value(), 250);
    QCOMPARE(f.recorder.isPlaying(), playsAfter);
    if (playsAfter)
        QCOMPARE(FlightRecorderProbe::playbackStart(f.recorder), seededTime(10, 2, 30));

    // The next Play starts where the seek left the slider (the seek leaves the buttons alone, so
    // the play button may still be disabled).
    f.c.list->setCurrentRow(1);
    f.dialog.onPlay();
    QCOMPARE(FlightRecorderProbe::playbackStart(f.recorder), seededTime(10, 2, 30));
}

// Before the first tick of a playback the recorder's progress moves the slider; from the first tick
// on the ticks alone do, relative to the selected session.
void tst_FlightPlaybackDialog::timeline()
{
    SeededDialog f;
    QVERIFY(f.isReady());
    f.c.list->setCurrentRow(1);
    f.c.timeline->setValue(500);
    f.c.play->click();
    // Playback runs through the later recording too, to its last row at 12:02:00.
    QCOMPARE(FlightRecorderProbe::playbackEnd(f.recorder), seededTime(12, 2));
    f.dialog.updateTimeline();
    QCOMPARE(f.c.timeline->value(), 0);

    QSignalSpy ticks(&f.recorder, &FlightRecorder::playbackTick);
    for (int i = 0; i < 100; ++i)
        FlightRecorderProbe::playbackTick(f.recorder);
    QCOMPARE(ticks.size(), 1);
    const qint64 cursor = FlightRecorderProbe::cursor(f.recorder);
    QCOMPARE(cursor, seededTime(10, 5, 10));
    // The tick put the slider at its place in 10:00-10:10 and the time label at the cursor.
    QCOMPARE(f.c.timeline->value(), 516);
    QCOMPARE(f.c.time->text(), QStringLiteral("10:05:10"));
    // The progress rule no longer moves it.
    f.dialog.updateTimeline();
    QCOMPARE(f.c.timeline->value(), 516);

    // A tick while the slider is held moves nothing.
    f.c.timeline->setSliderDown(true);
    emit f.recorder.playbackTick(ticks.first().at(0).value<QList<FlightRecordEntry>>(), seededTime(10, 9));
    QCOMPARE(f.c.timeline->value(), 516);
    // Releasing at 900 seeks there; until a tick arrives the progress rule moves the slider again.
    f.c.timeline->setValue(900);
    f.c.timeline->setSliderDown(false);
    QCOMPARE(FlightRecorderProbe::playbackStart(f.recorder), seededTime(10, 9));
    for (int i = 0; i < 99; ++i)
        FlightRecorderProbe::playbackTick(f.recorder);
    QCOMPARE(ticks.size(), 2); // the tick sent while held, and none since the seek
    f.dialog.updateTimeline();
    QCOMPARE(f.c.timeline->value(), int(f.recorder.playbackProgress() * 1000));
    QVERIFY(f.c.timeline->value() < 900);

    // Another row changes the end the ticks are placed against, not the start.
    f.c.list->setCurrentRow(0);
    emit f.recorder.playbackTick(ticks.first().at(0).value<QList<FlightRecordEntry>>(), seededTime(10, 31, 2));
    QCOMPARE(f.c.timeline->value(), int(double(seededTime(10, 31, 2) - FirstStart) / double(SecondEnd - FirstStart) * 1000));
    QCOMPARE(f.c.time->text(), QStringLiteral("10:31:02"));
}

void tst_FlightPlaybackDialog::deleteSession_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("sessionsAfter");
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
    QTest::newRow("no") << int(QMessageBox::No) << 2;
}

void tst_FlightPlaybackDialog::deleteSession()
{
    QFETCH(int, answer);
    QFETCH(int, sessionsAfter);
    ScriptedPrompts prompts;
    prompts.buttonAnswers << QMessageBox::StandardButton(answer);
    SeededDialog f;
    QVERIFY(f.isReady());
    f.c.list->setCurrentRow(1);
    f.c.play->click();
    f.c.stop->click();
    f.c.list->setCurrentRow(1);
    f.c.remove->click();

    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].title, QStringLiteral("确认删除"));
    QCOMPARE(prompts.asked[0].text,
             QStringLiteral("确定删除这段录制数据吗？\n2026-03-01 10:00:00 — 10:10:00\n61 条记录"));
    QCOMPARE(prompts.asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(f.c.list->count(), sessionsAfter);
    QCOMPARE(f.recorder.querySessions().size(), sessionsAfter);
    const int rowsLeft = int(f.recorder.query(FirstStart, FirstEnd, QString(), 1000).size());
    if (answer == QMessageBox::Yes) {
        QCOMPARE(rowsLeft, 0);
        QCOMPARE(f.c.list->item(0)->text().left(19), QStringLiteral("2026-03-01 11:00:00"));
        QCOMPARE(f.dialog.rememberedStart(), 0);
        QCOMPARE(f.c.status->text(), QStringLiteral("已删除"));
        QCOMPARE(f.c.status->styleSheet(), QStringLiteral("color: gray;"));
        QVERIFY(!f.c.remove->isEnabled());
        // With no remembered start a seek does nothing but move the slider.
        f.dialog.onProgressChanged(100);
        QVERIFY(!f.recorder.isPlaying());
    } else {
        QCOMPARE(rowsLeft, 61);
        QCOMPARE(f.dialog.rememberedStart(), FirstStart);
        QCOMPARE(f.c.status->text(), QStringLiteral("已停止"));
    }
}

void tst_FlightPlaybackDialog::deleteWhilePlaying()
{
    ScriptedPrompts prompts;
    prompts.buttonAnswers << QMessageBox::Yes;
    SeededDialog f;
    QVERIFY(f.isReady());
    f.c.list->setCurrentRow(1);
    f.c.timeline->setValue(300);
    f.c.play->click();
    f.c.remove->click();
    QVERIFY(!f.recorder.isPlaying());
    QCOMPARE(f.c.buttons(), QStringLiteral("100"));
    QCOMPARE(f.c.timeline->value(), 0);
    QCOMPARE(f.c.list->count(), 1);
    QVERIFY(f.recorder.query(FirstStart, FirstEnd, QString(), 1000).isEmpty());
    QCOMPARE(f.c.status->text(), QStringLiteral("已删除"));
}

// A recording whose range holds no rows: the dialog shows the playing state, the recorder starts
// nothing and no tick comes.
void tst_FlightPlaybackDialog::rangeWithoutRows()
{
    TestEnv env(true);
    const qint64 start = seededTime(14, 0);
    QVERIFY(seedFlightRecords(env.workPath(QStringLiteral("flight_records.db")), seededRun(FirstStart, FirstEnd, 10000),
                              {{FirstStart, FirstEnd, 61}, {start, start + 60000, 6}}));
    FlightRecorder recorder;
    QVERIFY(recorder.init(env.workPath(QStringLiteral("flight_records.db"))));
    FlightPlaybackDialog dialog(&recorder);
    Controls c(dialog);
    QSignalSpy ticks(&recorder, &FlightRecorder::playbackTick);
    c.list->setCurrentRow(0);
    c.play->click();
    QCOMPARE(c.buttons(), QStringLiteral("011"));
    QCOMPARE(c.status->text(), QStringLiteral("正在回放..."));
    QVERIFY(!recorder.isPlaying());
    FlightRecorderProbe::playbackTick(recorder);
    QCOMPARE(ticks.size(), 0);
    QCOMPARE(c.time->text(), QStringLiteral("--:--:--"));
}

QTEST_MAIN(tst_FlightPlaybackDialog)
#include "tst_flightplaybackdialog.moc"

void tst_FlightPlaybackDialog::refusedFile_data()
{
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<QString>("warning");
    QTest::newRow("session table that never ends") << false << "view \\(recording_sessions\\)";
    // A regular file where the folder should be: no user, root included, can open below it.
    QTest::newRow("folder that cannot be made") << true << "";
}

// A record file that cannot be used (a session table that is a view that never ends, a folder that
// cannot be made): the dialog opens at once with nothing to play, and says why instead of claiming
// there are no recordings.
void tst_FlightPlaybackDialog::refusedFile()
{
    QFETCH(bool, folderBlocked);
    QFETCH(QString, warning);
    TestEnv env(true);
    QString path = env.workPath(QStringLiteral("flight_records.db"));
    if (folderBlocked) {
        TestEnv::writeFile(env.workPath(QStringLiteral("blocker")), "");
        path = env.workPath(QStringLiteral("blocker/flight_records.db"));
    } else {
        QVERIFY(craftFlightRecordFile(
            path, flightRecordSchema().mid(0, 3)
                      << QStringLiteral("CREATE VIEW recording_sessions AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                        "SELECT x + 1 FROM n) SELECT x AS id, x AS start_time, x AS end_time, "
                                        "0 AS record_count FROM n")));
    }
    FlightRecorder recorder;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] Cannot open DB: .*") + warning));
    QVERIFY(!recorder.init(path));
    FlightPlaybackDialog dialog(&recorder);
    Controls c(dialog);
    QVERIFY(c.complete());
    QCOMPARE(c.list->count(), 1);
    const QString told = QStringLiteral("无法读取录制记录: 无法打开记录文件 %1: ").arg(QDir::toNativeSeparators(path));
    QVERIFY2(c.list->item(0)->text().startsWith(told), qPrintable(c.list->item(0)->text()));
    QVERIFY(!c.remove->isEnabled());
    c.play->click();
    QVERIFY(!recorder.isPlaying());
    QCOMPARE(c.status->text(), c.list->item(0)->text());
    QCOMPARE(c.buttons(), QStringLiteral("100"));
}

// A session from the start to the end of the 64-bit range is listed and played within bounds.
void tst_FlightPlaybackDialog::hugeTimes()
{
    TestEnv env(true);
    const qint64 huge = 9000000000000000000;
    FlightRecordEntry early = seededRow(FirstStart);
    early.timestamp = -huge;
    FlightRecordEntry late = early;
    late.timestamp = huge;
    QVERIFY(seedFlightRecords(env.workPath(QStringLiteral("flight_records.db")), {early, late}, {{-huge, huge, 2}}));
    FlightRecorder recorder;
    QVERIFY(recorder.init(env.workPath(QStringLiteral("flight_records.db"))));
    FlightPlaybackDialog dialog(&recorder);
    Controls c(dialog);
    QVERIFY(c.complete());
    QCOMPARE(c.list->count(), 1);
    // 2 × 253402300799.999 s, in whole minutes and seconds.
    QVERIFY2(c.list->item(0)->text().endsWith(QStringLiteral("(8446743359:59) · 2 条记录")),
             qPrintable(c.list->item(0)->text()));
    c.list->setCurrentRow(0);
    c.timeline->setValue(500);
    c.play->click();
    QVERIFY(recorder.isPlaying());
    FlightRecorderProbe::playbackTick(recorder);
    emit recorder.playbackTick({late}, recordtime::maxMs);
    dialog.updateTimeline();
    QVERIFY(c.timeline->value() >= 0 && c.timeline->value() <= 1000);
}
