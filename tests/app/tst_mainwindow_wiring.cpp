#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instruments/pfdwidget.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "map/radaroverlay.h"
#include "online/vatsimservice.h"
#include "online/weatherservice.h"
#include "pages/aircrafttab.h"
#include "flightplan/flightplantab.h"
#include "online/networktab.h"
#include "pages/pushbacktab.h"
#include "pages/viewslewtab.h"
#include "online/weathertab.h"
#include "platform/tileendpoint.h"
#include "recording/flighttracker.h"
#include "services/failuremanager.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "services/pushbackcontroller.h"
#include "services/slewcontroller.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/englishtranslation.h"
#include "support/flightrecorderprobe.h"
#include "support/recordingsimbackend.h"
#include "support/statisticstabprobe.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

template <typename Page>
Page* page(MainWindow& w, int index)
{
    return qobject_cast<Page*>(w.tabWidget()->widget(index));
}

// Every place the window hands the simulator link to, and how to ask it which link it holds. The
// pages and services hold none: they reach the simulator through the dispatcher alone.
using Holder = std::function<const ISimBackend*(MainWindow&)>;

QMap<QString, Holder> holders()
{
    return {
        {"operation dispatcher", [](MainWindow& w) { return w.dispatcher()->localBackend(); }},
        {"flight recorder", [](MainWindow& w) -> const ISimBackend* { return FlightRecorderProbe::simBackend(*w.flightRecorder()); }},
        {"statistics page",
         [](MainWindow& w) -> const ISimBackend* {
             return StatisticsTabProbe::simBackend(*page<StatisticsTab>(w, MainWindow::StatisticsPage));
         }},
    };
}

QJsonObject report(const QString& agentId, double lat)
{
    return {{"type", "position"}, {"agentId", agentId}, {"callsign", agentId}, {"lat", lat}, {"lon", 120.5},
            {"alt", 9000}, {"hdg", 90}, {"gs", 250}, {"vs", 0}};
}

QStringList statusBarTextsLeftToRight(MainWindow& w)
{
    QList<QLabel*> labels = w.statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    QStringList texts;
    for (QLabel* label : labels) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

QStringList statusTexts(MainWindow& w)
{
    QStringList texts;
    for (QLabel* label : w.statusBar()->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Asks the window's manager for a link and brings it up; null when no recording back-end came.
RecordingSimBackend* linkUp(MainWindow& w, SimType type = MSFS2020)
{
    w.backendManager()->connectTo(type);
    auto* backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
    if (backend)
        backend->goUp();
    return backend;
}

AircraftData sampleAircraft()
{
    AircraftData d;
    d.latitude = 31.14;
    d.longitude = 121.8;
    d.altitude = 1234.6;
    d.indicatedAltitude = 1200;
    d.headingTrue = 272;
    d.heading = 270;
    d.ias = 140;
    d.groundSpeed = 150;
    d.aircraftModel = QStringLiteral("CCA");
    d.callsign = QStringLiteral("1234");
    return d;
}

// Any character of the Chinese script (ideographs, their punctuation and the full-width forms).
bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Every text a user can see or hover in a widget tree: captions, items, headers, placeholders,
// tooltips, menus, tabs. Each is prefixed by where it was found, for the failure message.
class TextWalk
{
public:
    void widget(QWidget* w)
    {
        const QString where = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        add(where + QStringLiteral(" tooltip"), w->toolTip());
        add(where + QStringLiteral(" title"), w->windowTitle());
        add(where + QStringLiteral(" status tip"), w->statusTip());
        if (auto* l = qobject_cast<QLabel*>(w))
            add(where, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(where, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(where, g->title());
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(where + QStringLiteral(" placeholder"), e->placeholderText());
            add(where, e->text());
        }
        if (auto* e = qobject_cast<QTextEdit*>(w)) {
            add(where + QStringLiteral(" placeholder"), e->placeholderText());
            add(where, e->toPlainText());
        }
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            add(where + QStringLiteral(" placeholder"), e->placeholderText());
            add(where, e->toPlainText());
        }
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            add(where + QStringLiteral(" special"), s->specialValueText());
        if (auto* s = qobject_cast<QSpinBox*>(w)) {
            add(where + QStringLiteral(" prefix"), s->prefix());
            add(where + QStringLiteral(" suffix"), s->suffix());
        }
        if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
            add(where + QStringLiteral(" prefix"), s->prefix());
            add(where + QStringLiteral(" suffix"), s->suffix());
        }
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(where + QStringLiteral(" item"), c->itemText(i));
        }
        if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(where + QStringLiteral(" tab"), t->tabText(i));
                add(where + QStringLiteral(" tab tooltip"), t->tabToolTip(i));
            }
        }
        if (auto* v = qobject_cast<QAbstractItemView*>(w))
            model(where, v->model());
        if (auto* m = qobject_cast<QMenu*>(w)) {
            add(where, m->title());
            for (QAction* a : m->actions()) {
                add(where + QStringLiteral(" entry"), a->text());
                add(where + QStringLiteral(" entry tooltip"), a->toolTip());
            }
        }
    }

    void tree(QWidget* root)
    {
        widget(root);
        for (QWidget* w : root->findChildren<QWidget*>())
            widget(w);
    }

    QStringList chineseOutside(const QStringList& allowed) const
    {
        QStringList found;
        for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
            if (hasChinese(it->second) && !allowed.contains(it->second))
                found << it->first + QStringLiteral(": ") + it->second;
        }
        found.removeDuplicates();
        return found;
    }

private:
    void add(const QString& where, const QString& text)
    {
        if (!text.isEmpty())
            m_texts.append({where, text});
    }

    void model(const QString& where, const QAbstractItemModel* m)
    {
        if (!m)
            return;
        for (int c = 0; c < m->columnCount(); ++c)
            add(where + QStringLiteral(" header"), m->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < m->rowCount(); ++r) {
            add(where + QStringLiteral(" row header"), m->headerData(r, Qt::Vertical).toString());
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex index = m->index(r, c);
                add(where + QStringLiteral(" cell"), m->data(index).toString());
                add(where + QStringLiteral(" cell tooltip"), m->data(index, Qt::ToolTipRole).toString());
            }
        }
    }

    QList<QPair<QString, QString>> m_texts;
};

// Texts that stay Chinese in English on purpose: names of languages are written in their own
// language, so the language box offers "中文" in both.
const QStringList untranslatedOnPurpose = {QStringLiteral("中文")};

// After a switch at run time these texts keep the language they were built in. The retranslation
// of the menus recognises its entries by a fragment of their text and leaves the others.
const QStringList keptFromStartUp = {
    QStringLiteral("导入扇区文件..."), QStringLiteral("保存场景预设..."), QStringLiteral("加载场景预设..."),
    QStringLiteral("开始飞行追踪"),    QStringLiteral("飞行回放..."),     QStringLiteral("检查更新..."),
    QStringLiteral("地图"),            QStringLiteral("飞机"),            QStringLiteral("飞行计划"),
    QStringLiteral("推机"),            QStringLiteral("故障"),            QStringLiteral("天气"),
    QStringLiteral("视角"),            QStringLiteral("仪表"),            QStringLiteral("统计"),
    QStringLiteral("联飞"),            QStringLiteral("设置"),
    // An entry's tooltip is its text without the trailing dots.
    QStringLiteral("导入扇区文件"), QStringLiteral("保存场景预设"), QStringLiteral("加载场景预设"),
    QStringLiteral("飞行回放"), QStringLiteral("检查更新"),
    // The pages' own retranslation leaves these as they were built: the network page's table
    // headers, the ATC panel's group labels, the remote-control page's port and range captions and
    // range tooltip, the map's box tooltips, and the SimBrief button's tooltip.
    QStringLiteral("呼号"), QStringLiteral("机型"), QStringLiteral("出发"), QStringLiteral("到达"),
    QStringLiteral("高度"), QStringLiteral("速度"), QStringLiteral("距离"), QStringLiteral("航向"),
    QStringLiteral("目标:"), QStringLiteral("航向:"), QStringLiteral("高度:"), QStringLiteral("速度:"),
    QStringLiteral("直飞:"), QStringLiteral("应答机:"),
    QStringLiteral("端口:"), QStringLiteral("量程:"), QStringLiteral("雷达量程"),
    QStringLiteral("显示 Tolmar Bridge 远程飞机"), QStringLiteral("显示数据标牌"), QStringLiteral("显示航迹线"),
    QStringLiteral("显示速度向量"), QStringLiteral("显示量程环"),
    QStringLiteral("从 SimBrief 获取 OFP 并填充飞行计划"),
    // The aircraft page's fuel group re-sets only its freeze box and save button; its other
    // buttons and its weight labels keep the texts they were built with until they are refilled.
    QStringLiteral("应用"), QStringLiteral("删除"), QStringLiteral("加载载重"), QStringLiteral("总计: --"),
    QStringLiteral("空重: -- kg"), QStringLiteral("燃油: -- kg"), QStringLiteral("总重: -- kg")};

} // namespace

// The window's wiring seen from outside: what it shows, which link each holder keeps, where one
// aircraft update and one lost agent go, and that English leaves no Chinese behind.
class tst_MainWindowWiring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RecordingBackendScope::install();
        // A shown map asks for tiles: they are asked for on loopback, where nobody answers.
        platform::TileEndpoint::install({QStringLiteral("http"), QStringLiteral("127.0.0.%1:9"),
                                         QStringLiteral("127.0.0.%1:9"), 1000});
    }
    void cleanup()
    {
        platform::TileEndpoint::reset();
        RecordingBackendScope::uninstall();
        LanguageManager::resetForTesting();
    }

    void tabsAndStatusBar()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList tabs;
        for (int i = 0; i < w.tabWidget()->count(); ++i)
            tabs << w.tabWidget()->tabText(i);
        QCOMPARE(tabs, (QStringList{"🗺 地图", "✈ 飞机", "📋 飞行计划", "🚜 推机", "⚠ 故障", "🌤 天气", "📷 视角",
                                    "📊 仪表", "📈 统计", "🎓 远程控制", "🌐 联飞", "⚙ 设置"}));
        // The update link is hidden and the cycle label empty until data is loaded.
        QCOMPARE(statusBarTextsLeftToRight(w), (QStringList{"模拟器: 未连接", "", "FPS: --", "位置: --"}));
    }

    // The handler's list of holders: each gets the new link, and none keeps it after the loss.
    void backendReachesEveryHolder_data()
    {
        QTest::addColumn<QString>("holder");
        for (const QString& name : holders().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void backendReachesEveryHolder()
    {
        QFETCH(QString, holder);
        const Holder held = holders().value(holder);
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QCOMPARE(held(w), static_cast<const ISimBackend*>(nullptr));
        for (SimType type : {MSFS2020, XPlane12}) {
            RecordingSimBackend* backend = linkUp(w, type);
            QVERIFY(backend);
            QTRY_COMPARE(held(w), static_cast<const ISimBackend*>(backend));
            backend->drop();
            QTRY_COMPARE(held(w), static_cast<const ISimBackend*>(nullptr));
            w.backendManager()->disconnect();
        }
    }

    // Every reader gets the update, and the flight tracker last: the track it redraws on the map
    // follows a status bar, map symbol, aircraft page and flight display that already show it.
    void aircraftUpdateReachesEveryPage()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        RecordingSimBackend* backend = linkUp(w);
        QVERIFY(backend);
        auto* map = page<MapTab>(w, MainWindow::MapPage);
        auto* aircraft = page<AircraftTab>(w, MainWindow::AircraftPage);
        auto* pfd = w.tabWidget()->widget(MainWindow::InstrumentsPage)->findChild<PfdWidget*>();
        auto* network = page<NetworkTab>(w, MainWindow::NetworkPage);
        QVERIFY(map && aircraft && pfd && network);
        w.flightTracker()->startTracking();
        QStringList shownAtTrackPoint;
        connect(w.flightTracker(), &FlightTracker::recentTrackChanged, &w, [&] {
            if (statusTexts(w).contains(QStringLiteral("位置: 31.1400 121.8000 | ALT: 1235ft")))
                shownAtTrackPoint << QStringLiteral("status bar");
            if (map->mapWidget()->aircraftPosition() == QPointF(31.14, 121.8))
                shownAtTrackPoint << QStringLiteral("map");
            if (aircraft->findChild<QLabel*>(QStringLiteral("latValue"))->text() == QStringLiteral("31.14000"))
                shownAtTrackPoint << QStringLiteral("aircraft page");
            if (pfd->ias == 140.0)
                shownAtTrackPoint << QStringLiteral("flight display");
        });

        emit backend->aircraftDataChanged(sampleAircraft());
        QCOMPARE(shownAtTrackPoint, (QStringList{"status bar", "map", "aircraft page", "flight display"}));
        QVERIFY(statusTexts(w).contains(QStringLiteral("位置: 31.1400 121.8000 | ALT: 1235ft")));
        QCOMPARE(map->mapWidget()->aircraftPosition(), QPointF(31.14, 121.8));
        QCOMPARE(map->mapWidget()->localAircraftName(), QStringLiteral("CCA1234"));
        QCOMPARE(aircraft->findChild<QLabel*>(QStringLiteral("latValue"))->text(), QStringLiteral("31.14000"));
        QCOMPARE(pfd->ias, 140.0);
        QCOMPARE(pfd->altitude, 1200.0);
        // The network page measures its pilots from the own aircraft: one 0.5° north is 30 nm.
        w.findChild<VatsimService*>()->parseVatsimJson(
            R"({"pilots":[{"callsign":"N","latitude":31.64,"longitude":121.8}],"controllers":[]})");
        auto* table = network->findChild<QTableWidget*>();
        QCOMPARE(table->item(0, NetworkTab::DistanceColumn)->text(), QStringLiteral("30.0 nm"));
        const QList<FlightTracker::TrackPoint> track = w.flightTracker()->currentFlight().track;
        QCOMPARE(track.size(), 1);
        QCOMPARE(QPointF(track.first().lat, track.first().lon), QPointF(31.14, 121.8));
        w.backendManager()->disconnect();
    }

    // A page that is not there (gone, another widget at its index) skips only its own step.
    void missingPageSkipsItsStep_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < MainWindow::PageCount; ++i)
            QTest::newRow(qPrintable(QStringLiteral("page %1").arg(i))) << i;
    }
    void missingPageSkipsItsStep()
    {
        QFETCH(int, index);
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        delete w.tabWidget()->widget(index);
        w.tabWidget()->insertTab(index, new QWidget, QStringLiteral("-"));
        RecordingSimBackend* backend = linkUp(w);
        QVERIFY(backend);
        emit backend->aircraftDataChanged(sampleAircraft());
        QTRY_COMPARE(w.dispatcher()->localBackend(), backend);
        QVERIFY(statusTexts(w).contains(QStringLiteral("位置: 31.1400 121.8000 | ALT: 1235ft")));
        w.retranslateUi();
        backend->drop();
        QTRY_COMPARE(w.dispatcher()->localBackend(), nullptr);
        w.backendManager()->disconnect();
    }

    // A lost agent takes its own target off the map; the agent that stays keeps its target.
    void lostAgentLeavesTheMap()
    {
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        auto* map = page<MapTab>(w, MainWindow::MapPage);
        QVERIFY(map);
        QVERIFY(w.bridgeServer()->start(0));
        const quint16 port = quint16(w.bridgeServer()->port());
        auto stay = seats.registered(port, "S1", "CSN1", "msfs");
        auto leave = seats.registered(port, "L2", "CSN2", "msfs");
        QVERIFY(stay && leave);
        stay->send(report("S1", 30.5));
        leave->send(report("L2", 30.0));
        QTRY_COMPARE_WITH_TIMEOUT(map->mapWidget()->remoteAircraftList().size(), 2, Timeout);

        leave->disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(map->mapWidget()->remoteAircraftList().size(), 1, Timeout);
        QCOMPARE(map->mapWidget()->remoteAircraftList().first().agentId, QStringLiteral("S1"));
        QCOMPARE(map->radarOverlay()->aircraftMap().keys(), QStringList{"S1"});
        stay->send(report("S1", 30.6));
        QTRY_COMPARE_WITH_TIMEOUT(map->mapWidget()->remoteAircraftList().first().lat, 30.6, Timeout);
    }

    // Started in English, or switched to it at run time: no Chinese is left outside the texts
    // that stay Chinese on purpose.
    void englishLeavesNoChinese_data()
    {
        QTest::addColumn<bool>("atStartUp");
        QTest::newRow("language 1 at start-up") << true;
        QTest::newRow("switched at run time") << false;
    }
    void englishLeavesNoChinese()
    {
        QFETCH(bool, atStartUp);
        TestEnv env(true);
        installEnglishTranslation(env);
        appSettings().setValue(keys::AutoConnect, false);
        if (atStartUp) {
            appSettings().setValue(keys::Language, 1);
            LanguageManager::initLanguage(appSettings().value(keys::Language).toString());
            QCOMPARE(LanguageManager::currentLocale(), QStringLiteral("en_US"));
        }
        MainWindow w;
        w.show();
        QStringList allowed = untranslatedOnPurpose;
        if (!atStartUp) {
            // As the settings page does: the choice is stored, then the switch is asked for.
            appSettings().setValue(keys::Language, 1);
            LanguageManager::initLanguage(QStringLiteral("zh_CN"));
            LanguageManager::switchLanguage(QStringLiteral("1"));
            QTRY_COMPARE(LanguageManager::currentLocale(), QStringLiteral("en_US"));
            QTRY_COMPARE(w.tabWidget()->tabText(MainWindow::MapPage), QStringLiteral("🗺 Map"));
            allowed += keptFromStartUp;
        }
        TextWalk walk;
        walk.tree(&w);
        for (QMenu* menu : w.menuBar()->findChildren<QMenu*>())
            walk.tree(menu);
        const QStringList found = walk.chineseOutside(allowed);
        // A failure message is cut short; each text gets a line of its own.
        for (const QString& text : found)
            qWarning("still Chinese: %s", qPrintable(text));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 texts still Chinese").arg(found.size())));
    }

    // A language value that is no number, or a translation file that is not one, leaves the
    // source texts.
    void unusableLanguageKeepsSourceTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("qm");
        QTest::newRow("language not a number") << "abc" << QByteArray();
        QTest::newRow("no translation file") << "1" << QByteArray();
        QTest::newRow("corrupt translation file") << "1" << QByteArray("not a translation file");
    }
    void unusableLanguageKeepsSourceTexts()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, qm);
        TestEnv env(true);
        if (!qm.isEmpty())
            TestEnv::writeFile(env.appPath(QStringLiteral("translations/tolmar_en_US.qm")), qm);
        appSettings().setValue(keys::AutoConnect, false);
        appSettings().setValue(keys::Language, language);
        LanguageManager::initLanguage(appSettings().value(keys::Language).toString());
        MainWindow w;
        QCOMPARE(w.tabWidget()->tabText(MainWindow::MapPage), QStringLiteral("🗺 地图"));
        QCOMPARE(w.menuBar()->findChildren<QMenu*>().first()->title(), QStringLiteral("文件(&F)"));
    }
};

QTEST_MAIN(tst_MainWindowWiring)
#include "tst_mainwindow_wiring.moc"
