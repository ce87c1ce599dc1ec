/*
 * Checks how the alert panel turns lists of alerts into rows, a count line, text colours and its
 * own visibility. Lists reach it through onAlertsUpdated, called straight from a test or driven by
 * a real AlertEngine that works on a TrafficRegistry. Results are read back from child widgets
 * found by object name, and rows() flattens the tree so that one comparison covers a whole list.
 * Ages in the rows depend on the current time, so tests that compare rows set a TestClock to Now
 * first. A slot ending in _data supplies the rows for the slot without that suffix.
 */
#include "instructor/alertengine.h"
#include "simtypes/trafficregistry.h"
#include "instructor/alertpanel.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>

namespace {

// Milliseconds. With the clock fixed here, an age follows from the alert alone: Now - 1000 reads
// as 1秒前.
constexpr qint64 Now = 1700000000000;

// lastSeen equals firstSeen, so the age a row shows is the same whichever of the two it is counted
// from.
Alert alert(const QString& id, const QString& agentId, int severity, const QString& type, qint64 firstSeen,
            bool acknowledged = false)
{
    Alert a;
    a.id = id;
    a.agentId = agentId;
    a.callsign = QStringLiteral("CS_") + agentId;
    a.severity = severity;
    a.type = type;
    a.message = QStringLiteral("text of ") + id;
    a.firstSeen = firstSeen;
    a.lastSeen = firstSeen;
    a.acknowledged = acknowledged;
    return a;
}

// Relies on the object name alertList; findChild returns null when no child of that type has the
// name.
QTreeWidget* list(const AlertPanel& panel)
{
    return panel.findChild<QTreeWidget*>(QStringLiteral("alertList"));
}

QString countLine(const AlertPanel& panel)
{
    return panel.findChild<QLabel*>(QStringLiteral("alertCount"))->text();
}

// Each row's five texts joined by "|", the agent id first.
QStringList rows(const AlertPanel& panel)
{
    // An agent id may itself contain the separator, as in A3|B7, so the joined text suits
    // whole-string comparison but not splitting back into cells.
    QStringList out;
    QTreeWidget* l = list(panel);
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = l->topLevelItem(i);
        // The agent id is not a visible text; the panel keeps it as user data on the first column.
        QStringList cells{item->data(0, Qt::UserRole).toString()};
        for (int c = 0; c < 5; ++c)
            cells << item->text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Column 3 holds the description. The colour comes back as lower-case #rrggbb, the form the
// expected values use.
QString messageColour(const AlertPanel& panel, int row)
{
    return list(panel)->topLevelItem(row)->foreground(3).color().name();
}

} // namespace

class tst_AlertPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the type is registered before any QFETCH
    // asks for an Alert.
    void initTestCase() { qRegisterMetaType<Alert>(); }

    void construction()
    {
        QWidget window;
        // The parent matters: a top-level widget that was not yet shown counts as hidden, a child
        // does not, so isHidden() here tells whether the panel hid itself. The window owns the
        // panel and deletes it.
        AlertPanel& panel = *new AlertPanel(&window);
        QVERIFY(!panel.isHidden());
        QCOMPARE(countLine(panel), QStringLiteral("告警: 0"));
        QTreeWidget* l = list(panel);
        QCOMPARE(l->columnCount(), 5);
        const QTreeWidgetItem* header = l->headerItem();
        QCOMPARE((QStringList{header->text(0), header->text(1), header->text(2), header->text(3), header->text(4)}),
                 (QStringList{"级别", "类型", "呼号", "描述", "时间"}));
        QVERIFY(!l->rootIsDecorated());
        QVERIFY(l->alternatingRowColors());
        QCOMPARE(l->maximumHeight(), 150);
        // The description takes the spare width, while the level and callsign columns fit their
        // contents and the time column can be dragged by the user.
        QCOMPARE(l->header()->sectionResizeMode(3), QHeaderView::Stretch);
        QCOMPARE(l->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QCOMPARE(l->header()->sectionResizeMode(2), QHeaderView::ResizeToContents);
        QCOMPARE(l->header()->sectionResizeMode(4), QHeaderView::Interactive);
    }

    // One update after a first one with an open warning; what the panel shows afterwards.
    void updates_data()
    {
        QTest::addColumn<QList<Alert>>("alerts");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QStringList>("expectedRows");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("colours");

        // The row left by the opening update in updates(). When an update brings no open alert the
        // panel hides and leaves its rows and count line untouched, so the first two cases expect
        // this old content.
        const QStringList first{"X1|🟡|偏航|CS_X1|text of devalt_X1|0秒前"};
        QTest::newRow("only acknowledged alerts keep the old rows")
            << QList<Alert>{alert("conflict_A|B", "A|B", 2, "conflict", Now, true)} << true << first
            << "告警: 0 严重 / 1 警告" << QStringList{"#f1c40f"};
        QTest::newRow("empty list") << QList<Alert>{} << true << first << "告警: 0 严重 / 1 警告"
                                    << QStringList{"#f1c40f"};
        // One open alert keeps the panel visible, and acknowledged alerts are then listed and
        // counted too: the acknowledged conflict makes the 1 before 严重, and its text is grey. Ages
        // round down, so 59999 ms gives 59 seconds.
        QTest::newRow("acknowledged critical and open warning")
            << QList<Alert>{alert("conflict_A3|B7", "A3|B7", 2, "conflict", Now - 1000, true),
                            alert("devalt_A3", "A3", 1, "deviation", Now - 59999)}
            << false
            << QStringList{"A3|B7|🔴|冲突|CS_A3|B7|text of conflict_A3|B7|1秒前",
                           "A3|🟡|偏航|CS_A3|text of devalt_A3|59秒前"}
            << "告警: 1 严重 / 1 警告" << QStringList{"#95a5a6", "#f1c40f"};
        // Minutes start at 60000 ms and round down, so 150000 ms gives 2. The type is compared
        // with regard to case, which makes "Conflict" read as 偏航, and severity 3 is shown and
        // counted as a warning: one critical, two warnings.
        QTest::newRow("every other kind reads as a deviation; ages")
            << QList<Alert>{alert("msa_A3", "A3", 2, "msa", Now - 60000),
                            alert("proximity_A3", "A3", 1, "proximity", Now - 150000),
                            alert("x_A3", "A3", 3, "Conflict", Now)}
            << false
            << QStringList{"A3|🔴|偏航|CS_A3|text of msa_A3|1分前", "A3|🟡|偏航|CS_A3|text of proximity_A3|2分前",
                           "A3|🟡|偏航|CS_A3|text of x_A3|0秒前"}
            << "告警: 1 严重 / 2 警告" << QStringList{"#e74c3c", "#f1c40f", "#f1c40f"};
    }

    void updates()
    {
        QFETCH(QList<Alert>, alerts);
        QFETCH(bool, hidden);
        QFETCH(QStringList, expectedRows);
        QFETCH(QString, count);
        QFETCH(QStringList, colours);
        TestClock clock(Now);
        AlertPanel panel;
        // Gives the panel a row and a count, so that the hiding cases can show the old content is
        // kept.
        panel.onAlertsUpdated({alert("devalt_X1", "X1", 1, "deviation", Now)});
        QVERIFY(!panel.isHidden());
        panel.onAlertsUpdated(alerts);
        QCOMPARE(panel.isHidden(), hidden);
        QCOMPARE(rows(panel), expectedRows);
        QCOMPARE(countLine(panel), count);
        // The rows were compared just before, and a failed comparison leaves the function, so
        // every index used here exists.
        for (int i = 0; i < colours.size(); ++i)
            QCOMPARE(messageColour(panel, i), colours.at(i));
        // The other columns keep the default colour.
        QCOMPARE(list(panel)->topLevelItem(0)->foreground(2).style(), Qt::NoBrush);
    }

    void shownAgain()
    {
        TestClock clock(Now);
        AlertPanel panel;
        // An empty list must hide the panel even when it is the first update, and the next open
        // alert must bring it back.
        panel.onAlertsUpdated({});
        QVERIFY(panel.isHidden());
        panel.onAlertsUpdated({alert("msa_A3", "A3", 2, "msa", Now)});
        QVERIFY(!panel.isHidden());
    }

    void doubleClick_data()
    {
        QTest::addColumn<Alert>("row");
        QTest::addColumn<QStringList>("emitted");
        // A conflict row reports its pair id whole, not split into two agents.
        QTest::newRow("conflict row") << alert("conflict_A3|B7", "A3|B7", 2, "conflict", Now)
                                      << QStringList{"A3|B7"};
        QTest::newRow("agent row") << alert("devhdg_A3", "A3", 1, "deviation", Now) << QStringList{"A3"};
        // With no agent id to report, the double click emits nothing.
        QTest::newRow("empty agent id") << alert("devhdg_", "", 1, "deviation", Now) << QStringList();
    }

    void doubleClick()
    {
        QFETCH(Alert, row);
        QFETCH(QStringList, emitted);
        TestClock clock(Now);
        AlertPanel panel;
        panel.resize(600, 200);
        panel.show();
        panel.onAlertsUpdated({row});
        // The row needs a laid-out, visible window before its rectangle can be used for mouse
        // events.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy clicked(&panel, &AlertPanel::alertClicked);
        QTreeWidget* l = list(panel);
        // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport
        // and not to the tree itself.
        const QPoint centre = l->visualItemRect(l->topLevelItem(0)).center();
        // A double click as the window system delivers it: press, release, then the double click.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, centre);
        // Collects every emission, so the comparison also fails if the single click before the
        // double click reports an agent.
        QStringList got;
        for (const QList<QVariant>& args : std::as_const(clicked))
            got << args.at(0).toString();
        QCOMPARE(got, emitted);
    }

    // The engine's updates reach the panel once it is set.
    void followsEngine()
    {
        TestClock clock(Now);
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        AlertPanel panel;
        panel.setAlertEngine(&engine);
        RemoteAircraft low;
        low.agentId = QStringLiteral("A3");
        low.callsign = QStringLiteral("CCA1");
        // At 200 ft above ground the engine raises a proximity warning, which the panel labels 偏航
        // like the other types that are not conflicts.
        low.agl = 200;
        low.reported = RemoteAircraft::Position | RemoteAircraft::Altitude | RemoteAircraft::Agl;
        traffic.apply({low});
        engine.onCheckTimer();
        QCOMPARE(rows(panel), QStringList{"A3|🟡|偏航|CCA1|低高度: CCA1 高度 200ft AGL|0秒前"});
        engine.acknowledgeAlert(QStringLiteral("proximity_A3"));
        // No further check runs after the acknowledgement, so the engine's own update has to hide
        // the panel. The row keeps its open colour because a hiding update does not redraw the
        // list.
        QVERIFY(panel.isHidden());
        QCOMPARE(messageColour(panel, 0), QStringLiteral("#f1c40f"));
    }

    void languageChange_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("count");
        QTest::newRow("an open alert") << true << false << "Alerts: 0 critical / 1 warning";
        // After a language change with nothing open the count is the short form, unlike in
        // updates(), where hiding leaves the last full count in place.
        QTest::newRow("all acknowledged") << false << true << "Alerts: 0";
    }

    void languageChange()
    {
        QFETCH(bool, open);
        QFETCH(bool, hidden);
        QFETCH(QString, count);
        TestEnv env;
        TestClock clock(Now);
        QTranslator english;
        // Loads the compiled translation from the build folder, so the translations have to be
        // built before this test runs.
        QVERIFY(english.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        AlertPanel panel;
        panel.setAlertEngine(&engine);
        RemoteAircraft low;
        low.agentId = QStringLiteral("A3");
        // No callsign is set, which is why the expected row has an empty callsign cell and two
        // spaces in its message.
        low.agl = 200;
        low.reported = RemoteAircraft::Position | RemoteAircraft::Altitude | RemoteAircraft::Agl;
        traffic.apply({low});
        engine.onCheckTimer();
        if (!open)
            engine.acknowledgeAlert(QStringLiteral("proximity_A3"));
        QCoreApplication::installTranslator(&english);
        // The language change reaches widgets through the event loop, so the first comparison has
        // to wait; the ones after it can read at once.
        QTRY_COMPARE(list(panel)->headerItem()->text(4), QStringLiteral("Time"));
        QCOMPARE(list(panel)->headerItem()->text(0), QStringLiteral("Level"));
        QCOMPARE(countLine(panel), count);
        QCOMPARE(panel.isHidden(), hidden);
        // The panel translates the type and the age anew, but the message keeps the language in
        // which the engine made it.
        if (open)
            QCOMPARE(rows(panel), QStringList{"A3|🟡|Deviation||低高度:  高度 200ft AGL|0 s ago"});
        // An installed translator applies to the whole application and would carry over into later
        // tests. If a comparison fails earlier, QTranslator's destructor removes it.
        QCoreApplication::removeTranslator(&english);
    }
};

QTEST_MAIN(tst_AlertPanel)
#include "tst_alertpanel.moc"
