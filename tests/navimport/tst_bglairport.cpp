/*
 * Checks how airport records and the subrecords nested in them are read, by writing small
 * synthetic files and comparing the decoded airports with the values put in. A test fills the
 * writer structs, turns them into bytes, may overwrite a size, id or count in those bytes, and
 * hands them to readOne or readAirports, which wrap them in one section with one subsection and
 * parse that. The slots ending in _data supply the rows for the slot of the same name, which Qt
 * Test runs once per row. No state passes between tests, since each parse builds its own file and
 * reader.
 */
#include "bglfile.h"
#include "support/bglwriter.h"

#include <QTest>
#include <QtMath>

using namespace bglwriter;

// Airport records and their subrecords.
class tst_BglAirport : public QObject
{
    Q_OBJECT
private:
    // Reads the airports of one airport section holding the given records in one subsection.
    static QList<BglAirport> readAirports(const QList<QByteArray>& records, int count = -1)
    {
        FileBuilder f;
        const int s = f.addSection(BglAirportSection);
        f.addSubsection(s, records);
        // The count has to change before build() turns the tables into bytes. The default of -1
        // leaves it as addSubsection set it; 2 for three records makes the table claim fewer than
        // are there.
        if (count >= 0)
            f.subsection(s, 0).count = count;
        BglFile file;
        BglReader reader;
        // A failed parse gives the same empty list as a file without airports, so a test that
        // relies on a successful parse has to check for an airport that must be present.
        if (!file.parse(reader, f.build()))
            return {};
        return reader.airports;
    }

    // Wraps the subrecords in a single airport. If none comes back, the result is a
    // default-constructed one with empty lists, so tests compare the list size before they use
    // first() or at(): QCOMPARE leaves the test function on a mismatch, and the element access
    // after it is not reached.
    static BglAirport readOne(const QList<QByteArray>& subrecords)
    {
        Airport a;
        a.ident = QStringLiteral("KTST");
        a.subrecords = subrecords;
        const QList<BglAirport> list = readAirports({airport(a)});
        return list.isEmpty() ? BglAirport() : list.first();
    }

private Q_SLOTS:
    void header_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("0x0003") << 0x0003;
        QTest::newRow("0x003C") << 0x003C;
        QTest::newRow("0x0044") << 0x0044;
        QTest::newRow("0x0056") << 0x0056;
        QTest::newRow("0x00AB") << 0x00AB;
    }
    // Each airport id has its own header size: the name subrecord is found only right after it.
    void header()
    {
        QFETCH(int, id);
        Airport a;
        a.id = quint16(id);
        a.ident = QStringLiteral("KLAX");
        a.lat = 33.9425;
        a.lon = -118.408;
        // 38000 mm are 38 m, and 38 * 3.28084 = 124.67, which rounds to the 125 ft checked below.
        a.elevationMm = 38000;
        a.subrecords = {airportName(QStringLiteral("Los Angeles Intl"))};
        const QList<BglAirport> list = readAirports({airport(a)});
        QCOMPARE(list.size(), 1);
        const BglAirport& read = list.first();
        QCOMPARE(read.ident, QStringLiteral("KLAX"));
        QCOMPARE(read.name, QStringLiteral("Los Angeles Intl"));
        QVERIFY(qAbs(read.lat - 33.9425) < 1e-6);
        QVERIFY(qAbs(read.lon + 118.408) < 1e-6);
        QCOMPARE(read.elevationFt, 125); // 38 m
        // No tower subrecord was written, so the flag must still be false.
        QVERIFY(!read.hasTower);
    }

    void elevationRounding_data()
    {
        QTest::addColumn<int>("millimetres");
        QTest::addColumn<int>("feet");
        // Rounding happens twice, first to whole metres and then to feet: 10.499 m becomes 10 m,
        // and 32.81 ft becomes 33. Converting directly would give 34.45 ft and so 34, for this row
        // and the next alike.
        QTest::newRow("10 499 mm") << 10499 << 33;
        QTest::newRow("10 500 mm") << 10500 << 36;
        // Halves round away from zero on both sides: -10.5 m becomes -11 m, which is -36.09 ft and
        // so -36.
        QTest::newRow("-10 500 mm") << -10500 << -36;
        QTest::newRow("-10 499 mm") << -10499 << -33;
        QTest::newRow("zero") << 0 << 0;
    }
    void elevationRounding()
    {
        QFETCH(int, millimetres);
        QFETCH(int, feet);
        Airport a;
        a.ident = QStringLiteral("EHAM");
        a.elevationMm = millimetres;
        const QList<BglAirport> list = readAirports({airport(a)});
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().elevationFt, feet);
    }

    void recordsThatAreSkipped()
    {
        Airport noIdent;
        noIdent.ident.clear();
        Runway r;
        r.primaryNumber = 9;
        // The runway makes this record longer than its header, so stepping over it must use the
        // size of the whole record, subrecords included.
        noIdent.subrecords = {runway(r)};
        Airport other;
        other.ident = QStringLiteral("KBBB");
        QByteArray notAnAirport = airport(other);
        // Only the id in bytes 0 and 1 changes. The size field at offset 2 stays correct, so the
        // walk can still find the record that follows.
        putU16(notAnAirport, 0, 0x0099);
        Airport last;
        last.ident = QStringLiteral("KCCC");
        // The record without ident and the unknown id count towards the subsection's records.
        const QList<BglAirport> list = readAirports({airport(noIdent), notAnAirport, airport(last)});
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().ident, QStringLiteral("KCCC"));
        // With a count of 2 the walk ends after the two skipped records, and KCCC, the third, is
        // not reached.
        QCOMPARE(readAirports({airport(noIdent), notAnAirport, airport(last)}, 2).size(), 0);
    }

    // With an unusable size the start of the next record is unknown, so the walk ends there: KAAA,
    // read before, is kept, while KBBB and the intact KCCC are lost.
    void brokenAirportRecords_data()
    {
        QTest::addColumn<quint32>("size");
        QTest::newRow("size 5") << 5u;
        QTest::newRow("size 0") << 0u;
        // The two large rows test the bounds arithmetic: 0x7FFFFFFF is the largest signed 32-bit
        // value, so adding an offset in 32 bits would overflow, and 0xFFFFFFFF would turn into -1
        // if taken as signed.
        QTest::newRow("past end of file") << 0x7FFFFFFFu;
        QTest::newRow("4 GiB") << 0xFFFFFFFFu;
    }
    void brokenAirportRecords()
    {
        QFETCH(quint32, size);
        Airport a;
        a.ident = QStringLiteral("KAAA");
        Airport b = a;
        b.ident = QStringLiteral("KBBB");
        QByteArray broken = airport(b);
        putU32(broken, 2, size);
        Airport c = a;
        c.ident = QStringLiteral("KCCC");
        const QList<BglAirport> list = readAirports({airport(a), broken, airport(c)});
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().ident, QStringLiteral("KAAA"));
    }

    // One subsection yields at most 500 airports. The idents A0 to A501 all differ, so the two
    // missing ones are cut off by the limit and not merged as duplicates.
    void capPerSubsection()
    {
        QList<QByteArray> records;
        for (int i = 0; i < 502; ++i) {
            Airport a;
            a.ident = QStringLiteral("A%1").arg(i);
            records.append(airport(a));
        }
        QCOMPARE(readAirports(records).size(), 500);
    }

    // An ident is the number without a leading zero plus a letter for the designator: 1 gives L, 2
    // gives R and 3 gives C. Designators 0 and 4 add no letter, so number 4 with designator 4 is
    // just "4".
    void runwayIdents_data()
    {
        QTest::addColumn<int>("primaryNumber");
        QTest::addColumn<int>("primaryDesignator");
        QTest::addColumn<int>("secondaryNumber");
        QTest::addColumn<int>("secondaryDesignator");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::newRow("9L/27R") << 9 << 1 << 27 << 2 << QStringLiteral("9L") << QStringLiteral("27R");
        QTest::newRow("36C/18C") << 36 << 3 << 18 << 3 << QStringLiteral("36C") << QStringLiteral("18C");
        QTest::newRow("designator 4") << 4 << 4 << 22 << 0 << QStringLiteral("4") << QStringLiteral("22");
    }
    void runwayIdents()
    {
        QFETCH(int, primaryNumber);
        QFETCH(int, primaryDesignator);
        QFETCH(int, secondaryNumber);
        QFETCH(int, secondaryDesignator);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        Runway r;
        r.primaryNumber = primaryNumber;
        r.primaryDesignator = primaryDesignator;
        r.secondaryNumber = secondaryNumber;
        r.secondaryDesignator = secondaryDesignator;
        const BglAirport a = readOne({runway(r)});
        QCOMPARE(a.runways.size(), 1);
        QCOMPARE(a.runways.first().primaryIdent, primary);
        QCOMPARE(a.runways.first().secondaryIdent, secondary);
    }

    // The record stores the centre, heading and length, and the two ends are derived from them:
    // the primary end lies half a length behind the centre, against the heading, and the secondary
    // end half a length ahead.
    void runwayGeometry_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<float>("heading");
        QTest::addColumn<float>("lengthM");
        // Half of 2000 m is 1000 / 111320 = 0.008983 degrees. Heading 90 moves only the longitude,
        // so the ends are at about 9.991017 and 10.008983.
        QTest::newRow("east at the equator") << 0x0004 << 0.0 << 10.0 << 90.0f << 2000.0f;
        QTest::newRow("north at 50N") << 0x003E << 50.0 << 8.5 << 0.0f << 3000.0f;
        // The one row where the shrinking of longitude degrees shows: the equator has a cosine of
        // 1, and heading 0 has no east-west part. Here d is 0.011229, the latitude offset 0.007940
        // and the longitude offset 0.007940 / 0.7660 = 0.010365, which puts the primary end near
        // -39.99206, 175.010365.
        QTest::newRow("diagonal at 40S") << 0x00CE << -40.0 << 175.0 << 225.0f << 2500.0f;
    }
    void runwayGeometry()
    {
        QFETCH(int, id);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(float, heading);
        QFETCH(float, lengthM);
        Runway r;
        r.id = quint16(id);
        r.lat = lat;
        r.lon = lon;
        r.heading = heading;
        r.lengthM = lengthM;
        r.widthM = 45.0f;
        // A negative surface must come back with its sign.
        r.surface = -2;
        const BglAirport a = readOne({runway(r)});
        QCOMPARE(a.runways.size(), 1);
        const BglRunway& rw = a.runways.first();
        // For the 2000 m row this is 6561.68 and so 6562 ft.
        QCOMPARE(rw.lengthFt, qRound(lengthM * 3.28084));
        QCOMPARE(rw.widthFt, 148); // 147.6378
        QCOMPARE(rw.heading, double(heading));
        QCOMPARE(rw.surface, -2);
        // The stored centre is the encoded one, which differs from the given by rounding only.
        const double d = lengthM * 0.5 / 111320.0;
        const double h = qDegreesToRadians(double(heading));
        const double c = std::cos(qDegreesToRadians(lat));
        QVERIFY(qAbs(rw.primaryLat - (lat - std::cos(h) * d)) < 1e-6);
        QVERIFY(qAbs(rw.primaryLon - (lon - std::sin(h) * d / c)) < 1e-6);
        QVERIFY(qAbs(rw.secondaryLat - (lat + std::cos(h) * d)) < 1e-6);
        QVERIFY(qAbs(rw.secondaryLon - (lon + std::sin(h) * d / c)) < 1e-6);
        // Without an ILS subrecord inside the runway, its ils stays invalid with a frequency of 0.
        QVERIFY(!rw.ils.valid);
        QCOMPARE(rw.ils.frequency, 0.0);
    }

    // ILS subrecords are nested in the runway's own record. When several are large enough the last
    // one wins, so IKLX replaces IOLD, and the undersized one between them does not end the walk.
    void runwayIls()
    {
        Ils first;
        first.ident = QStringLiteral("IOLD");
        first.frequencyHz = 108100000;
        Ils ils;
        ils.ident = QStringLiteral("IKLX");
        ils.region = QStringLiteral("K2");
        ils.lat = 33.95;
        ils.lon = -118.42;
        ils.frequencyHz = 109900000;
        ils.range = 18520.0f;
        Runway r;
        r.primaryNumber = 25;
        r.primaryDesignator = 2;
        // The bytes and the size field are shortened together, so the walk lands exactly on the
        // next ILS. The bglwriter:: prefix is required because this test slot has the same name
        // and hides the writer function.
        QByteArray small = bglwriter::runwayIls(first).left(39);
        putU32(small, 2, 39); // too small for an ILS: skipped
        r.subrecords = {bglwriter::runwayIls(first), small, bglwriter::runwayIls(ils)};
        // A second runway without an ILS checks that the one found for the first does not carry
        // over.
        Runway plain;
        plain.primaryNumber = 7;
        const BglAirport a = readOne({runway(r), runway(plain)});
        QCOMPARE(a.runways.size(), 2);
        const BglIls& read = a.runways.first().ils;
        QVERIFY(read.valid);
        QCOMPARE(read.ident, QStringLiteral("IKLX"));
        QCOMPARE(read.region, QStringLiteral("K2"));
        // The record holds hertz and the result megahertz: 109900000 / 1000000 = 109.9.
        QCOMPARE(read.frequency, 109.9);
        QCOMPARE(read.range, 18520.0);
        QVERIFY(qAbs(read.lat - 33.95) < 1e-6);
        QVERIFY(qAbs(read.lon + 118.42) < 1e-6);
        // An ILS inside a runway leaves magVar at 0, unlike the ILS records of the VOR/ILS
        // section, where it is read.
        QCOMPARE(read.magVar, 0.0);
        QVERIFY(!a.runways.at(1).ils.valid);
    }

    // Frequencies of zero or below are dropped, which leaves four of the six entries, in file
    // order. An empty name does not drop an entry.
    void comFrequencies()
    {
        const BglAirport a = readOne({
            comFrequency(1793, 118700, QStringLiteral("TOWER")),
            comFrequency(1701, 121900, QStringLiteral("GROUND")),
            comFrequency(5, 0, QStringLiteral("ZERO")),
            comFrequency(6, -5, QStringLiteral("NEGATIVE")),
            comFrequency(2, 124350, QString()),
            comFrequency(3, 127000, QStringLiteral("A VERY LONG NAME THAT GOES ON AND ON FOR MORE THAN 48"), 60),
        });
        QCOMPARE(a.comFrequencies.size(), 4);
        // Type 1793 is mapped to 1, while 1701 below comes back unchanged. Simply taking the low
        // byte would be wrong: 1793 is 0x0701 and gives 1, but 1701 is 0x06A5 and would give 165.
        QCOMPARE(a.comFrequencies.at(0).type, 1);
        // Stored in kilohertz, so 118700 / 1000 = 118.7 MHz.
        QCOMPARE(a.comFrequencies.at(0).frequency, 118.7);
        QCOMPARE(a.comFrequencies.at(0).name, QStringLiteral("TOWER"));
        QCOMPARE(a.comFrequencies.at(1).type, 1701);
        QCOMPARE(a.comFrequencies.at(2).name, QString());
        QCOMPARE(a.comFrequencies.at(2).frequency, 124.35);
        // The name has 53 characters, of which the first 48 are kept, so it ends in "MORE TH".
        QCOMPARE(a.comFrequencies.at(3).name,
                 QStringLiteral("A VERY LONG NAME THAT GOES ON AND ON FOR MORE THAN 48").left(48));
    }

    // The first name that is not empty wins, after the blanks around it are trimmed: the empty one
    // is passed over, and "Second" does not replace "First".
    void names()
    {
        const BglAirport a = readOne({airportName(QString()), airportName(QStringLiteral("  First  ")),
                                      airportName(QStringLiteral("Second"))});
        QCOMPARE(a.name, QStringLiteral("First"));
        QCOMPARE(readOne({}).name, QString());
    }

    // Unlike names, a later tower replaces an earlier one, so the position and altitude checked
    // are those of the second.
    void startsAndTower()
    {
        const BglAirport a = readOne({startPosition(3, 47.25, 11.35, 270.0), tower(47.26, 11.34, 12345),
                                      tower(47.27, 11.33, -1500)});
        QCOMPARE(a.starts.size(), 1);
        QCOMPARE(a.starts.first().number, 3);
        QCOMPARE(a.starts.first().heading, 270.0);
        QVERIFY(qAbs(a.starts.first().lat - 47.25) < 1e-6);
        QVERIFY(qAbs(a.starts.first().lon - 11.35) < 1e-6);
        QVERIFY(a.hasTower);
        QVERIFY(qAbs(a.towerLat - 47.27) < 1e-6);
        QVERIFY(qAbs(a.towerLon - 11.33) < 1e-6);
        // -1500 mm give -1.5 m: the altitude keeps its sign and fraction, while the airport
        // elevation is rounded.
        QCOMPARE(a.towerAltM, -1.5);
    }

    // Points, names and paths may each be split over several subrecords, also of different ids.
    // Their entries are appended to one list per kind.
    void taxiNetwork()
    {
        const BglAirport a = readOne({
            taxiPoints({{1, 1.0, 2.0}, {2, 1.1, 2.1}}),
            taxiPoints({{3, 1.2, 2.2}}, 0x00AC),
            taxiNames({QStringLiteral("A"), QStringLiteral("B12345678")}),
            taxiNames({QStringLiteral("C")}),
            taxiPaths({{0, 1, 2, 1, 22.5f}, {1, 0xABC, 0xF3, -1, 15.0f}}),
            taxiPaths({{2, 40000, 5, 0, 30.0f}}, 0x00D4),
        });
        QCOMPARE(a.taxiPoints.size(), 3);
        // The index runs on across subrecords: the only point of the second one gets 2, not 0.
        // Paths refer to points and names by index, so restarting the numbering would link them
        // wrongly.
        QCOMPARE(a.taxiPoints.at(2).index, 2);
        QCOMPARE(a.taxiPoints.at(2).type, 3);
        QVERIFY(qAbs(a.taxiPoints.at(1).lat - 1.1) < 1e-6);
        QVERIFY(qAbs(a.taxiPoints.at(1).lon - 2.1) < 1e-6);
        QCOMPARE(a.taxiNames.size(), 3);
        // Names are cut to eight characters, so the 9 in "B12345678" never is followed by more:
        // the result ends in 7.
        QCOMPARE(a.taxiNames.at(1).name, QStringLiteral("B1234567"));
        QCOMPARE(a.taxiNames.at(2).index, 2);
        QCOMPARE(a.taxiNames.at(2).name, QStringLiteral("C"));
        QCOMPARE(a.taxiPaths.size(), 3);
        QCOMPARE(a.taxiPaths.at(0).endIndex, 1);
        QCOMPARE(a.taxiPaths.at(0).type, 2);
        QCOMPARE(a.taxiPaths.at(0).width, 22.5);
        QCOMPARE(a.taxiPaths.at(1).endIndex, 0xABC);
        // Only the low four bits form the type: 0xF3 & 0x0F = 3.
        QCOMPARE(a.taxiPaths.at(1).type, 3);
        QCOMPARE(a.taxiPaths.at(1).nameIndex, -1);
        QCOMPARE(a.taxiPaths.at(2).startIndex, 2);
        // The end index is read as a signed 16-bit value in this layout, so 40000 becomes 40000 -
        // 65536 = -25536.
        QCOMPARE(a.taxiPaths.at(2).endIndex, int(qint16(40000)));
        QCOMPARE(a.taxiPaths.at(2).width, 30.0);
    }

    // Counts larger than the subrecord read only what lies inside it; counts of 0 or less read nothing.
    void taxiCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("points");
        QTest::newRow("as written") << 3 << 3;
        QTest::newRow("fewer") << 2 << 2;
        QTest::newRow("more than present") << 1000 << 3;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void taxiCounts()
    {
        QFETCH(int, count);
        QFETCH(int, points);
        QByteArray rec = taxiPoints({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
        // The count is the 16-bit field at offset 6. A count of -1 is written as 0xFFFF and must
        // be read as signed: taken as 65535 it would yield all three points instead of none.
        putU16(rec, 6, quint16(count));
        QCOMPARE(readOne({rec}).taxiPoints.size(), points);
    }

    // A parking name is a word chosen by the name code, followed by the number. Codes 4 and 13
    // give GATE, 1 and 40 give RAMP, 9 gives DOCK, and 0 and 63 give the bare number.
    void parkingNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("nameCode");
        QTest::addColumn<QList<QByteArray>>("codes");
        QTest::addColumn<QString>("name");
        const QList<QByteArray> none;
        QTest::newRow("gate") << 0x003D << 4 << none << QStringLiteral("GATE 12");
        QTest::newRow("name code 0") << 0x003D << 0 << none << QStringLiteral("12");
        QTest::newRow("ramp 1") << 0x003D << 1 << none << QStringLiteral("RAMP 12");
        QTest::newRow("dock") << 0x00AD << 9 << none << QStringLiteral("DOCK 12");
        QTest::newRow("gate 13") << 0x00E7 << 13 << none << QStringLiteral("GATE 12");
        QTest::newRow("ramp 40") << 0x003D << 40 << none << QStringLiteral("RAMP 12");
        QTest::newRow("name code 63") << 0x003D << 63 << none << QStringLiteral("12");
        // Airline codes take the place of the word from the name code. Each is padded to four
        // bytes, and the blank is trimmed before they are joined with a comma.
        QTest::newRow("airlines") << 0x003D << 4 << QList<QByteArray>{"ABC ", "XYZ "}
                                  << QStringLiteral("ABC, XYZ 12");
        QTest::newRow("airlines MSFS layout") << 0x00AD << 4 << QList<QByteArray>{"DLH "}
                                              << QStringLiteral("DLH 12");
    }
    void parkingNames()
    {
        QFETCH(int, id);
        QFETCH(int, nameCode);
        QFETCH(QList<QByteArray>, codes);
        QFETCH(QString, name);
        Parking p;
        p.nameCode = nameCode;
        p.type = 5;
        p.number = 12;
        p.heading = 123.5f;
        p.lat = 52.1;
        p.lon = 4.7;
        p.airlineCodes = codes;
        // Entries vary in length with the id and the number of airline codes. This second entry is
        // only read as "RAMP 3" if the step over the first one was computed correctly.
        Parking next;
        next.nameCode = 16;
        next.number = 3;
        const BglAirport a = readOne({parkings({p, next}, quint16(id))});
        QCOMPARE(a.parkings.size(), 2);
        QCOMPARE(a.parkings.first().name, name);
        QCOMPARE(a.parkings.first().type, 5);
        QCOMPARE(a.parkings.first().heading, 123.5);
        QVERIFY(qAbs(a.parkings.first().lat - 52.1) < 1e-6);
        QVERIFY(qAbs(a.parkings.first().lon - 4.7) < 1e-6);
        QCOMPARE(a.parkings.at(1).name, QStringLiteral("RAMP 3"));
    }

    void parkingEntryPastSubrecord()
    {
        Parking p;
        p.nameCode = 4;
        p.number = 1;
        Parking big = p;
        big.number = 2;
        big.airlineCodes = {"AAA ", "BBB "};
        QByteArray rec = parkings({p, big});
        // The second entry claims more airline codes than the subrecord holds: reading stops there.
        const int second = 8 + 36;
        // The entry starts after the 8-byte subrecord head and the 36 bytes of the first entry,
        // and its byte 3 holds the number of codes. 40 codes of four bytes need 160 bytes, but
        // only the 8 bytes of two codes are there.
        rec[second + 3] = char(40);
        const BglAirport a = readOne({rec});
        QCOMPARE(a.parkings.size(), 1);
        QCOMPARE(a.parkings.first().name, QStringLiteral("GATE 1"));
    }

    // A subrecord with an unusable size ends the walk through its airport only. The runway before
    // it is kept and the name after it is lost, but KBBB is still found, because the airport's own
    // size field is intact.
    void brokenSubrecords_data()
    {
        QTest::addColumn<quint32>("size");
        QTest::newRow("size 5") << 5u;
        QTest::newRow("size 0") << 0u;
        QTest::newRow("past the airport") << 4096u;
    }
    void brokenSubrecords()
    {
        QFETCH(quint32, size);
        Runway r;
        r.primaryNumber = 18;
        QByteArray broken = comFrequency(1, 118000, QStringLiteral("X"));
        putU32(broken, 2, size);
        Airport a;
        a.ident = QStringLiteral("KAAA");
        a.subrecords = {runway(r), broken, airportName(QStringLiteral("Lost"))};
        Airport b;
        b.ident = QStringLiteral("KBBB");
        const QList<BglAirport> list = readAirports({airport(a), airport(b)});
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.first().runways.size(), 1);
        QVERIFY(list.first().comFrequencies.isEmpty());
        QVERIFY(list.first().name.isEmpty());
    }

    // A subrecord below its smallest size is skipped and the walk goes on after it.
    void tooSmallSubrecordsAreSkipped()
    {
        Runway r;
        // Data and size field are cut to the same length, so the next subrecord starts where the
        // size says. That is the difference from brokenSubrecords, where the size leads nowhere
        // usable and the walk stops.
        QByteArray smallRunway = runway(r).left(39);
        putU32(smallRunway, 2, 39);
        QByteArray smallTower = tower(1, 1, 1).left(23);
        putU32(smallTower, 2, 23);
        const BglAirport a = readOne({smallRunway, smallTower, airportName(QStringLiteral("Kept"))});
        QVERIFY(a.runways.isEmpty());
        QVERIFY(!a.hasTower);
        QCOMPARE(a.name, QStringLiteral("Kept"));
    }
};

// Provides a main() with a QCoreApplication and no GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_BglAirport)
#include "tst_bglairport.moc"
