/*
 * Exercises the instructor's target list through real mouse clicks, network registrations,
 * position reports and translator changes, then reads back what its widgets show. The slots that
 * need agents build a Station, which ties a server, an expanded panel and connected seats
 * together, and act on it through a click, a message or a dropped connection. Signal spies record
 * what the panel and server emit, and network effects are awaited up to a shared timeout. The TLS
 * setup in the test object is created once and serves every Station.
 */
#include "instructor/targetpanel.h"
#include "sim/bridgeserver.h"
#include "support/agentseats.h"
#include "support/testenv.h"

#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

// Looks the widget up by object name, so the name set inside the panel is part of what these tests
// rely on. A renamed widget gives a null pointer here, which callers use unchecked.
QListWidget* list(const TargetPanel& panel)
{
    return panel.findChild<QListWidget*>(QStringLiteral("targetList"));
}

QPushButton* toggle(const TargetPanel& panel)
{
    return panel.findChild<QPushButton*>(QStringLiteral("targetToggle"));
}

QWidget* content(const TargetPanel& panel)
{
    return panel.findChild<QWidget*>(QStringLiteral("targetContent"));
}

// The panel's rows as "user-role id=text".
QStringList rows(const TargetPanel& panel)
{
    QStringList out;
    for (int i = 0; i < list(panel)->count(); ++i) {
        const QListWidgetItem* row = list(panel)->item(i);
        // The row for this machine carries no id, so its entry begins with the equals sign, as in
        // "=✈ 本机"; an agent gives "A1=🟢 CCA101".
        out << row->data(Qt::UserRole).toString() + QLatin1Char('=') + row->text();
    }
    return out;
}

// Goes through the real mouse path instead of calling the panel's slot. The row must exist and the
// panel must be shown and expanded, otherwise there is no laid-out rectangle to hit.
void click(TargetPanel& panel, int row)
{
    QListWidget* l = list(panel);
    const QRect area = l->visualItemRect(l->item(row));
    // An item view takes mouse input on its viewport, and visualItemRect answers in viewport
    // coordinates, so the click has to be sent there and not to the list itself.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, area.center());
}

} // namespace

// The target strip against a real agent server with TLS seats on loopback.
class tst_TargetPanel : public QObject
{
    Q_OBJECT
private:
    // The seats are built from this environment's application directory, so it is created before
    // them and released after them.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<AgentSeats> m_seats;

    // A running server, an expanded panel on it and registered seats, in the given order.
    struct Station
    {
        // Members are destroyed in reverse order: seats first, then the panel, then the server.
        // The panel holds a plain pointer to the server, so the server has to stay declared above
        // it.
        std::unique_ptr<BridgeServer> server;
        std::unique_ptr<TargetPanel> panel;
        std::vector<std::unique_ptr<TlsAgentClient>> seats;
    };

    // Each entry is an agent id followed by a callsign. The entry at index i ends up in list row i
    // + 1, because row 0 is this machine. On any failure an empty Station comes back, so callers
    // must check the server pointer before using the rest.
    Station station(const QList<QStringList>& agents)
    {
        Station s;
        s.server = std::make_unique<BridgeServer>();
        s.panel = std::make_unique<TargetPanel>();
        // The panel gets its server before any seat registers, so the rows appear through the
        // panel's own handling of registrations.
        s.panel->setBridgeServer(s.server.get());
        s.panel->togglePanel();
        s.panel->show();
        if (!s.server->start(0))
            return {};
        for (const QStringList& agent : agents) {
            s.seats.push_back(m_seats->registered(quint16(s.server->port()), agent.value(0), agent.value(1), "msfs"));
            if (!s.seats.back())
                return {};
        }
        // Moving the Station moves only the owning pointers; the server stays at the same address,
        // so the pointer given to the panel remains valid.
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        m_seats = std::make_unique<AgentSeats>(m_env->appDir());
        // A failure here makes Qt Test skip the test slots, so they can use the seats without
        // checking them again.
        QVERIFY(m_seats->isValid());
    }

    void cleanupTestCase()
    {
        m_seats.reset();
        m_env.reset();
    }

    void collapseAndExpand()
    {
        TargetPanel panel;
        // A child widget counts as visible only when its parents are shown, so without this the
        // visibility check after expanding would fail.
        panel.show();
        QCOMPARE(panel.width(), TargetPanel::CollapsedWidth);
        QCOMPARE(panel.minimumWidth(), 28);
        QVERIFY(!content(panel)->isVisible());
        QCOMPARE(content(panel)->maximumWidth(), 0);
        QCOMPARE(toggle(panel)->text(), QStringLiteral("◀"));
        QCOMPARE(toggle(panel)->toolTip(), QStringLiteral("展开目标选择"));
        QCOMPARE(toggle(panel)->size(), QSize(28, 60));
        QCOMPARE(rows(panel), QStringList{"=✈ 本机"});
        QCOMPARE(list(panel)->currentRow(), 0);
        QVERIFY(panel.isLocal());

        QTest::mouseClick(toggle(panel), Qt::LeftButton);
        // Expanded width is the 28 pixel toggle plus the 200 pixel content, 228 in total. The
        // literals pin the layout next to the class constants, so changing a constant alone fails
        // the test.
        QCOMPARE(panel.minimumWidth(), 228);
        QCOMPARE(panel.maximumWidth(), TargetPanel::ExpandedWidth);
        QVERIFY(content(panel)->isVisible());
        QCOMPARE(content(panel)->maximumWidth(), 200);
        QCOMPARE(toggle(panel)->text(), QStringLiteral("▶"));
        QCOMPARE(toggle(panel)->toolTip(), QStringLiteral("收起目标选择"));

        QTest::mouseClick(toggle(panel), Qt::LeftButton);
        QCOMPARE(panel.maximumWidth(), 28);
        QVERIFY(!content(panel)->isVisible());

        // Without a server nothing lists an agent, and nothing breaks.
        panel.refreshList();
        panel.onAgentDisconnected(QStringLiteral("A1"));
        // Sent twice on purpose: first with the default agent id, then with an id that has no row.
        // Both must leave the list unchanged.
        RemoteAircraft stray;
        panel.onAircraftUpdated(stray);
        stray.agentId = QStringLiteral("A1");
        panel.onAircraftUpdated(stray);
        panel.onItemClicked(nullptr);
        QCOMPARE(rows(panel), QStringList{"=✈ 本机"});
    }

    // Clicking a row changes the target once; clicking the target's row again reports nothing.
    void clicks_data()
    {
        // Values are row numbers: 0 is this machine, 1 is A1, 2 is B2. In {1, 0, 0} the first two
        // clicks each change the target and the third is silent. A lone click on row 0 is silent
        // too, since a new panel already targets this machine.
        QTest::addColumn<QList<int>>("clicked");
        QTest::addColumn<QStringList>("emitted");
        QTest::newRow("agent, again") << QList<int>{1, 1} << QStringList{"A1"};
        QTest::newRow("agent, other agent") << QList<int>{1, 2} << QStringList{"A1", "B2"};
        QTest::newRow("agent, this machine, again") << QList<int>{1, 0, 0} << QStringList{"A1", ""};
        QTest::newRow("this machine") << QList<int>{0} << QStringList{};
    }

    void clicks()
    {
        QFETCH(QList<int>, clicked);
        QFETCH(QStringList, emitted);
        Station s = station({{"A1", "CCA101"}, {"B2", ""}});
        QVERIFY(s.server);
        // Attached after the Station is complete, so nothing emitted during setup is counted.
        QSignalSpy spy(s.panel.get(), &TargetPanel::targetChanged);
        for (int row : clicked)
            click(*s.panel, row);
        QStringList got;
        for (const QList<QVariant>& args : spy)
            got << args.at(0).toString();
        QCOMPARE(got, emitted);
        QCOMPARE(s.panel->currentTarget(), emitted.isEmpty() ? QString() : emitted.last());
    }

    // Losing the target reports this machine once, before the list is rebuilt; losing another
    // agent reports nothing and keeps the target.
    void disconnection_data()
    {
        // "lost" indexes the seats from 0 while "currentRow" counts list rows, so seat 0 is A1 in
        // row 1. The -1 in the last case is never used as an index, because that case stops the
        // server instead.
        QTest::addColumn<int>("lost");
        QTest::addColumn<bool>("stopServer");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<int>("currentRow");
        QTest::newRow("target lost") << 0 << false << QStringList{""} << 0;
        QTest::newRow("other agent lost") << 1 << false << QStringList{} << 1;
        QTest::newRow("server stopped") << -1 << true << QStringList{""} << 0;
    }

    void disconnection()
    {
        QFETCH(int, lost);
        QFETCH(bool, stopServer);
        QFETCH(QStringList, emitted);
        QFETCH(int, currentRow);
        Station s = station({{"A1", "CCA101"}, {"B2", "CES2"}});
        QVERIFY(s.server);
        // A1 becomes the target before the spy exists, so the signal from this click stays out of
        // the recorded ones.
        click(*s.panel, 1);
        QCOMPARE(s.panel->currentTarget(), QStringLiteral("A1"));

        QSignalSpy spy(s.panel.get(), &TargetPanel::targetChanged);
        QList<int> rowsAtSignal;
        // Panel and receiver live in one thread, so the lambda runs inside the emission and sees
        // the list exactly as it is at that moment.
        QObject::connect(s.panel.get(), &TargetPanel::targetChanged, s.panel.get(),
                         [&] { rowsAtSignal << list(*s.panel)->count(); });
        QSignalSpy gone(s.server.get(), &BridgeServer::agentDisconnected);
        if (stopServer)
            s.server->stop();
        else
            s.seats.at(lost)->disconnectFromServer();
        // Stopping the server drops both agents, hence two signals against one. The checks below
        // do not wait further, so the panel must have dealt with the loss by the time this count
        // is reached.
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), stopServer ? 2 : 1, Timeout);

        QStringList got;
        for (const QList<QVariant>& args : spy)
            got << args.at(0).toString();
        QCOMPARE(got, emitted);
        for (int count : rowsAtSignal)
            QCOMPARE(count, 3); // reported while the lost agent's row was still listed
        QCOMPARE(list(*s.panel)->currentRow(), currentRow);
        QCOMPARE(s.panel->currentTarget(), currentRow == 0 ? QString() : QStringLiteral("A1"));
        // Three rows minus the lost agent leaves two; after a stop only this machine remains.
        QCOMPARE(list(*s.panel)->count(), stopServer ? 1 : 2);
    }

    // An aircraft report rewrites its agent's row; a rebuild brings back the plain text.
    void aircraftText_data()
    {
        // The flight level is the altitude divided by 100 with the fraction cut towards zero: 950
        // gives 9, -50 gives 0 and -150 gives -1, where rounding down would give -2. Speed is cut
        // the same way, 451.7 to 451. Values beyond int must end at its limits, since converting
        // such a double directly is undefined in C++.
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<double>("alt");
        QTest::addColumn<double>("gs");
        QTest::addColumn<QString>("text");
        QTest::newRow("950 ft") << "CCA101" << 950.0 << 451.7 << "🟢 CCA101  FL9 451kt";
        QTest::newRow("-50 ft") << "CCA101" << -50.0 << 0.0 << "🟢 CCA101  FL0 0kt";
        QTest::newRow("-150 ft") << "CCA101" << -150.0 << 12.9 << "🟢 CCA101  FL-1 12kt";
        QTest::newRow("no callsign") << "" << 35000.0 << 480.0 << "🟢 3f2504e0  FL350 480kt";
        QTest::newRow("huge numbers") << "X" << 1e300 << -1e300
                                      << QStringLiteral("🟢 X  FL%1 %2kt")
                                             .arg(std::numeric_limits<int>::max())
                                             .arg(std::numeric_limits<int>::min());
    }

    void aircraftText()
    {
        QFETCH(QString, callsign);
        QFETCH(double, alt);
        QFETCH(double, gs);
        QFETCH(QString, text);
        const QString agentId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
        Station s = station({{agentId, callsign}});
        QVERIFY(s.server);
        // An agent without a callsign is shown by the first eight characters of its id, here
        // "3f2504e0".
        const QString plain = QStringLiteral("🟢 ") + (callsign.isEmpty() ? agentId.left(8) : callsign);
        QCOMPARE(rows(*s.panel), (QStringList{"=✈ 本机", agentId + "=" + plain}));

        QSignalSpy updated(s.server.get(), &BridgeServer::aircraftUpdated);
        // The report built here has no callsign, yet the expected text shows one, so the name has
        // to come from the registration.
        s.seats.at(0)->send({{"type", "position"}, {"agentId", agentId}, {"alt", alt}, {"gs", gs}});
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, Timeout);
        QCOMPARE(list(*s.panel)->item(1)->text(), text);
        QCOMPARE(list(*s.panel)->item(0)->text(), QStringLiteral("✈ 本机"));

        // Collapsing keeps the rows as they are; expanding rebuilds them.
        s.panel->togglePanel();
        QCOMPARE(list(*s.panel)->item(1)->text(), text);
        s.panel->togglePanel();
        QCOMPARE(list(*s.panel)->item(1)->text(), plain);
    }

    // Names and tool tips of agent rows; peer texts stay text.
    void agentRows_data()
    {
        // "instructor-seat-12" is cut to "instruct", while "<b>x</b>" is exactly eight characters
        // and stays whole. The rich flag follows the id alone, because the callsign is not part of
        // the tool tip.
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("richToolTip");
        QTest::newRow("callsign") << "A1" << "CCA101" << "CCA101" << false;
        QTest::newRow("short id, no callsign") << "seat7" << "" << "seat7" << false;
        QTest::newRow("long id, no callsign") << "instructor-seat-12" << "" << "instruct" << false;
        QTest::newRow("markup id") << "<b>x</b>" << "" << "<b>x</b>" << true;
        QTest::newRow("ampersand id") << "a&b" << "<i>cs</i>" << "<i>cs</i>" << true;
        QTest::newRow("long callsign") << "A2" << QString(4000, QLatin1Char('C')) << QString(4000, QLatin1Char('C'))
                                       << false;
    }

    void agentRows()
    {
        QFETCH(QString, agentId);
        QFETCH(QString, callsign);
        QFETCH(QString, name);
        QFETCH(bool, richToolTip);
        Station s = station({{agentId, callsign}});
        QVERIFY(s.server);
        QListWidgetItem* row = list(*s.panel)->item(1);
        QCOMPARE(row->data(Qt::UserRole).toString(), agentId);
        QCOMPARE(row->text(), QStringLiteral("🟢 ") + name);
        const QString tip = QStringLiteral("Agent: ") + agentId + QStringLiteral("\nSim: msfs");
        if (richToolTip) {
            // Qt renders a tool tip that looks like HTML as rich text, so an id with markup has to
            // arrive escaped. Loading the result into a document then proves that the reader sees
            // the original characters and the line break.
            QCOMPARE(row->toolTip(), Qt::convertFromPlainText(tip));
            QTextDocument shown;
            shown.setHtml(row->toolTip());
            QCOMPARE(shown.toPlainText(), tip);   // both lines, the id as written
        } else {
            QCOMPARE(row->toolTip(), tip);
        }
    }

    void languageChange()
    {
        TargetPanel panel;
        QTranslator translator;
        // Needs the compiled translation in the build's binary directory; without that file the
        // test fails here.
        QVERIFY(translator.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QLabel* header = panel.findChild<QLabel*>(QStringLiteral("targetHeader"));
        // Widgets learn of a new translator through an event, so the header is polled. The row and
        // tool tip are then read without waiting, which requires the panel to update them all in
        // one pass.
        QTRY_COMPARE_WITH_TIMEOUT(header->text(), QStringLiteral("Target"), Timeout);
        QCOMPARE(list(panel)->item(0)->text(), QStringLiteral("✈ This machine"));
        QCOMPARE(toggle(panel)->toolTip(), QStringLiteral("Expand target selection"));
        // Toggling while English is active checks that the tool tip depends on both the state and
        // the language. After removal the panel is still expanded, so the Chinese collapse text is
        // expected.
        panel.togglePanel();
        QCOMPARE(toggle(panel)->toolTip(), QStringLiteral("Collapse target selection"));
        QVERIFY(QCoreApplication::removeTranslator(&translator));
        QTRY_COMPARE_WITH_TIMEOUT(header->text(), QStringLiteral("目标选择"), Timeout);
        QCOMPARE(toggle(panel)->toolTip(), QStringLiteral("收起目标选择"));
        QVERIFY(list(panel)->item(0)->text().startsWith(QStringLiteral("✈ ")));
    }
};

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use. The moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_TargetPanel)
#include "tst_targetpanel.moc"
