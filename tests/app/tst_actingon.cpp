#include "online/weathertab.h"
#include "pages/aircrafttab.h"
#include "pages/pushbacktab.h"
#include "pages/viewslewtab.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/testenv.h"
#include "support/tlsagentclient.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using PageMaker = std::function<QWidget*(SimOperationDispatcher*)>;

// The texts the page shows now, so that a test can tell whether one of them names the target.
QStringList labelTexts(const QWidget& page)
{
    QStringList texts;
    const QList<QLabel*> labels = page.findChildren<QLabel*>();
    for (const QLabel* label : labels)
        texts << label->text();
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(PageMaker)

// Every page that acts through the dispatcher says beside its controls which aircraft that is,
// and follows the dispatcher when the instructor picks a student or goes back to this simulator.
class tst_ActingOn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageFollowsTarget_data()
    {
        QTest::addColumn<PageMaker>("make");
        QTest::newRow("aircraft") << PageMaker([](SimOperationDispatcher* d) -> QWidget* {
            auto* page = new AircraftTab;
            page->setDispatcher(d);
            return page;
        });
        QTest::newRow("pushback") << PageMaker([](SimOperationDispatcher* d) -> QWidget* {
            auto* page = new PushbackTab;
            page->setDispatcher(d);
            return page;
        });
        QTest::newRow("view and slew") << PageMaker([](SimOperationDispatcher* d) -> QWidget* {
            auto* page = new ViewSlewTab;
            page->setDispatcher(d);
            return page;
        });
        QTest::newRow("weather") << PageMaker([](SimOperationDispatcher* d) -> QWidget* {
            auto* page = new WeatherTab;
            page->setDispatcher(d);
            return page;
        });
    }

    void pageFollowsTarget()
    {
        QFETCH(PageMaker, make);
        TestEnv env;
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        BridgeServer server;
        QVERIFY(server.start(0));
        std::unique_ptr<TlsAgentClient> agent =
            seats.registered(quint16(server.port()), "A1", "CCA101", "msfs");
        QVERIFY(agent);

        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(&server);
        std::unique_ptr<QWidget> page(make(&dispatcher));
        const QString local = dispatcher.actingOn();
        QVERIFY(labelTexts(*page).contains(local));

        dispatcher.setTarget(QStringLiteral("A1"));
        const QString student = dispatcher.actingOn();
        QVERIFY(student.contains(QLatin1String("CCA101")));
        QVERIFY(student != local);
        QVERIFY(labelTexts(*page).contains(student));
        QVERIFY(!labelTexts(*page).contains(local));

        dispatcher.setTarget(QString());
        QVERIFY(labelTexts(*page).contains(local));
        QVERIFY(!labelTexts(*page).contains(student));
    }

    // An agent that is no longer known is still named, by its id, rather than shown as this
    // simulator.
    void unknownAgentNamedById()
    {
        SimOperationDispatcher dispatcher;
        const QString local = dispatcher.actingOn();
        dispatcher.setTarget(QStringLiteral("B9"));
        QVERIFY(dispatcher.actingOn().contains(QLatin1String("B9")));
        QVERIFY(dispatcher.actingOn() != local);
    }
};

QTEST_MAIN(tst_ActingOn)
#include "tst_actingon.moc"
