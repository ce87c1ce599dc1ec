/*
 * Checks that platform::random64() draws from whichever RandomSource is installed. The default
 * source is tested only for variation, since its values cannot be predicted. A
 * ScriptedRandomSource then takes over for one scope, replays its list in order and gives way to
 * the earlier source when the scope ends.
 */
#include "platform/randomsource.h"

#include "support/scriptedrandomsource.h"

#include <QSet>
#include <QTest>

class tst_RandomSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without a test's source the draws come from Qt's global generator: not a fixed sequence.
    void systemSourceByDefault()
    {
        platform::RandomSource* system = platform::RandomSource::instance();
        QVERIFY(system);
        QSet<quint64> seen;
        for (int i = 0; i < 16; ++i)
            seen.insert(platform::random64());
        // Repeats among the 16 draws are tolerated; only sixteen equal values fail.
        QVERIFY(seen.size() > 1);
        QCOMPARE(platform::RandomSource::instance(), system);
    }

    void installedSourceAndBack_data()
    {
        QTest::addColumn<QList<quint64>>("script");
        QTest::newRow("one value") << QList<quint64>{42};
        QTest::newRow("extremes") << QList<quint64>{0, ~0ull, 1ull << 63};
    }
    void installedSourceAndBack()
    {
        QFETCH(QList<quint64>, script);
        platform::RandomSource* system = platform::RandomSource::instance();
        {
            ScriptedRandomSource scripted;
            scripted.values = script;
            QCOMPARE(platform::RandomSource::instance(), &scripted);
            QList<quint64> drawn;
            for (int i = 0; i < script.size(); ++i)
                drawn << platform::random64();
            QCOMPARE(drawn, script);
            // A draw past the end of the script yields 0 and is counted, so an exhausted script
            // can be told from a scripted 0.
            QCOMPARE(platform::random64(), 0ull);
            QCOMPARE(scripted.overruns, 1);
        }
        QCOMPARE(platform::RandomSource::instance(), system);
    }
};

QTEST_GUILESS_MAIN(tst_RandomSource)
#include "tst_randomsource.moc"
