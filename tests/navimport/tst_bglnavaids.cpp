/*
 * Checks how the navaid, waypoint and boundary sections are read, from the choice of target list
 * down to the limits and the handling of wrong sizes. A test builds records with the writer and
 * passes them to read(), which lays them out as one section, optionally patches the finished
 * bytes, and returns a reader whose lists are then compared. Tests with two subsections show how
 * far a fault reaches: a bad record size ends its own subsection, while an empty data size ends
 * the section. The caller owns the returned reader and holds it in a QScopedPointer.
 */
#include "bglfile.h"
#include "support/bglwriter.h"

#include <QTest>

#include <functional>

using namespace bglwriter;

// VOR/ILS, NDB, marker, waypoint and boundary sections.
class tst_BglNavaids : public QObject
{
    Q_OBJECT
private:
    // One section of the given type; each inner list is one subsection.
    static BglReader* read(quint32 type, const QList<QList<QByteArray>>& subsections,
                           const std::function<void(FileBuilder&, QByteArray&)>& patch = {})
    {
        FileBuilder f;
        const int s = f.addSection(type);
        for (const QList<QByteArray>& records : subsections)
            f.addSubsection(s, records);
        QByteArray bytes = f.build();
        // The patch runs after build() because only then are the offsets it asks the builder for
        // settled. The default is an empty std::function, which must not be called, so it is
        // tested first.
        if (patch)
            patch(f, bytes);
        auto* reader = new BglReader;
        BglFile file;
        // A failed parse is noted in the reader itself, so a test expecting empty lists can tell a
        // rejected file from one that was read and held nothing, by checking lastError.
        if (!file.parse(*reader, bytes))
            reader->lastError = QStringLiteral("parse failed");
        return reader;
    }

    static VorIls vor(const QString& ident, int type = 1)
    {
        VorIls v;
        v.ident = ident;
        v.type = type;
        return v;
    }

    // A helper named ndb would hide the writer function ndb() inside this class, since class
    // members are found before names from a using directive.
    static Ndb ndbRecord(const QString& ident)
    {
        Ndb n;
        n.ident = ident;
        return n;
    }

private Q_SLOTS:
    // The type decides the list: 3 goes to ilsRecords, while 0, 2 and 4 go to vors. Type 5 and a
    // record without ident are left out, so six records give three VORs and one ILS.
    void vorAndIls()
    {
        VorIls v;
        v.type = 2;
        v.flags = 0x15;
        v.lat = 50.05;
        v.lon = 8.63;
        v.frequencyHz = 113900000;
        v.range = 240000.0f;
        v.magVar = -2.5f;
        v.ident = QStringLiteral("FFM");
        // The copy takes over everything not set below, which is why the ILS is expected to have
        // the same magVar of -2.5.
        VorIls ils = v;
        ils.type = 3;
        ils.ident = QStringLiteral("IFNW");
        ils.region = QStringLiteral("ED");
        ils.frequencyHz = 110500000;
        QScopedPointer<BglReader> r(read(BglVorIlsSection, {{vorIls(v), vorIls(ils), vorIls(vor(QString())),
                                                          vorIls(vor(QStringLiteral("X5"), 5)),
                                                          vorIls(vor(QStringLiteral("V0"), 0)),
                                                          vorIls(vor(QStringLiteral("V4"), 4))}}));
        QVERIFY(r->lastError.isEmpty());
        QCOMPARE(r->vors.size(), 3);
        const BglVor& read = r->vors.first();
        QCOMPARE(read.ident, QStringLiteral("FFM"));
        QCOMPARE(read.flags, 0x15);
        // Stored in hertz: 113900000 / 1000000 = 113.9 MHz.
        QCOMPARE(read.frequency, 113.9);
        QCOMPARE(read.range, 240000.0);
        QCOMPARE(read.magVar, -2.5);
        QVERIFY(qAbs(read.lat - 50.05) < 1e-6);
        QVERIFY(qAbs(read.lon - 8.63) < 1e-6);
        QCOMPARE(r->vors.at(1).ident, QStringLiteral("V0"));
        QCOMPARE(r->vors.at(2).ident, QStringLiteral("V4"));
        QCOMPARE(r->ilsRecords.size(), 1);
        QCOMPARE(r->ilsRecords.first().ident, QStringLiteral("IFNW"));
        QCOMPARE(r->ilsRecords.first().region, QStringLiteral("ED"));
        QCOMPARE(r->ilsRecords.first().frequency, 110.5);
        QCOMPARE(r->ilsRecords.first().magVar, -2.5);
        QVERIFY(r->ilsRecords.first().valid);
    }

    // The limit of 1000 per subsection counts records looked at, not records kept. The 999 skipped
    // ones and LAST use it up, so OVER, the 1001st, is not read; counting only kept records would
    // list both.
    void vorCapCountsSkippedTypes()
    {
        QList<QByteArray> records;
        for (int i = 0; i < 999; ++i)
            records.append(vorIls(vor(QStringLiteral("X"), 5)));
        records.append(vorIls(vor(QStringLiteral("LAST"))));
        records.append(vorIls(vor(QStringLiteral("OVER"))));
        QScopedPointer<BglReader> r(read(BglVorIlsSection, {records}));
        QCOMPARE(r->vors.size(), 1);
        QCOMPARE(r->vors.first().ident, QStringLiteral("LAST"));
    }

    // A size of 39 is too small for this record and ends the subsection, unlike an undersized
    // subrecord in an airport, which is stepped over. LOST is therefore missing, but the next
    // subsection is read as usual.
    void vorRecordSize39EndsSubsection()
    {
        QByteArray small = vorIls(vor(QStringLiteral("BAD")));
        putU32(small, 2, 39);
        QScopedPointer<BglReader> r(read(BglVorIlsSection, {{vorIls(vor(QStringLiteral("OK"))), small,
                                                          vorIls(vor(QStringLiteral("LOST")))},
                                                         {vorIls(vor(QStringLiteral("NEXT")))}}));
        QCOMPARE(r->vors.size(), 2);
        QCOMPARE(r->vors.at(0).ident, QStringLiteral("OK"));
        QCOMPARE(r->vors.at(1).ident, QStringLiteral("NEXT"));
    }

    // The type is signed, so -3 has to survive, and a record without ident is dropped without
    // ending the walk: BK after it is still listed.
    void ndbs()
    {
        Ndb n;
        n.type = -3;
        n.frequency = 350000;
        n.lat = -33.9;
        n.lon = 151.2;
        n.range = 75000.0f;
        n.ident = QStringLiteral("SY");
        n.region = QStringLiteral("YM");
        QScopedPointer<BglReader> r(read(BglNdbSection, {{ndb(n), ndb(ndbRecord(QString())),
                                                       ndb(ndbRecord(QStringLiteral("BK")))}}));
        QCOMPARE(r->ndbs.size(), 2);
        const BglNdb& read = r->ndbs.first();
        QCOMPARE(read.ident, QStringLiteral("SY"));
        QCOMPARE(read.region, QStringLiteral("YM"));
        // NDB frequencies are stored in hertz and returned in kilohertz: 350000 / 1000 = 350.
        QCOMPARE(read.frequency, 350.0);
        QCOMPARE(read.type, -3);
        QCOMPARE(read.range, 75000.0);
        QVERIFY(qAbs(read.lat + 33.9) < 1e-6);
        QVERIFY(qAbs(read.lon - 151.2) < 1e-6);
        QCOMPARE(r->ndbs.at(1).ident, QStringLiteral("BK"));
    }

    // Records are found by their own size fields and bounded by the subsection's data size.
    void ndbWalk_data()
    {
        QTest::addColumn<int>("dataSize");
        QTest::addColumn<int>("secondSize");
        QTest::addColumn<QStringList>("idents");
        // N sits alone in a second subsection, so its presence shows whether the walk went on to
        // the next one.
        QTest::newRow("three of 40 in 120") << 120 << 40 << QStringList{"A", "B", "C", "N"};
        // 80 bytes cover two records of 40, so C lies outside and is not read, although it is
        // present in the file.
        QTest::newRow("data size 80") << 80 << 40 << QStringList{"A", "B", "N"};
        // A data size of zero or less ends the whole section, so even N is missing, while a bad
        // record size in the last rows only ends its subsection.
        QTest::newRow("data size 0 stops the section") << 0 << 40 << QStringList{};
        QTest::newRow("data size negative") << -5 << 40 << QStringList{};
        // B is lost along with C: its size is checked before its content is used.
        QTest::newRow("size field 30") << 120 << 30 << QStringList{"A", "N"};
        QTest::newRow("size field 0") << 120 << 0 << QStringList{"A", "N"};
    }
    void ndbWalk()
    {
        QFETCH(int, dataSize);
        QFETCH(int, secondSize);
        QFETCH(QStringList, idents);
        QByteArray second = ndb(ndbRecord(QStringLiteral("B")));
        putU32(second, 2, quint32(secondSize));
        FileBuilder f;
        const int s = f.addSection(BglNdbSection);
        f.addSubsection(s, {ndb(ndbRecord(QStringLiteral("A"))), second, ndb(ndbRecord(QStringLiteral("C")))});
        // This has to precede build() in the parse call below, which writes the subsection table.
        f.subsection(s, 0).dataSize = dataSize;
        f.addSubsection(s, {ndb(ndbRecord(QStringLiteral("N")))});
        BglFile file;
        BglReader reader;
        QVERIFY(file.parse(reader, f.build()));
        QStringList read;
        for (const BglNdb& n : reader.ndbs)
            read.append(n.ident);
        QCOMPARE(read, idents);
    }

    void markers()
    {
        // With a size of 23 this marker and the valid one after it are lost, so two of the four
        // remain.
        QByteArray broken = marker(2, 0, 0);
        putU32(broken, 2, 23);
        QScopedPointer<BglReader> r(read(BglMarkerSection, {{marker(1, 40.5, -73.8), marker(3, 40.6, -73.7), broken,
                                                          marker(2, 1, 1)}}));
        QCOMPARE(r->markers.size(), 2);
        QCOMPARE(r->markers.at(0).type, 1);
        QCOMPARE(r->markers.at(1).type, 3);
        QVERIFY(qAbs(r->markers.at(0).lat - 40.5) < 1e-6);
        QVERIFY(qAbs(r->markers.at(0).lon + 73.8) < 1e-6);

        QList<QByteArray> many;
        for (int i = 0; i < 501; ++i)
            many.append(marker(1, 0, 0));
        // Markers are limited to 500 per subsection: the 501st is dropped.
        QScopedPointer<BglReader> capped(read(BglMarkerSection, {many}));
        QCOMPARE(capped->markers.size(), 500);
    }

    // Each route entry of a waypoint becomes an airway segment if it has a name and at least one
    // neighbour. Of the four entries, noEnds and noName fail this, so two remain, and the waypoint
    // without ident adds the third.
    void waypointsAndRoutes()
    {
        RouteEntry both;
        both.routeType = 3;
        both.name = QStringLiteral("UL607");
        both.nextType = 2;
        both.nextIdent = QStringLiteral("NEXT1");
        both.nextRegion = QStringLiteral("ED");
        both.nextAltitude = 0x12345678;
        both.prevType = 5;
        both.prevIdent = QStringLiteral("PREV");
        both.prevRegion = QStringLiteral("LF");
        both.prevAltitude = 0xFFFFFFFF;
        RouteEntry prevOnly;
        prevOnly.name = QStringLiteral("T161");
        prevOnly.prevIdent = QStringLiteral("ABC");
        RouteEntry noEnds;
        noEnds.name = QStringLiteral("Y1");
        RouteEntry noName;
        noName.nextIdent = QStringLiteral("XYZ");

        Waypoint w;
        w.type = 4;
        w.lat = 49.5;
        w.lon = 7.25;
        w.ident = QStringLiteral("ANEKI");
        w.region = QStringLiteral("ED");
        w.routes = {both, prevOnly, noEnds, noName};
        Waypoint anonymous;
        anonymous.routes = {prevOnly};
        // Route entries are only read from records above 60 bytes, so the record has to be at
        // least 61 bytes long for its route to count.
        anonymous.minimumSize = 61;
        QScopedPointer<BglReader> r(read(BglWaypointSection, {{waypoint(w), waypoint(anonymous)}}));
        QCOMPARE(r->waypoints.size(), 1);
        const BglWaypoint& wp = r->waypoints.first();
        QCOMPARE(wp.ident, QStringLiteral("ANEKI"));
        QCOMPARE(wp.region, QStringLiteral("ED"));
        QCOMPARE(wp.type, 4);
        QVERIFY(qAbs(wp.lat - 49.5) < 1e-6);
        QVERIFY(qAbs(wp.lon - 7.25) < 1e-6);

        QCOMPARE(r->airwaySegments.size(), 3);
        const BglAirwaySegment& s = r->airwaySegments.first();
        QCOMPARE(s.routeType, 3);
        QCOMPARE(s.routeName, QStringLiteral("UL607"));
        QCOMPARE(s.nextType, 2);
        QCOMPARE(s.nextIdent, QStringLiteral("NEXT1"));
        QCOMPARE(s.nextRegion, QStringLiteral("ED"));
        // The altitudes are passed on as raw unsigned 32-bit values, without conversion.
        // 0xFFFFFFFF below would show up as -1 if they were signed.
        QCOMPARE(s.nextAltitude, 0x12345678u);
        QCOMPARE(s.prevType, 5);
        QCOMPARE(s.prevIdent, QStringLiteral("PREV"));
        QCOMPARE(s.prevRegion, QStringLiteral("LF"));
        QCOMPARE(s.prevAltitude, 0xFFFFFFFFu);
        QCOMPARE(s.waypointIdent, QStringLiteral("ANEKI"));
        // A segment carries a copy of its waypoint's decoded position, so the two must be equal
        // without a tolerance.
        QCOMPARE(s.lat, wp.lat);
        QCOMPARE(s.lon, wp.lon);
        QCOMPARE(r->airwaySegments.at(1).routeName, QStringLiteral("T161"));
        QCOMPARE(r->airwaySegments.at(1).nextIdent, QString());
        // A waypoint without ident is not listed, but its routes are.
        QCOMPARE(r->airwaySegments.at(2).waypointIdent, QString());
        QCOMPARE(r->airwaySegments.at(2).prevIdent, QStringLiteral("ABC"));
    }

    // The limit concerns only the routes: at 60 bytes the waypoint itself is still listed, but its
    // route entry is ignored.
    void routeEntriesNeedRecordAbove60_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("segments");
        QTest::newRow("size 60") << 60 << 0;
        QTest::newRow("size 61") << 61 << 1;
    }
    void routeEntriesNeedRecordAbove60()
    {
        QFETCH(int, size);
        QFETCH(int, segments);
        RouteEntry e;
        e.name = QStringLiteral("A1");
        e.nextIdent = QStringLiteral("N");
        Waypoint w;
        w.ident = QStringLiteral("W");
        w.routes = {e};
        QByteArray rec = waypoint(w);
        // Pads with zero bytes or cuts so that the data is exactly as long as the size field says,
        // which keeps the size the only thing under test.
        rec.resize(size, '\0');
        putU32(rec, 2, quint32(size));
        QScopedPointer<BglReader> r(read(BglWaypointSection, {{rec}}));
        QCOMPARE(r->waypoints.size(), 1);
        QCOMPARE(r->airwaySegments.size(), segments);
    }

    void routeEntriesInsideRecordOnly()
    {
        RouteEntry e;
        e.name = QStringLiteral("A1");
        e.nextIdent = QStringLiteral("N");
        Waypoint w;
        w.ident = QStringLiteral("W");
        w.routes = {e, e, e};
        QByteArray rec = waypoint(w);
        // The record claims three entries but is only long enough for two.
        rec.truncate(28 + 66);
        putU32(rec, 2, quint32(rec.size()));
        QScopedPointer<BglReader> r(read(BglWaypointSection, {{rec, waypoint(w)}}));
        QCOMPARE(r->waypoints.size(), 2);
        // Two entries from the shortened record and three from the intact one. The second waypoint
        // also shows that the walk goes on after the shortened record.
        QCOMPARE(r->airwaySegments.size(), 5);
    }

    void brokenWaypointRecord()
    {
        Waypoint w;
        w.ident = QStringLiteral("ONE");
        QByteArray small = waypoint(w);
        // The size of 27 is below what a waypoint needs and ends the subsection, so TWO is not
        // reached and only ONE is listed.
        putU32(small, 2, 27);
        Waypoint two = w;
        two.ident = QStringLiteral("TWO");
        QScopedPointer<BglReader> r(read(BglWaypointSection, {{waypoint(w), small, waypoint(two)}}));
        QCOMPARE(r->waypoints.size(), 1);
    }

    void boundaries()
    {
        // Points of type 3 are left out, so the one at 99, 99 must not appear in the ring.
        const QByteArray first = boundaryPoints({{1, 10.0, 20.0}, {3, 99.0, 99.0}, {2, 10.5, 20.5}});
        const QByteArray second = boundaryPoints({{0, 11.0, 21.0}});
        // A boundary whose points are all left out has no ring and is not listed. The marker after
        // it in the subsection has a foreign id and adds nothing either.
        const QByteArray onlyType3 = boundaryPoints({{3, 1.0, 1.0}});
        QScopedPointer<BglReader> r(read(BglBoundarySection,
                                         {{boundary(0x0020, 7, 304800, 3048000, {first, second}),
                                           boundary(0x0020, 1, 0, 0, {onlyType3}),
                                           marker(1, 0, 0)},
                                          {boundary(0x0107, 4, -1000, 1000, {second})}}));
        // Ids 0x0020 and 0x0107 are both read as boundaries, one from each subsection.
        QCOMPARE(r->boundaries.size(), 2);
        const BglBoundary& b = r->boundaries.first();
        QCOMPARE(b.type, 7);
        // Altitudes go from millimetres to feet without rounding: 304800 mm are 304.8 m, or about
        // 1000 ft.
        QCOMPARE(b.bottomAltFt, 304.8 * 3.28084);
        QCOMPARE(b.topAltFt, 3048.0 * 3.28084);
        // The point blocks of a boundary are joined into one ring in file order: two points remain
        // from the first block and one comes from the second. In each point x is the latitude and
        // y the longitude.
        QCOMPARE(b.rings.size(), 1);
        QCOMPARE(b.rings.first().size(), 3);
        QVERIFY(qAbs(b.rings.first().at(0).x() - 10.0) < 1e-6);
        QVERIFY(qAbs(b.rings.first().at(0).y() - 20.0) < 1e-6);
        QVERIFY(qAbs(b.rings.first().at(1).x() - 10.5) < 1e-6);
        QVERIFY(qAbs(b.rings.first().at(2).y() - 21.0) < 1e-6);
        const BglBoundary& c = r->boundaries.at(1);
        QCOMPARE(c.type, 4);
        QCOMPARE(c.bottomAltFt, -3.28084);
        QCOMPARE(c.rings.first().size(), 1);
    }

    // The damage ranges from a record's own fields to the tables that lead to it. In each row the
    // file still parses without an error, and only the number of boundaries changes.
    void brokenBoundaries_data()
    {
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("boundaries");
        QTest::newRow("intact") << 0 << 2;
        QTest::newRow("first record size 5") << 1 << 0;
        QTest::newRow("nested size 5") << 2 << 1;
        QTest::newRow("point count beyond record") << 3 << 2;
        QTest::newRow("table offset 0") << 4 << 0;
        QTest::newRow("all data sizes 0") << 5 << 0;
        QTest::newRow("table size 0") << 6 << 0;
    }
    void brokenBoundaries()
    {
        QFETCH(int, patch);
        QFETCH(int, boundaries);
        const QByteArray points = boundaryPoints({{1, 1.0, 1.0}, {1, 2.0, 2.0}});
        QScopedPointer<BglReader> r(read(
            BglBoundarySection,
            {{boundary(0x0020, 1, 0, 0, {points}), boundary(0x0020, 2, 0, 0, {points})}},
            [patch](FileBuilder& f, QByteArray& bytes) {
                // data is where the first boundary record begins and table where the section's
                // subsection table begins. Both are offsets into the finished bytes.
                const qint64 data = f.dataOffset(0, 0);
                const qint64 table = f.tableOffset(0);
                switch (patch) {
                case 1:
                    // The size field of the first record is at offset 2. Its wrong value hides
                    // where the second record starts, so both are lost.
                    putU32(bytes, data + 2, 5);
                    break;
                case 2:
                    // The nested point block starts 32 bytes into the boundary. Its bad size
                    // leaves the first boundary without points and so unlisted, but the outer size
                    // is intact and the second boundary is still found.
                    putU32(bytes, data + 32 + 2, 5);
                    break;
                case 3:
                    // The block claims 500 points and holds two. Reading stops at its end, so both
                    // boundaries keep their points and stay listed.
                    putU16(bytes, data + 32 + 6, 500);
                    break;
                case 4:
                    // In the section entry, the offset of the subsection table is at 12 and its
                    // size at 16. With either at zero no subsection can be reached.
                    putU32(bytes, f.sectionEntryOffset(0) + 12, 0);
                    break;
                case 5:
                    // Offset 12 of the table entry is the data size. Zero ends the section before
                    // any record is read.
                    putU32(bytes, table + 12, 0);
                    break;
                case 6:
                    putU32(bytes, f.sectionEntryOffset(0) + 16, 0);
                    break;
                default:
                    break;
                }
            }));
        QVERIFY(r->lastError.isEmpty());
        QCOMPARE(r->boundaries.size(), boundaries);
    }
};

QTEST_GUILESS_MAIN(tst_BglNavaids)
#include "tst_bglnavaids.moc"
