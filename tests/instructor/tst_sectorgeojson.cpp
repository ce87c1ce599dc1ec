/*
 * Feeds small JSON documents to SectorManager and checks what comes out: the sectors stored, the
 * result of the load, the messages logged and the changes recorded in the fixture. The helpers at
 * the top build documents by joining byte strings, and the data functions pair such documents with
 * expected values for the test slot of the same name. Each slot run makes its own SectorFixture,
 * so no sectors carry over from one row to the next. Messages a test expects are registered before
 * the load that logs them, because QTest::ignoreMessage acts only on later output and fails the
 * test when the message does not come.
 */
#include "instructor/sectormanager.h"
#include "support/sectorfixture.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Both arguments go in as raw JSON text with no quoting or checking. That lets a row pass
// properties of the wrong type, such as [1,2], but a typing slip in an argument yields a document
// that does not parse.
QByteArray feature(const QByteArray& properties, const QByteArray& geometry)
{
    return R"({"type":"Feature","properties":)" + properties + R"(,"geometry":)" + geometry + "}";
}

// The argument is the whole coordinates value: a list of rings with its outer brackets, even when
// there is just one ring.
QByteArray polygon(const QByteArray& rings)
{
    return R"({"type":"Polygon","coordinates":)" + rings + "}";
}

// A list holding one ring of three positions, left open on purpose: the last position does not
// repeat the first, so each row that uses it also relies on the loader closing the ring.
const QByteArray triangleRing = "[[[1,1],[2,1],[2,2]]]";

// Several features are passed as one string with the commas already between them; the enclosing
// brackets are added here.
QByteArray collection(const QByteArray& features)
{
    return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// Builds one array element, so callers put the square brackets round it themselves. The geometry
// is a fixed closed triangle between 1 and 2 degrees, far from the 50.5N 8.5E at which
// publishedFaults asks for the minimum safe altitude.
QByteArray openAipAirspace(const QByteArray& fields)
{
    // The geometry comes first and the comma is added only when there are fields, since a comma
    // before the closing brace would make the JSON invalid.
    return R"({"geometry":{"type":"Polygon","coordinates":[[[1,1],[2,1],[2,2],[1,1]]]})"
           + (fields.isEmpty() ? QByteArray() : "," + fields) + "}";
}

} // namespace

// GeoJSON feature collections and OpenAIP airspace arrays.
class tst_SectorGeoJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Faults met in published GeoJSON and openAIP files, each in its layout: the one sector stored
    // ("id=name"), its limits with their references, the minimum safe altitude at its centre
    // (50.5N 8.5E) and what was left out, as the user is told.
    void publishedFaults_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("sector");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("upperReference");
        QTest::addColumn<double>("lower");
        QTest::addColumn<int>("lowerReference");
        QTest::addColumn<double>("msa");
        QTest::addColumn<QString>("leftOut");
        // References travel through the table as int, a type QTest can store and print without
        // further registration; the test slot casts the sector's value in the same way.
        const int sea = int(Sector::LimitReference::MeanSeaLevel);
        const int ground = int(Sector::LimitReference::AboveGround);
        const int surface = int(Sector::LimitReference::Surface);
        const int unknown = int(Sector::LimitReference::Unknown);
        // One degree on each side with 50.5N 8.5E in its middle, so a sector with an upper limit
        // above sea level shows up in the msa column.
        const QByteArray square = polygon("[[[8,50],[9,50],[9,51],[8,51],[8,50]]]");
        // A whole file that is one Feature, as a public set of TRACON boundaries writes every file.
        QTest::newRow("file of one Feature")
            << QByteArray(R"({"type": "Feature", "properties": {"id": "A11", "prefix": ["ANC"], "name": "Anchorage Approach"},)"
                          R"( "geometry": {"type": "MultiPolygon", "coordinates": [[[[8,50],[9,50],[9,51],[8,51],[8,50]]]]}})")
            << "A11=Anchorage Approach" << 0.0 << unknown << 0.0 << unknown << 0.0 << "";
        // A bare geometry has no properties, so the generated id also serves as the name.
        QTest::newRow("file of one Geometry") << square << "geo_0=geo_0" << 0.0 << unknown << 0.0 << unknown << 0.0
                                              << "";
        // A drop zone as a Point with its radius in metres (2778 m, 1.5 NM).
        QTest::newRow("Point with a radius is a circle")
            << collection(feature(R"({"id": 77, "type": "DANGER", "title": "PARA BECCLES 120.375", "base": "SFC",)"
                                  R"( "tops": "FL130", "radius": 2778})",
                                  R"({"coordinates": [8.5, 50.5], "type": "Point"})"))
            << "geo_0=PARA BECCLES 120.375" << 13000.0 << sea << 0.0 << surface << 13000.0 << "";
        // Latitude 95.5 is beyond the pole, so the point is refused and named to the user, while
        // the rest of the file still loads. KEPT gets geo_0 because a refused feature uses up no
        // number.
        QTest::newRow("Point with a radius off the Earth")
            << collection(feature(R"({"title": "NOWHERE", "radius": 2778})",
                                  R"({"coordinates": [8.5, 95.5], "type": "Point"})")
                          + "," + feature(R"({"title": "KEPT"})", square))
            << "geo_0=KEPT" << 0.0 << unknown << 0.0 << unknown << 0.0
            << QString::fromUtf8("1 个空域未读取: NOWHERE (坐标或半径超出范围)");
        // Unlike a point with a bad position, a point without a radius is passed over silently:
        // the last column is empty, so nothing is reported as left out.
        QTest::newRow("Point without a radius is no area")
            << collection(feature(R"({"title": "LABEL"})", R"({"coordinates": [8.5, 50.5], "type": "Point"})") + ","
                          + feature(R"({"title": "KEPT"})", square))
            << "geo_0=KEPT" << 0.0 << unknown << 0.0 << unknown << 0.0 << "";
        // The French national export.
        QTest::newRow("upperAltitude and lowerAltitude")
            << collection(feature(R"j({"name": "FIR BORDEAUX ( LFBB )", "icaoClass": "G", "upperAltitude": "FL 195",)j"
                                  R"( "lowerAltitude": "SFC"})",
                                  square))
            << "geo_0=FIR BORDEAUX ( LFBB )" << 19500.0 << sea << 0.0 << surface << 19500.0 << "";
        // The reference is read from the text after the number: AMSL gives sea level and ASFC
        // gives above ground, each with its feet unchanged.
        QTest::newRow("altitudes in feet")
            << collection(feature(R"({"name": "CTR", "upperAltitude": "3500ft AMSL", "lowerAltitude": "1000ft ASFC"})",
                                  square))
            << "geo_0=CTR" << 3500.0 << sea << 1000.0 << ground << 3500.0 << "";
        // The upper text holds two heights, FL 65 and 1000ft, and neither is picked. The limit
        // becomes 0 with an unknown reference, which also leaves the safe altitude at 0, yet the
        // sector is kept and its lower limit is still read.
        QTest::newRow("altitude not understood")
            << collection(feature(R"({"name": "CTR", "upperAltitude": "FL 65 1000ft ASFC", "lowerAltitude": "SFC"})",
                                  square))
            << "geo_0=CTR" << 0.0 << unknown << 0.0 << surface << 0.0 << "";
        // Limits under names that carry their unit and reference, as a national export writes them.
        QTest::newRow("limits named with their unit")
            << collection(feature(R"j({"name": "CTR", "from (ft amsl)": 0, "to (ft amsl)": 4500})j", square))
            << "geo_0=CTR" << 4500.0 << sea << 0.0 << sea << 4500.0 << "";
        // The unit in the key applies to a number given as text: "95" under (FL) is 95 * 100 =
        // 9500 ft above sea level, and "1000" under (ft agl) stays 1000 above ground. The raw
        // string needs the delimiter j because a key ending in a bracket and a quote would close a
        // plain one.
        QTest::newRow("limits named with their unit, as text")
            << collection(feature(R"j({"name": "CTR", "from (ft agl)": "1000", "to (FL)": "95"})j", square))
            << "geo_0=CTR" << 9500.0 << sea << 1000.0 << ground << 9500.0 << "";
        // Keys that merely look like limits are not guessed at. The references stay unknown, which
        // tells this case apart from a real limit of 0 ft above sea level.
        QTest::newRow("limits under names not known")
            << collection(feature(R"({"name": "CTR", "bottom [m]": 0, "ceiling_ft": 4500})", square))
            << "geo_0=CTR" << 0.0 << unknown << 0.0 << unknown << 0.0 << "";
        // Network-manager airblocks.
        QTest::newRow("minFL and maxFL")
            << collection(feature(R"({"id": "ADR-E", "capacity": 999, "minFL": 245, "maxFL": 660})", square))
            << "ADR-E=ADR-E" << 66000.0 << sea << 24500.0 << sea << 66000.0 << "";
        // openAIP limit objects, by name and by code.
        QTest::newRow("openAIP ceilings in feet")
            << collection(feature(R"({"name": "ED-R3 Geesthacht H24", "class": "R",)"
                                  R"( "upperCeiling": {"value": 2200, "unit": "FT", "referenceDatum": "MSL"},)"
                                  R"( "lowerCeiling": {"value": 0, "unit": "FT", "referenceDatum": "GND"}})",
                                  square))
            << "geo_0=ED-R3 Geesthacht H24" << 2200.0 << sea << 0.0 << surface << 2200.0 << "";
        // A flight level counts hundreds of feet, so 65 becomes 6500. The lower limit shows the
        // other half of the GND rule: 1500 is a height above ground, whereas the value 0 in the
        // row before becomes the surface.
        QTest::newRow("openAIP ceilings as a flight level and a height")
            << collection(feature(R"({"name": "TMA", "upperCeiling": {"value": 65, "unit": "FL", "referenceDatum": "STD"},)"
                                  R"( "lowerCeiling": {"value": 1500, "unit": "FT", "referenceDatum": "GND"}})",
                                  square))
            << "geo_0=TMA" << 6500.0 << sea << 1500.0 << ground << 6500.0 << "";
        // Numeric codes must lead to the same results as names. Unit 6 multiplies by 100, giving
        // 10000 ft, and unit 0 divides by 0.3048, so 300 becomes about 984.25 ft; datum 0 with a
        // value other than 0 is above ground.
        QTest::newRow("openAIP limits by code")
            << collection(feature(R"({"name": "R", "upperLimit": {"value": 100, "unit": 6, "referenceDatum": 2},)"
                                  R"( "lowerLimit": {"value": 300, "unit": 0, "referenceDatum": 0}})",
                                  square))
            << "geo_0=R" << 10000.0 << sea << 300 / 0.3048 << ground << 10000.0 << "";
        // The centre lies inside this sector, but a height above ground cannot be given as an
        // altitude without the terrain elevation, so the answer stays 0 instead of 2000.
        QTest::newRow("openAIP height above ground is no MSA")
            << collection(feature(R"({"name": "R", "upperLimit": {"value": 2000, "unit": 1, "referenceDatum": 0}})", square))
            << "geo_0=R" << 2000.0 << ground << 0.0 << unknown << 0.0 << "";
        // The upper limit is 10000 ft above sea level and the safe altitude is still 0, because
        // the helper's triangle does not contain 50.5N 8.5E.
        QTest::newRow("openAIP array, flight level by code")
            << "[" + openAipAirspace(R"("_id": "x", "name": "ED-R 138", "type": 1,)"
                                     R"( "upperLimit": {"value": 100, "unit": 6, "referenceDatum": 2},)"
                                     R"( "lowerLimit": {"value": 0, "unit": 1, "referenceDatum": 0})")
                   + "]"
            << "x=ED-R 138" << 10000.0 << sea << 0.0 << surface << 0.0 << "";
    }
    // upperReference, lowerReference and msa are not fetched here: QTEST looks up the column of
    // the current row by its name.
    void publishedFaults()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, sector);
        QFETCH(double, upper);
        QFETCH(double, lower);
        QFETCH(QString, leftOut);
        SectorFixture f;
        // The pattern names NOWHERE outright, as that is the one row with text in leftOut. Another
        // row that leaves something out under a different name needs its own pattern here.
        if (!leftOut.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out: \"NOWHERE\"")));
        QVERIFY(f.load(QStringLiteral("airspace.geojson"), document));
        // QCOMPARE leaves the function on failure, so constFirst below is not reached with an
        // empty list.
        QCOMPARE(f.manager.sectors().size(), 1);
        const Sector s = f.manager.sectors().constFirst();
        QCOMPARE(s.id + "=" + s.name, sector);
        // qFuzzyCompare is relative to the size of its arguments and does not work when one of
        // them is 0. Adding 1.0 to both sides lets limits of 0 be compared, while 300 / 0.3048
        // still gets a tolerance.
        QVERIFY(qFuzzyCompare(s.upper + 1.0, upper + 1.0));
        QTEST(int(s.upperReference), "upperReference");
        QVERIFY(qFuzzyCompare(s.lower + 1.0, lower + 1.0));
        QTEST(int(s.lowerReference), "lowerReference");
        QTEST(f.manager.msaAt({geo::Latitude(50.5), geo::Longitude(8.5)}), "msa");
        // Checked in every row, so a row with an empty leftOut also proves that nothing was
        // reported as left out.
        QCOMPARE(SectorManager::leftOutSummary(f.manager.lastLeftOut()), leftOut);
    }

    // Each file stores one sector; the columns give its fields ("id=name|frequency|upper|lower|border").
    void fields_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("expected");
        // The properties member is missing altogether here, not merely empty, and the defaults are
        // the same: generated id, no frequency, limits of 0 and a blue border.
        QTest::newRow("no properties") << collection(R"({"type":"Feature","geometry":)" + polygon(triangleRing) + "}")
                                       << "geo_0=geo_0||0|0|#0000ff";
        QTest::newRow("GeoJSON properties")
            << collection(feature(R"({"id":"EDDF","name":"Frankfurt","frequency":"119.900","msa":3500})",
                                  polygon(triangleRing)))
            << "EDDF=Frankfurt|119.900|3500|0|#0000ff";
        // An id counts only as text. The number 7 is ignored, and the generated id is used for the
        // name too.
        QTest::newRow("numeric id") << collection(feature(R"({"id":7})", polygon(triangleRing)))
                                    << "geo_0=geo_0||0|0|#0000ff";
        // A quoted msa is not converted, although upperLimit does accept text in the rows below.
        // The numeric name is ignored in the same way and the id takes its place.
        QTest::newRow("msa as text") << collection(feature(R"({"msa":"3500","name":5})", polygon(triangleRing)))
                                     << "geo_0=geo_0||0|0|#0000ff";
        QTest::newRow("properties of the wrong type")
            << collection(feature(R"([1,2])", polygon(triangleRing))) << "geo_0=geo_0||0|0|#0000ff";
        // The sector is stored on the strength of its geometry; an unknown feature type does not
        // stop it.
        QTest::newRow("feature type not looked at")
            << collection(R"({"type":"Nonsense","geometry":)" + polygon(triangleRing) + "}")
            << "geo_0=geo_0||0|0|#0000ff";
        // Names and limits in the properties common exports write.
        QTest::newRow("title, base and tops")
            << collection(feature(R"({"id":"77","type":"DANGER","title":"PARA BECCLES 120.375","base":"SFC",)"
                                  R"("tops":"FL130","class":"A"})",
                                  polygon(triangleRing)))
            << "77=PARA BECCLES 120.375||13000|0|#0000ff";
        // Plain numbers under the FL keys are flight levels: 170 gives 17000 ft and 55 gives 5500
        // ft.
        QTest::newRow("flight levels as numbers")
            << collection(feature(R"({"name":"EBR04","type":"REST","lowerFL":55,"upperFL":170})", polygon(triangleRing)))
            << "geo_0=EBR04||17000|5500|#0000ff";
        // Under these keys a plain number is taken as feet, with no factor of 100.
        QTest::newRow("limits as numbers")
            << collection(feature(R"({"name":"X","upperLimit":4500,"lowerLimit":1500})", polygon(triangleRing)))
            << "geo_0=X||4500|1500|#0000ff";
        QTest::newRow("limits as text")
            << collection(feature(R"({"name":"X","upperLimit":"2500ft AMSL","lowerLimit":"GND"})", polygon(triangleRing)))
            << "geo_0=X||2500|0|#0000ff";
        // 1524 / 0.3048 = 5000 ft, chosen so that the result is a whole number in the text
        // compared.
        QTest::newRow("limits in metres")
            << collection(feature(R"({"name":"X","upperLimit":"1524 m AMSL"})", polygon(triangleRing)))
            << "geo_0=X||5000|0|#0000ff";
        // An unknown unit and an array both leave their limit at 0; neither costs the sector its
        // place.
        QTest::newRow("limits that are not plain")
            << collection(feature(R"({"name":"X","upperLimit":{"value":95,"unit":"furlong"},"lowerLimit":[1]})",
                                  polygon(triangleRing)))
            << "geo_0=X||0|0|#0000ff";
        // Every candidate is present with a different value, so the result shows which wins:
        // upperLimit would give 5000 and upperFL 9000, but msa gives 3000.
        QTest::newRow("name before title, msa before the rest")
            << collection(feature(R"({"name":"N","title":"T","msa":3000,"upperLimit":5000,"upperFL":90})",
                                  polygon(triangleRing)))
            << "geo_0=N||3000|0|#0000ff";
        // The first of the two frequencies is the one stored. Unit 6 turns 95 into 9500, unit 1
        // leaves 1500 as it is, and type 1 makes the border red.
        QTest::newRow("OpenAIP fields")
            << "[" + openAipAirspace(R"("_id":"5a1","name":"R 12","type":1,"frequencies":[{"value":"122.5"},)"
                                     R"({"value":"130.0"}],"upperLimit":{"value":95,"unit":6},)"
                                     R"("lowerLimit":{"value":1500,"unit":1})")
                   + "]"
            << "5a1=R 12|122.5|9500|1500|#ff0000";
        // Airspaces from an array get the prefix oap_ for generated ids, where features get geo_.
        QTest::newRow("OpenAIP without id") << "[" + openAipAirspace(R"("type":4)") + "]"
                                            << "oap_0=oap_0||0|0|#0000ff";
        QTest::newRow("OpenAIP empty frequencies") << "[" + openAipAirspace(R"("_id":"x","frequencies":[])") + "]"
                                                   << "x=x||0|0|#0000ff";
        // The quoted numbers are not converted: the upper limit stays 0, and type "1" leaves the
        // border blue where the number 1 makes it red.
        QTest::newRow("OpenAIP limit as text")
            << "[" + openAipAirspace(R"("_id":"x","upperLimit":{"value":"95"},"type":"1")") + "]"
            << "x=x||0|0|#0000ff";
    }
    void fields()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, expected);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("a.json"), document));
        QCOMPARE(f.manager.sectors().size(), 1);
        const Sector s = f.manager.sectors().constFirst();
        // QString::arg prints a double with up to six significant digits, so 13000.0 appears as
        // 13000. A limit needing more digits would be rounded or written with an exponent, so
        // expected values must stay within that.
        QCOMPARE(QStringLiteral("%1=%2|%3|%4|%5|%6").arg(s.id, s.name, s.frequency).arg(s.upper).arg(s.lower).arg(s.borderColor),
                 expected);
        // The fill is the border colour with two hex digits appended, for example #0000ff20.
        QCOMPARE(s.fillColor, s.borderColor + "20");
    }

    // Types 1 to 3 turn the border red; 0 and 4 are the neighbours on either side and keep the
    // blue.
    void openAipTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("border");
        QTest::newRow("0") << 0 << "#0000ff";
        QTest::newRow("1") << 1 << "#ff0000";
        QTest::newRow("2") << 2 << "#ff0000";
        QTest::newRow("3") << 3 << "#ff0000";
        QTest::newRow("4") << 4 << "#0000ff";
    }
    void openAipTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, border);
        SectorFixture f;
        // Writing and loading are separate steps here because the log message contains the path,
        // which must be known before the load starts.
        const QString path = f.write(QStringLiteral("a.json"), "[" + openAipAirspace("\"type\":" + QByteArray::number(type)) + "]");
        // A plain string has to match the whole message, so this also checks the count of 1 and
        // that the file was treated as OpenAIP.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("[SectorManager] Loaded 1 sectors from OpenAIP JSON \"%1\"").arg(path)));
        QVERIFY(f.manager.load(path));
        QCOMPARE(f.manager.sectors().constFirst().borderColor, border);
    }

    // Which ring is taken, and how positions become points.
    void rings_data()
    {
        // An empty ring column means that the geometry gives no sector, and rings() then expects
        // the load to fail.
        QTest::addColumn<QByteArray>("geometry");
        QTest::addColumn<QString>("ring");
        // Points are written in GeoJSON order, longitude before latitude, with six decimals and
        // the closing position included.
        const QString closedTriangle = "1.000000 1.000000; 2.000000 1.000000; 2.000000 2.000000; 1.000000 1.000000";
        QTest::newRow("open ring closed") << polygon(triangleRing) << closedTriangle;
        // Five positions go in and five come out: closing must not add a second copy of the first
        // position.
        QTest::newRow("closed ring unchanged")
            << polygon("[[[0,0],[4,0],[4,4],[0,4],[0,0]]]")
            << "0.000000 0.000000; 4.000000 0.000000; 4.000000 4.000000; 0.000000 4.000000; 0.000000 0.000000";
        // Only the first ring of a polygon is kept, so the area of a hole counts as part of the
        // sector.
        QTest::newRow("hole ignored") << polygon("[[[1,1],[2,1],[2,2]],[[1.2,1.1],[1.8,1.1],[1.8,1.5]]]")
                                      << closedTriangle;
        QTest::newRow("multi-polygon of one polygon, hole ignored")
            << QByteArray(R"({"type":"MultiPolygon","coordinates":[[[[1,1],[2,1],[2,2]],[[9,9],[9,8],[8,8]]]]})")
            << closedTriangle;
        QTest::newRow("height ignored") << polygon("[[[1,1,300],[2,1,300],[2,2,0]]]") << closedTriangle;
        // A position with fewer than two members is dropped on its own, and the three that remain
        // still make a ring.
        QTest::newRow("short positions skipped") << polygon("[[[1,1],[7],[2,1],[],[2,2]]]") << closedTriangle;
        // At least three positions must remain after the short ones are dropped; two are not
        // enclosed into an area.
        QTest::newRow("two positions left") << polygon("[[[1,1],[7],[2,1]]]") << "";
        QTest::newRow("line string") << QByteArray(R"({"type":"LineString","coordinates":[[1,1],[2,1],[2,2]]})")
                                     << "";
        // Geometry types are matched with their case, as the GeoJSON standard spells them.
        QTest::newRow("type in lower case") << QByteArray(R"({"type":"polygon","coordinates":[[[1,1],[2,1],[2,2]]]})")
                                            << "";
        QTest::newRow("coordinates of the wrong type") << QByteArray(R"({"type":"Polygon","coordinates":"1,1"})")
                                                       << "";
        QTest::newRow("empty coordinates") << QByteArray(R"({"type":"MultiPolygon","coordinates":[]})") << "";
        // A position with two text members has the right length, so it is not skipped; both
        // members read as 0 and the ring starts and ends at 0 0.
        QTest::newRow("numbers as text read 0")
            << polygon(R"([[["1","1"],[2,1],[2,2]]])")
            << "0.000000 0.000000; 2.000000 1.000000; 2.000000 2.000000; 0.000000 0.000000";
        // Off the Earth: the feature is refused (and logged).
        QTest::newRow("out of range refused") << polygon("[[[500,100],[1,1],[2,1],[2,2]]]") << "";
    }
    void rings()
    {
        QFETCH(QByteArray, geometry);
        QFETCH(QString, ring);
        SectorFixture f;
        // A file that gives no sector is refused, and says so.
        if (ring.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
        // The returned value must agree with whether a sector was expected, so a geometry that is
        // passed over cannot count as a successful load.
        QCOMPARE(f.load(QStringLiteral("a.geojson"), collection(feature("{}", geometry))), !ring.isEmpty());
        QCOMPARE(f.manager.sectors().size(), ring.isEmpty() ? 0 : 1);
        if (!ring.isEmpty())
            QCOMPARE(SectorFixture::ring(f.manager.sectors().constFirst().polygon), ring);
        // A load that stores something records one change, and a refused load records none.
        QCOMPARE(f.changed.size(), ring.isEmpty() ? 0 : 1);
    }

    // Generated numbers count the sectors stored so far in this file, not positions in the list.
    void generatedNumbers()
    {
        const QByteArray good = feature("{}", polygon(triangleRing));
        const QByteArray lineString = feature("{}", R"({"type":"LineString","coordinates":[[1,1],[2,1]]})");
        const QByteArray twoPoints = feature("{}", polygon("[[[1,1],[2,1]]]"));
        SectorFixture f;
        // Of the seven entries the line string, the two-point polygon and the number 5 store
        // nothing. The good ones become geo_0 and geo_1, "named" is stored as the third, and the
        // last therefore becomes geo_3: a sector with its own id still uses up a number.
        const QString path = f.write(QStringLiteral("n.geojson"),
                                     collection(good + "," + lineString + "," + twoPoints + ",5," + good + ","
                                                + feature(R"({"id":"named"})", polygon(triangleRing)) + "," + good));
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("[SectorManager] Loaded 4 sectors from GeoJSON \"%1\"").arg(path)));
        QVERIFY(f.manager.load(path));
        // The expected list is not in file order: "named" comes before the last feature in the
        // document and after geo_3 here.
        QCOMPARE(f.ids(), QStringList({"geo_0", "geo_1", "geo_3", "named"}));
    }

    // Exports give several volumes of one airspace the same id; each is kept.
    void sameIdTwice()
    {
        SectorFixture f;
        // The second A becomes A#2. The third feature really is called A#2, which is now taken, so
        // it becomes A#2#2. For the fourth, A and A#2 are both in use and the next free suffix
        // gives A#3.
        QVERIFY(f.load(QStringLiteral("a.geojson"),
                       collection(feature(R"({"id":"A","name":"first"})", polygon(triangleRing)) + ","
                                  + feature(R"({"id":"A","name":"second"})", polygon(triangleRing)) + ","
                                  + feature(R"({"id":"A#2"})", polygon(triangleRing)) + ","
                                  + feature(R"({"id":"A"})", polygon(triangleRing)))));
        QCOMPARE(f.ids(), QStringList({"A", "A#2", "A#2#2", "A#3"}));
        QCOMPARE(f.sector(QStringLiteral("A")).name, QStringLiteral("first"));
        QCOMPARE(f.sector(QStringLiteral("A#2")).name, QStringLiteral("second"));
        // This feature has no name, so the final id stands in for it, suffix included.
        QCOMPARE(f.sector(QStringLiteral("A#2#2")).name, QStringLiteral("A#2#2"));
        // Loading the file again replaces its own sectors.
        QVERIFY(f.load(QStringLiteral("a.geojson"),
                       collection(feature(R"({"id":"A","name":"first"})", polygon(triangleRing)) + ","
                                  + feature(R"({"id":"A","name":"second"})", polygon(triangleRing)))));
        // The new document yields only A and A#2, yet the count stays at four: a reload does not
        // add further copies under new suffixes, nor does it shrink the list to two.
        QCOMPARE(f.manager.sectors().size(), 4);
    }

    // Every polygon of a MultiPolygon is a sector: an airspace in parts, as exports write it.
    void multiPolygon_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("with an id") << QByteArray(R"({"id":"TMA","name":"SHANGHAI TMA","msa":4000})")
                                    << QStringList({"TMA", "TMA#2", "TMA#3"});
        // All parts share the number of their feature and differ by suffix, so a second polygon is
        // geo_0#2 and not geo_1.
        QTest::newRow("without an id") << QByteArray(R"({"name":"SHANGHAI TMA","msa":4000})")
                                       << QStringList({"geo_0", "geo_0#2", "geo_0#3"});
    }
    void multiPolygon()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QStringList, ids);
        // Four polygons: a square with a hole, a triangle, one with only two positions, and
        // another square. The third is dropped and takes no suffix, so the fourth becomes #3 and
        // three sectors are expected.
        const QByteArray parts = R"({"type":"MultiPolygon","coordinates":[)"
                                 R"([[[121.0,31.0],[121.5,31.0],[121.5,31.5],[121.0,31.5],[121.0,31.0]],)"
                                 R"([[121.1,31.1],[121.2,31.1],[121.2,31.2],[121.1,31.1]]],)"
                                 R"([[[122.0,31.0],[122.5,31.0],[122.5,31.5],[122.0,31.0]]],)"
                                 R"([[[123.0,31.0],[123.1,31.0]]],)"
                                 R"([[[124.0,30.0],[124.5,30.0],[124.5,30.5],[124.0,30.5],[124.0,30.0]]]]})";
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("tma.geojson"), collection(feature(properties, parts))));
        QCOMPARE(f.ids(), ids);
        // Each part must carry the properties of the whole feature, as a controller looking at one
        // part needs its name and limit.
        for (const Sector& sector : f.manager.sectors()) {
            QCOMPARE(sector.name, QStringLiteral("SHANGHAI TMA"));
            QCOMPARE(sector.upper, 4000.0);
        }
        // The first three points lie in the three stored parts, the first of them clear of the
        // hole at 121.1 to 121.2 east. The last lies beside the dropped two-position polygon,
        // where no sector may answer.
        QCOMPARE(f.manager.msaAt({geo::Latitude(31.4), geo::Longitude(121.4)}), 4000.0);
        QCOMPARE(f.manager.msaAt({geo::Latitude(31.1), geo::Longitude(122.4)}), 4000.0);
        QCOMPARE(f.manager.msaAt({geo::Latitude(30.2), geo::Longitude(124.2)}), 4000.0);
        QCOMPARE(f.manager.msaAt({geo::Latitude(31.05), geo::Longitude(123.05)}), 0.0);
    }

    // Valid documents of another shape load nothing and succeed.
    void otherShapes_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("features not an array") << QByteArray(R"({"features":{"a":1}})");
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("OpenAIP element without geometry") << QByteArray(R"([{"_id":"a","type":1}])");
        QTest::newRow("OpenAIP element not an object") << QByteArray(R"([1,"two",null])");
        // Elements that are a number, a text, an array and an object with a numeric geometry are
        // all passed over without a parse error.
        QTest::newRow("features of the wrong type") << QByteArray(R"({"features":[1,"x",[],{"geometry":7}]})");
    }
    void otherShapes()
    {
        QFETCH(QByteArray, document);
        SectorFixture f;
        // Valid JSON that holds no sector is refused like any file without one.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
        QVERIFY(!f.load(QStringLiteral("a.json"), document));
        QCOMPARE(f.manager.lastError(), QStringLiteral("文件中没有可读取的扇区或空域"));
        QVERIFY(f.manager.sectors().isEmpty());
        // A refused load must not announce a change, or listeners would refresh for nothing.
        QCOMPARE(f.changed.size(), 0);
    }

    // Broken JSON fails and stores nothing, also what parsed before the break.
    void invalidJson_data()
    {
        QTest::addColumn<QByteArray>("document");
        // The first 120 bytes end inside the "coordinates" key, after the properties with id A, so
        // a loader that stored features while parsing would leave A behind.
        QTest::newRow("broken off mid-feature")
            << collection(feature(R"({"id":"A"})", polygon(triangleRing))).left(120);
        QTest::newRow("empty file") << QByteArray();
        // The bytes ff and fe cannot occur in UTF-8 text.
        QTest::newRow("not UTF-8") << QByteArray("{\"features\":[\xff\xfe]}");
        // The array before the blank is complete and valid by itself; what follows it must still
        // make the whole document fail.
        QTest::newRow("trailing text") << QByteArray("[] x");
    }
    void invalidJson()
    {
        QFETCH(QByteArray, document);
        SectorFixture f;
        // A sector loaded beforehand shows that a failed load leaves the existing list alone, not
        // just that it adds nothing.
        QVERIFY(f.load(QStringLiteral("keep.json"), collection(feature(R"({"id":"kept"})", polygon(triangleRing)))));
        // The load above recorded a change of its own; without this the final check for 0 would
        // fail.
        f.changed.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] JSON parse error:")));
        QVERIFY(!f.load(QStringLiteral("broken.json"), document));
        QCOMPARE(f.ids(), QStringList{QStringLiteral("kept")});
        QCOMPARE(f.changed.size(), 0);
    }

    // OpenAIP's published export: an array of airspaces with limits as objects with units and
    // reference data, frequencies as objects, and a closed GeoJSON polygon.
    void publishedOpenAipLayout()
    {
        const QByteArray file = R"([
  {
    "_id": "62615b4a6e4c7a0eb2d5e8b1",
    "name": "ED-R 138 HOHENFELS",
    "type": 1,
    "icaoClass": 8,
    "activity": 0,
    "onDemand": false,
    "onRequest": false,
    "byNotam": false,
    "country": "DE",
    "frequencies": [{"value": "126.900", "unit": 2, "name": "LANGEN", "primary": true}],
    "upperLimit": {"value": 100, "unit": 6, "referenceDatum": 2},
    "lowerLimit": {"value": 0, "unit": 1, "referenceDatum": 0},
    "geometry": {"type": "Polygon", "coordinates": [[[11.75, 49.2], [11.9, 49.2], [11.9, 49.3], [11.75, 49.3], [11.75, 49.2]]]},
    "createdAt": "2022-04-21T13:31:54.823Z",
    "updatedAt": "2024-01-02T08:00:00.000Z"
  },
  {
    "_id": "62615b4a6e4c7a0eb2d5e8b2",
    "name": "NUERNBERG CTR",
    "type": 4,
    "icaoClass": 3,
    "frequencies": [],
    "upperLimit": {"value": 2500, "unit": 1, "referenceDatum": 1},
    "lowerLimit": {"value": 0, "unit": 1, "referenceDatum": 0},
    "geometry": {"type": "MultiPolygon", "coordinates": [[[[11.0, 49.4], [11.2, 49.4], [11.2, 49.55], [11.0, 49.55], [11.0, 49.4]]]]}
  }
]
)";
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("de_asp.json"), file));
        // The ids come from _id unchanged, and the MultiPolygon with a single part gets no suffix.
        QCOMPARE(f.ids(), QStringList({"62615b4a6e4c7a0eb2d5e8b1", "62615b4a6e4c7a0eb2d5e8b2"}));
        const QList<Sector> sectors = f.manager.sectors();
        QCOMPARE(sectors.at(0).frequency, QStringLiteral("126.900"));
        QCOMPARE(sectors.at(0).upper, 10000.0); // FL100
        QCOMPARE(sectors.at(0).borderColor, QStringLiteral("#ff0000"));
        // The frequencies array is empty. QString treats null and empty as equal in comparisons,
        // so either passes.
        QCOMPARE(sectors.at(1).frequency, QString());
        QCOMPARE(sectors.at(1).upper, 2500.0);
        QCOMPARE(sectors.at(1).borderColor, QStringLiteral("#0000ff"));
        // This point lies in the second airspace only; the first begins at 11.75 east, so its
        // 10000 ft plays no part.
        QCOMPARE(f.manager.msaAt({geo::Latitude(49.5), geo::Longitude(11.1)}), 2500.0);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed; colours are compared as text.
// The moc include that follows is required because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_GUILESS_MAIN(tst_SectorGeoJson)
#include "tst_sectorgeojson.moc"
