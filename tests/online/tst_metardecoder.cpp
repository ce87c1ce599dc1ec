/*
 * Feeds report texts to MetarDecoder and compares the fields of the returned MetarData with
 * expected values, using Qt Test. Except for the last test, which calls the group parsers
 * directly, text goes in through decode() and the record is read back. The table tests come in
 * pairs: a slot ending in _data fills rows, and the slot of the same name runs once per row,
 * fetching columns by name. The tests share no state, since each run builds its own decoder and
 * record. A value absent from a report keeps a default in the record, so some tests read only the
 * values while others also read the Known flags that tell a default from a reported value.
 */
#include "online/metardecoder.h"

#include <QTest>

#include <algorithm>

// QTest columns carry their values through the Qt meta-type system, so the list type used for the
// wind and temperature columns has to be known to it.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Flattens the layers into one string such as "FEW@2000 BKN@4000", in the order the decoder stored
// them, so that a single compare covers cover, height, count and order. It prints base without
// looking at baseKnown: SKC, which carries no height, shows as "SKC@0" here, while realReports()
// builds its own text and shows "SKC@?".
QString cloudText(const MetarData& data)
{
    QStringList parts;
    for (const MetarData::CloudLayer& layer : data.clouds)
        parts << QStringLiteral("%1@%2").arg(layer.coverage).arg(layer.base);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The class is declared in a .cpp file, so the moc output has to be included at the end, after the
// class is complete. The test slots are found through that meta-object.
class tst_MetarDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedExample()
    {
        MetarDecoder decoder;
        // One value of each kind in a single report. The CB after BKN040 does not show in the
        // coverage or the height, M02 is minus two, and A2992 is 29.92 inches of mercury, which
        // times 33.8639 is 1013.2 and rounds to 1013 hPa.
        const QString text = QStringLiteral(
            "METAR ZSPD 141200Z 24015G25KT 9999 -RA FEW020 BKN040CB 12/M02 A2992 NOSIG");
        const MetarData d = decoder.decode(text);
        QCOMPARE(d.rawText, text);
        QCOMPARE(d.station, QStringLiteral("ZSPD"));
        QCOMPARE(d.observationTime,
                 QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(12, 0), Qt::UTC));
        // QDateTime equality compares instants, so a local time naming the same moment would pass
        // the check above. The time spec therefore needs its own check.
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
        // The values streamed into each row must follow this order of columns and match their
        // types exactly, and the names must match those fetched in edges().
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QList<int>>("wind"); // direction, speed, gust
        QTest::addColumn<int>("visibility");
        QTest::addColumn<QStringList>("weather");
        QTest::addColumn<QString>("clouds");
        QTest::addColumn<QList<int>>("temperatures"); // temperature, dew point
        QTest::addColumn<int>("qnh");
        QTest::addColumn<bool>("valid");

        // These are also the record's defaults, so in this table a row with calm wind may mean
        // 00000KT or no wind group at all. Telling the two apart needs windKnown, which
        // realReports() reads.
        const QList<int> calm{0, 0, 0};
        const QList<int> zero{0, 0};
        // With nothing to decode, the record shows its defaults: no station, visibility 9999,
        // pressure 1013, and not valid.
        QTest::newRow("empty") << "" << "" << calm << 9999 << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("spaces only") << "    " << "" << calm << 9999 << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("METAR alone") << "METAR" << "" << calm << 9999 << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("without METAR word") << "ZSPD 141200Z 24015KT 9999 Q1013" << "ZSPD" << QList<int>{240, 15, 0}
                                            << 9999 << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("SPECI") << "SPECI ZSPD 141200Z 24015KT 0800 Q1013" << "ZSPD" << QList<int>{240, 15, 0}
                               << 800 << QStringList() << "" << zero << 1013 << true;
        // A variable wind has no direction in degrees, so -1 stands for it. Zero would not do,
        // because calm wind is reported with direction 0.
        QTest::newRow("VRB03KT") << "ZSPD 141200Z VRB03KT" << "ZSPD" << QList<int>{-1, 3, 0} << 9999
                                 << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("00000KT") << "ZSPD 141200Z 00000KT" << "ZSPD" << calm << 9999 << QStringList() << ""
                                 << zero << 1013 << true;
        // The speed may have three digits: 240100KT splits into direction 240 and speed 100, not
        // 24 and 0100 or 240 and 10.
        QTest::newRow("240100KT") << "ZSPD 141200Z 240100KT" << "ZSPD" << QList<int>{240, 100, 0} << 9999
                                  << QStringList() << "" << zero << 1013 << true;
        // Metres per second, as Chinese and Russian stations report: 15 m/s is 29 kt.
        QTest::newRow("24015MPS") << "ZSPD 141200Z 24015MPS 0800" << "ZSPD" << QList<int>{240, 29, 0} << 800
                                  << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("Q0998") << "ZSPD 141200Z 24015KT Q0998" << "ZSPD" << QList<int>{240, 15, 0} << 9999
                               << QStringList() << "" << zero << 998 << true;
        // 30.00 inches times 33.8639 is 1015.9, so the expected 1016 also shows that the result is
        // rounded and not cut off.
        QTest::newRow("A3000") << "ZSPD 141200Z 24015KT A3000" << "ZSPD" << QList<int>{240, 15, 0} << 9999
                               << QStringList() << "" << zero << 1016 << true;
        QTest::newRow("M05/M10") << "ZSPD 141200Z M05/M10 Q1020" << "ZSPD" << calm << 9999 << QStringList()
                                 << "" << QList<int>{-5, -10} << 1020 << true;
        // M00 is minus zero, which an int holds as plain 0.
        QTest::newRow("00/M00") << "ZSPD 141200Z 00/M00" << "ZSPD" << calm << 9999 << QStringList() << ""
                                << zero << 1013 << true;
        // Cloud groups are accepted in lower case and stored in upper case. The station is
        // stricter, as the lower-case station row shows.
        QTest::newRow("few020") << "ZSPD 141200Z few020" << "ZSPD" << calm << 9999 << QStringList()
                                << "FEW@2000" << zero << 1013 << true;
        // The no-cloud words are stored as entries of their own with base 0, so a list that is not
        // empty does not by itself mean there is cloud. skyReported() covers how isLayer()
        // separates them.
        QTest::newRow("NSC SKC CLR") << "ZSPD 141200Z NSC SKC CLR" << "ZSPD" << calm << 9999 << QStringList()
                                     << "NSC@0 SKC@0 CLR@0" << zero << 1013 << true;
        QTest::newRow("OVC010TCU") << "ZSPD 141200Z OVC010TCU" << "ZSPD" << calm << 9999 << QStringList()
                                   << "OVC@1000" << zero << 1013 << true;
        // A sign standing alone is no weather group and is not carried over to the next word: the
        // result is BR, not +BR.
        QTest::newRow("lone +") << "ZSPD 141200Z 24015KT 9999 + BR" << "ZSPD" << QList<int>{240, 15, 0} << 9999
                                << QStringList{"BR"} << "" << zero << 1013 << true;
        QTest::newRow("groups as written") << "ZSPD 141200Z 9999 TS VCSH FZFG NSW" << "ZSPD" << calm << 9999
                                           << QStringList{"TS", "VCSH", "FZFG", "NSW"} << "" << zero << 1013
                                           << true;
        QTest::newRow("0800") << "ZSPD 141200Z 0800" << "ZSPD" << calm << 800 << QStringList() << "" << zero
                              << 1013 << true;
        // One statute mile is 1609.344 m, so 10SM gives 16093 m. The value is not capped at 9999,
        // the figure used for metric reports.
        QTest::newRow("10SM as reported") << "KJFK 141200Z 10SM Q1013" << "KJFK" << calm << 16093
                                          << QStringList() << "" << zero << 1013 << true;
        QTest::newRow("9SM is 14.5 km, not 9999 m") << "KDEN 141200Z 9SM Q1013" << "KDEN" << calm << 14484
                                                    << QStringList() << "" << zero << 1013 << true;
        // A report without a station still has its other groups decoded, but valid stays false: it
        // takes both a station and a time.
        QTest::newRow("time group first") << "141200Z 24015KT 9999 Q1013" << "" << QList<int>{240, 15, 0} << 9999
                                          << QStringList() << "" << zero << 1013 << false;
        QTest::newRow("lower-case station") << "zspd 141200Z 24015KT" << "" << QList<int>{240, 15, 0} << 9999 << QStringList()
                                            << "" << zero << 1013 << false;
        // The pressure group ends the reading. The first one, Q1005, is kept, the second does not
        // replace it, and 12/08 after it leaves both temperatures at 0.
        QTest::newRow("nothing after pressure") << "ZSPD 141200Z Q1005 Q0990 12/08" << "ZSPD" << calm << 9999
                                                << QStringList() << "" << zero << 1005 << true;
        QTest::newRow("AUTO COR NIL skipped") << "ZSPD 141200Z AUTO COR 24015KT" << "ZSPD"
                                              << QList<int>{240, 15, 0} << 9999 << QStringList() << "" << zero
                                              << 1013 << true;
        // A corrected report names its station after the word COR.
        QTest::newRow("METAR COR") << "METAR COR LEIB 171150Z 09005KT 9999 Q1015" << "LEIB"
                                   << QList<int>{90, 5, 0} << 9999 << QStringList() << "" << zero << 1015 << true;
        // A word shaped like a station is not a report without the time of an observation.
        QTest::newRow("a word alone") << "TEST" << "TEST" << calm << 9999 << QStringList() << "" << zero << 1013
                                      << false;
        // The counterpart of the row with the time group first: here the station is found and the
        // groups are read, yet without a time the report is not valid.
        QTest::newRow("station without time") << "ZSPD 24015KT 9999 Q1013" << "ZSPD" << QList<int>{240, 15, 0}
                                              << 9999 << QStringList() << "" << zero << 1013 << false;
        // Groups the decoder does not know are passed over, and what follows is still read.
        QTest::newRow("CAVOK and RVR") << "METAR ZBAA 141200Z 36004KT 330V030 CAVOK R36L/1200 VV002 M03/M12 Q1025"
                                       << "ZBAA" << QList<int>{360, 4, 0} << 9999 << QStringList() << "VV@200"
                                       << QList<int>{-3, -12} << 1025 << true;
        // TEMPO opens a forecast, which must not overwrite what was observed. If reading went on,
        // visibility would become 4000, and TSRA and a cloud layer would be added.
        QTest::newRow("trend not read") << "ZSPD 141200Z 24015KT 9999 TEMPO 4000 TSRA BKN010CB" << "ZSPD"
                                        << QList<int>{240, 15, 0} << 9999 << QStringList() << "" << zero << 1013
                                        << true;
        // RMK stops the reading in the same way. Otherwise 12/10 and Q0990 would replace the
        // defaults expected here.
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
            << "ZSPD" << QList<int>{340, 16, 0} << 9999 << QStringList{"-SHRA"} << "FEW@1300 SCT@3000 BKN@4000"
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
        // The text must come back unchanged, so the row of four spaces expects four spaces and not
        // a trimmed string.
        QCOMPARE(d.rawText, text);
        QCOMPARE(d.station, station);
        // The extra parentheses are needed because braces do not protect commas from the
        // preprocessor: without them the list would be split into several macro arguments.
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
        // An invalid QTime in the time column means that the decoder must leave observationTime
        // null.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("first, without station") << "141200Z 24015KT" << QTime(12, 0);
        QTest::newRow("midnight") << "ZSPD 010000Z" << QTime(0, 0);
        // Hour 25 here and minute 61 in the next row have the right shape but name no time of day.
        // They must give a null time, not one wrapped into the next hour or day.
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
        // The expected date is today's in UTC whatever day the group names: 010000Z and 141200Z
        // both expect the current date, and only their hours and minutes are taken.
        QCOMPARE(d.observationTime.date(), QDateTime::currentDateTimeUtc().date());
    }

    // Reports as stations on several continents publish them. Columns: wind "dir/speedGgust" in
    // knots or "?" when the report could not give it, visibility in metres (-1 unknown), weather
    // groups, clouds "cover@feet" ("?" for a height not given), "temperature/dew point" with "?"
    // for a missing value, QNH in hPa (-1 unknown).
    void realReports_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("wind");
        QTest::addColumn<int>("visibility");
        QTest::addColumn<QStringList>("weather");
        QTest::addColumn<QString>("clouds");
        QTest::addColumn<QString>("temperatures");
        QTest::addColumn<int>("qnh");

        // The visibility spans two words: 1 and 1/2SM together are 1.5 miles, or 2414 m. Reading
        // 1/2SM alone would give 805 m.
        QTest::newRow("US, miles and a fraction, inches")
            << "METAR KJFK 171451Z 31012G22KT 1 1/2SM -RA BR BKN008 OVC015 09/07 A2992 RMK AO2 SLP132 T00940072"
            << "KJFK" << "310/12G22" << 2414 << QStringList{"-RA", "BR"} << "BKN@800 OVC@1500" << "9/7" << 1013;
        QTest::newRow("US field with a digit, fog under an obscured sky")
            << "METAR K6S2 171455Z AUTO 00000KT 1/8SM FG VV002 M02/M03 A3012 RMK AO2" << "K6S2" << "0/0" << 201
            << QStringList{"FG"} << "VV@200" << "-2/-3" << 1020;
        // P means more than and M, in the next row, less than. The record keeps only the limit
        // itself: 6 miles is 9656 m and a quarter mile is 402 m.
        QTest::newRow("US, more than six miles") << "SPECI KORD 171505Z 27015KT P6SM FEW250 22/M01 A3001" << "KORD"
                                                << "270/15" << 9656 << QStringList() << "FEW@25000" << "22/-1"
                                                << 1016;
        QTest::newRow("US, less than a quarter mile")
            << "METAR KDEN 171453Z 35006KT M1/4SM +SN FZFG VV001 M08/M09 A2995 RMK AO2" << "KDEN" << "350/6" << 402
            << QStringList{"+SN", "FZFG"} << "VV@100" << "-8/-9" << 1014;
        QTest::newRow("China, metres per second, CAVOK") << "METAR ZBAA 170800Z 35002MPS 310V020 CAVOK 24/M08 Q1014 NOSIG"
                                                        << "ZBAA" << "350/4" << 9999 << QStringList() << "" << "24/-8"
                                                        << 1014;
        // Speed and gust are converted separately and rounded: 8 m/s is 15.55 kt, so 16, and 13
        // m/s is 25.27 kt, so 25. The NDV suffix does not stop 3600 from being read.
        QTest::newRow("China, gust in m/s, NDV, drizzle with rain")
            << "METAR ZSPD 170830Z 34008G13MPS 3600NDV -RADZ BR SCT012 BKN040 18/16 Q1012 BECMG TL0930 NSW"
            << "ZSPD" << "340/16G25" << 3600 << QStringList{"-RADZ", "BR"} << "SCT@1200 BKN@4000" << "18/16" << 1012;
        QTest::newRow("China, thunderstorm with rain and hail")
            << "METAR ZGGG 170800Z 18006MPS 2000 +TSRAGR SQ BKN010CB 25/23 Q1005" << "ZGGG" << "180/12" << 2000
            << QStringList{"+TSRAGR", "SQ"} << "BKN@1000" << "25/23" << 1005;
        QTest::newRow("Russia, showers of rain and snow")
            << "METAR UUEE 170830Z 24005MPS 9999 -SHRASN OVC016CB M01/M03 Q0998 R06L/290050 NOSIG" << "UUEE"
            << "240/10" << 9999 << QStringList{"-SHRASN"} << "OVC@1600" << "-1/-3" << 998;
        // 36 km/h divided by 1.852 is 19.4, so 19 kt.
        QTest::newRow("kilometres per hour") << "METAR UTTT 170800Z 27036KMH 9999 SKC 30/05 Q1010" << "UTTT"
                                             << "270/19" << 9999 << QStringList() << "SKC@?" << "30/5" << 1010;
        QTest::newRow("Europe, automatic, cloud types unknown")
            << "METAR EDDF 170820Z AUTO 23008KT 9999NDV // SCT012/// BKN025/// 11/09 Q1009" << "EDDF" << "230/8"
            << 9999 << QStringList() << "SCT@1200 BKN@2500" << "11/9" << 1009;
        // Slashes stand for values the station could not measure. Wind, visibility and pressure
        // stay unknown, the sky group adds no layer, and 12/// still gives the temperature while
        // the dew point is missing.
        QTest::newRow("Europe, automatic, sensors out")
            << "METAR LFPG 170830Z AUTO /////KT //// // ////// 12/// Q////" << "LFPG" << "?" << -1 << QStringList()
            << "" << "12/?" << -1;
        // Unlike a sky group made only of slashes, BKN/// and VV/// name a cover, so each is kept
        // as an entry with its height marked unknown.
        QTest::newRow("Europe, cloud height unknown, vertical visibility unknown")
            << "METAR EFHK 170820Z AUTO 00000KT 0150 FG BKN/// VV/// M01/M01 Q1025" << "EFHK" << "0/0" << 150
            << QStringList{"FG"} << "BKN@? VV@?" << "-1/-1" << 1025;
        QTest::newRow("Antarctica, no dew point") << "METAR NZSP 170750Z 02012KT 9999 -SN FEW030 M35/ A2874 RMK"
                                                 << "NZSP" << "20/12" << 9999 << QStringList{"-SN"} << "FEW@3000"
                                                 << "-35/?" << 973;
        // The runway groups contain four-digit numbers, but 0550 and 1500 must not replace the
        // reported visibility of 300 m.
        QTest::newRow("runway visual ranges between the groups")
            << "METAR EGLL 170820Z 27004KT 0300 R27L/0550N R27R/P1500 FG VV001 08/08 Q1021" << "EGLL" << "270/4" << 300
            << QStringList{"FG"} << "VV@100" << "8/8" << 1021;
        QTest::newRow("sand and dust storm") << "METAR OEKK 171200Z 33025G35KT 0800 +DSSS VV010 38/M05 Q1002" << "OEKK"
                                            << "330/25G35" << 800 << QStringList{"+DSSS"} << "VV@1000" << "38/-5"
                                            << 1002;
        // Some stations write the present weather before the visibility.
        QTest::newRow("US, heavy rain before miles and a fraction")
            << "METAR KNZY 031756Z 14028G38KT +RA 2 1/2SM FEW004 OVC007 23/23 A2971 RMK AO2" << "KNZY"
            << "140/28G38" << 4023 << QStringList{"+RA"} << "FEW@400 OVC@700" << "23/23" << 1006;
        QTest::newRow("US, snow and mist before whole miles")
            << "METAR KBTV 031754Z 36012KT -SN BR 3SM OVC012 M05/M07 A3010" << "KBTV" << "360/12" << 4828
            << QStringList{"-SN", "BR"} << "OVC@1200" << "-5/-7" << 1019;
        QTest::newRow("snow before metres") << "METAR UUWW 031800Z 27005MPS -SN 3000 OVC008 M02/M04 Q1010" << "UUWW"
                                           << "270/10" << 3000 << QStringList{"-SN"} << "OVC@800" << "-2/-4"
                                           << 1010;
        // A station and a time are enough for a valid report, even when every measured value is
        // unknown.
        QTest::newRow("nothing but the station") << "METAR ZSSS 171200Z NIL" << "ZSSS" << "?" << -1 << QStringList()
                                                << "" << "?/?" << -1;
    }

    void realReports()
    {
        QFETCH(QString, text);
        const MetarData d = MetarDecoder().decode(text);
        // This holds for each row of the table, so a new row needs both a station and a time
        // group.
        QVERIFY(d.valid);
        // QTEST fetches the named column and compares it in one step. The type of the first
        // argument must equal the column's type.
        QTEST(d.station, "station");
        QString wind = QStringLiteral("?");
        if (d.windKnown) {
            wind = QStringLiteral("%1/%2").arg(d.windDirection).arg(d.windSpeed);
            // A gust of 0 means that none was reported, and the G part is then left out, as in
            // "270/15".
            if (d.windGust > 0)
                wind += QStringLiteral("G%1").arg(d.windGust);
        }
        QTEST(wind, "wind");
        // The -1 is this test's own mark for unknown. It is not stored in the record, which keeps
        // its default behind the false flag.
        QTEST(d.visibilityKnown ? d.visibility : -1, "visibility");
        QTEST(d.weather, "weather");
        QStringList clouds;
        for (const MetarData::CloudLayer& layer : d.clouds)
            clouds << layer.coverage + QLatin1Char('@') + (layer.baseKnown ? QString::number(layer.base) : "?");
        QTEST(clouds.join(QLatin1Char(' ')), "clouds");
        // The question mark depends on the flag and not on the number, so a measured 0 degrees is
        // not mistaken for a missing value.
        const auto value = [](bool known, int v) { return known ? QString::number(v) : QStringLiteral("?"); };
        QTEST(value(d.temperatureKnown, d.temperature) + QLatin1Char('/') + value(d.dewPointKnown, d.dewPoint),
              "temperatures");
        QTEST(d.qnhKnown ? d.qnh : -1, "qnh");
        // What the report could not give keeps the record's defaults.
        if (!d.windKnown)
            QCOMPARE((QList<int>{d.windDirection, d.windSpeed, d.windGust}), (QList<int>{0, 0, 0}));
        if (!d.qnhKnown)
            QCOMPARE(d.qnh, 1013);
    }

    // A reply of tens of thousands of words that are no group still decodes the groups around
    // them (its time is measured by the METAR bench).
    void longReplyOfUnknownWords()
    {
        QString text = QStringLiteral("METAR ZSPD 170830Z 24015KT");
        // The opening has 26 characters and each pass adds 5, so 13,102 words bring the text to
        // exactly 65,536. The filler has four characters like a station name, so the station check
        // below also shows that later words do not replace ZSPD.
        while (text.size() < 64 * 1024)
            text += QStringLiteral(" XQ7Z");
        // Both values differ from the defaults, 0 and 1013, so the checks can pass only if the end
        // of the text was reached.
        text += QStringLiteral(" 12/08 Q1009");
        const MetarData d = MetarDecoder().decode(text);
        QCOMPARE(d.station, QStringLiteral("ZSPD"));
        QCOMPARE(d.windSpeed, 15);
        QCOMPARE(d.temperature, 12);
        QCOMPARE(d.qnh, 1009);
        QVERIFY(d.weather.isEmpty());
    }

    // Whether a report said what the sky is. CAVOK and the no-cloud words (NSC, NCD, SKC, CLR)
    // say it is clear; a report with no sky group at all says nothing, and a missing group
    // ("//////") is no sky group either.
    void skyReported_data()
    {
        // known expects cloudsKnown, and layers expects whether at least one entry is a real
        // layer. They differ for NSC, which is known but no layer, and for CAVOK, which is known
        // with an empty list. Each row needs a temperature and a pressure group, because the test
        // requires both.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("clouds");
        QTest::addColumn<bool>("layers");
        QTest::newRow("no sky group") << "METAR ZSPD 170830Z 24015KT 9999 12/10 Q1013" << false << "" << false;
        QTest::newRow("sky group written as missing")
            << "METAR LFPG 170830Z AUTO 24008KT 9999 ////// 12/08 Q1016" << false << "" << false;
        QTest::newRow("CAVOK") << "METAR LOWI 170820Z 26005KT CAVOK 18/04 Q1021" << true << "" << false;
        QTest::newRow("no cloud detected") << "METAR EDDM 170820Z AUTO 24008KT 9999 NCD 14/08 Q1018" << true
                                           << "NCD@0" << false;
        QTest::newRow("no significant cloud") << "METAR EGLL 170820Z 27004KT 9999 NSC 15/09 Q1021" << true
                                              << "NSC@0" << false;
        QTest::newRow("sky clear") << "METAR UTTT 170800Z 27036KMH 9999 SKC 30/05 Q1010" << true << "SKC@0" << false;
        QTest::newRow("clear below twelve thousand feet")
            << "METAR KPHX 171451Z 09005KT 10SM CLR 25/M02 A2998" << true << "CLR@0" << false;
        QTest::newRow("a layer") << "METAR MMMX 171242Z 02005KT 7SM SCT020 BKN080 14/09 A3032" << true
                                 << "SCT@2000 BKN@8000" << true;
        QTest::newRow("obscured sky") << "METAR K6S2 171455Z AUTO 00000KT 1/8SM FG VV002 M02/M03 A3012" << true
                                      << "VV@200" << true;
    }

    void skyReported()
    {
        QFETCH(QString, text);
        QFETCH(bool, known);
        QFETCH(QString, clouds);
        QFETCH(bool, layers);
        const MetarData d = MetarDecoder().decode(text);
        QVERIFY(d.valid);
        QCOMPARE(d.cloudsKnown, known);
        QCOMPARE(cloudText(d), clouds);
        // On an empty list any_of returns false, which is what the CAVOK row and the rows without
        // a sky group expect.
        QCOMPARE(std::any_of(d.clouds.cbegin(), d.clouds.cend(), [](const auto& layer) { return layer.isLayer(); }),
                 layers);
        // What follows the sky group is still read.
        QVERIFY(d.temperatureKnown);
        QVERIFY(d.qnhKnown);
    }

    void groupParsersLeaveRecordOnMismatch()
    {
        // Each text misses an accepted form narrowly: a wrong unit, a sign without a phenomenon,
        // or too few digits. All six calls share one record, so the checks at the end would catch
        // a change made by whichever parser wrote to those fields before refusing.
        MetarDecoder decoder;
        MetarData d;
        QVERIFY(!decoder.parseWind(QStringLiteral("24015MPH"), d));
        QVERIFY(!decoder.parseVisibility(QStringLiteral("10KM"), d));
        QVERIFY(!decoder.parsePhenomenon(QStringLiteral("-"), d));
        QVERIFY(!decoder.parseCloud(QStringLiteral("VV02"), d));
        QVERIFY(!decoder.parseTemperature(QStringLiteral("5/3"), d));
        QVERIFY(!decoder.parsePressure(QStringLiteral("Q998"), d));
        QCOMPARE(d.visibility, 9999);
        QCOMPARE(d.qnh, 1013);
        QVERIFY(d.weather.isEmpty());
        QVERIFY(d.clouds.isEmpty());
    }
};

// Runs the test slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_MetarDecoder)
#include "tst_metardecoder.moc"
