#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/simbriefservice.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QTest>

// The window creates the plan and SimBrief services as its own children, at their place among
// the services.
class tst_MainWindowFlightPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void servicesExist()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QVERIFY(w.flightPlanService());
        QVERIFY(w.simBriefService());
        QCOMPARE(w.flightPlanService()->parent(), &w);
        QCOMPARE(w.simBriefService()->parent(), &w);
        QVERIFY(!w.flightPlanService()->hasPlan());
        QCOMPARE(w.simBriefService()->endpoint().scheme, QStringLiteral("https"));
    }

    void creationOrder_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("later");
        QTest::newRow("plan service after the back-end manager") << "SimBackendManager" << "FlightPlanService";
        QTest::newRow("plan service before the failure manager") << "FlightPlanService" << "FailureManager";
        QTest::newRow("SimBrief after the slew controller") << "SlewController" << "SimBriefService";
        QTest::newRow("SimBrief before the agent server") << "SimBriefService" << "BridgeServer";
    }
    void creationOrder()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, later);
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // Children stay in the order they were given their parent.
        QStringList classes;
        for (const QObject* child : w.children())
            classes.append(QString::fromLatin1(child->metaObject()->className()));
        const int first = int(classes.indexOf(earlier));
        const int second = int(classes.indexOf(later));
        QVERIFY2(first >= 0 && second >= 0, qPrintable(classes.join(QLatin1Char(' '))));
        QVERIFY(first < second);
    }
};

QTEST_MAIN(tst_MainWindowFlightPlan)
#include "tst_mainwindow_flightplan.moc"
