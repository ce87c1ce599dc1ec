/*
 * Pins the failure catalogue and the presets that a newly built FailureManager offers, without a
 * simulator or dispatcher. The tests cover the order, defaults and categories of the entries,
 * lookup by id and the contents of the presets. The parts depend on each other: presets refer to
 * failures by id, and the catalogue order decides what an index means, so adding or renaming a
 * failure can affect several tests here.
 */
#include "services/failuremanager.h"

#include <QSet>
#include <QTest>

// The fixed catalogue and presets as a new manager holds them.
class tst_FailureCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void catalogueInIdOrder()
    {
        FailureManager m;
        const QList<FailureDef> all = m.failures();
        QCOMPARE(all.size(), 56);
        QCOMPARE(all.first().id, QStringLiteral("aileron_trim"));
        QCOMPARE(all.last().id, QStringLiteral("yaw_right"));
        QSet<QString> ids;
        for (int i = 0; i < all.size(); ++i) {
            const FailureDef& f = all.at(i);
            // Strictly ascending neighbours rule out duplicates as well as disorder. Random
            // selection relies on this order, since a drawn index counts through the failures by
            // id.
            if (i > 0)
                QVERIFY2(all.at(i - 1).id < f.id, qPrintable(f.id));
            ids.insert(f.id);
            QCOMPARE(f.state, 0);
            QCOMPARE(f.elapsedSeconds, 0);
            // This is the value the simulator receives when a failure is set; an unknown id yields
            // 1.0 instead.
            QCOMPARE(f.failValue, 6.0);
            QCOMPARE(f.resetValue, 0.0);
            QCOMPARE(f.triggerSource, QStringLiteral("手动"));
            QVERIFY(!f.name.isEmpty());
        }
        QCOMPARE(ids.size(), 56);
        // Plain text order: "_" sorts after the digits and before the letters.
        QStringList order;
        for (const FailureDef& f : all)
            if (f.id.startsWith(QStringLiteral("engine")))
                order << f.id;
        // Both numbered engines come before every engine_ id because "2" sorts below "_". The list
        // is wrapped in parentheses so that the macro does not split it at its commas.
        QCOMPARE(order, (QStringList{"engine1", "engine2", "engine_fire1", "engine_fire2", "engine_flame1",
                                     "engine_flame2"}));
        QCOMPARE(m.activeCount(), 0);
    }

    void categoryCounts_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("count");
        // The eight non-zero counts add up to 12 + 8 + 4 + 11 + 7 + 5 + 5 + 4 = 56, the whole
        // catalogue. A new failure therefore changes its category's row and the total of 56
        // checked elsewhere.
        QTest::newRow("engines") << QStringLiteral("引擎") << 12;
        QTest::newRow("electrical") << QStringLiteral("电气") << 8;
        QTest::newRow("autopilot") << QStringLiteral("自动驾驶") << 4;
        QTest::newRow("flight controls") << QStringLiteral("飞控") << 11;
        QTest::newRow("gear") << QStringLiteral("起落架") << 7;
        QTest::newRow("de-ice") << QStringLiteral("除冰") << 5;
        QTest::newRow("lights") << QStringLiteral("灯光") << 5;
        QTest::newRow("emergency") << QStringLiteral("紧急") << 4;
        QTest::newRow("none other") << QStringLiteral("其他") << 0;
    }
    void categoryCounts()
    {
        QFETCH(QString, category);
        QFETCH(int, count);
        FailureManager m;
        int found = 0;
        for (const FailureDef& f : m.failures())
            found += f.category == category ? 1 : 0;
        QCOMPARE(found, count);
    }

    void entries_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        // A sample from several categories, not the full list. The texts are compared exactly,
        // including the spaces around the engine number.
        QTest::newRow("engine1") << "engine1" << "引擎 1 故障" << "引擎";
        QTest::newRow("engine_flame1") << "engine_flame1" << "引擎 1 熄火" << "引擎";
        QTest::newRow("engine_fire1") << "engine_fire1" << "引擎 1 着火" << "引擎";
        QTest::newRow("compressor_stall1") << "compressor_stall1" << "压气机喘振 1" << "引擎";
        QTest::newRow("generator1") << "generator1" << "发电机 1 故障" << "电气";
        QTest::newRow("generator2") << "generator2" << "发电机 2 故障" << "电气";
        QTest::newRow("gen_avionics") << "gen_avionics" << "航电总线失效" << "电气";
        QTest::newRow("autopilot") << "autopilot" << "自动驾驶失效" << "自动驾驶";
        QTest::newRow("yaw_damper") << "yaw_damper" << "偏航阻尼器失效" << "自动驾驶";
        QTest::newRow("gear_act") << "gear_act" << "起落架作动筒失效" << "起落架";
        QTest::newRow("wing_heat_r") << "wing_heat_r" << "右机翼加温失效" << "除冰";
        QTest::newRow("controls_lock") << "controls_lock" << "操纵锁死" << "紧急";
    }
    void entries()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, category);
        FailureManager m;
        const FailureDef f = m.failure(id);
        QCOMPARE(f.id, id);
        QCOMPARE(f.name, name);
        QCOMPARE(f.category, category);
    }

    void unknownId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("unknown") << QStringLiteral("engine3");
        QTest::newRow("empty") << QString();
        // Ids are matched with exact case, and the display name in the next row is no substitute
        // for the id.
        QTest::newRow("other case") << QStringLiteral("Engine1");
        QTest::newRow("display name") << QStringLiteral("引擎 1 故障");
    }
    void unknownId()
    {
        QFETCH(QString, id);
        FailureManager m;
        const FailureDef f = m.failure(id);
        // An unknown id gives a default entry and no error, so callers can recognise it by its
        // empty id. Its failValue of 1.0 also differs from the 6.0 of catalogue entries.
        QVERIFY(f.id.isEmpty() && f.name.isEmpty() && f.category.isEmpty() && f.triggerSource.isEmpty());
        QCOMPARE(f.failValue, 1.0);
        QCOMPARE(f.resetValue, 0.0);
        QCOMPARE(f.state, 0);
        QCOMPARE(f.elapsedSeconds, 0);
        // The lookup must not add the id it was asked for, as the indexing operator of a non-const
        // QMap would.
        QCOMPARE(m.failures().size(), 56);
    }

    void presets_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("ids");
        // Presets are pinned by position, so inserting one in the middle shifts the later rows.
        // The order of the ids within a preset counts too, because the lists are compared element
        // by element.
        QTest::newRow("first") << 0 << "单发故障" << QStringList{"engine1"};
        QTest::newRow("both engines") << 1 << "双发故障" << QStringList{"engine1", "engine2"};
        QTest::newRow("all flight controls") << 14 << "全飞控故障"
                                             << QStringList{"flap_act", "slats", "yaw_left", "roll_left", "pitch_up"};
        QTest::newRow("gear jammed") << 16 << "起落架卡阻"
                                     << QStringList{"nosewheel_jam", "left_gear_jam", "right_gear_jam"};
        QTest::newRow("last") << 23 << "极端情况"
                              << QStringList{"engine1", "engine2", "gen_elec", "gear_act", "autopilot"};
    }
    void presets()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QStringList, ids);
        FailureManager m;
        const QList<FailurePreset> all = m.presets();
        // Checked before indexing: on a wrong size QCOMPARE leaves the test, so at() is not
        // reached with an index outside the list.
        QCOMPARE(all.size(), 24);
        QCOMPARE(all.at(index).name, name);
        QCOMPARE(all.at(index).failureIds, ids);
    }

    void presetsNameKnownIds()
    {
        FailureManager m;
        QSet<QString> names;
        for (const FailurePreset& p : m.presets()) {
            names.insert(p.name);
            QVERIFY(!p.failureIds.isEmpty());
            // A misspelt id would come back as a default entry with an empty id and fail the
            // comparison; the message then names the id at fault.
            for (const QString& id : p.failureIds)
                QVERIFY2(m.failure(id).id == id, qPrintable(id));
        }
        // The set drops repeated names, so 24 entries means that every preset name is different.
        QCOMPARE(names.size(), 24);
    }
};

QTEST_GUILESS_MAIN(tst_FailureCatalogue)
#include "tst_failurecatalogue.moc"
