/*
 * Drives a FailuresTab against a real FailureManager and checks the widgets on one side and the
 * manager's state, history and triggers on the other. Tests create a TestEnv first, since the
 * language is read from the settings, then the manager, then a Page, and join the last two with
 * setFailureManager. Because locals die in reverse order, the page goes before the manager it
 * points to. Widgets are found by object name and compared by visible text, which is Chinese
 * unless a test sets the language to 1. Tests that involve a simulator add a dispatcher with
 * either a recording backend or an X-Plane backend talking to a peer.
 */
#include "pages/failurestab.h"
#include "pages/failurestab_names.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "services/failuremanager.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/agentstation.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>

namespace {

// Members are initialised in declaration order, so tab has to stay first: the pointers below are
// searched for inside it. They belong to tab and die with it. A renamed widget leaves a null
// pointer here, which the tests use without checking.
struct Page
{
    FailuresTab tab;
    QTableWidget* table = tab.findChild<QTableWidget*>(QStringLiteral("failureTable"));
    QComboBox* filter = tab.findChild<QComboBox*>(QStringLiteral("categoryFilter"));
    QLabel* active = tab.findChild<QLabel*>(QStringLiteral("activeFailures"));
    QListWidget* history = tab.findChild<QListWidget*>(QStringLiteral("historyList"));
    QComboBox* presets = tab.findChild<QComboBox*>(QStringLiteral("presetBox"));

    // Looked up on every call instead of being kept, because rebuilding the table replaces the row
    // buttons and a stored pointer could outlive its button.
    QPushButton* button(const QString& name) const { return tab.findChild<QPushButton*>(name); }
    QComboBox* box(const QString& name) const { return tab.findChild<QComboBox*>(name); }
    // Matches the text shown in column 0, so the name has to be in the language the page currently
    // displays. Gives -1 when no row has it, for instance when the filter hides it.
    int rowOf(const QString& name) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == name)
                return r;
        return -1;
    }
};

// Works only for columns whose cells all hold an item, since item() returns null for a cell
// without one. An empty table gives an empty list.
QStringList column(QTableWidget* table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

// Picks an entry as a user would, by its exact visible text. A missing entry returns false, so
// QVERIFY stops the test instead of letting it go on with the old selection. Choosing the entry
// that is already current emits no change signal.
bool choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    return true;
}

// Compared with endsWith, so the colour has to be the last declaration in the label's style sheet,
// including the closing semicolon.
const QString Green = QStringLiteral("color: #2ecc71;");
const QString Red = QStringLiteral("color: #e74c3c;");

} // namespace

// The failures page over a real failure manager: table, filter, elapsed times, history, presets,
// condition triggers and the English names of the catalogue.
class tst_FailuresTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Of these rows only language=1 gives English. The value 0, a missing key, text that is not a
    // number, no file, and a folder in the file's place all end in Chinese.
    void rowsFollowLanguage_data()
    {
        QTest::addColumn<QByteArray>("ini");     // null: no Tolmar.ini at all
        QTest::addColumn<bool>("directory");     // a folder where the file should be
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::newRow("english") << QByteArray("[General]\nlanguage=1\n") << false
                                 << QStringLiteral("Engine 1 Failure") << QStringLiteral("Engine");
        QTest::newRow("chinese") << QByteArray("[General]\nlanguage=0\n") << false
                                 << QStringLiteral("引擎 1 故障") << QStringLiteral("引擎");
        QTest::newRow("no key") << QByteArray("[General]\nother=1\n") << false
                                << QStringLiteral("引擎 1 故障") << QStringLiteral("引擎");
        QTest::newRow("not a number") << QByteArray("[General]\nlanguage=en\n") << false
                                      << QStringLiteral("引擎 1 故障") << QStringLiteral("引擎");
        QTest::newRow("no file") << QByteArray() << false << QStringLiteral("引擎 1 故障")
                                 << QStringLiteral("引擎");
        QTest::newRow("directory") << QByteArray() << true << QStringLiteral("引擎 1 故障")
                                   << QStringLiteral("引擎");
    }
    void rowsFollowLanguage()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, directory);
        QFETCH(QString, name);
        QFETCH(QString, category);
        TestEnv env;
        // Tests for null, not for empty: an empty but non-null array would still create a file,
        // which is a different case from having none.
        if (!ini.isNull())
            TestEnv::writeFile(appSettingsPath(), ini);
        // Creates a folder at the very path of the settings file, so the path exists but cannot be
        // read as a file.
        if (directory)
            QVERIFY(QDir().mkpath(appSettingsPath()));
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);

        // The manager has to hand out failures sorted by id, and the unfiltered table has to
        // follow that order. This lets the position of "engine1" in ids serve as its row number,
        // whatever language the name is shown in.
        QStringList ids;
        for (const FailureDef& f : manager.failures())
            ids << f.id;
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        QCOMPARE(page.table->rowCount(), ids.size());
        const int row = ids.indexOf(QStringLiteral("engine1"));
        QCOMPARE(page.table->item(row, 0)->text(), name);
        QCOMPARE(page.table->item(row, 1)->text(), category);
        // This name reads the same in both languages, so it must come back unchanged in every data
        // row.
        QCOMPARE(trFail(QStringLiteral("ADI")), QStringLiteral("ADI"));
    }

    // Changes the setting under a living page: each refreshTable() has to read the language again
    // instead of keeping the one found at construction.
    void settingReadOnEveryRebuild()
    {
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        // Found once by its Chinese name and reused after the switch. That holds because rows are
        // ordered by id, so renaming them moves nothing.
        const int row = page.rowOf(QStringLiteral("引擎 1 故障"));
        QVERIFY(row >= 0);
        appSettings().setValue(keys::Language, 1);
        page.tab.refreshTable();
        QCOMPARE(page.table->item(row, 0)->text(), QStringLiteral("Engine 1 Failure"));
        appSettings().setValue(keys::Language, 0);
        page.tab.refreshTable();
        QCOMPARE(page.table->item(row, 0)->text(), QStringLiteral("引擎 1 故障"));
        // A fixed total, which has to be updated here whenever the set counted by
        // failureNameCount() grows or shrinks.
        QCOMPARE(failureNameCount(), 84);
    }

    // Minutes appear from 60 ticks on: 75 ticks are 1 * 60 + 15, shown as "1m 15s", while 59 stays
    // "59s". Exactly 60 keeps its zero seconds, and 0 ticks give an empty cell, not "0s".
    void elapsedText_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("text");
        QTest::newRow("75 s") << 75 << QStringLiteral("1m 15s");
        QTest::newRow("59 s") << 59 << QStringLiteral("59s");
        QTest::newRow("60 s") << 60 << QStringLiteral("1m 0s");
        QTest::newRow("just failed") << 0 << QString();
    }
    void elapsedText()
    {
        QFETCH(int, ticks);
        QFETCH(QString, text);
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        const int rows = page.table->rowCount();
        manager.triggerFailure(QStringLiteral("engine1"));
        const int row = page.rowOf(QStringLiteral("引擎 1 故障"));
        // Taken after the trigger, so that the comparison below covers only the ticks and the
        // elapsed-time update. A rebuilt row would carry a different widget.
        QWidget* cell = page.table->cellWidget(row, 4);
        // Each call stands for one second, so the test reaches 75 s without waiting.
        for (int i = 0; i < ticks; ++i)
            manager.tickElapsed();
        page.tab.updateElapsedTimes();
        QCOMPARE(page.table->item(row, 3)->text(), text);
        QCOMPARE(page.table->item(row, 2)->text(), QStringLiteral("🔴 故障"));
        QCOMPARE(page.table->item(row, 2)->foreground().color(), QColor(QStringLiteral("#e74c3c")));
        // Rewritten in place: no new rows, the same buttons.
        QCOMPARE(page.table->rowCount(), rows);
        QCOMPARE(page.table->cellWidget(row, 4), cell);
        QCOMPARE(page.active->text(), QStringLiteral("活跃故障: 1"));
        QVERIFY(page.active->styleSheet().endsWith(Red));
    }

    // The active count covers only the category on show: with engine1 failed it is 0 under the
    // electrical filter and 1 under the engine filter. The hydraulics entry can be chosen although
    // no failure in the catalogue belongs to it.
    void categoryFilter_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("failId");
        QTest::addColumn<int>("active");
        QTest::newRow("flight controls") << QStringLiteral("飞控") << QString() << 0;
        QTest::newRow("hydraulics, empty") << QStringLiteral("液压") << QString() << 0;
        QTest::newRow("engine failed, electrical shown") << QStringLiteral("电气") << QStringLiteral("engine1") << 0;
        QTest::newRow("engine failed, engines shown") << QStringLiteral("引擎") << QStringLiteral("engine1") << 1;
    }
    void categoryFilter()
    {
        QFETCH(QString, item);
        QFETCH(QString, failId);
        QFETCH(int, active);
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        if (!failId.isEmpty())
            manager.triggerFailure(failId);
        QVERIFY(choose(page.filter, item));
        // Counted from the manager's own catalogue, each match adding 1, so new failures in a
        // category need no change here. Categories are compared by their Chinese text, the same
        // text the filter shows.
        int expected = 0;
        for (const FailureDef& f : manager.failures())
            expected += f.category == item;
        QCOMPARE(page.table->rowCount(), expected);
        // Keeps the row comparison from passing emptily: a category other than hydraulics that
        // matched nothing would otherwise agree with an empty table.
        if (item == QStringLiteral("液压"))
            QCOMPARE(expected, 0);
        else
            QVERIFY(expected > 0);
        // Builds a list holding the category name expected times, so one foreign row or one
        // missing row is enough to fail.
        QCOMPARE(column(page.table, 1), QStringList(QList<QString>(expected, item)));
        QCOMPARE(page.active->text(), QStringLiteral("活跃故障: %1").arg(active));
        QVERIFY(page.active->styleSheet().endsWith(active ? Red : Green));
        // The timer's pass keeps to the filter too.
        page.tab.updateElapsedTimes();
        QCOMPARE(page.table->rowCount(), expected);
        QCOMPARE(page.active->text(), QStringLiteral("活跃故障: %1").arg(active));
    }

    // Follows one failure through its own row buttons: state 2 after the trigger, 0 after the
    // reset, and one history line for each step.
    void rowButtonsAndHistory()
    {
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        page.button(QStringLiteral("trigger_engine1"))->click();
        QCOMPARE(manager.failure(QStringLiteral("engine1")).state, 2);
        page.button(QStringLiteral("reset_engine1"))->click();
        QCOMPARE(manager.failure(QStringLiteral("engine1")).state, 0);

        QCOMPARE(page.history->count(), 2);
        const QList<FailureLogEntry> log = manager.history();
        // The stamp "[HH:mm:ss] " is 11 characters long: a bracket, 8 for the time, a bracket and
        // a space. Hence mid(11) below yields the message and mid(1, 8) the time alone.
        const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
        // Newest first: the reset came second but stands at the top. The manager's log has the
        // same order, so log.at(i) belongs to list row i.
        const struct { QString text; QColor colour; } expected[] = {
            {QStringLiteral("重置 引擎 1 故障 — engine1"), QColor(QStringLiteral("#2ecc71"))},
            {QStringLiteral("触发 引擎 1 故障 — engine1"), QColor(QStringLiteral("#e74c3c"))},
        };
        for (int i = 0; i < 2; ++i) {
            QListWidgetItem* item = page.history->item(i);
            QVERIFY2(stamp.match(item->text()).hasMatch(), qPrintable(item->text()));
            QCOMPARE(item->text().mid(11), expected[i].text);
            // The log keeps milliseconds since the epoch and the page shows local time, so the
            // expected text has to be converted the same way.
            QCOMPARE(item->text().mid(1, 8),
                     QDateTime::fromMSecsSinceEpoch(log.at(i).timestamp).toLocalTime().toString(
                         QStringLiteral("HH:mm:ss")));
            QCOMPARE(item->foreground().color(), expected[i].colour);
        }
        page.button(QStringLiteral("clearHistory"))->click();
        QCOMPARE(page.history->count(), 0);

        // An id outside the catalogue changes nothing.
        const QStringList names = column(page.table, 0);
        // The names are compared before and after, so an unknown id may neither add a row nor
        // count as active.
        manager.triggerFailure(QStringLiteral("no_such_failure"));
        QCOMPARE(column(page.table, 0), names);
        QCOMPARE(manager.activeCount(), 0);
    }

    // With a student chosen a failure still fails this computer's X-Plane and never reaches the
    // student's agent; the page says beside its controls that it acts locally.
    void actsLocallyWithStudentChosen()
    {
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        XPlaneBackend xplane;
        QVERIFY(peer.bringUp(xplane, {{8, 90.0f}}));
        AgentStation station;
        SimOperationDispatcher dispatcher;
        // The agent is a target of the same dispatcher that carries the local backend, so a
        // command sent the wrong way would turn up in the drain at the end.
        TlsAgentClient* agent = station.addTarget(dispatcher, QStringLiteral("A1"), QStringLiteral("xplane12"));
        QVERIFY(agent);
        dispatcher.setLocalBackend(&xplane);
        FailureManager manager;
        manager.setDispatcher(&dispatcher);
        Page page;
        page.tab.setFailureManager(&manager);
        QCOMPARE(page.tab.findChild<QLabel*>(QStringLiteral("actsLocallyLabel"))->text(),
                 QStringLiteral("始终作用于本机模拟器"));
        // Drops what arrived while the link came up, so the first DREF found below is the one
        // caused by the click.
        peer.clear();
        page.button(QStringLiteral("trigger_engine1"))->click();
        // The datagram arrives through the event loop some time after the click, so this polls for
        // up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("DREF").isEmpty(), 5000);
        QByteArray path;
        float value = 0;
        QVERIFY(XPlanePeer::decodeDref(peer.datagramsTagged("DREF").first(), &path, &value));
        QVERIFY2(path.startsWith("sim/operation/failures/"), path.constData());
        QCOMPARE(value, 6.0f);
        // Checked only after the local datagram has arrived, when the click has demonstrably been
        // carried out. An empty list means the agent was sent nothing.
        QCOMPARE(AgentStation::drain(dispatcher, agent), QList<QJsonObject>());
    }

    // A row changing (by its own buttons, by another failure, by the simulator's link) rewrites the
    // table where it stands: the list stays scrolled where the user left it, with the same row
    // chosen, so the next click lands on the failure the user aimed at.
    void listKeepsItsPlace_data()
    {
        // The string selects the branch in the test body. "availability" has no branch of its own
        // and lands in the final else.
        QTest::addColumn<QString>("change");
        QTest::newRow("trigger on the row") << "trigger";
        QTest::newRow("reset on the row") << "reset";
        QTest::newRow("another failure triggered") << "other";
        QTest::newRow("simulator link changed") << "availability";
    }
    void listKeepsItsPlace()
    {
        QFETCH(QString, change);
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        // A small fixed size makes the list taller than its viewport, and the window has to be
        // exposed before the scroll bar has a usable range.
        page.tab.resize(900, 420);
        page.tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.tab));
        QScrollBar* bar = page.table->verticalScrollBar();
        QVERIFY2(bar->maximum() > 10, "the list must scroll for this test");
        // Third row from the end, for example row 17 of 20, so it lies near the bottom to which
        // the list is scrolled next.
        const int row = page.table->rowCount() - 3;
        page.table->selectRow(row);
        // One step short of the end, so that a jump to the top and a jump to the very bottom both
        // show up as a changed value.
        bar->setValue(bar->maximum() - 1);
        const int position = bar->value();
        const QString name = page.table->item(row, 0)->text();
        // Recovers the id from the button's object name: "trigger_" has 8 characters, so
        // "trigger_engine1" gives "engine1". This relies on the trigger button being the first one
        // in the cell.
        const QString id = page.table->cellWidget(row, 4)->findChildren<QPushButton*>().first()->objectName().mid(8);
        QVERIFY(!id.isEmpty());
        // Puts the row in the failed state for every case, which is already a first change that
        // must not move the list.
        manager.triggerFailure(id);
        QCOMPARE(bar->value(), position);

        if (change == QLatin1String("trigger")) {
            // The row has failed already, so it is reset first. Otherwise state 2 after the click
            // would prove nothing.
            manager.resetFailure(id);
            page.button(QStringLiteral("trigger_") + id)->click();
            QCOMPARE(manager.failure(id).state, 2);
        } else if (change == QLatin1String("reset")) {
            page.button(QStringLiteral("reset_") + id)->click();
            QCOMPARE(manager.failure(id).state, 0);
        } else if (change == QLatin1String("other")) {
            // The chosen row is still failed, so a second failure brings the count to 2.
            manager.triggerFailure(QStringLiteral("engine1"));
            QCOMPARE(manager.activeCount(), 2);
        } else {
            // The page redraws for this one later, outside the signal.
            emit manager.availabilityChanged();
            QCoreApplication::processEvents();
        }
        // The current row and the selection are separate in Qt, and a rebuild can restore one
        // without the other, so both are checked along with the scroll position.
        QCOMPARE(bar->value(), position);
        QCOMPARE(page.table->currentRow(), row);
        QCOMPARE(page.table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(page.table->selectionModel()->selectedRows().first().row(), row);
        QCOMPARE(page.table->item(row, 0)->text(), name);

        // Another category is another list: it starts at its top with nothing chosen.
        QVERIFY(choose(page.filter, QStringLiteral("引擎")));
        QCOMPARE(bar->value(), 0);
        QVERIFY(page.table->selectionModel()->selectedRows().isEmpty());
    }

    // A failure the connected simulator has no way to fail is offered disabled, saying why, and
    // never shows as failed; once the link is gone the row is offered again.
    void unavailableRowsDisabled_data()
    {
        // The same id can be offered on one simulator and refused on another: "autopilot" is
        // disabled for MSFS2020 and enabled for XPlane12. The status text tells a missing failure
        // from one where only a switch can be moved.
        QTest::addColumn<int>("simType");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("status");
        QTest::newRow("no event on MSFS") << int(MSFS2020) << "autopilot" << false
                                          << QStringLiteral("⚪ 此模拟器没有这种故障");
        QTest::newRow("switch on Prepar3D") << int(P3D) << "battery1" << false
                                            << QStringLiteral("⚪ 此模拟器只能切换开关，不能使其故障");
        QTest::newRow("engine on MSFS") << int(MSFS2020) << "engine1" << true << QStringLiteral("🟢 正常");
        QTest::newRow("autopilot on X-Plane") << int(XPlane12) << "autopilot" << true << QStringLiteral("🟢 正常");
    }
    void unavailableRowsDisabled()
    {
        QFETCH(int, simType);
        QFETCH(QString, id);
        QFETCH(bool, enabled);
        QFETCH(QString, status);
        TestEnv env;
        FailureManager manager;
        RecordingSimBackend backend{SimType(simType)};
        // Set before the page is attached, so the first build of the table already sees a
        // connected simulator.
        backend.up = true;
        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&backend);
        manager.setDispatcher(&dispatcher);
        Page page;
        page.tab.setFailureManager(&manager);
        const QString name = manager.failure(id).name;
        QPushButton* trigger = page.button(QStringLiteral("trigger_") + id);
        QVERIFY(trigger);
        QCOMPARE(trigger->isEnabled(), enabled);
        const int row = page.rowOf(name);
        QVERIFY(row >= 0);
        QCOMPARE(page.table->item(row, 2)->text(), status);
        // The elapsed-time pass also writes the status column, and must not turn the reason back
        // into the normal text.
        page.tab.updateElapsedTimes();
        QCOMPARE(page.table->item(row, 2)->text(), status);
        // Goes past the disabled button straight to the manager, which has to refuse as well: the
        // state stays 0 for a failure the simulator does not offer.
        manager.triggerFailure(id);
        QCOMPARE(manager.failure(id).state, enabled ? 2 : 0);

        backend.drop();
        // The rows are rebuilt from the event loop; the old buttons go at the next deferred delete.
        QTRY_VERIFY_WITH_TIMEOUT(page.button(QStringLiteral("trigger_") + id)->isEnabled(), 2000);
    }

    // The history is composed from translated parts: in English no Chinese remains, and a
    // language switch rewrites the rows already shown.
    void historyInTheWindowsLanguage()
    {
        TestEnv env;
        QTranslator english;
        // Only loaded here and installed further down, so the first two history rows are written
        // in Chinese and have to be rewritten later.
        QVERIFY(english.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        page.button(QStringLiteral("trigger_aileron_trim"))->click();
        page.button(QStringLiteral("reset_aileron_trim"))->click();
        // Cuts off the 11-character time stamp, which would differ from run to run.
        const auto rows = [&] {
            QStringList out;
            for (int i = 0; i < page.history->count(); ++i)
                out << page.history->item(i)->text().mid(11);
            return out;
        };
        QCOMPARE(rows(), (QStringList{"重置 副翼配平失效 — aileron_trim", "触发 副翼配平失效 — aileron_trim"}));

        // Both switches are needed for full English: the failure names follow the setting even
        // without a translator, as rowsFollowLanguage shows, while the page's other words come
        // through the translator.
        QCoreApplication::installTranslator(&english);
        appSettings().setValue(keys::Language, 1);
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once, so the rows are already rewritten when the next line reads
        // them.
        QCoreApplication::sendEvent(&page.tab, &change);
        const QStringList expected{"Reset Aileron Trim Failure — aileron_trim",
                                   "Trigger Aileron Trim Failure — aileron_trim"};
        QCOMPARE(rows(), expected);
        // Adds an entry after the switch, so the check for Chinese characters covers both
        // rewritten rows and one composed in English from the start.
        page.button(QStringLiteral("trigger_aileron_trim"))->click();
        const QRegularExpression han(QStringLiteral("\\p{Han}"));
        QCOMPARE(page.history->count(), 3);
        for (int i = 0; i < page.history->count(); ++i)
            QVERIFY2(!han.match(page.history->item(i)->text()).hasMatch(), qPrintable(page.history->item(i)->text()));
        QCOMPARE(rows().first(), QStringLiteral("Trigger Aileron Trim Failure — aileron_trim"));
        // An installed translator applies to the whole application, so it is taken out before the
        // tests that expect Chinese text.
        QCoreApplication::removeTranslator(&english);
        appSettings().setValue(keys::Language, 0);
    }

    void presetResetsFirst()
    {
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        QCOMPARE(page.presets->count(), manager.presets().size());
        // Fails something that the preset does not bring back, so finding it at state 0 afterwards
        // shows that the load cleared it.
        manager.triggerFailure(QStringLiteral("gen_elec"));
        // Searched by the item's data, not its text: the Chinese name serves as a key that stays
        // the same when the visible text is translated.
        const int single = page.presets->findData(QStringLiteral("单发故障"));
        QVERIFY(single >= 0);
        page.presets->setCurrentIndex(single);
        // Created just before the click, so it counts only the reset made by loading the preset.
        QSignalSpy resets(&manager, &FailureManager::allReset);
        page.button(QStringLiteral("loadPreset"))->click();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(manager.failure(QStringLiteral("gen_elec")).state, 0);
        QStringList failedRows;
        for (int r = 0; r < page.table->rowCount(); ++r)
            if (page.table->item(r, 2)->text().startsWith(QStringLiteral("🔴")))
                failedRows << page.table->item(r, 0)->text();
        QCOMPARE(failedRows.size(), manager.activeCount());
        QVERIFY(manager.activeCount() >= 1);
        QCOMPARE(page.history->count(), manager.history().size());
        // The newest entry is a trigger, which shows that the reset ran before the preset's
        // failures and did not wipe them out.
        QVERIFY(page.history->item(0)->text().contains(QStringLiteral("触发")));

        page.button(QStringLiteral("resetAll"))->click();
        QCOMPARE(manager.activeCount(), 0);
        QCOMPARE(page.active->text(), QStringLiteral("活跃故障: 0"));
    }

    // The comparison is stored as a number: ">" is 0, "<" is 1 and "=" is 2. Each visible name has
    // to map to its key, so "液压" arms "hydraulic_a" although the hydraulics category has no
    // failures to list.
    void conditionTriggers_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("parameterKey");
        QTest::addColumn<int>("comparisonValue");
        QTest::addColumn<QString>("failureId");
        QTest::newRow("vs below") << QStringLiteral("垂直速度") << QStringLiteral("<") << -1500.0
                                  << QStringLiteral("引擎 2 故障") << QStringLiteral("vs") << 1
                                  << QStringLiteral("engine2");
        QTest::newRow("equal") << QStringLiteral("高度") << QStringLiteral("=") << 100.0
                               << QStringLiteral("引擎 1 故障") << QStringLiteral("altitude") << 2
                               << QStringLiteral("engine1");
        QTest::newRow("above") << QStringLiteral("速度") << QStringLiteral(">") << 250.0
                               << QStringLiteral("全机断电") << QStringLiteral("speed") << 0
                               << QStringLiteral("gen_elec");
        QTest::newRow("gear") << QStringLiteral("地面") << QStringLiteral(">") << 0.5
                              << QStringLiteral("起落架故障") << QStringLiteral("onGround") << 0
                              << QStringLiteral("gear_act");
        QTest::newRow("hydraulics") << QStringLiteral("引擎1 N1") << QStringLiteral("<") << 20.0
                                    << QStringLiteral("液压") << QStringLiteral("engine1_n1") << 1
                                    << QStringLiteral("hydraulic_a");
        QTest::newRow("adi") << QStringLiteral("引擎2 N1") << QStringLiteral("<") << 20.0
                             << QStringLiteral("ADI") << QStringLiteral("engine2_n1") << 1
                             << QStringLiteral("adi");
    }
    void conditionTriggers()
    {
        QFETCH(QString, parameter);
        QFETCH(QString, comparison);
        QFETCH(double, threshold);
        QFETCH(QString, failure);
        QFETCH(QString, parameterKey);
        QFETCH(int, comparisonValue);
        QFETCH(QString, failureId);
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        QVERIFY(choose(page.box(QStringLiteral("parameterBox")), parameter));
        QVERIFY(choose(page.box(QStringLiteral("comparisonBox")), comparison));
        QVERIFY(choose(page.box(QStringLiteral("conditionFailureBox")), failure));
        // A QDoubleSpinBox clamps to its range and rounds to its decimals, so -1500 and 0.5 reach
        // the trigger unchanged only if the box allows negative values, thousands and at least one
        // decimal.
        page.tab.findChild<QDoubleSpinBox*>(QStringLiteral("thresholdBox"))->setValue(threshold);
        page.button(QStringLiteral("addCondition"))->click();
        QCOMPARE(manager.conditionTriggers().size(), 1);
        const FailureManager::ConditionTrigger t = manager.conditionTriggers().constFirst();
        QCOMPARE(t.parameter, parameterKey);
        QCOMPARE(t.comparison, comparisonValue);
        QCOMPARE(t.threshold, threshold);
        QCOMPARE(t.failureId, failureId);
        QVERIFY(t.armed);
        page.button(QStringLiteral("clearConditions"))->click();
        QVERIFY(manager.conditionTriggers().isEmpty());
    }

    // Conditions armed from the page against a real X-Plane link: the one on "全机断电" fails
    // "gen_elec" once the sink rate holds; those on "液压" and "ADI" fail nothing.
    void conditionFiresOverXPlane()
    {
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        XPlaneBackend xplane;
        QVERIFY(peer.bringUp(xplane, {{6, -2000.0f}}));
        // Waits until the sink rate has come over the link, since the condition check further down
        // depends on it.
        QTRY_COMPARE_WITH_TIMEOUT(xplane.aircraftData().verticalSpeed, -2000.0, 5000);
        FailureManager manager;
        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&xplane);
        manager.setDispatcher(&dispatcher);
        Page page;
        page.tab.setFailureManager(&manager);
        QVERIFY(choose(page.box(QStringLiteral("parameterBox")), QStringLiteral("垂直速度")));
        QVERIFY(choose(page.box(QStringLiteral("comparisonBox")), QStringLiteral("<")));
        // The reported -2000 lies below -1500, so all three conditions added next are met at the
        // first check.
        page.tab.findChild<QDoubleSpinBox*>(QStringLiteral("thresholdBox"))->setValue(-1500);
        for (const QString& item : {QStringLiteral("全机断电"), QStringLiteral("液压"), QStringLiteral("ADI")}) {
            QVERIFY(choose(page.box(QStringLiteral("conditionFailureBox")), item));
            page.button(QStringLiteral("addCondition"))->click();
        }
        QCOMPARE(manager.conditionTriggers().size(), 3);
        // Triggers keep the order in which they were added, so index 0 is "gen_elec" and these two
        // follow it.
        QCOMPARE(manager.conditionTriggers().at(1).failureId, QStringLiteral("hydraulic_a"));
        QCOMPARE(manager.conditionTriggers().at(2).failureId, QStringLiteral("adi"));
        // Called directly, so the test does not depend on a timer.
        manager.onConditionCheck();
        QCOMPARE(manager.failure(QStringLiteral("gen_elec")).state, 2);
        // All three conditions hold, yet only "gen_elec" becomes active. The other two ids leave
        // the count alone.
        QCOMPARE(manager.activeCount(), 1);
        QCOMPARE(page.active->text(), QStringLiteral("活跃故障: 1"));
        // The condition still holds at the second check, and the single history entry shows that
        // it does not fire again.
        manager.onConditionCheck();
        QCOMPARE(manager.history().size(), 1);
    }

    void retranslationKeepsSelections()
    {
        TestEnv env;
        FailureManager manager;
        Page page;
        page.tab.setFailureManager(&manager);
        const QStringList boxes = {QStringLiteral("categoryFilter"), QStringLiteral("presetBox"),
                                   QStringLiteral("parameterBox"), QStringLiteral("conditionFailureBox")};
        // Index 3 differs from the first entry, where a box that is cleared and refilled would
        // land. Moving the category box also filters the table, so the rows are counted only
        // afterwards.
        for (const QString& name : boxes)
            page.box(name)->setCurrentIndex(3);
        const int rows = page.table->rowCount();
        appSettings().setValue(keys::Language, 1);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&page.tab, &change);
        for (const QString& name : boxes)
            QCOMPARE(page.box(name)->currentIndex(), 3);
        QCOMPARE(page.box(QStringLiteral("conditionFailureBox"))->currentText(),
                 QStringLiteral("Total Electrical Failure"));
        // The data still holds the Chinese key after the switch while the visible text is English.
        // Code that finds presets by data depends on this.
        QCOMPARE(page.presets->itemText(page.presets->findData(QStringLiteral("单发故障"))),
                 QStringLiteral("Single Engine Failure"));
        QCOMPARE(page.table->rowCount(), rows);
        QCOMPARE(page.active->text(), QStringLiteral("活跃故障: 0"));
    }

    // Without a manager the page stays empty and every control is inert.
    void noManager()
    {
        TestEnv env;
        Page page;
        page.tab.setFailureManager(nullptr);
        // Passing here mainly means that no click handler uses the null manager. A disabled button
        // ignores click().
        for (QPushButton* b : page.tab.findChildren<QPushButton*>())
            b->click();
        page.tab.updateElapsedTimes();
        page.tab.updateHistory();
        page.filter->setCurrentIndex(2);
        QCOMPARE(page.table->rowCount(), 0);
        QCOMPARE(page.presets->count(), 0);
        QCOMPARE(page.history->count(), 0);
        QCOMPARE(page.active->text(), QStringLiteral("活跃故障: 0"));
        // With a manager a count of 0 is shown in green. Without one the label has to stay
        // uncoloured, so that it does not report that all is well.
        QVERIFY(!page.active->styleSheet().contains(QStringLiteral("color")));
    }
};

// QTest runs the private slots in the order they are declared and calls a slot's _data partner
// first. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(tst_FailuresTab)
#include "tst_failurestab.moc"
