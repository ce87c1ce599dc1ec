/*
 * Builds small airport files in memory, runs them through BglReader and checks the SID, STAR and
 * approach records and legs that come out. A test assembles nested sub-records with the bglwriter
 * helpers, read() wraps them in one airport and parses the bytes, and the checks then look at
 * copies of the reader's two lists. Order carries the meaning: legs are compared by position, and
 * their seq values run on from one nested record to the next. Several tests patch size or count
 * fields in finished records to pin down where the reader stops, skips or carries on.
 */
#include "bglfile.h"
#include "support/bglwriter.h"

#include <QTest>

using namespace bglwriter;

// SIDs, STARs and approaches inside airport records.
class tst_BglProcedures : public QObject
{
    Q_OBJECT
private:
    // Holds copies of the two reader lists, so they outlive the BglReader that is local to read().
    struct Result
    {
        QList<BglProcedure> procedures;
        QList<BglProcedureLeg> legs;
    };

    // Puts the sub-records, in the given order, into one EDDF airport in a single section and
    // parses the built bytes. A failed parse gives two empty lists, so a test must check the size
    // before it calls first() or at().
    static Result read(const QList<QByteArray>& subrecords)
    {
        Airport a;
        a.ident = QStringLiteral("EDDF");
        a.subrecords = subrecords;
        FileBuilder f;
        f.addSubsection(f.addSection(BglAirportSection), {airport(a)});
        BglFile file;
        BglReader reader;
        if (!file.parse(reader, f.build()))
            return {};
        return {reader.procedures, reader.procedureLegs};
    }

    static QList<Leg> legs(const QStringList& fixes)
    {
        QList<Leg> list;
        for (const QString& fix : fixes)
            list.append(leg(fix));
        return list;
    }

    static QStringList fixes(const QList<BglProcedureLeg>& legs)
    {
        QStringList list;
        for (const BglProcedureLeg& l : legs)
            list.append(l.fixIdent);
        return list;
    }

    // Lets a test compare the whole numbering at once, so a gap left by a dropped leg shows up as
    // well as a wrong order.
    static QList<int> seqs(const QList<BglProcedureLeg>& legs)
    {
        QList<int> list;
        for (const BglProcedureLeg& l : legs)
            list.append(l.seq);
        return list;
    }

    // Names the leg layouts by the fields they carry. SidStar has all compared fields, Approach
    // lacks altitudeDescriptor and speedLimit, and ApproachTransition also lacks fixType,
    // fixRegion and altitude2.
    enum class Layout { SidStar, Approach, ApproachTransition };

    // The fields a leg layout carries come back as written; the others stay 0 or empty.
    static void compareLeg(const BglProcedureLeg& read, const Leg& written, Layout layout)
    {
        // The two flags nest: sidStar implies full. For Approach, full is true and sidStar false,
        // so altitude2 must match the written value while speedLimit must be 0.
        const bool sidStar = layout == Layout::SidStar;
        const bool full = layout != Layout::ApproachTransition;
        QCOMPARE(read.fixIdent, written.fixIdent);
        QCOMPARE(read.legType, written.legType);
        QCOMPARE(read.turnDirection, written.turnDirection);
        QCOMPARE(read.flyover, written.flyover);
        QCOMPARE(read.course, written.course);
        QCOMPARE(read.distanceOrTime, written.distanceOrTime);
        QCOMPARE(read.altitude1, written.altitude1);
        QCOMPARE(read.fixType, full ? written.fixType : 0);
        QCOMPARE(read.fixRegion, full ? written.fixRegion : QString());
        // QCOMPARE on floats is fuzzy, but its tolerance scales with the smaller operand, so an
        // expected 0.0f matches nothing but zero.
        QCOMPARE(read.altitude2, full ? written.altitude2 : 0.0f);
        QCOMPARE(read.altitudeDescriptor, sidStar ? written.altitudeDescriptor : 0);
        QCOMPARE(read.speedLimit, sidStar ? written.speedLimit : 0.0f);
    }

private Q_SLOTS:
    // Checks a SID with a three-leg common route followed by a two-leg runway transition,
    // including the fields of its first leg.
    void sidWithRunwayTransition()
    {
        Leg first = leg(QStringLiteral("DF001"), 14);
        // The numeric fields get values that differ from each other and from 0, so a reader that
        // swaps two fields or leaves one out fails in compareLeg.
        first.altitudeDescriptor = 2;
        first.turnDirection = 3;
        first.flyover = true;
        first.fixType = 9;
        first.fixRegion = QStringLiteral("ED");
        first.course = 249.5f;
        first.distanceOrTime = 5.5f;
        first.altitude1 = 1500.0f;
        first.altitude2 = 5000.0f;
        first.speedLimit = 210.0f;
        // Runway number 27 with designator code 2 must come back as 27R. The empty string makes a
        // leg without a fix.
        const Result r = read({sidStar(true, QStringLiteral("ANEK1L"),
                                       {commonRoute({first, leg(QStringLiteral("DF002")), leg(QStringLiteral("DF003"))}),
                                        runwayTransition(27, 2, legRecord(legs({QStringLiteral("RW1"), QString()})))})});
        QCOMPARE(r.procedures.size(), 1);
        QCOMPARE(r.procedures.first().airportIdent, QStringLiteral("EDDF"));
        QCOMPARE(r.procedures.first().name, QStringLiteral("ANEK1L"));
        QCOMPARE(r.procedures.first().type, QStringLiteral("SID"));
        QCOMPARE(r.procedures.first().suffix, quint8('D'));
        // The numbering starts at 0 and does not restart at the runway transition: the common
        // route takes 0 to 2 and the transition 3 and 4.
        QCOMPARE(seqs(r.legs), (QList<int>{0, 1, 2, 3, 4}));
        // Legs without a fix are kept in SIDs and STARs.
        QCOMPARE(fixes(r.legs), (QStringList{"DF001", "DF002", "DF003", "RW1", ""}));
        // Index 2 is the last common-route leg and index 3 the first transition leg, so these
        // checks catch a runway that leaks backwards or is set too late.
        QCOMPARE(r.legs.at(2).runway, QString());
        QCOMPARE(r.legs.at(3).runway, QStringLiteral("27R"));
        QCOMPARE(r.legs.at(4).runway, QStringLiteral("27R"));
        const BglProcedureLeg& l = r.legs.first();
        QCOMPARE(l.airportIdent, QStringLiteral("EDDF"));
        QCOMPARE(l.procedureName, QStringLiteral("ANEK1L"));
        QCOMPARE(l.procedureType, QStringLiteral("SID"));
        compareLeg(l, first, Layout::SidStar);
        // A failing QCOMPARE inside compareLeg returns from that helper and not from the test, so
        // the failure has to be picked up here to stop the test.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(l.transition.isEmpty());
    }

    // The designator letter comes from the low three bits of the code: 0xF9 is binary 11111001,
    // whose low bits give 1 and so L. Codes 0 and 7 add no letter, and the runway number is not
    // padded, so 9 stays "9".
    void runwayTransitionDesignators_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("runway");
        QTest::newRow("none") << 0 << QStringLiteral("9");
        QTest::newRow("L") << 1 << QStringLiteral("9L");
        QTest::newRow("W") << 4 << QStringLiteral("9W");
        QTest::newRow("B") << 6 << QStringLiteral("9B");
        QTest::newRow("7") << 7 << QStringLiteral("9");
        QTest::newRow("high bits ignored") << 0xF9 << QStringLiteral("9L");
    }
    void runwayTransitionDesignators()
    {
        QFETCH(int, code);
        QFETCH(QString, runway);
        const Result r = read({sidStar(false, QStringLiteral("STAR1"),
                                       {runwayTransition(9, code, legRecord(legs({QStringLiteral("FIX")})))})});
        QCOMPARE(r.legs.size(), 1);
        QCOMPARE(r.legs.first().runway, runway);
        QCOMPARE(r.legs.first().procedureType, QStringLiteral("STAR"));
    }

    // The transition is named after the fix at its outer end. Its legs are XYZ, MID, ABC, so a SID
    // takes the last fix, ABC, and a STAR the first, XYZ. Both record ids must behave alike.
    void enrouteTransitionNames_data()
    {
        QTest::addColumn<bool>("sid");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("transition");
        QTest::newRow("SID 0x0047") << true << 0x0047 << QStringLiteral("ABC");
        QTest::newRow("SID 0x004A") << true << 0x004A << QStringLiteral("ABC");
        QTest::newRow("STAR 0x0047") << false << 0x0047 << QStringLiteral("XYZ");
        QTest::newRow("STAR 0x004A") << false << 0x004A << QStringLiteral("XYZ");
    }
    void enrouteTransitionNames()
    {
        QFETCH(bool, sid);
        QFETCH(int, id);
        QFETCH(QString, transition);
        const Result r = read({sidStar(sid, QStringLiteral("P1"),
                                       {commonRoute(legs({QStringLiteral("C1")})),
                                        enrouteTransition(legRecord(legs({"XYZ", "MID", "ABC"})), quint16(id))})});
        // SIDs and STARs get their suffix from the direction flag: D for a departure, A for an
        // arrival.
        QCOMPARE(r.procedures.first().suffix, quint8(sid ? 'D' : 'A'));
        QCOMPARE(seqs(r.legs), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(r.legs.first().transition, QString());
        // Index 0 is the common-route leg C1, so the transition legs are 1 to 3. All three carry
        // the name, although it comes from just one of them.
        for (int i = 1; i < 4; ++i)
            QCOMPARE(r.legs.at(i).transition, transition);
    }

    // The second number in a row name is the leg size in bytes for that record id. It is only a
    // label; the test takes the size from sidStarLegSize().
    void legSizes_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("0x00E4 60") << 0x00E4;
        QTest::newRow("0x00E6 60") << 0x00E6;
        QTest::newRow("0x00EF 68") << 0x00EF;
        QTest::newRow("0x00F1 68") << 0x00F1;
        QTest::newRow("0x00F7 72") << 0x00F7;
        QTest::newRow("0x00F9 72") << 0x00F9;
        QTest::newRow("0x0100 52") << 0x0100;
    }
    void legSizes()
    {
        QFETCH(int, id);
        const QByteArray record = legRecord(legs({"ONE", "TWO", "THREE"}), quint16(id));
        // Checks the writer before the reader: 8 header bytes plus three legs, so 164 bytes for a
        // 52-byte leg. If the writer ignored the id, the read below would prove nothing about leg
        // sizes.
        QCOMPARE(record.size(), 8 + 3 * sidStarLegSize(quint16(id)));
        const Result r = read({sidStar(true, QStringLiteral("S"), {runwayTransition(1, 0, record)})});
        // Three legs are needed because the first is found even with a wrong leg size; the second
        // and third are not.
        QCOMPARE(fixes(r.legs), (QStringList{"ONE", "TWO", "THREE"}));
    }

    void brokenSidStarNesting()
    {
        // A common route whose count runs past its record reads on as long as the legs lie in the
        // procedure; a leg record reaching past the procedure is not read; a broken nested header
        // ends the procedure's nested records.
        QByteArray route = commonRoute(legs({"A1"}));
        // Offset 6 holds the leg count. It now claims 100 legs where one was written.
        putU16(route, 6, 100);
        QByteArray tooLong = legRecord(legs({"B1"}));
        // Offset 2 holds the 32-bit record size. 4000 bytes reach far beyond the procedure built
        // below.
        putU32(tooLong, 2, 4000);
        QByteArray broken = commonRoute(legs({"C1"}));
        // A size of 5 is less than the 6 bytes that the id and the size field take up themselves,
        // so no next record can be found from it.
        putU32(broken, 2, 5);
        // D1 stands behind the broken record to show that the nested walk ends there. The empty
        // STAR behind the SID shows that the airport's own walk goes on regardless.
        const Result r = read({sidStar(true, QStringLiteral("S1"),
                                       {route, runwayTransition(1, 1, tooLong), broken,
                                        commonRoute(legs({"D1"}))}),
                               sidStar(false, QStringLiteral("EMPTY"), {})});
        QCOMPARE(r.procedures.size(), 2);
        QCOMPARE(r.procedures.at(1).name, QStringLiteral("EMPTY"));
        // Leg 1 is A1; leg 2 starts inside the runway transition, whose bytes are read as legs.
        QVERIFY(!r.legs.isEmpty());
        // The number of legs is left open, because transition bytes read as legs give idents that
        // are not worth fixing in a test.
        QCOMPARE(r.legs.first().fixIdent, QStringLiteral("A1"));
        QVERIFY(!fixes(r.legs).contains(QStringLiteral("D1")));
        // The legs read past the route must still belong to S1 and not to the procedure that
        // follows it.
        for (const BglProcedureLeg& l : r.legs)
            QCOMPARE(l.procedureName, QStringLiteral("S1"));
    }

    // The type text is a prefix and the approach type: D_ for suffix D, A_ for any other suffix
    // here, including Z and 0. Types 0 and 12 have no name and appear as their number. The
    // procedure name is the type without the prefix, a dash and the runway, so type 4 on runway 27
    // with designator 2 gives ILS-27R.
    void approachTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("suffix");
        QTest::addColumn<int>("runwayNumber");
        QTest::addColumn<int>("designator");
        QTest::addColumn<QString>("fix");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("runway");
        // QTest stores plain char literals streamed into a row as QString, so they fit the QString
        // columns.
        QTest::newRow("ILS suffix D") << 4 << int('D') << 27 << 0 << QString() << "D_ILS" << "ILS-27" << "27";
        QTest::newRow("ILS suffix Z") << 4 << int('Z') << 27 << 2 << QString() << "A_ILS" << "ILS-27R" << "27R";
        QTest::newRow("type 0") << 0 << 0 << 9 << 3 << QString() << "A_0" << "0-9C" << "9C";
        QTest::newRow("type 12") << 12 << int('A') << 9 << 4 << QString() << "A_12" << "12-9W" << "9W";
        QTest::newRow("RNAV 9L") << 10 << 0 << 9 << 1 << QString() << "A_RNAV" << "RNAV-9L" << "9L";
        // Without a runway number the designator is dropped too: the name ends in the bare dash
        // and the runway stays empty rather than "L".
        QTest::newRow("RNAV no runway") << 10 << 0 << 0 << 1 << QString() << "A_RNAV" << "RNAV-" << "";
        QTest::newRow("designator 5") << 2 << 0 << 18 << 5 << QString() << "A_VOR" << "VOR-18" << "18";
        // With runway number 0 and a fix given, the fix alone becomes the name, without type or
        // dash.
        QTest::newRow("GPS named by fix") << 1 << 0 << 0 << 0 << "FAF01" << "A_GPS" << "FAF01" << "";
        QTest::newRow("LOC_BC") << 11 << int('D') << 5 << 0 << QString() << "D_LOC_BC" << "LOC_BC-5" << "5";
        QTest::newRow("VOR_DME") << 8 << 0 << 1 << 0 << QString() << "A_VOR_DME" << "VOR_DME-1" << "1";
    }
    void approachTypes()
    {
        QFETCH(int, type);
        QFETCH(int, suffix);
        QFETCH(int, runwayNumber);
        QFETCH(int, designator);
        QFETCH(QString, fix);
        QFETCH(QString, typeText);
        QFETCH(QString, name);
        QFETCH(QString, runway);
        Approach a;
        a.type = type;
        a.suffix = quint8(suffix);
        a.runwayNumber = runwayNumber;
        a.designator = designator;
        a.fixIdent = fix;
        // One leg is enough to show that the leg repeats the runway, name and type of its
        // procedure.
        a.legCount = 1;
        a.nested = {approachLegs(0x002D, legs({QStringLiteral("FF")}))};
        const Result r = read({approach(a)});
        QCOMPARE(r.procedures.size(), 1);
        QCOMPARE(r.procedures.first().type, typeText);
        QCOMPARE(r.procedures.first().name, name);
        // The suffix byte is kept as written, even where the type text reduces it to A_, so Z can
        // still be told from 0.
        QCOMPARE(r.procedures.first().suffix, quint8(suffix));
        QCOMPARE(r.legs.size(), 1);
        QCOMPARE(r.legs.first().runway, runway);
        QCOMPARE(r.legs.first().procedureName, name);
        QCOMPARE(r.legs.first().procedureType, typeText);
    }

    // Mixes final, missed and transition legs in one approach to check their order, numbering and
    // transition names.
    void approachLegsAndTransitions()
    {
        Leg full = leg(QStringLiteral("FAF"), 3);
        full.turnDirection = 2;
        full.flyover = true;
        full.fixType = 5;
        full.fixRegion = QStringLiteral("ED");
        full.course = 70.0f;
        full.distanceOrTime = 4.2f;
        full.altitude1 = 2000.0f;
        full.altitude2 = 3000.0f;
        // Copies the fully filled leg, so the fields a transition layout does not carry were set
        // to non-zero values before writing and must still read as 0.
        Leg transitionLeg = full;
        transitionLeg.fixIdent = QStringLiteral("TR2");

        Approach a;
        a.type = 4;
        a.runwayNumber = 25;
        a.designator = 1;
        // The count of 3 applies to both 0x002D records below. The second holds a single leg, so
        // it gives AGAIN and nothing more.
        a.legCount = 3;
        a.missedLegCount = 1;
        a.nested = {
            approachLegs(0x002D, {leg(QStringLiteral("IF1")), leg(QString()), full}),
            approachLegs(0x002E, legs({QStringLiteral("MAP")})),
            approachTransition(QStringLiteral("TRANS")),
            approachLegs(0x002F, {leg(QStringLiteral("TR1")), transitionLeg}),
            approachLegs(0x002D, legs({QStringLiteral("AGAIN")})),
        };
        const Result r = read({approach(a)});
        // Unlike SIDs and STARs, approaches drop a leg without a fix, so six of the seven written
        // legs come back.
        QCOMPARE(fixes(r.legs), (QStringList{"IF1", "FAF", "MAP", "TR1", "TR2", "AGAIN"}));
        // The leg without a fix uses up seq 2.
        QCOMPARE(seqs(r.legs), (QList<int>{1, 3, 4, 5, 6, 7}));
        // The runway belongs to the approach, so missed and transition legs carry it as well.
        for (const BglProcedureLeg& l : r.legs)
            QCOMPARE(l.runway, QStringLiteral("25L"));
        QCOMPARE(r.legs.at(1).transition, QString());
        QCOMPARE(r.legs.at(3).transition, QStringLiteral("TRANS"));
        // A transition name stays in force until it is replaced: AGAIN comes from a 0x002D record,
        // yet it follows the transition and keeps TRANS.
        QCOMPARE(r.legs.at(5).transition, QStringLiteral("TRANS"));

        compareLeg(r.legs.at(1), full, Layout::Approach);
        QVERIFY(!QTest::currentTestFailed());
        compareLeg(r.legs.at(4), transitionLeg, Layout::ApproachTransition);
        QVERIFY(!QTest::currentTestFailed());
    }

    // The leg counts of the approach and the room in the record both limit what is read. With 200
    // and 1, the first record ends after A1 and A2, while the missed record gives M1 and leaves
    // out M2.
    void approachLegCounts_data()
    {
        QTest::addColumn<int>("legCount");
        QTest::addColumn<int>("missedCount");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("count 0 adds nothing") << 0 << 0 << QStringList{};
        QTest::newRow("fewer than present") << 1 << 0 << QStringList{"A1"};
        QTest::newRow("more than present") << 200 << 1 << QStringList{"A1", "A2", "M1"};
    }
    void approachLegCounts()
    {
        QFETCH(int, legCount);
        QFETCH(int, missedCount);
        QFETCH(QStringList, expected);
        Approach a;
        a.type = 1;
        a.legCount = legCount;
        a.missedLegCount = missedCount;
        a.nested = {approachLegs(0x002D, legs({"A1", "A2"})), approachLegs(0x002E, legs({"M1", "M2"}))};
        QCOMPARE(fixes(read({approach(a)}).legs), expected);
    }

    void transitionLegCountFromSize()
    {
        Approach a;
        a.type = 1;
        QByteArray legsRecord = approachLegs(0x002F, legs({"T1", "T2", "T3"}));
        // Size 94 holds two legs, whatever else follows.
        putU32(legsRecord, 2, 94);
        // The bytes are cut to match the patched size, so the next record starts right behind
        // them. T3 is lost in the cut.
        a.nested = {legsRecord.left(94), approachLegs(0x002D, legs({"X"}))};
        a.legCount = 1;
        const Result r = read({approach(a)});
        // Two transition legs come back although legCount is 1, so that count limits the 0x002D
        // record and not the transition legs.
        QCOMPARE(fixes(r.legs), (QStringList{"T1", "T2", "X"}));
        QCOMPARE(seqs(r.legs), (QList<int>{1, 2, 3}));
    }

    // Records too short for their kind are stepped over by their own size, and the records behind
    // them are still read.
    void smallApproachRecords()
    {
        Approach a;
        a.type = 2;
        a.legCount = 1;
        QByteArray small = approachLegs(0x002D, legs({"A1"}));
        small = small.left(49);
        // The size field is set to the cut length. With the old size, the walk would jump into the
        // middle of the next record.
        putU32(small, 2, 49);
        QByteArray smallTransition = approachTransition(QStringLiteral("TX"));
        smallTransition = smallTransition.left(19);
        putU32(smallTransition, 2, 19);
        a.nested = {small, smallTransition, approachLegs(0x002D, legs({"A2"}))};
        const Result r = read({approach(a)});
        QCOMPARE(fixes(r.legs), QStringList{"A2"});
        // The short transition record must not leave its name TX behind for later legs.
        QCOMPARE(r.legs.first().transition, QString());

        // The same applies one level up: an approach record of 25 bytes gives no procedure,
        // whatever was nested in it.
        QByteArray tooSmall = approach(a).left(25);
        putU32(tooSmall, 2, 25);
        QVERIFY(read({tooSmall}).procedures.isEmpty());
    }
};

// Generates a main() without a GUI that runs the private slots and feeds a slot from the function
// of the same name ending in _data. The moc output is included below because the Q_OBJECT class
// lives in a .cpp file.
QTEST_GUILESS_MAIN(tst_BglProcedures)
#include "tst_bglprocedures.moc"
