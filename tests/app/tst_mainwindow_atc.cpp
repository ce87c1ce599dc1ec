/*
 * Follows ATC instructions from the window's instruction bar to the simulator seats and into the
 * SQLite log. The tests emit the bar's signals or work its widgets, then read what the TLS clients
 * received and what the log file holds. An instruction goes to the agent named in the signal,
 * whereas the dispatcher's target is a separate choice shared by the bar and the target list.
 * Seats have to be registered with the started server before anything is sent to them. Network
 * results arrive through the event loop, so the tests wait for a signal or a round trip before
 * they compare.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instructor/atcinstructionlog.h"
#include "instructor/atcpanel.h"
#include "instructor/targetpanel.h"
#include "platform/processlist.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QListWidget>
#include <QDir>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

// The log's rows as "agentId|callsign|type|value|mode", read through the test's own connection.
QStringList logRows(const QString& path)
{
    // The inner block ends the life of the query and the database handle before removeDatabase()
    // is called; Qt requires that no handle to a connection is still in use when it is removed. If
    // the file does not open, the list stays empty.
    QStringList rows;
    {
        // The connection has a name of its own, so it neither replaces nor closes the one the
        // application writes through.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT agentId, callsign, type, value, mode FROM instructions ORDER BY id"),
                            db);
            while (query.next()) {
                QStringList fields;
                for (int i = 0; i < 5; ++i)
                    fields << query.value(i).toString();
                // An empty field still keeps its separators, so a row without a callsign reads
                // "A1||heading|90|auto".
                rows << fields.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

// A seat may receive other kinds of message as well; only those of type "command" count as
// instructions.
QList<QJsonObject> commands(const TlsAgentClient& agent)
{
    QList<QJsonObject> out;
    for (const QJsonObject& message : agent.messages()) {
        if (message.value(QStringLiteral("type")).toString() == QLatin1String("command"))
            out << message;
    }
    return out;
}

QStringList targetIds(const AtcPanel& panel)
{
    QStringList ids;
    auto* box = panel.findChild<QComboBox*>(QStringLiteral("atcTarget"));
    // Collects the ids stored with the entries, not the texts shown, and includes the first entry,
    // whose id is empty and stands for no agent.
    for (int i = 0; i < box->count(); ++i)
        ids << box->itemData(i).toString();
    return ids;
}

} // namespace

// The window's ATC bar end to end: real TLS seats on loopback receive each instruction, and the
// instruction log in the working folder holds one row for it.
class tst_MainWindowAtc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The recording back-ends are installed before each test builds its window and removed once
    // that window is gone.
    void init() { RecordingBackendScope::install(); }
    void cleanup() { RecordingBackendScope::uninstall(); }

    void composition()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        AtcPanel* panel = window.atcPanel();
        QVERIFY(panel);
        QVERIFY(!panel->isExpanded());
        auto* layout = qobject_cast<QVBoxLayout*>(window.centralWidget()->layout());
        QVERIFY(layout);
        QVERIFY(qobject_cast<QSplitter*>(layout->itemAt(0)->widget()));
        QCOMPARE(layout->indexOf(panel), layout->count() - 1);
        // Only the splitter has a stretch factor, so spare height goes to it while the bar keeps
        // the height it needs.
        QCOMPARE(layout->stretch(0), 1);
        QCOMPARE(layout->stretch(layout->indexOf(panel)), 0);
        // Building the window is enough to create the log file; no instruction has been sent yet.
        QVERIFY(QFile::exists(env.workPath(QStringLiteral("tolmar_atc_log.db"))));
    }

    void instructions_data()
    {
        // The kind chooses which signal is emitted. The value is a variant because "direct"
        // carries text while the others carry numbers.
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QJsonObject>("command"); // the command's keys beyond type and requestId
        QTest::addColumn<QString>("row");

        QTest::newRow("heading 270") << "B2" << "heading" << QVariant(270.0)
                                     << QJsonObject{{"action", "set_data"},
                                                    {"dataRef", "AUTOPILOT HEADING LOCK DIR"},
                                                    {"value", 270}}
                                     << "B2|CES2|heading|270|auto";
        // The mode CLB appears in the log as "10000 CLB" but not in the command, which carries
        // only the number.
        QTest::newRow("altitude 10000 CLB") << "B2" << "altitude" << QVariant(10000.0)
                                            << QJsonObject{{"action", "set_data"},
                                                           {"dataRef", "AUTOPILOT ALTITUDE LOCK VAR"},
                                                           {"value", 10000}}
                                            << "B2|CES2|altitude|10000 CLB|auto";
        // A fraction has to survive both ways, while whole numbers such as 270.0 are logged
        // without decimals.
        QTest::newRow("speed 250.5") << "B2" << "speed" << QVariant(250.5)
                                     << QJsonObject{{"action", "set_data"},
                                                    {"dataRef", "AUTOPILOT AIRSPEED HOLD VAR"},
                                                    {"value", 250.5}}
                                     << "B2|CES2|speed|250.5|auto";
        QTest::newRow("squawk 7700") << "B2" << "squawk" << QVariant(7700)
                                     << QJsonObject{{"action", "transmit_event"}, {"eventId", "XPNDR_SET"},
                                                    {"data", 7700}}
                                     << "B2|CES2|squawk|7700|auto";
        QTest::newRow("direct") << "B2" << "direct" << QVariant(QStringLiteral("ABC12"))
                                << QJsonObject{{"action", "direct"}, {"waypoint", "ABC12"}}
                                << "B2|CES2|direct|ABC12|auto";
        // A1 registers as CCA101 but never reports a position, and its callsign in the log is
        // empty. B2 does report one and is logged as CES2, so registering alone does not supply
        // the callsign.
        QTest::newRow("agent without aircraft report") << "A1" << "heading" << QVariant(90.0)
                                                       << QJsonObject{{"action", "set_data"},
                                                                      {"dataRef", "AUTOPILOT HEADING LOCK DIR"},
                                                                      {"value", 90}}
                                                       << "A1||heading|90|auto";
        // The quote and the comment marks would end an SQL statement early if the value were
        // pasted into it; the row has to hold the text unchanged.
        QTest::newRow("quotes and SQL in the value") << "B2" << "direct" << QVariant(QStringLiteral("X'); --"))
                                                     << QJsonObject{{"action", "direct"}, {"waypoint", "X'); --"}}
                                                     << "B2|CES2|direct|X'); --|auto";
    }

    void instructions()
    {
        QFETCH(QString, agent);
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QJsonObject, command);
        QFETCH(QString, row);
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        BridgeServer* server = window.bridgeServer();
        AtcPanel* panel = window.atcPanel();
        // Port 0 lets the system pick a free port, which the seats then read from the server.
        QVERIFY(server->start(0));
        auto a1 = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        auto b2 = seats.registered(quint16(server->port()), "B2", "CES2", "msfs");
        QVERIFY(a1 && b2);
        // Attached before the report is sent, so the update cannot be missed. Waiting for it makes
        // sure the server holds B2's aircraft before an instruction is logged.
        QSignalSpy updated(server, &BridgeServer::aircraftUpdated);
        b2->send({{"type", "position"}, {"agentId", "B2"}, {"alt", 3000}});
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, Timeout);
        QCOMPARE(targetIds(*panel), (QStringList{"", "A1", "B2"}));

        // Whatever the station has chosen, the instruction goes to the named agent along its own
        // road, and the station's choice stays as it was.
        const QString chosen = agent == QLatin1String("A1") ? QStringLiteral("B2") : QStringLiteral("A1");
        // The target is deliberately the other agent: an instruction that went by the target
        // instead of the named agent would turn up at the wrong seat.
        window.dispatcher()->setTarget(chosen);
        RecordingSimBackend local;
        // The local back-end counts as connected, so it could take an instruction; its empty call
        // list at the end shows that none went there.
        local.up = true;
        window.dispatcher()->setLocalBackend(&local);
        // Emitting the signals directly leaves out the bar's input widgets; what is tested is
        // everything connected behind them. Any kind not named here is sent as "direct".
        if (kind == QLatin1String("heading"))
            emit panel->atcHeadingSent(agent, value.toDouble());
        else if (kind == QLatin1String("altitude"))
            emit panel->atcAltitudeSent(agent, value.toDouble(), QStringLiteral("CLB"));
        else if (kind == QLatin1String("speed"))
            emit panel->atcSpeedSent(agent, value.toDouble());
        else if (kind == QLatin1String("squawk"))
            emit panel->atcSquawkSent(agent, value.toInt());
        else
            emit panel->atcDirectSent(agent, value.toString());
        QCOMPARE(window.dispatcher()->target(), chosen);

        TlsAgentClient& addressed = agent == QLatin1String("A1") ? *a1 : *b2;
        TlsAgentClient& other = agent == QLatin1String("A1") ? *b2 : *a1;
        // Both seats complete an exchange before anything is counted. For the other seat this
        // matters most, since an empty list would otherwise prove only that nothing had arrived
        // yet.
        QVERIFY(AgentSeats::roundTrip(addressed, agent));
        QVERIFY(AgentSeats::roundTrip(other, agent == QLatin1String("A1") ? "B2" : "A1"));
        const QList<QJsonObject> received = commands(addressed);
        QCOMPARE(received.size(), 1);
        QJsonObject line = received.first();
        // take() removes the key as it reads it. The request id cannot be listed in the table, so
        // only its length is checked; with the type gone too, what remains must equal the expected
        // keys exactly, with none extra.
        QCOMPARE(line.take(QStringLiteral("requestId")).toString().size(), 36);
        QCOMPARE(line.take(QStringLiteral("type")).toString(), QStringLiteral("command"));
        QCOMPARE(line, command);
        QVERIFY(commands(other).isEmpty());
        QVERIFY(local.calls.isEmpty());
        // Compares the whole log, so a second row for the same instruction fails as surely as a
        // missing one.
        QCOMPARE(logRows(env.workPath(QStringLiteral("tolmar_atc_log.db"))), QStringList{row});
    }

    // Clicking through the bar: the choice sets the dispatcher's target, and the list follows
    // the agents that come and go.
    void targetAndAgentList()
    {
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        BridgeServer* server = window.bridgeServer();
        AtcPanel* panel = window.atcPanel();
        QVERIFY(server->start(0));
        auto a1 = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        auto b2 = seats.registered(quint16(server->port()), "B2", "CES2", "msfs");
        QVERIFY(a1 && b2);
        auto* box = panel->findChild<QComboBox*>(QStringLiteral("atcTarget"));
        // Entry 0 is the empty choice, 1 is A1 and 2 is B2. The box shows the callsign while the
        // id stays in the entry's data.
        QCOMPARE(box->itemText(2), QStringLiteral("CES2"));
        auto* list = window.findChild<QListWidget*>(QStringLiteral("targetList"));
        QVERIFY(list);
        // "(none)" tells a list without a current row from one whose current row has the empty id,
        // which is what clearing the choice must give further down.
        const auto listed = [list] { return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString()
                                                                : QStringLiteral("(none)"); };
        const auto rowOf = [list](const QString& agentId) -> QListWidgetItem* {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toString() == agentId)
                    return list->item(i);
            }
            return nullptr;
        };
        auto* targets = window.findChild<TargetPanel*>();
        QVERIFY(targets);
        // Fills the list now, so that the rows looked up below exist without waiting for a later
        // refresh.
        targets->refreshList();
        box->setCurrentIndex(1);
        QCOMPARE(window.dispatcher()->target(), QStringLiteral("A1"));
        // The bar and the list show the one choice, whichever of them made it.
        QCOMPARE(listed(), QStringLiteral("A1"));
        QListWidgetItem* b2Row = rowOf(QStringLiteral("B2"));
        QVERIFY(b2Row);
        // Selecting a row from code does not emit itemClicked, so the signal is emitted by hand
        // after the selection, leaving both as a real click would.
        list->setCurrentItem(b2Row);
        emit list->itemClicked(b2Row);
        QCOMPARE(window.dispatcher()->target(), QStringLiteral("B2"));
        QCOMPARE(box->currentData().toString(), QStringLiteral("B2"));
        // Back to the first student from the list: picked in the bar before, it is not taken as
        // the list's own standing choice.
        QListWidgetItem* a1Row = rowOf(QStringLiteral("A1"));
        list->setCurrentItem(a1Row);
        emit list->itemClicked(a1Row);
        QCOMPARE(window.dispatcher()->target(), QStringLiteral("A1"));
        QCOMPARE(box->currentData().toString(), QStringLiteral("A1"));
        box->setCurrentIndex(0);
        QCOMPARE(window.dispatcher()->target(), QString());
        QCOMPARE(listed(), QString());

        // B2 is chosen at index 2. When A1 leaves, B2 moves up to index 1, so the choice has to be
        // kept by id and not by position.
        box->setCurrentIndex(2);
        QSignalSpy gone(server, &BridgeServer::agentDisconnected);
        a1->disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, Timeout);
        QCOMPARE(targetIds(*panel), (QStringList{"", "B2"}));
        QCOMPARE(box->currentData().toString(), QStringLiteral("B2"));
        QCOMPARE(window.dispatcher()->target(), QStringLiteral("B2"));
    }

    // Without its file the log refuses the row; the instruction is sent all the same.
    void unopenableLog()
    {
        TestEnv env(true);
        // A folder with the log's name, made before the window is built, keeps SQLite from opening
        // a file there.
        QVERIFY(QDir().mkpath(env.workPath(QStringLiteral("tolmar_atc_log.db"))));
        AgentSeats seats(env.appDir());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        BridgeServer* server = window.bridgeServer();
        QVERIFY(server->start(0));
        auto a1 = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        QVERIFY(a1);
        // The leading zero makes this an octal literal, 6*64 + 4*8 = 416, and that same number
        // must arrive in the command.
        emit window.atcPanel()->atcSquawkSent(QStringLiteral("A1"), 0640);
        QVERIFY(AgentSeats::roundTrip(*a1, "A1"));
        QCOMPARE(commands(*a1).size(), 1);
        QCOMPARE(commands(*a1).first().value("data").toInt(), 0640);
        QVERIFY(window.instructionLog()->query(0, 0, QString(), QString(), -1).isEmpty());
    }
};

// Supplies main() with a GUI application, which the widgets need. The moc output is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(tst_MainWindowAtc)
#include "tst_mainwindow_atc.moc"
