/*
 * Drives the instructor's remote-control page and the agent dialog through their own widgets,
 * found by object name, and compares what they then show. Most tests get a fresh server and page
 * from station(), let TLS clients register and report, and read the tree, the status label and the
 * server's records. One environment and one seat factory are made before the first test and shared
 * by the rest. Client traffic is handled on other threads, so a test waits for a signal, a text or
 * a round trip before it compares. ScriptedPrompts records message boxes and answers dialogs, so
 * that nothing waits for a user.
 */
#include "instructor/agenteditdialog.h"
#include "instructor/bridgetab.h"
#include "instructor/targetpanel.h"
#include "platform/appdir.h"
#include "sim/bridgeserver.h"
#include "simtypes/trafficregistry.h"
#include "support/agentseats.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSet>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTcpServer>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Milliseconds for one ordinary wait. A wait ends as soon as its condition holds, so a larger
// value costs time only when a test fails.
constexpr int Timeout = AgentSeats::TimeoutMs;

// Searches the children at all depths for one with this object name and type T, and gives null
// when either differs. Callers use the result unchecked, so a widget renamed in the page has to be
// renamed here too. A const page still yields a widget that can be clicked or set.
template<typename T>
T* control(const QWidget& page, const char* name)
{
    return page.findChild<T*>(QLatin1String(name));
}

QTreeWidget* tree(const BridgeTab& page)
{
    return control<QTreeWidget>(page, "agentTree");
}

QString statusText(const BridgeTab& page)
{
    return control<QLabel>(page, "statusLabel")->text();
}

// The box is a widget laid over the item, not part of the item's data. The result is null while
// the row has no box, which the tests of a big arrival use to see how far the page has come.
QComboBox* modeBox(const BridgeTab& page, int row)
{
    QTreeWidget* t = tree(page);
    return qobject_cast<QComboBox*>(t->itemWidget(t->topLevelItem(row), BridgeTab::ModeColumn));
}

// Latitude and longitude are fixed because the tests look only at altitude and ground speed, the
// two values a row shows.
QJsonObject position(const QString& agentId, double alt, double gs)
{
    return {{"type", "position"}, {"agentId", agentId}, {"lat", 31.2}, {"lon", 121.3}, {"alt", alt}, {"gs", gs}};
}

// Agents that register on seats of a thread of their own, up to 16 on each, while the GUI thread
// takes nothing: the server hands all of them to the pages at that thread's next turn, in one
// delivery. Agent `i` is "S0000" + i, so the rows list them in that order. The seats also go on
// their own thread.
class Arrival
{
public:
    // The lambda holds the constructor's parameters by reference, and callers read allRegistered()
    // directly after construction. Both need run() to return only when the work on the seats'
    // thread is done. The GUI thread is blocked for that time and handles no events.
    Arrival(const AgentSeats& seats, quint16 port, int agents)
    {
        const int perSeat = BridgeServer::MaxAgentsPerConnection;
        m_thread.run([&] {
            // Fills one seat after the other. With 16 agents per seat, 300 agents take 19 seats:
            // the last starts at 288 and carries only 12, because the inner loop stops at the
            // smaller of 300 and 304.
            for (int first = 0; first < agents; first += perSeat) {
                std::unique_ptr<TlsAgentClient> seat = seats.connected(port);
                // Returning here leaves m_allRegistered false, so a seat that could not connect
                // shows up in the caller's check of allRegistered().
                if (!seat)
                    return;
                for (int i = first; i < std::min(agents, first + perSeat); ++i)
                    seat->sendRegister(agentId(i), QStringLiteral("CCA%1").arg(i), QStringLiteral("msfs"));
                // The member keeps the clients, and with them their connections, beyond the end of
                // the lambda.
                m_seats.push_back(std::move(seat));
            }
            // Counts one heartbeat_ack per registration over all seats, so the sum equals the
            // number of agents once the server has taken them all. The wait runs the event loop of
            // the seats' thread, not the GUI thread's, and has six times the usual limit because
            // it covers many agents.
            m_allRegistered = QTest::qWaitFor([&] {
                int acknowledged = 0;
                for (const auto& seat : m_seats)
                    acknowledged += int(seat->count(QStringLiteral("heartbeat_ack")));
                return acknowledged == agents;
            }, 6 * Timeout);
        });
    }
    // The clients were created on m_thread, and Qt objects with sockets have to be destroyed on
    // the thread they live in. The seats are therefore cleared there, before the members go.
    ~Arrival()
    {
        m_thread.run([this] { m_seats.clear(); });
    }
    Arrival(const Arrival&) = delete;
    Arrival& operator=(const Arrival&) = delete;

    // Zeros fill the number to four digits: 7 gives "S0007" and 299 gives "S0299". Tests use this
    // to work out which agent belongs in a given row.
    static QString agentId(int index) { return QStringLiteral("S%1").arg(index, 4, 10, QLatin1Char('0')); }
    bool allRegistered() const { return m_allRegistered; }

private:
    // Declared before the seats, so it is destroyed after them and can still run the clearing in
    // the destructor.
    SeatThread m_thread;
    std::vector<std::unique_ptr<TlsAgentClient>> m_seats;
    // Stays false when a seat fails to connect or the acknowledgements do not arrive in time.
    bool m_allRegistered = false;
};

// The rows' mode boxes as they are now: one per row that has its box.
QList<QComboBox*> modeBoxes(const BridgeTab& page)
{
    QList<QComboBox*> boxes;
    // Rows without a box are skipped, so a place in the result equals a row number only while the
    // boxes fill the tree from the top without a gap.
    for (int row = 0; row < tree(page)->topLevelItemCount(); ++row) {
        if (QComboBox* box = modeBox(page, row))
            boxes.append(box);
    }
    return boxes;
}

// Counts how often the view asks a row for its size.
class MeasureCount : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Passes the standard size on unchanged, so counting does not alter the layout that is being
    // measured.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint() is const. The test sets it back to zero just before the layout it
    // wants to count.
    mutable int measured = 0;
};

} // namespace

// The remote-control page against a real agent server with TLS seats on loopback.
class tst_BridgeTab : public QObject
{
    Q_OBJECT
private:
    // Made before the seats and released after them, since the seat factory is built on this
    // environment's application directory.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<AgentSeats> m_seats;

    // A page on a running server (started on any free port by the test, not by the page).
    struct Station
    {
        // Declared before the page so that it is destroyed after it: the page holds a plain
        // pointer to the server. Moving a Station moves only the owning pointers, so the page's
        // pointer stays right.
        std::unique_ptr<BridgeServer> server;
        std::unique_ptr<BridgeTab> page;
        quint16 port() const { return quint16(server->port()); }
    };

    // Started through the page on a free port; no server when that failed.
    Station station()
    {
        ScriptedPrompts quiet; // a failed start shows its box here, not on the screen
        Station s;
        s.server = std::make_unique<BridgeServer>();
        s.page = std::make_unique<BridgeTab>();
        s.page->setBridgeServer(s.server.get());
        const int port = AgentSeats::freePort();
        // The spin box accepts nothing below 1024 and would silently change such a value to
        // another port. The empty Station has neither server nor page.
        if (port < 1024)
            return {};
        control<QSpinBox>(*s.page, "portSpin")->setValue(port);
        QTest::mouseClick(control<QPushButton>(*s.page, "startButton"), Qt::LeftButton);
        // A null server is the sign of a failed start, and callers check it before they use the
        // page.
        if (!s.server->isRunning())
            s.server.reset();
        return s;
    }

    // How a modal run of a dialog ends, and what it returns.
    static void dialogAnswerRows()
    {
        // Enum values travel as int and are cast back in addDialog(). Cancelling and closing are
        // separate rows because they end the dialog in different ways, yet both must return
        // Rejected.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << int(ScriptedPrompts::DialogAnswer::Accept) << int(QDialog::Accepted);
        QTest::newRow("cancelled") << int(ScriptedPrompts::DialogAnswer::Cancel) << int(QDialog::Rejected);
        QTest::newRow("closed") << int(ScriptedPrompts::DialogAnswer::Close) << int(QDialog::Rejected);
    }

private Q_SLOTS:
    // Qt Test runs this once before the test functions and skips them all if it fails, so a
    // missing set of seats is reported once and not by every test.
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        m_seats = std::make_unique<AgentSeats>(m_env->appDir());
        QVERIFY(m_seats->isValid());
    }

    // Takes things down in the reverse of the order in which initTestCase() built them, seats
    // before the environment they use.
    void cleanupTestCase()
    {
        m_seats.reset();
        m_env.reset();
    }

    // The page has no server here, so these are the values it sets up by itself. The range box
    // starts on its third entry, 20nm, which range() relies on.
    void initialState()
    {
        BridgeTab page;
        QCOMPARE(control<QSpinBox>(page, "portSpin")->value(), 19999);
        QCOMPARE(control<QSpinBox>(page, "portSpin")->minimum(), 1024);
        QCOMPARE(control<QSpinBox>(page, "portSpin")->maximum(), 65535);
        QVERIFY(control<QPushButton>(page, "startButton")->isEnabled());
        QVERIFY(!control<QPushButton>(page, "stopButton")->isEnabled());
        QVERIFY(!control<QPushButton>(page, "removeButton")->isEnabled());
        QCOMPARE(statusText(page), QStringLiteral("服务器未启动"));
        // Eight columns make 7 the index of the last one, the column with the mode boxes.
        QCOMPARE(tree(page)->columnCount(), 8);
        QCOMPARE(tree(page)->headerItem()->text(7), QStringLiteral("模式"));
        QComboBox* range = control<QComboBox>(page, "rangeCombo");
        QCOMPARE(range->count(), 6);
        QCOMPARE(range->currentText(), QStringLiteral("20nm"));
        QCOMPARE(range->itemText(5), QStringLiteral("160nm"));
    }

    // Out of the box there are no certificates: the page says so and names the file it looked for.
    void startWithoutCertificatesSaysWhere()
    {
        // Afterwards the folder of the other tests, with their certificates, again.
        const auto restore = qScopeGuard([this] { platform::setApplicationDirectoryOverride(m_env->appDir()); });
        // Declared after the guard and so destroyed before it: the guard's call is then the last
        // one to set the application directory, and later tests find their certificates again.
        TestEnv bare;
        ScriptedPrompts prompts;
        BridgeServer server;
        BridgeTab page;
        page.setBridgeServer(&server);
        QTest::mouseClick(control<QPushButton>(page, "startButton"), Qt::LeftButton);
        QCOMPARE(prompts.asked.size(), 1);
        const QString text = prompts.asked.at(0).text;
        // The message names the path with the platform's own separators, so the expected path is
        // converted the same way.
        const QString where = QDir::toNativeSeparators(bare.appPath(QStringLiteral("certs/tolmar-ca.crt")));
        // Only the part up to the colon is compared; the reason that follows is left open. A
        // failure prints the whole text.
        QVERIFY2(text.startsWith(QStringLiteral("无法启动服务器：无法读取 CA 证书 %1：").arg(where)), qPrintable(text));
        // The same text stays readable on the page after the box has been closed.
        QCOMPARE(statusText(page), text);
        QVERIFY(control<QPushButton>(page, "startButton")->isEnabled());
    }

    // Start on a free or a taken port, then stop; the page follows only its own buttons.
    void startAndStop_data()
    {
        // The row with a taken port has no agents, because that case ends at the failed start and
        // nobody can connect.
        QTest::addColumn<bool>("portTaken");
        QTest::addColumn<int>("agents");
        QTest::newRow("free port, no agent") << false << 0;
        QTest::newRow("free port, two agents") << false << 2;
        QTest::newRow("port taken") << true << 0;
    }

    void startAndStop()
    {
        QFETCH(bool, portTaken);
        QFETCH(int, agents);
        ScriptedPrompts prompts;
        BridgeServer server;
        BridgeTab page;
        page.setBridgeServer(&server);
        // Lives until the end of the test, so the port stays occupied while the page tries to open
        // it.
        QTcpServer blocker;
        int port = AgentSeats::freePort();
        if (portTaken) {
            // Port 0 lets the system pick a port that is free now, and listening on it is what
            // makes it taken for the page. All addresses are used, so the server cannot get the
            // port on one of them.
            QVERIFY(blocker.listen(QHostAddress::Any, 0));
            port = blocker.serverPort();
        }
        // Guards the next step: a port below the spin box's minimum would be altered, and the
        // texts compared later would name another port.
        QVERIFY(port >= 1024);
        control<QSpinBox>(page, "portSpin")->setValue(port);
        QTest::mouseClick(control<QPushButton>(page, "startButton"), Qt::LeftButton);

        // A failed start must leave the page ready for another try: start button and port usable,
        // stop button not. The test returns here because there is no running server to stop.
        if (portTaken) {
            QCOMPARE(prompts.asked.size(), 1);
            QCOMPARE(prompts.asked.at(0).kind, QStringLiteral("message"));
            QCOMPARE(prompts.asked.at(0).icon, platform::UserPrompts::Icon::Warning);
            QCOMPARE(prompts.asked.at(0).title, QStringLiteral("错误"));
            // The reason is shown: the port that could not be opened.
            const QString text = prompts.asked.at(0).text;
            QVERIFY2(text.startsWith(QStringLiteral("无法启动服务器：无法在端口 %1 上监听：").arg(port)), qPrintable(text));
            QCOMPARE(prompts.asked.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(control<QPushButton>(page, "startButton")->isEnabled());
            QVERIFY(control<QSpinBox>(page, "portSpin")->isEnabled());
            QVERIFY(!control<QPushButton>(page, "stopButton")->isEnabled());
            QCOMPARE(statusText(page), text);
            return;
        }
        QVERIFY(prompts.asked.isEmpty());
        QCOMPARE(statusText(page), QStringLiteral("服务器运行中 (端口 %1)").arg(port));
        QVERIFY(!control<QPushButton>(page, "startButton")->isEnabled());
        QVERIFY(!control<QSpinBox>(page, "portSpin")->isEnabled());
        QVERIFY(control<QPushButton>(page, "stopButton")->isEnabled());

        // Holding the clients in the vector keeps their connections open until the stop, so it is
        // the button that empties the tree and not clients going away.
        std::vector<std::unique_ptr<TlsAgentClient>> seats;
        for (int i = 0; i < agents; ++i) {
            seats.push_back(m_seats->registered(quint16(port), QStringLiteral("A%1").arg(i), "CS", "msfs"));
            QVERIFY(seats.back());
        }
        // Compared without a wait, which relies on registered() coming back only after the page
        // has its row.
        QCOMPARE(tree(page)->topLevelItemCount(), agents);

        // The tree is empty as soon as the button returns.
        QTest::mouseClick(control<QPushButton>(page, "stopButton"), Qt::LeftButton);
        QCOMPARE(tree(page)->topLevelItemCount(), 0);
        QCOMPARE(statusText(page), QStringLiteral("服务器已停止"));
        QVERIFY(control<QPushButton>(page, "startButton")->isEnabled());
        QVERIFY(control<QSpinBox>(page, "portSpin")->isEnabled());
        QVERIFY(!control<QPushButton>(page, "stopButton")->isEnabled());
        QVERIFY(!server.isRunning());
        // Neither the start nor the stop of a working server may show a message box.
        QVERIFY(prompts.asked.isEmpty());
    }

    // Without setBridgeServer() the page has to accept clicks, slot calls and records. The start
    // click does nothing visible: no box, no new status text, and the button stays enabled.
    void withoutServer()
    {
        ScriptedPrompts prompts;
        BridgeTab page;
        QTest::mouseClick(control<QPushButton>(page, "startButton"), Qt::LeftButton);
        QCOMPARE(statusText(page), QStringLiteral("服务器未启动"));
        QVERIFY(control<QPushButton>(page, "startButton")->isEnabled());
        // Called directly because the stop button is disabled in this state and a mouse click on
        // it would have no effect.
        page.onStopServer();
        QCOMPARE(statusText(page), QStringLiteral("服务器未启动"));
        QVERIFY(prompts.asked.isEmpty());

        // Records that arrive without a server behave as from one, and a mode change calls nothing.
        AgentConnection agent;
        agent.agentId = QStringLiteral("A1");
        page.onAgentRegistered(agent);
        QCOMPARE(tree(page)->topLevelItemCount(), 1);
        // Index 1 differs from the initial 0, so the box really signals a change while there is no
        // server to pass it to.
        modeBox(page, 0)->setCurrentIndex(1);
        page.onAgentDisconnected(QStringLiteral("nobody"));
        RemoteAircraft stray;
        // Neither the loss of an agent without a row nor an aircraft report for one may add or
        // remove anything, so the count stays at 1.
        stray.agentId = QStringLiteral("nobody");
        TrafficRegistry traffic;
        page.setTrafficRegistry(&traffic);
        traffic.apply({stray});
        QCOMPARE(tree(page)->topLevelItemCount(), 1);
    }

    // What a row shows for the registration and the latest aircraft report; peer texts as text.
    void rowTexts_data()
    {
        // The rows fix these rules: an ID shows at most its first eight characters and then "...",
        // even when it is shorter, so "ab" becomes "ab...". Altitude and speed lose their fraction
        // toward zero, so 950.9 gives 950 and -150.5 gives -150. Values beyond the int range stop
        // at its limits, as 1e300 does. Callsign and simulator name appear in full, with markup as
        // plain characters.
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("sim");
        QTest::addColumn<double>("alt");
        QTest::addColumn<double>("gs");
        QTest::addColumn<QString>("idText");
        QTest::addColumn<QString>("altText");
        QTest::addColumn<QString>("gsText");
        const QString uuid = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
        const QString longText(5000, QLatin1Char('W'));
        QTest::newRow("two characters") << "ab" << "CCA101" << "msfs" << 950.9 << 451.7 << "ab..." << "950" << "451";
        QTest::newRow("36 characters") << uuid << "CES2" << "xplane12" << 35000.0 << 480.0 << "3f2504e0..."
                                       << "35000" << "480";
        QTest::newRow("eight characters") << "ABCDEFGH" << "" << "p3d" << -150.5 << 0.4 << "ABCDEFGH..." << "-150"
                                          << "0";
        QTest::newRow("markup") << "<b>x</b>" << "<i>CS</i>&amp;" << "<script>" << 10.0 << 2.0 << "<b>x</b>..."
                                << "10" << "2";
        QTest::newRow("thousands of characters") << longText << longText << longText << 1e300 << -1e300
                                                 << "WWWWWWWW..." << QString::number(std::numeric_limits<int>::max())
                                                 << QString::number(std::numeric_limits<int>::min());
    }

    void rowTexts()
    {
        QFETCH(QString, agentId);
        QFETCH(QString, callsign);
        QFETCH(QString, sim);
        QFETCH(double, alt);
        QFETCH(double, gs);
        QFETCH(QString, idText);
        QFETCH(QString, altText);
        QFETCH(QString, gsText);
        Station s = station();
        QVERIFY(s.server);
        // Set up before the seat exists, so the count covers every report and the first one brings
        // it to 1.
        QSignalSpy updated(s.server.get(), &BridgeServer::aircraftUpdated);
        auto seat = m_seats->registered(s.port(), agentId, callsign, sim);
        QVERIFY(seat);
        QTreeWidget* t = tree(*s.page);
        QCOMPARE(t->topLevelItemCount(), 1);
        QTreeWidgetItem* row = t->topLevelItem(0);
        // The complete ID is stored beside the shortened text. It is what identifies a row, since
        // two long IDs can share their first eight characters.
        QCOMPARE(row->data(0, Qt::UserRole).toString(), agentId);
        QCOMPARE(row->text(0), idText);
        QCOMPARE(row->text(1), callsign);
        QCOMPARE(row->text(2), sim);
        // Compared with the server's own record, so the test does not depend on how the loopback
        // address is written.
        QCOMPARE(row->text(3), s.server->connections().at(0).host);
        QCOMPARE(row->text(4), QStringLiteral("🟢 已连接"));
        // Altitude and speed stay empty until a report arrives; a registration alone must not show
        // them as 0.
        QCOMPARE(row->text(5), QString());
        QCOMPARE(row->text(6), QString());
        QCOMPARE(modeBox(*s.page, 0)->currentIndex(), 0);
        QCOMPARE(modeBox(*s.page, 0)->itemText(1), QStringLiteral("显示"));

        seat->send(position(agentId, alt, gs));
        // The server's signal is the only thing waited for, so the row must already carry the new
        // texts once it has been seen.
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, Timeout);
        QCOMPARE(row->text(5), altText);
        QCOMPARE(row->text(6), gsText);
    }

    // An agent that registers again keeps its row, place and mode box; its texts and mode follow
    // the new record. A lost agent's row goes, and a late report for it brings none back.
    void registrationAndLoss()
    {
        Station s = station();
        QVERIFY(s.server);
        auto first = m_seats->registered(s.port(), "A1", "OLD", "msfs");
        auto second = m_seats->registered(s.port(), "B2", "B", "msfs");
        QVERIFY(first && second);
        QTreeWidget* t = tree(*s.page);
        QCOMPARE(t->topLevelItemCount(), 2);
        // Item and box are kept as pointers so that the later comparisons can tell a reused row
        // from a new one with equal texts.
        QTreeWidgetItem* row = t->topLevelItem(0);
        QComboBox* box = modeBox(*s.page, 0);
        // Moves the mode away from its starting value; otherwise the return to index 0 after the
        // second registration would prove nothing.
        box->setCurrentIndex(1);
        // Lets the traffic on the first seat settle before another connection takes over its ID.
        QVERIFY(AgentSeats::roundTrip(*first, "A1"));

        auto again = m_seats->registered(s.port(), "A1", "NEW", "xplane");
        QVERIFY(again);
        // The ID moves to the new connection and the older one is closed. That happens from the
        // server's side, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(first->isClosed(), Timeout);
        QCOMPARE(t->topLevelItemCount(), 2);
        QCOMPARE(t->topLevelItem(0), row);
        QCOMPARE(modeBox(*s.page, 0), box);
        QCOMPARE(row->text(1), QStringLiteral("NEW"));
        QCOMPARE(row->text(2), QStringLiteral("xplane"));
        QCOMPARE(box->currentIndex(), 0); // a new registration starts in "auto"

        // Created only after the first seat has closed, so it counts the loss of the second
        // registration and nothing from the takeover.
        QSignalSpy gone(s.server.get(), &BridgeServer::agentDisconnected);
        again->disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, Timeout);
        QCOMPARE(t->topLevelItemCount(), 1);
        // With A1 gone, the row of B2 moves up to index 0.
        QCOMPARE(t->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("B2"));

        RemoteAircraft late;
        late.agentId = QStringLiteral("A1");
        late.alt = 3000;
        // Puts the report straight into the server's registry, as if it had been on its way when
        // the agent left.
        s.server->traffic()->apply({late});
        s.page->onAgentDisconnected(QStringLiteral("unknown"));
        QCOMPARE(t->topLevelItemCount(), 1);
        QCOMPARE(t->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("B2"));
    }

    // One user change of a mode box, one command; aircraft reports send none and keep the choice.
    void instructionMode_data()
    {
        // "choices" are box indexes set one after the other, "modes" the commands expected for
        // them in the same order. Index 1 stands for "display" and index 0 for "auto".
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QStringList>("modes");
        QTest::newRow("display") << QList<int>{1} << QStringList{"display"};
        QTest::newRow("display, then auto") << QList<int>{1, 0} << QStringList{"display", "auto"};
        QTest::newRow("none") << QList<int>{} << QStringList{};
    }

    void instructionMode()
    {
        QFETCH(QList<int>, choices);
        QFETCH(QStringList, modes);
        Station s = station();
        QVERIFY(s.server);
        auto seat = m_seats->registered(s.port(), "A1", "CCA101", "msfs");
        QVERIFY(seat);
        QComboBox* box = modeBox(*s.page, 0);
        // A combo box signals only a real change. It starts at 0, so 1 followed by 0 makes two
        // changes and must give two commands.
        for (int choice : choices)
            box->setCurrentIndex(choice);

        // Altitudes run from 1000 to 1299, so the text "1299" shows that the last report has
        // reached the row.
        constexpr int reports = 300;
        for (int i = 0; i < reports; ++i)
            seat->send(position("A1", 1000 + i, 100));
        // The server has answered on this seat after the reports, so commands it sent earlier are
        // among the received messages by now. The wait that follows is for the page, which may
        // update later.
        QVERIFY(AgentSeats::roundTrip(*seat, "A1"));
        QTRY_COMPARE_WITH_TIMEOUT(tree(*s.page)->topLevelItem(0)->text(5), QString::number(1000 + reports - 1),
                                  Timeout);

        QList<QJsonObject> commands;
        // The seat also receives other messages, such as acknowledgements, so only commands are
        // picked out.
        for (const QJsonObject& message : seat->messages()) {
            if (message.value("type") == QLatin1String("command"))
                commands.append(message);
        }
        QCOMPARE(commands.size(), modes.size());
        for (int i = 0; i < modes.size(); ++i) {
            // Whole objects are compared, so an extra or a missing field fails as well as a wrong
            // value. The request ID is "mode-" followed by the agent's ID.
            const QJsonObject expected{{"type", "command"}, {"requestId", "mode-A1"},
                                       {"action", "set_instruction_mode"}, {"mode", modes.at(i)}};
            QCOMPARE(commands.at(i), expected);
        }
        // With no choice made, the box has to remain on 0, its starting index.
        const int shown = choices.isEmpty() ? 0 : choices.last();
        QCOMPARE(box->currentIndex(), shown);
        QCOMPARE(s.server->instructionMode("A1"), shown == 1 ? QStringLiteral("display") : QStringLiteral("auto"));
        QCOMPARE(tree(*s.page)->topLevelItem(0)->text(5), QString::number(1000 + reports - 1));
    }

    void range_data()
    {
        // "emitted" lists the values of all signals expected for one change of the box; an empty
        // list means that no signal may come.
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<double>>("emitted");
        QTest::newRow("5nm") << 0 << QList<double>{5.0};
        QTest::newRow("10nm") << 1 << QList<double>{10.0};
        // Index 2 is already selected, so choosing it is no change and emits nothing.
        QTest::newRow("20nm, unchanged") << 2 << QList<double>{};
        QTest::newRow("40nm") << 3 << QList<double>{40.0};
        QTest::newRow("80nm") << 4 << QList<double>{80.0};
        QTest::newRow("160nm") << 5 << QList<double>{160.0};
        // Index -1 clears the selection. The box does change, but there is no range to report, so
        // the page must stay silent.
        QTest::newRow("no item") << -1 << QList<double>{};
    }

    void range()
    {
        QFETCH(int, index);
        QFETCH(QList<double>, emitted);
        BridgeTab page;
        QSignalSpy spy(&page, &BridgeTab::rangeChanged);
        QComboBox* range = control<QComboBox>(page, "rangeCombo");
        // Makes sure of the starting point that the unchanged row depends on.
        QCOMPARE(range->currentIndex(), 2);
        range->setCurrentIndex(index);
        QCOMPARE(spy.count(), emitted.size());
        for (int i = 0; i < emitted.size(); ++i)
            QCOMPARE(spy.at(i).at(0).toDouble(), emitted.at(i));
    }

    // A refused registration shows the rejection text and leaves the list and the controls alone.
    void rejection()
    {
        // The ID A1 is first registered from "machine-1" and then claimed from "machine-2" over a
        // second connection. The server must refuse the second and leave the first as it was.
        Station s = station();
        QVERIFY(s.server);
        auto seat = m_seats->registered(s.port(), "A1", "CCA101", "msfs", "machine-1");
        QVERIFY(seat);
        QSignalSpy rejected(s.server.get(), &BridgeServer::agentRejected);
        // Only connected, not registered, because the registration sent below is meant to be
        // refused.
        auto impostor = m_seats->connected(s.port());
        QVERIFY(impostor);
        impostor->sendRegister("A1", "<b>fake</b>", "msfs", "machine-2");
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, Timeout);
        QCOMPARE(statusText(*s.page), QStringLiteral("Agent 连接被拒绝: 机器验证失败"));
        // A refusal is no failure of the server: it keeps running and can still be stopped.
        QVERIFY(control<QPushButton>(*s.page, "stopButton")->isEnabled());
        QCOMPARE(tree(*s.page)->topLevelItemCount(), 1);
        // The row still shows the first callsign, so nothing from the refused record has reached
        // the tree.
        QCOMPARE(tree(*s.page)->topLevelItem(0)->text(1), QStringLiteral("CCA101"));
    }

    // Which status texts follow a language change.
    void languageChange_data()
    {
        // "english" is the status text expected after the switch. After a stop the page then shows
        // the text for a server that is not started, while a rejection text stays exactly as it
        // was first written.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("english");
        QTest::newRow("fresh") << "fresh" << "Server not started";
        QTest::newRow("running") << "running" << "Server running (port %1)";
        QTest::newRow("stopped") << "stopped" << "Server not started";
        QTest::newRow("rejected") << "rejected" << "Agent 连接被拒绝: 机器验证失败";
    }

    void languageChange()
    {
        QFETCH(QString, state);
        QFETCH(QString, english);
        ScriptedPrompts prompts;
        BridgeServer server;
        BridgeTab page;
        page.setBridgeServer(&server);
        const int port = AgentSeats::freePort();
        QVERIFY(port >= 1024);
        control<QSpinBox>(page, "portSpin")->setValue(port);
        // Every state but "fresh" begins with a running server, and "stopped" and "rejected" then
        // go one step further. The slots are called directly since the buttons themselves are not
        // the subject here.
        if (state != QLatin1String("fresh"))
            page.onStartServer();
        if (state == QLatin1String("stopped"))
            page.onStopServer();
        if (state == QLatin1String("rejected"))
            page.onAgentRejected("A1", "machine_id_mismatch");
        // Gives the tree a row, so that there is a mode box whose texts can be checked after the
        // switch.
        AgentConnection agent;
        agent.agentId = QStringLiteral("A1");
        page.onAgentRegistered(agent);

        QTranslator translator;
        // The translation comes from the build's output folder, so it has to be built before this
        // test can pass.
        QVERIFY(translator.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The change of language reaches the widgets as an event, so the test waits for one known
        // text and then compares the others.
        QTRY_COMPARE_WITH_TIMEOUT(control<QPushButton>(page, "startButton")->text(), QStringLiteral("Start Server"),
                                  Timeout);
        // Only the text of the running server has a place for the port. Without this check, arg()
        // would be used on strings that have nothing to replace.
        QCOMPARE(statusText(page), english.contains("%1") ? english.arg(port) : english);
        QCOMPARE(control<QPushButton>(page, "stopButton")->text(), QStringLiteral("Stop Server"));
        QCOMPARE(control<QPushButton>(page, "addButton")->text(), QStringLiteral("+ Add Agent"));
        QCOMPARE(control<QPushButton>(page, "removeButton")->text(), QStringLiteral("- Remove"));
        QCOMPARE(tree(page)->headerItem()->text(1), QStringLiteral("Callsign"));
        // Every heading but the stretched last one has room for its English text.
        QHeaderView* header = tree(page)->header();
        // Stops one short of the last column, because that one takes whatever width remains.
        for (int column = 0; column + 1 < header->count(); ++column)
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(tree(page)->headerItem()->text(column)));
        // These two texts are expected in Chinese even with the English translation installed.
        QCOMPARE(modeBox(page, 0)->itemText(0), QStringLiteral("自动"));
        QCOMPARE(control<QComboBox>(page, "rangeCombo")->toolTip(), QStringLiteral("雷达量程"));

        QVERIFY(QCoreApplication::removeTranslator(&translator));
        // Without a translator the texts in the source code apply again, which are Chinese.
        QTRY_COMPARE_WITH_TIMEOUT(control<QPushButton>(page, "startButton")->text(), QStringLiteral("启动服务器"),
                                  Timeout);
        // The port has to be filled in anew each time the text changes language, so the running
        // state is checked on the way back too.
        if (state == QLatin1String("running"))
            QCOMPARE(statusText(page), QStringLiteral("服务器运行中 (端口 %1)").arg(port));
        QVERIFY(prompts.asked.isEmpty());
    }

    // Agents join by connecting themselves, so no add button is shown. Remove lets the chosen
    // agent go: its row and its aircraft leave, its seat's connection closes unless the seat also
    // carries another agent, which stays.
    void addAndRemove_data()
    {
        QTest::addColumn<bool>("sharedSeat");
        QTest::newRow("the seat's only agent") << false;
        QTest::newRow("one of two agents on a seat") << true;
    }

    void addAndRemove()
    {
        QFETCH(bool, sharedSeat);
        Station s = station();
        QVERIFY(s.server);
        s.page->show();
        // For a child widget isHidden() tells that it was hidden explicitly, not just that its
        // window is not shown yet.
        QVERIFY(control<QPushButton>(*s.page, "addButton")->isHidden());
        auto seat = m_seats->registered(s.port(), "A1", "CCA101", "msfs");
        QVERIFY(seat);
        auto other = m_seats->registered(s.port(), "B2", "CES202", "msfs");
        QVERIFY(other);
        if (sharedSeat) {
            seat->sendRegister(QStringLiteral("A9"), QStringLiteral("CCA909"), QStringLiteral("msfs"));
            // connections() has one entry per agent and not one per socket: here three agents on
            // two seats give 3.
            QTRY_COMPARE_WITH_TIMEOUT(s.server->connections().size(), 3, Timeout);
        }
        QSignalSpy gone(s.server.get(), &BridgeServer::agentDisconnected);
        // The page may show the rows later than the server lists them, so the tree gets a wait of
        // its own.
        QTRY_COMPARE_WITH_TIMEOUT(tree(*s.page)->topLevelItemCount(), sharedSeat ? 3 : 2, Timeout);

        QPushButton* remove = control<QPushButton>(*s.page, "removeButton");
        // Nothing is selected yet, so there is no agent that the button could remove.
        QVERIFY(!remove->isEnabled());
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < tree(*s.page)->topLevelItemCount(); ++i) {
            // Finds the row by its stored ID, so the test does not depend on the order in which
            // the agents were listed.
            if (tree(*s.page)->topLevelItem(i)->data(BridgeTab::IdColumn, Qt::UserRole).toString() == "A1")
                row = tree(*s.page)->topLevelItem(i);
        }
        QVERIFY(row);
        row->setSelected(true);
        QVERIFY(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, Timeout);
        QCOMPARE(gone.at(0).at(0).toString(), QStringLiteral("A1"));
        QStringList left;
        for (int i = 0; i < tree(*s.page)->topLevelItemCount(); ++i)
            left << tree(*s.page)->topLevelItem(i)->data(BridgeTab::IdColumn, Qt::UserRole).toString();
        // Sorted so that the comparison covers which agents are left and not their order.
        left.sort();
        QCOMPARE(left, sharedSeat ? (QStringList{"A9", "B2"}) : (QStringList{"B2"}));
        // Asking for an agent the server no longer has gives a record with an empty ID.
        QVERIFY(s.server->aircraft(QStringLiteral("A1")).agentId.isEmpty());
        // Counted per agent again: A9 and B2 remain in the shared case, B2 alone in the other.
        QCOMPARE(s.server->connections().size(), sharedSeat ? 2 : 1);
        // The other seat is untouched; the removed agent's seat closes unless it carries another.
        QVERIFY(AgentSeats::roundTrip(*other, "B2"));
        if (sharedSeat) {
            // An answer for A9 shows that the connection still works, which is more than not being
            // closed.
            QVERIFY(AgentSeats::roundTrip(*seat, "A9"));
            QVERIFY(!seat->isClosed());
        } else {
            // The connection is closed on the server's thread, after the row has gone, so this
            // needs a wait.
            QTRY_VERIFY_WITH_TIMEOUT(seat->isClosed(), Timeout);
        }
    }

    // Remove and Stop act at once while a seat floods the server: the page shows their outcome
    // while the server's thread is still busy, and that thread closes the seats when it gets there.
    void removeAndStopWhileASeatFloods_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("remove") << false;
        QTest::newRow("stop") << true;
    }

    void removeAndStopWhileASeatFloods()
    {
        QFETCH(bool, stop);
        Station s = station();
        QVERIFY(s.server);
        s.page->show();
        auto flooder = m_seats->registered(s.port(), "A1", "CCA101", "msfs");
        auto quiet = m_seats->registered(s.port(), "B2", "CES202", "msfs");
        QVERIFY(flooder && quiet);
        QTRY_COMPARE_WITH_TIMEOUT(tree(*s.page)->topLevelItemCount(), 2, Timeout);
        // Builds 3000 reports of one line each, since a newline ends a message. They are sent as
        // one block so that the server gets them faster than it can work through them.
        QByteArray flood;
        for (int i = 1; i <= 3000; ++i)
            flood += QJsonDocument(position("A1", i, 200)).toJson(QJsonDocument::Compact) + '\n';
        flooder->sendRaw(flood);

        // Keeps the server's thread from going on until release(). Whatever the page shows in
        // between, it must have reached without that thread.
        AgentServerThreadHold hold(*s.server);
        QVERIFY(hold.isHolding());
        // A second block arrives during the hold, so unread reports of A1 are waiting at the
        // moment the button is clicked.
        flooder->sendRaw(flood);
        if (stop) {
            QTest::mouseClick(control<QPushButton>(*s.page, "stopButton"), Qt::LeftButton);
        } else {
            // Selects B2 and deselects everything else, so Remove acts on the quiet seat and the
            // flooding one stays.
            for (int i = 0; i < tree(*s.page)->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = tree(*s.page)->topLevelItem(i);
                row->setSelected(row->data(BridgeTab::IdColumn, Qt::UserRole).toString() == "B2");
            }
            QTest::mouseClick(control<QPushButton>(*s.page, "removeButton"), Qt::LeftButton);
        }
        // Reads the stored IDs in row order. It is used twice: during the hold, and again after
        // the backlog has been worked off.
        const auto listed = [&s] {
            QStringList ids;
            for (int i = 0; i < tree(*s.page)->topLevelItemCount(); ++i)
                ids << tree(*s.page)->topLevelItem(i)->data(BridgeTab::IdColumn, Qt::UserRole).toString();
            return ids;
        };
        const QStringList left = stop ? QStringList() : QStringList{"A1"};
        QCOMPARE(listed(), left);
        // Both checks come after the comparison on purpose: they show that the outcome was reached
        // while the thread was still held, and not because the hold had ended early.
        QVERIFY(hold.isHolding());
        QVERIFY(!hold.gaveUp());
        if (stop) {
            QCOMPARE(statusText(*s.page), QStringLiteral("服务器已停止"));
            QVERIFY(control<QPushButton>(*s.page, "startButton")->isEnabled());
        }

        hold.release();
        // B2's seat closes in both cases, by its removal or by the stop. The flooding seat closes
        // only with the stop and must still be served after a removal.
        QTRY_VERIFY_WITH_TIMEOUT(quiet->isClosed(), Timeout);
        if (stop)
            QTRY_VERIFY_WITH_TIMEOUT(flooder->isClosed(), Timeout);
        else
            QVERIFY(AgentSeats::roundTrip(*flooder, "A1"));
        // Delivers what the flood has queued for the page, so the last comparison shows that late
        // reports bring no row back.
        QCoreApplication::processEvents();
        QCOMPARE(listed(), left);
    }

    // A thousand agents that arrive in one delivery, then a stop with all of them listed: the
    // page's tree and the target list each change once, not once per agent.
    void manyAgentsChangeThePagesOnce()
    {
        // Counts the change signals of both models during one big arrival and one stop. Work done
        // per agent would show up as about a thousand signals where one or two are expected.
        Station s = station();
        QVERIFY(s.server);
        TargetPanel panel;
        panel.setBridgeServer(s.server.get());
        QTreeWidget* agents = tree(*s.page);
        auto* targets = panel.findChild<QListWidget*>(QStringLiteral("targetList"));
        QVERIFY(targets);
        struct Changes
        {
            // These count signals and not rows: inserting a thousand rows in one step adds 1.
            int inserted = 0;
            int removed = 0;
            int resets = 0;
        };
        Changes treeChanges;
        Changes listChanges;
        // Takes the counters by reference, so setting them back to zero later works without
        // connecting again.
        const auto count = [this](QAbstractItemModel* model, Changes& changes) {
            connect(model, &QAbstractItemModel::rowsInserted, this, [&changes] { ++changes.inserted; });
            connect(model, &QAbstractItemModel::rowsRemoved, this, [&changes] { ++changes.removed; });
            connect(model, &QAbstractItemModel::modelReset, this, [&changes] { ++changes.resets; });
        };
        count(agents->model(), treeChanges);
        count(targets->model(), listChanges);

        // Sixteen agents on each of 64 seats.
        const int total = 64 * BridgeServer::MaxAgentsPerConnection;
        Arrival arrival(*m_seats, s.port(), total);
        QVERIFY(arrival.allRegistered());
        // The registrations are done on the server, but the GUI thread has handled no events
        // since, so the page cannot know of them yet.
        QCOMPARE(agents->topLevelItemCount(), 0);

        // A single pass has to bring in all the agents; a page that took them in over several
        // turns would fail the next line.
        QCoreApplication::processEvents();
        QCOMPARE(agents->topLevelItemCount(), total);
        // One more than the agents, because the target list also has a row for this machine.
        QCOMPARE(targets->count(), total + 1);
        // The list is refilled from empty: one reset, then its insertions.
        QCOMPARE(listChanges.resets, 1);
        QCOMPARE(listChanges.inserted, 2); // this machine's row, then every agent's in one insertion
        QCOMPARE(listChanges.removed, 0);
        QCOMPARE(treeChanges.removed, 0);
        QCOMPARE(treeChanges.inserted, 1);

        // Starts the count afresh so that the signals of the stop are seen on their own.
        treeChanges = Changes();
        listChanges = Changes();
        QSignalSpy gone(s.server.get(), &BridgeServer::agentDisconnected);
        QTest::mouseClick(control<QPushButton>(*s.page, "stopButton"), Qt::LeftButton);
        // The server still reports each agent's departure separately, 1024 signals with 16 agents
        // per seat. Only the views gather them into one change. All of this has happened by the
        // time the click returns.
        QCOMPARE(gone.count(), total);
        QCOMPARE(agents->topLevelItemCount(), 0);
        QCOMPARE(targets->count(), 1);
        // The rows go by a reset of the model, not by being taken out one at a time.
        QCOMPARE(treeChanges.removed, 0);
        QCOMPARE(treeChanges.resets, 1);
        QCOMPARE(listChanges.removed, 0);
        QCOMPARE(listChanges.resets, 1);
    }

    // The rows of a big arrival come at once, their mode boxes a few in each of the next turns, top
    // rows first: every row ends with exactly one box, showing its record's mode. A choice made on
    // an early row, a departure and a registration again while boxes are still coming change
    // nothing of that.
    void modeBoxesOfABigArrival()
    {
        // Follows 300 rows while their boxes are still being made and steps in at three places: a
        // choice on row 0, the removal of the last row, and a second registration for the row
        // before it.
        Station s = station();
        QVERIFY(s.server);
        constexpr int total = 300;
        Arrival arrival(*m_seats, s.port(), total);
        QVERIFY(arrival.allRegistered());
        QTreeWidget* t = tree(*s.page);
        QCOMPARE(t->topLevelItemCount(), 0);

        QCoreApplication::processEvents();
        QCOMPARE(t->topLevelItemCount(), total);
        // All the rows are there after one turn, but not all the boxes; otherwise the steps below
        // would not meet unfinished rows.
        QVERIFY(modeBoxes(*s.page).size() < total);
        // Gives the first box a few more turns. The limit makes a page that creates none fail at
        // the next check and not loop forever.
        for (int turn = 0; turn < 4 && !modeBox(*s.page, 0); ++turn)
            QCoreApplication::processEvents();
        const QList<QComboBox*> early = modeBoxes(*s.page);
        QVERIFY(!early.isEmpty());
        QVERIFY(early.size() < total);
        QCOMPARE(early.first(), modeBox(*s.page, 0));
        // Since modeBoxes() skips rows without a box, the last of n boxes belongs to row n - 1
        // only if rows 0 to n - 1 all have theirs. This proves the order from the top without
        // gaps.
        QCOMPARE(early.last(), modeBox(*s.page, int(early.size()) - 1));

        QComboBox* chosen = modeBox(*s.page, 0);
        chosen->setCurrentIndex(1);
        QCOMPARE(s.server->instructionMode(Arrival::agentId(0)), QStringLiteral("display"));

        // A row that leaves before its box came, and one that registers again meanwhile.
        const QString leaving = Arrival::agentId(total - 1);
        // Makes sure that the removal really happens before this row's box exists.
        QVERIFY(!modeBox(*s.page, total - 1));
        QVERIFY(s.server->removeAgent(leaving));
        QCOMPARE(t->topLevelItemCount(), total - 1);
        // After S0299 has left, row 298 is the last one and belongs to S0298, which has no box yet
        // either.
        const int againRow = total - 2;
        QTreeWidgetItem* againItem = t->topLevelItem(againRow);
        QVERIFY(!modeBox(*s.page, againRow));
        // This record goes to the page directly and not through a seat. Its mode "display" must
        // show in the box that is created for the row later.
        AgentConnection again;
        again.agentId = Arrival::agentId(againRow);
        again.callsign = QStringLiteral("NEW");
        again.sim = QStringLiteral("xplane");
        again.instructionMode = QStringLiteral("display");
        s.page->onAgentRegistered(again);

        // One box for each of the 299 rows that are left. The departed row must not hold up or
        // shift the others.
        QTRY_COMPARE_WITH_TIMEOUT(modeBoxes(*s.page).size(), total - 1, Timeout);
        const QList<QComboBox*> boxes = modeBoxes(*s.page);
        // The set drops duplicates, so an equal size means that no box is used for two rows.
        QCOMPARE(QSet<QComboBox*>(boxes.cbegin(), boxes.cend()).size(), total - 1);
        // Item widgets are children of the tree's viewport. Counting them there also finds a box
        // that was made twice or left over from the removed row, which asking row by row would
        // miss.
        QCOMPARE(t->viewport()->findChildren<QComboBox*>().size(), total - 1);
        for (int row = 0; row < total - 1; ++row) {
            QCOMPARE(t->topLevelItem(row)->data(0, Qt::UserRole).toString(), Arrival::agentId(row));
            // Index 1 is expected in two rows only: row 0, chosen by hand, and row 298, from its
            // second record.
            QCOMPARE(modeBox(*s.page, row)->currentIndex(), row == 0 || row == againRow ? 1 : 0);
        }
        // The box that the user changed is still the same object and was not replaced by a later
        // turn.
        QCOMPARE(modeBox(*s.page, 0), chosen);
        QCOMPARE(s.server->instructionMode(Arrival::agentId(0)), QStringLiteral("display"));
        QCOMPARE(t->topLevelItem(againRow), againItem);
        QCOMPARE(againItem->text(1), QStringLiteral("NEW"));

        // Boxes made in turns report the user's changes as any other.
        modeBox(*s.page, total - 3)->setCurrentIndex(1);
        // Row 297 got its box in a later turn and has not been touched before, so this shows that
        // its changes reach the server too.
        QCOMPARE(s.server->instructionMode(Arrival::agentId(total - 3)), QStringLiteral("display"));
    }

    // The target list sizes its rows from one of them: a big arrival does not measure every row.
    void bigArrivalMeasuresTheTargetListOnce()
    {
        Station s = station();
        QVERIFY(s.server);
        TargetPanel panel;
        panel.setBridgeServer(s.server.get());
        panel.togglePanel();
        panel.show();
        auto* targets = panel.findChild<QListWidget*>(QStringLiteral("targetList"));
        QVERIFY(targets);
        // A view does not take ownership of its delegate, so the list is made its parent and
        // deletes it.
        auto* measure = new MeasureCount(targets);
        targets->setItemDelegate(measure);
        constexpr int total = 300;
        Arrival arrival(*m_seats, s.port(), total);
        QVERIFY(arrival.allRegistered());
        QTRY_COMPARE_WITH_TIMEOUT(targets->count(), total + 1, Timeout);
        // Discards what was measured while the rows came in, so that only the layout forced by the
        // next call counts.
        measure->measured = 0;
        targets->doItemsLayout();
        // The view may ask for a few sizes on its own account, so the limit is not 1. It is still
        // far below the 301 rows that measuring each of them would take.
        QVERIFY2(measure->measured < 8, qPrintable(QString::number(measure->measured)));
        QVERIFY(targets->visualItemRect(targets->item(total)).isValid());
        // The last row is as high as one near the top although it was not measured itself, so the
        // shared height reaches the end of the list.
        QCOMPARE(targets->visualItemRect(targets->item(total)).height(),
                 targets->visualItemRect(targets->item(1)).height());
    }

    void addDialog_data()
    {
        dialogAnswerRows();
    }

    // The form on its own: defaults, trimming, and the outcome of a modal run.
    void addDialog()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        AgentEditDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("添加 Agent"));
        QCOMPARE(dialog.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog.port(), 19999);
        QCOMPARE(dialog.label(), QString());
        QCOMPARE(control<QLineEdit>(dialog, "labelEdit")->placeholderText(), QStringLiteral("可选标签（如：学员1-XP12）"));
        dialog.setHost(QStringLiteral("  10.0.0.2 "));
        // Above the highest port number, so the field has to settle on 65535.
        dialog.setPort(70000);
        dialog.setLabel(QStringLiteral("\t学员1 "));
        // Spaces and tabs at both ends are dropped, as they would easily come along with pasted
        // text.
        QCOMPARE(dialog.host(), QStringLiteral("10.0.0.2"));
        QCOMPARE(dialog.port(), 65535);
        QCOMPARE(dialog.label(), QStringLiteral("学员1"));

        ScriptedPrompts prompts;
        // Set before the modal run starts, because exec() returns only when the dialog has been
        // answered.
        prompts.dialogAnswers = {ScriptedPrompts::DialogAnswer(answer)};
        QCOMPARE(platform::UserPrompts::exec(&dialog), result);
        // The modal run is recorded as one prompt, so this shows that the dialog really went
        // through the scripted answer.
        QCOMPARE(prompts.asked.size(), 1);
    }

    // The dialog's own buttons end it as their texts say.
    void dialogButtons_data()
    {
        // "button" holds the object name used to find the button; the row's name is the text it
        // shows.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("确定") << "okButton" << int(QDialog::Accepted);
        QTest::newRow("取消") << "cancelButton" << int(QDialog::Rejected);
    }

    void dialogButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        AgentEditDialog dialog;
        // Shown without a modal loop, so the click returns to the test and the result can be read
        // from the dialog itself.
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(dialog.result(), result);
        QVERIFY(!dialog.isVisible());
    }
};

// Creates the application object and runs the private slots as tests. The class with Q_OBJECT is
// defined in this source file, so the generated moc code has to be included after it.
QTEST_MAIN(tst_BridgeTab)
#include "tst_bridgetab.moc"
