#include "online/weathertab.h"
#include "pages/aircrafttab.h"
#include "pages/pushbacktab.h"
#include "pages/viewslewtab.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentstation.h"
#include "support/testenv.h"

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

template<typename Page>
QWidget* makePage(SimOperationDispatcher* dispatcher)
{
    auto* page = new Page;
    page->setDispatcher(dispatcher);
    return page;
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
        QTest::newRow("aircraft") << PageMaker(&makePage<AircraftTab>);
        QTest::newRow("pushback") << PageMaker(&makePage<PushbackTab>);
        QTest::newRow("view and slew") << PageMaker(&makePage<ViewSlewTab>);
        QTest::newRow("weather") << PageMaker(&makePage<WeatherTab>);
    }

    void pageFollowsTarget()
    {
        QFETCH(PageMaker, make);
        TestEnv env;
        AgentStation station;
        QVERIFY(station.addAgent(QStringLiteral("A1"), QStringLiteral("msfs")));

        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(station.server());
        std::unique_ptr<QWidget> page(make(&dispatcher));
        const QString local = dispatcher.actingOn();
        QVERIFY(labelTexts(*page).contains(local));

        dispatcher.setTarget(QStringLiteral("A1"));
        const QString student = dispatcher.actingOn();
        QVERIFY(student.contains(QLatin1String("CCA101"))); // the station's callsign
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
