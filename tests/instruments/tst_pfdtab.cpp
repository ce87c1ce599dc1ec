/*
 * Checks how the page hosts gauge layouts: which one is current, which one receives the data and
 * when a replaced one is destroyed. A second layout that counts its updates is swapped with the
 * page's own display, while QPointers, which turn null when their object dies, watch both widgets.
 * Deletions are posted as events, so the tests decide when they happen.
 */
#include "instruments/igaugelayout.h"
#include "instruments/pfdtab.h"
#include "instruments/pfdwidget.h"
#include "simtypes/aircraftdata.h"

#include <QPointer>
#include <QTest>

namespace {

// Another layout the page could host; counts the snapshots it is given.
class CountingLayout : public QWidget, public IGaugeLayout
{
public:
    void updateData(const AircraftData& data) override
    {
        ++updates;
        lastIas = data.ias;
    }
    QWidget* widget() override { return this; }
    QString name() const override { return QStringLiteral("counting"); }
    QString id() const override { return QStringLiteral("counting"); }

    int updates = 0;
    double lastIas = 0;
};

AircraftData snapshot(double ias)
{
    AircraftData d;
    d.ias = ias;
    return d;
}

void flushDeletes()
{
    // No event loop runs between the steps of a test, so posted deletions wait until they are sent
    // here, for all objects at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_PfdTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithItsOwnDisplay()
    {
        PfdTab tab;
        PfdWidget* own = tab.defaultDisplay();
        QVERIFY(own);
        QCOMPARE(tab.currentLayout(), static_cast<IGaugeLayout*>(own));
        QCOMPARE(own->parentWidget(), &tab);
        tab.updateData(snapshot(133));
        QCOMPARE(own->ias, 133.0);
    }

    // Null and the current layout change nothing; the own display is never deleted, another
    // replaced layout is deleted once, later.
    void replacingLayouts()
    {
        PfdTab tab;
        PfdWidget* own = tab.defaultDisplay();
        tab.setLayout(nullptr);
        QCOMPARE(tab.currentLayout(), static_cast<IGaugeLayout*>(own));
        tab.setLayout(own);
        QCOMPARE(tab.currentLayout(), static_cast<IGaugeLayout*>(own));

        auto* other = new CountingLayout;
        QPointer<QWidget> otherWidget(other);
        QPointer<QWidget> ownWidget(own);
        tab.setLayout(other);
        QCOMPARE(tab.currentLayout(), static_cast<IGaugeLayout*>(other));
        QCOMPARE(other->parentWidget(), &tab);
        flushDeletes();
        QVERIFY(ownWidget);
        tab.updateData(snapshot(150));
        QCOMPARE(other->updates, 1);
        QCOMPARE(other->lastIas, 150.0);
        // Only the current layout is fed, so the own display still has its initial airspeed.
        QCOMPARE(own->ias, 0.0);

        // Setting the layout that is already current must not schedule its deletion; flushing
        // would reveal that.
        tab.setLayout(other);
        flushDeletes();
        QVERIFY(otherWidget);

        tab.setLayout(own);
        QCOMPARE(tab.currentLayout(), static_cast<IGaugeLayout*>(own));
        // Still alive right after the swap: the deletion is only pending until the flush below.
        QVERIFY(otherWidget);
        flushDeletes();
        QVERIFY(!otherWidget);
        QVERIFY(ownWidget);
        tab.updateData(snapshot(160));
        QCOMPARE(own->ias, 160.0);
    }

    // A hosted layout whose widget went away is no longer fed.
    void goneLayoutIsNotFed()
    {
        PfdTab tab;
        auto* other = new CountingLayout;
        tab.setLayout(other);
        // Deleted behind the page's back, so the page must notice by itself and report no layout
        // instead of a dangling pointer.
        delete other;
        QCOMPARE(tab.currentLayout(), nullptr);
        tab.updateData(snapshot(100));
        tab.setLayout(tab.defaultDisplay());
        QCOMPARE(tab.currentLayout(), static_cast<IGaugeLayout*>(tab.defaultDisplay()));
    }
};

QTEST_MAIN(tst_PfdTab)
#include "tst_pfdtab.moc"
