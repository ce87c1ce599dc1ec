/*
 * Checks the aircraft tab as the main window builds it, not as a page on its own. Simulator values
 * travel from a loopback UDP peer through the window's back-end manager and dispatcher to the
 * page's labels, which are read back by object name. A data record can also be handed straight to
 * the page. Each test makes its environment before the window, so the window is destroyed first,
 * and the language is reset after each test because it outlives any one window.
 */
#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "pages/aircrafttab.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <optional>

namespace {

AircraftTab* aircraftPage(MainWindow& w)
{
    // Gives null if the tab at this index is some other widget, so callers verify the result
    // before using it.
    return qobject_cast<AircraftTab*>(w.tabWidget()->widget(MainWindow::AircraftPage));
}

QString text(const AircraftTab& page, const char* name)
{
    QLabel* l = page.findChild<QLabel*>(QLatin1String(name));
    // A missing label reads as an empty text, so a wrong object name ends in a failed comparison
    // and not in a null dereference.
    return l ? l->text() : QString();
}

QStringList groupTitles(const AircraftTab& page)
{
    QStringList titles;
    for (QGroupBox* group : page.findChildren<QGroupBox*>())
        titles << group->title();
    return titles;
}

QStringList labelTexts(const AircraftTab& page)
{
    QStringList texts;
    for (QLabel* l : page.findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

} // namespace

// The aircraft page inside the running main window, fed by a loopback X-Plane peer.
class tst_MainWindowAircraft : public QObject
{
    Q_OBJECT
private:
    // Optional, so that the scope is built anew for each test and ended in cleanup() instead of
    // living as long as the test object.
    std::optional<FastXPlaneScope> m_link;

private Q_SLOTS:
    void init() { m_link.emplace(); }
    void cleanup()
    {
        m_link.reset();
        LanguageManager::resetForTesting();
    }

    void pageIsBuiltWithItsServices()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        AircraftTab* page = aircraftPage(w);
        QVERIFY(page);
        QCOMPARE(w.tabWidget()->tabText(MainWindow::AircraftPage), QStringLiteral("✈ 飞机"));
        QCOMPARE(page->navData(), w.navData());
        QCOMPARE(page->fuelManager(), w.fuelManager());
        QCOMPARE(page->positionAircraft(), w.positionAircraft());
        // The dispatcher from the start: no simulator of this station's own has to connect first.
        QCOMPARE(page->dispatcher(), w.dispatcher());
        QCOMPARE(w.fuelManager()->dispatcher.data(), w.dispatcher());
        QCOMPARE(w.positionAircraft()->dispatcher.data(), w.dispatcher());
        // Nothing is told to the page itself: it has to report remote mode purely from the target
        // set on the dispatcher it shares.
        w.dispatcher()->setTarget(QStringLiteral("A1"));
        QVERIFY(page->remoteMode());
    }

    void followsTheXPlaneLink()
    {
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        peer.writeLinkSettings();

        MainWindow w;
        AircraftTab* page = aircraftPage(w);
        QVERIFY(page);
        w.backendManager()->connectTo(XPlane12);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        // Index 0 ends up in the latitude label and index 1 in the longitude label. Both numbers
        // are exact as floats, so the five printed decimals are exact too: 31.5f gives "31.50000".
        peer.sendReply({{0, 31.5f}, {1, 121.25f}});
        QTRY_COMPARE_WITH_TIMEOUT(text(*page, "latValue"), QStringLiteral("31.50000"), 2000);
        QCOMPARE(text(*page, "lonValue"), QStringLiteral("121.25000"));
        QCOMPARE(w.dispatcher()->localBackend(), w.backendManager()->backend());
        QCOMPARE(page->dispatcher(), w.dispatcher());
        QCOMPARE(w.positionAircraft()->dispatcher.data(), w.dispatcher());
        QCOMPARE(w.fuelManager()->dispatcher.data(), w.dispatcher());

        // Lost: the dispatcher holds no back-end; the page keeps its dispatcher.
        peer.clear();
        // The test sends no further reply and never asks for a disconnect; the loss has to show by
        // itself as a null back-end.
        QTRY_VERIFY_WITH_TIMEOUT(!w.dispatcher()->localBackend(), 3000);
        QCOMPARE(page->dispatcher(), w.dispatcher());

        // Locating centres the map on the last own-aircraft position.
        auto* map = qobject_cast<MapTab*>(w.tabWidget()->widget(MainWindow::MapPage));
        QVERIFY(map);
        // Moves the centre well away first, so the comparison below cannot pass merely because the
        // map already stood at the aircraft.
        map->mapWidget()->setCenter(QPointF(10, 10));
        Q_EMIT page->locateAircraft();
        QCOMPARE(map->mapWidget()->centerLatLon(), QPointF(double(31.5f), double(121.25f)));
    }

    void englishTexts()
    {
        TestEnv env(true);
        // QFile::copy creates no folders, so the target folder has to exist before the translation
        // is copied.
        QDir().mkpath(env.appPath(QStringLiteral("translations")));
        QVERIFY(QFile::copy(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm"),
                            env.appPath(QStringLiteral("translations/tolmar_en_US.qm"))));
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        AircraftTab* page = aircraftPage(w);
        QVERIFY(page);
        // The page already exists when the language changes, so this covers retranslating live
        // widgets, not just building them in English.
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        LanguageManager::switchLanguage(QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(groupTitles(*page),
                                  (QStringList{"Aircraft Info", "Position and Speed", "AP Control", "Control Surfaces",
                                               "Engines", "Radio Tuning", "Aircraft Positioning",
                                               "Fuel and Payload"}),
                                  2000);
        const QStringList texts = labelTexts(*page);
        for (const char* caption : {"Type:", "Registration:", "Engines:", "Weight:", "Gear:", "Flaps:", "Brake:",
                                    "Speed Brake:", "Elevator Trim:", "Rudder Trim:", "Aileron Trim:", "Visual:",
                                    "State", "Throttle"})
            QVERIFY2(texts.contains(QLatin1String(caption)), caption);

        // Texts written by a refresh follow at the next refresh.
        AircraftData d;
        // One engine of type 1 must read "1 x Jet". Fire flags count from 0 and labels from 1, so
        // engineFire[0] shows in engine1State. Brake and spoiler keep the record's defaults.
        d.engineCount = 1;
        d.engineType = 1;
        d.engineFire[0] = true;
        page->updateData(d);
        QCOMPARE(text(*page, "enginesValue"), QStringLiteral("1 x Jet"));
        QCOMPARE(text(*page, "engine1State"), QStringLiteral("🔥Fire"));
        QCOMPARE(text(*page, "brakeValue"), QStringLiteral("Released"));
        QCOMPARE(text(*page, "spoilerValue"), QStringLiteral("Retracted"));
    }
};

QTEST_MAIN(tst_MainWindowAircraft)
#include "tst_mainwindow_aircraft.moc"
