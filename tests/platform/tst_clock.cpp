/*
 * Checks that platform time comes from the system clock until a TestClock is constructed, and from
 * that object for as long as it lives. Construction installs it and destruction removes it, so the
 * tests control time by scope alone. The installed clock is shared by the whole process, so a
 * TestClock must not outlive its test function.
 */
#include "platform/clock.h"

#include "support/testclock.h"

#include <QDateTime>
#include <QTest>

class tst_Clock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void systemClockByDefault()
    {
        // The reading is bracketed by two direct ones, so no tolerance is needed; both ends are
        // allowed because the calls can fall in the same millisecond.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 now = platform::currentMSecsSinceEpoch();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(now >= before);
        QVERIFY(now <= after);
        QCOMPARE(platform::Clock::instance()->msecsSinceEpoch() >= now, true);
    }

    void installedClockAnswersUntilDestroyed_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("step");
        QTest::newRow("epoch") << qint64(0) << qint64(4999);
        QTest::newRow("2023") << qint64(1700000000000) << qint64(5000);
        // A negative step must not be clamped: 1700000000000 - 1 gives 1699999999999.
        QTest::newRow("backwards") << qint64(1700000000000) << qint64(-1);
    }

    void installedClockAnswersUntilDestroyed()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, step);
        {
            TestClock clock(start);
            QCOMPARE(platform::Clock::instance(), &clock);
            QCOMPARE(platform::currentMSecsSinceEpoch(), start);
            clock.advance(step);
            QCOMPARE(platform::currentMSecsSinceEpoch(), start + step);
            // 42 is far below the bound checked after the scope, so a clock still installed there
            // would fail.
            clock.set(42);
            QCOMPARE(platform::currentMSecsSinceEpoch(), qint64(42));
        }
        // The system clock is back.
        QVERIFY(platform::currentMSecsSinceEpoch() > qint64(1600000000000));
    }

    // Time stamps taken as dates follow the installed clock too, in local time and in UTC.
    void datesFollowTheInstalledClock_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("2023 with milliseconds") << qint64(1700000000123);
        QTest::newRow("leap day") << qint64(951782400000);
    }

    void datesFollowTheInstalledClock()
    {
        QFETCH(qint64, msecs);
        TestClock clock(msecs);
        const QDateTime local = platform::currentDateTime();
        const QDateTime utc = platform::currentDateTimeUtc();
        QCOMPARE(local.toMSecsSinceEpoch(), msecs);
        QCOMPARE(local.timeSpec(), Qt::LocalTime);
        QCOMPARE(utc.toMSecsSinceEpoch(), msecs);
        // The spec is compared separately because QDateTime equality looks at the instant, not at
        // how it is expressed.
        QCOMPARE(utc.timeSpec(), Qt::UTC);
        QCOMPARE(utc, QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(tst_Clock)
#include "tst_clock.moc"
