#include "online/metardecoder.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<int>)

namespace {

QString cloudText(const MetarData& data)
{
    QStringList parts;
    for (const MetarData::CloudLayer& layer : data.clouds)
        parts << QStringLiteral("%1@%2").arg(layer.coverage).arg(layer.base);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_MetarDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedExample()
    {
        MetarDecoder decoder;
        const QString text = QStringLiteral(
            "METAR ZSPD 141200Z 24015G25KT 9999 -RA FEW020 BKN040CB 12/M02 A2992 NOSIG");
        const MetarData d = decoder.decode(text);
        QCOMPARE(d.rawText, text);
        QCOMPARE(d.station, QStringLiteral("ZSPD"));
        QCOMPARE(d.observationTime,
                 QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(12, 0), Qt::UTC));
        QCOMPARE(d.observationTime.timeSpec(), Qt::UTC);
        QCOMPARE(d.windDirection, 240);
        QCOMPARE(d.windSpeed, 15);
        QCOMPARE(d.windGust, 25);
        QCOMPARE(d.visibility, 9999);
        QCOMPARE(d.weather, QStringList{QStringLiteral("-RA")});
        QCOMPARE(cloudText(d), QStringLiteral("FEW@2000 BKN@4000"));
        QCOMPARE(d.temperature, 12);
        QCOMPARE(d.dewPoint, -2);
        QCOMPARE(d.qnh, 1013);
        QVERIFY(d.valid);
    }

    // Each row is decoded on its own; the columns hold what the report must give.
    void edges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QList<int>>("wind"); // direction, speed, gust
        QTest::addColumn<int>("visibility");
        QTest::addColumn<QStringList>("weather");
        QTest::addColumn<QString>("clouds");
        QTest::addColumn<QList<int>>("temperatures"); // temperature, dew point
        QTest::addColumn<int>("qnh");
        QTest::addColumn<bool>("valid");

        const QList<int> calm{0, 0, 0};
        const QList<int> zero{0, 0};
        QTest::newRow("empty") << "" << "" << calm << 9999 << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("spaces only") << "    " << "" << calm << 9999 << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("METAR alone") << "METAR" << "" << calm << 9999 << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("without METAR word") << "ZSPD 141200Z 24015KT 9999 Q1013" << "ZSPD" << QList<int>{240, 15, 0}
                                            << 9999 << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("SPECI") << "SPECI ZSPD 141200Z 24015KT 0800 Q1013" << "ZSPD" << QList<int>{240, 15, 0}
                               << 800 << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("VRB03KT") << "ZSPD 141200Z VRB03KT" << "ZSPD" << QList<int>{-1, 3, 0} << 9999
                                 << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("00000KT") << "ZSPD 141200Z 00000KT" << "ZSPD" << calm << 9999 << QStringList() << ""
                                 << zero << 1013 << true;
        QTest::newRow("240100KT") << "ZSPD 141200Z 240100KT" << "ZSPD" << QList<int>{240, 100, 0} << 9999
                                  << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("24015MPS is no wind") << "ZSPD 141200Z 24015MPS 0800" << "ZSPD" << calm << 800
                                             << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("Q0998") << "ZSPD 141200Z 24015KT Q0998" << "ZSPD" << QList<int>{240, 15, 0} << 9999
                               << QStringList() << "" << zero << 998 << true;
        QTest::newRow("A3000") << "ZSPD 141200Z 24015KT A3000" << "ZSPD" << QList<int>{240, 15, 0} << 9999
                               << QStringList() << "" << zero << 1016 << true;
        QTest::newRow("M05/M10") << "ZSPD 141200Z M05/M10 Q1020" << "ZSPD" << calm << 9999 << QStringList()
                                 << "" << QList<int>{-5, -10} << 1020 << true;
        QTest::newRow("00/M00") << "ZSPD 141200Z 00/M00" << "ZSPD" << calm << 9999 << QStringList() << ""
                                << zero << 1013 << true;
        QTest::newRow("few020") << "ZSPD 141200Z few020" << "ZSPD" << calm << 9999 << QStringList()
                                << "FEW@2000" << zero << 1013 << true;
        QTest::newRow("NSC SKC CLR") << "ZSPD 141200Z NSC SKC CLR" << "ZSPD" << calm << 9999 << QStringList()
                                     << "NSC@0 SKC@0 CLR@0" << zero << 1013 << true;
        QTest::newRow("OVC010TCU") << "ZSPD 141200Z OVC010TCU" << "ZSPD" << calm << 9999 << QStringList()
                                   << "OVC@1000" << zero << 1013 << true;
        QTest::newRow("lone +") << "ZSPD 141200Z 24015KT 9999 + BR" << "ZSPD" << QList<int>{240, 15, 0} << 9999
                                << QStringList{"BR"} << "" << zero << 1013 << true;
        QTest::newRow("groups as written") << "ZSPD 141200Z 9999 TS VCSH FZFG NSW" << "ZSPD" << calm << 9999
                                           << QStringList{"TS", "VCSH", "FZFG", "NSW"} << "" << zero << 1013
                                           << true;
        QTest::newRow("0800") << "ZSPD 141200Z 0800" << "ZSPD" << calm << 800 << QStringList() << "" << zero
                              << 1013 << true;
        QTest::newRow("10SM is no visibility") << "KJFK 141200Z 10SM Q1013" << "KJFK" << calm << 9999
                                               << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("time group first") << "141200Z 24015KT 9999 Q1013" << "" << QList<int>{240, 15, 0} << 9999
                                          << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("lower-case station") << "zspd 141200Z 24015KT" << "" << QList<int>{240, 15, 0} << 9999 << QStringList()
                                            << "" << zero << 1013 << false;
        QTest::newRow("nothing after pressure") << "ZSPD 141200Z Q1005 Q0990 12/08" << "ZSPD" << calm << 9999
                                                << QStringList() << "" << zero << 1005 << true;
        QTest::newRow("AUTO COR NIL skipped") << "ZSPD 141200Z AUTO COR 24015KT" << "ZSPD"
                                              << QList<int>{240, 15, 0} << 9999 << QStringList() << "" << zero
                                              << 1013 << true;
        // Groups the decoder does not know are passed over, and what follows is still read.
        QTest::newRow("CAVOK and RVR") << "METAR ZBAA 141200Z 36004KT 330V030 CAVOK R36L/1200 VV002 M03/M12 Q1025"
                                       << "ZBAA" << QList<int>{360, 4, 0} << 9999 << QStringList() << ""
                                       << QList<int>{-3, -12} << 1025 << true;
        QTest::newRow("trend not read") << "ZSPD 141200Z 24015KT 9999 TEMPO 4000 TSRA BKN010CB" << "ZSPD"
                                        << QList<int>{240, 15, 0} << 9999 << QStringList() << "" << zero << 1013
                                        << true;
        QTest::newRow("remarks not read") << "ZSPD 141200Z 24015KT RMK 12/10 Q0990" << "ZSPD"
                                          << QList<int>{240, 15, 0} << 9999 << QStringList() << "" << zero << 1013
                                          << true;
        // Only the space separates groups: a tab or line break glues two groups into one token.
        QTest::newRow("tab inside") << "ZSPD\t141200Z 24015KT" << "" << QList<int>{240, 15, 0} << 9999
                                    << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("line break inside") << "ZSPD 141200Z 24015KT\n9999 Q0998" << "ZSPD" << calm << 9999
                                           << QStringList() << "" << zero << 998 << true;
        // A real report as the METAR service publishes it: one line, trend at the end.
        QTest::newRow("published report")
            << "ZSPD 170830Z 34008MPS 310V020 9999 -SHRA FEW013 SCT030CB BKN040 09/07 Q1021 BECMG TL0930 NSW"
            << "ZSPD" << calm << 9999 << QStringList{"-SHRA"} << "FEW@1300 SCT@3000 BKN@4000"
            << QList<int>{9, 7} << 1021 << true;
    }

    void edges()
    {
        QFETCH(QString, text);
        QFETCH(QString, station);
        QFETCH(QList<int>, wind);
        QFETCH(int, visibility);
        QFETCH(QStringList, weather);
        QFETCH(QString, clouds);
        QFETCH(QList<int>, temperatures);
        QFETCH(int, qnh);
        QFETCH(bool, valid);

        MetarDecoder decoder;
        const MetarData d = decoder.decode(text);
        QCOMPARE(d.rawText, text);
        QCOMPARE(d.station, station);
        QCOMPARE((QList<int>{d.windDirection, d.windSpeed, d.windGust}), wind);
        QCOMPARE(d.visibility, visibility);
        QCOMPARE(d.weather, weather);
        QCOMPARE(cloudText(d), clouds);
        QCOMPARE((QList<int>{d.temperature, d.dewPoint}), temperatures);
        QCOMPARE(d.qnh, qnh);
        QCOMPARE(d.valid, valid);
    }

    void timeGroup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("first, without station") << "141200Z 24015KT" << QTime(12, 0);
        QTest::newRow("midnight") << "ZSPD 010000Z" << QTime(0, 0);
        QTest::newRow("impossible hour") << "ZSPD 142500Z" << QTime();
        QTest::newRow("impossible minute") << "ZSPD 141261Z" << QTime();
        QTest::newRow("none") << "ZSPD 24015KT" << QTime();
    }

    void timeGroup()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        const MetarData d = MetarDecoder().decode(text);
        if (!time.isValid()) {
            QVERIFY(d.observationTime.isNull());
            return;
        }
        QCOMPARE(d.observationTime.time(), time);
        QCOMPARE(d.observationTime.date(), QDateTime::currentDateTimeUtc().date());
    }

    void groupParsersLeaveRecordOnMismatch()
    {
        MetarDecoder decoder;
        MetarData d;
        QVERIFY(!decoder.parseWind(QStringLiteral("24015MPS"), d));
        QVERIFY(!decoder.parseVisibility(QStringLiteral("10SM"), d));
        QVERIFY(!decoder.parsePhenomenon(QStringLiteral("-"), d));
        QVERIFY(!decoder.parseCloud(QStringLiteral("VV002"), d));
        QVERIFY(!decoder.parseTemperature(QStringLiteral("5/3"), d));
        QVERIFY(!decoder.parsePressure(QStringLiteral("Q998"), d));
        QCOMPARE(d.visibility, 9999);
        QCOMPARE(d.qnh, 1013);
        QVERIFY(d.weather.isEmpty());
        QVERIFY(d.clouds.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_MetarDecoder)
#include "tst_metardecoder.moc"
