/*
 * Checks how BglReader gets from raw bytes to records: the file header, the section and subsection
 * tables, the ident and string decoders, and the merging of two readers. The framing tests build a
 * valid file or a bare header, overwrite single table fields at known offsets and compare what is
 * still read. A reader is often used for several parses in a row, because records are replaced by
 * each parse while section types pile up. Damage in a table costs only the records behind it,
 * whereas a bad header fails the whole parse.
 */
#include "bglfile.h"
#include "support/bglwriter.h"

#include <QTest>
#include <QtEndian>

using namespace bglwriter;

// File framing, section and subsection tables, value encodings and merging.
class tst_BglReader : public QObject
{
    Q_OBJECT
private:
    // Makes a zero-filled header with just the magic number at offset 2 and the section count at
    // offset 20. The size can be one byte short to test the minimum, or larger to leave room for
    // 20-byte section entries behind the 56 header bytes. It must be at least 24 for the count to
    // fit.
    static QByteArray header(quint32 sectionCount, int size = 56)
    {
        QByteArray data(size, '\0');
        putU16(data, 2, 0x1992);
        putU32(data, 20, sectionCount);
        return data;
    }

    // Makes the smallest useful file: one section, one subsection and one airport, told apart by
    // its ident.
    static QByteArray oneAirportFile(const QString& ident)
    {
        FileBuilder f;
        const int s = f.addSection(BglAirportSection);
        Airport a;
        a.ident = ident;
        f.addSubsection(s, {airport(a)});
        return f.build();
    }

private Q_SLOTS:
    void fileErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // %1 = path

        // One byte below the 56-byte minimum; acceptedFraming shows that exactly 56 bytes pass.
        QTest::newRow("55 bytes") << header(0, 55) << QStringLiteral("File too small: %1");
        QByteArray badMagic = header(0);
        putU16(badMagic, 2, 0x1993);
        QTest::newRow("bad magic") << badMagic << QStringLiteral("Not a BGL file (bad magic): %1");
        QTest::newRow("101 sections") << header(101) << QStringLiteral("Too many sections (101): %1");
        // The count has to be treated as unsigned. As a signed value it would be -1, pass an upper
        // limit and show up wrongly in the message.
        QTest::newRow("4294967295 sections")
            << header(0xFFFFFFFFu) << QStringLiteral("Too many sections (4294967295): %1");
        // Room for one section entry, whose type is its first field. Type 201 in first place
        // rejects the file without an error text, hence the empty expectation.
        QByteArray firstType = header(1, 56 + 20);
        putU32(firstType, 56, 201);
        QTest::newRow("first section type 201") << firstType << QString();
    }
    void fileErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        BglFile file;
        // The path is needed before parsing because the expected message contains it.
        const QString path = file.write(bytes, QStringLiteral("broken.bgl"));
        BglReader reader;
        // Records of an earlier file must not survive a failed parse.
        QVERIFY(file.parse(reader, oneAirportFile(QStringLiteral("KLAX"))));
        // Makes sure there is a record to lose; otherwise the empty list at the end would prove
        // nothing.
        QCOMPARE(reader.airports.size(), 1);

        QVERIFY(!reader.parseFile(path));
        // arg() warns when the text has no %1 to fill, so the row without a message is compared
        // directly with an empty string.
        QCOMPARE(reader.lastError, error.isEmpty() ? QString() : error.arg(path));
        QVERIFY(reader.airports.isEmpty());
    }

    void cannotOpen()
    {
        // The new temporary directory is empty, so the file is certain to be missing.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.bgl"));
        BglReader reader;
        QVERIFY(!reader.parseFile(path));
        QCOMPARE(reader.lastError, QStringLiteral("Cannot open: %1").arg(path));
    }

    void acceptedFraming()
    {
        BglFile file;
        BglReader reader;
        // A header without sections is a valid file: the parse succeeds and simply yields nothing.
        QVERIFY(file.parse(reader, header(0)));
        QVERIFY(reader.lastError.isEmpty());
        QVERIFY(reader.airports.isEmpty());
        QVERIFY(reader.sectionTypes.isEmpty());

        // 100 sections pass the count check; the table is cut off by the end of the file, so
        // the missing entries read as type 0 and are only recorded.
        QByteArray hundred = header(100, 56 + 20 * 2);
        // Entries are 20 bytes long, so the first type is at 56 and the second at 76. Type 201 is
        // accepted here because it is not in first place.
        putU32(hundred, 56, 7);
        putU32(hundred, 76, 201);
        QVERIFY(file.parse(reader, hundred));
        // All 100 announced sections are recorded, although the 96 bytes hold only two entries.
        QCOMPARE(reader.sectionTypes.size(), 100);
        QCOMPARE(reader.sectionTypes.at(0), 7);
        QCOMPARE(reader.sectionTypes.at(1), 201);
        QCOMPARE(reader.sectionTypes.at(2), 0);
        QCOMPARE(reader.sectionTypes.at(99), 0);
    }

    // Unlike the airport list, the section types are not cleared by a new parse, so reading one
    // file twice lists its types twice.
    void sectionTypesAccumulate()
    {
        BglFile file;
        BglReader reader;
        FileBuilder f;
        f.addSection(0x25);
        f.addSection(BglAirportSection);
        QVERIFY(file.parse(reader, f.build()));
        QVERIFY(file.parse(reader, f.build()));
        QCOMPARE(reader.sectionTypes, (QList<int>{0x25, 3, 0x25, 3}));
    }

    // Idents are base-38 numbers with the first character as the highest digit. Letters start at
    // 12 for A, so K is 22, L 23 and X 35, which makes KLAX 1240887. In the shifted form the ident
    // sits above five other bits.
    void decodeIdent_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("shifted");
        QTest::addColumn<QString>("text");
        const quint32 klax = 22u * 38 * 38 * 38 + 23u * 38 * 38 + 12u * 38 + 35u;
        const quint32 fiveDigits = 38u * 38 * 38 * 38 * 38;
        QTest::newRow("zero") << 0u << false << QString();
        QTest::newRow("zero shifted") << 0u << true << QString();
        // 0x1F fills exactly the five bits that the shift drops, so nothing is left to decode.
        QTest::newRow("only low bits") << 0x1Fu << true << QString();
        // Digit 1 is a blank, and an ident made only of blanks comes back empty.
        QTest::newRow("blanks only") << (1u * 38 + 1u) << false << QString();
        QTest::newRow("KLAX") << klax << false << QStringLiteral("KLAX");
        QTest::newRow("KLAX shifted") << klax * 32 << true << QStringLiteral("KLAX");
        QTest::newRow("KLAX shifted with flags") << (klax * 32 + 0x13) << true << QStringLiteral("KLAX");
        QTest::newRow("five characters") << identNumber(QStringLiteral("ZZ9Z0")) << false
                                         << QStringLiteral("ZZ9Z0");
        QTest::newRow("blank inside") << identNumber(QStringLiteral("A B")) << false << QStringLiteral("A B");
        // 38^5 is 79235168, the first value that needs a sixth digit. Only five digits are
        // decoded, so it reads like 0, and adding ABC to it gives ABC.
        QTest::newRow("38^5") << fiveDigits << false << QString();
        QTest::newRow("38^5 + ABC") << fiveDigits + identNumber(QStringLiteral("ABC")) << false
                                    << QStringLiteral("ABC");
        // 4294967295 leaves 16268223 after division by 38^5. The expected text comes from
        // decodeIdent() itself, so this row only shows that the higher digits have no effect.
        QTest::newRow("largest value") << 0xFFFFFFFFu << false
                                       << BglReader::decodeIdent(0xFFFFFFFFu % fiveDigits, false);
    }
    void decodeIdent()
    {
        QFETCH(quint32, value);
        QFETCH(bool, shifted);
        QFETCH(QString, text);
        QCOMPARE(BglReader::decodeIdent(value, shifted), text);
    }

    void extractString_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        // The explicit length keeps the NULs in the array; without it, QByteArray would stop at
        // the first one.
        QTest::newRow("ABC and NULs") << QByteArray("ABC\0\0\0\0\0", 8) << 0 << 8 << QStringLiteral("ABC");
        QTest::newRow("blanks trimmed") << QByteArray("  AB C  ") << 0 << 8 << QStringLiteral("AB C");
        // Offset 2 plus length 8 ends exactly at the 10 bytes present, which is allowed, and no
        // terminating NUL is needed.
        QTest::newRow("full width") << QByteArray("ABCDEFGHIJ") << 2 << 8 << QStringLiteral("CDEFGHIJ");
        // One byte further, at 11 of 10, the result is empty rather than the part that would still
        // fit.
        QTest::newRow("ends past data") << QByteArray("ABCDEFGHIJ") << 3 << 8 << QString();
        QTest::newRow("negative offset") << QByteArray("ABCDEFGHIJ") << -1 << 8 << QString();
        // The byte FC is one character in Latin-1 but invalid on its own in UTF-8, so this row
        // fails if the decoder is changed to UTF-8.
        QTest::newRow("Latin-1") << QByteArray("Z\xFCrich\0\0", 8) << 0 << 8
                                 << QString::fromLatin1("Z\xFCrich");
    }
    void extractString()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(QString, text);
        QCOMPARE(BglReader::extractString(data, offset, length), text);
    }

    // Broken subsection tables end the walk of their section and keep what was read before.
    void subsectionWalk_data()
    {
        // A subsection entry has its record count at offset 4 and its data offset at 8. 0 means
        // that nothing is patched.
        QTest::addColumn<int>("brokenField"); // offset within the second entry
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("airports");
        QTest::newRow("intact") << 0 << 0u << 3;
        QTest::newRow("data offset 0") << 8 << 0u << 1;
        QTest::newRow("data offset negative") << 8 << 0x80000000u << 1;
        // This offset is positive but close to the signed 32-bit limit: adding just 16 overflows
        // it, so a bounds check must not rely on such a sum.
        QTest::newRow("data offset past end") << 8 << 0x7FFFFFF0u << 1;
        QTest::newRow("count 0") << 4 << 0u << 1;
        QTest::newRow("count negative") << 4 << 0xFFFFFFFFu << 1;
    }
    void subsectionWalk()
    {
        QFETCH(int, brokenField);
        QFETCH(quint32, value);
        QFETCH(int, airports);
        FileBuilder f;
        // One subsection per airport, so the number of airports read tells how far the walk got.
        const int s = f.addSection(BglAirportSection);
        const QStringList idents{QStringLiteral("AAA"), QStringLiteral("BBB"), QStringLiteral("CCC")};
        for (const QString& ident : idents) {
            Airport a;
            a.ident = ident;
            f.addSubsection(s, {airport(a)});
        }
        QByteArray bytes = f.build();
        // Adding 16 skips the first table entry. For the data offset this patches byte 24 of the
        // table. It has to be done after build().
        if (brokenField != 0)
            putU32(bytes, f.tableOffset(s) + 16 + brokenField, value);
        BglFile file;
        BglReader reader;
        QVERIFY(file.parse(reader, bytes));
        // A broken second entry leaves 1 and not 2: the intact third entry is not read either.
        QCOMPARE(reader.airports.size(), airports);
        QCOMPARE(reader.airports.first().ident, QStringLiteral("AAA"));
    }

    // A section entry has the offset of its subsection table at 12 and the table's size at 16. The
    // size limits the walk: 16 bytes hold one entry, so only AAA is read. A huge size still gives
    // no more than the two real airports.
    void brokenSectionTables_data()
    {
        QTest::addColumn<int>("field"); // offset within the section entry
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("airports");
        QTest::newRow("table offset 0") << 12 << 0u << 0;
        QTest::newRow("table offset negative") << 12 << 0xFFFFFFF0u << 0;
        QTest::newRow("table offset past end") << 12 << 0x00FFFFFFu << 0;
        QTest::newRow("table size 0") << 16 << 0u << 0;
        QTest::newRow("table size 16") << 16 << 16u << 1;
        QTest::newRow("table size huge") << 16 << 0xFFFFFFFFu << 2;
    }
    void brokenSectionTables()
    {
        QFETCH(int, field);
        QFETCH(quint32, value);
        QFETCH(int, airports);
        FileBuilder f;
        const int s = f.addSection(BglAirportSection);
        Airport a;
        a.ident = QStringLiteral("AAA");
        f.addSubsection(s, {airport(a)});
        a.ident = QStringLiteral("BBB");
        f.addSubsection(s, {airport(a)});
        QByteArray bytes = f.build();
        putU32(bytes, f.sectionEntryOffset(s) + field, value);
        BglFile file;
        BglReader reader;
        // A broken table does not fail the parse, and the section's type is recorded even when
        // none of its records can be read.
        QVERIFY(file.parse(reader, bytes));
        QCOMPARE(reader.airports.size(), airports);
        QCOMPARE(reader.sectionTypes, QList<int>{3});
    }

    // Tables that point at the same records again do not read them again: a few kilobytes of
    // repeated references would otherwise expand into millions of records.
    void repeatedReferencesReadOnce()
    {
        Airport a;
        a.ident = QStringLiteral("AAA");
        Airport b;
        b.ident = QStringLiteral("BBB");
        const QByteArray boundaryRecord =
            boundary(0x0020, 1, 0, 0, {boundaryPoints({{1, 1.0, 1.0}})});
        FileBuilder f;
        const int first = f.addSection(BglAirportSection);
        f.addSubsection(first, {airport(a), airport(b)});
        // This section is given its own airport so that it is a regular section with one
        // subsection before its table is redirected.
        const int second = f.addSection(BglAirportSection);
        f.addSubsection(second, {airport(a)});
        const int vors = f.addSection(BglVorIlsSection);
        VorIls v;
        v.ident = QStringLiteral("V1");
        VorIls w = v;
        w.ident = QStringLiteral("V2");
        f.addSubsection(vors, {vorIls(v), vorIls(w)});
        f.addSubsection(vors, {vorIls(v)});
        const int bounds = f.addSection(BglBoundarySection);
        f.addSubsection(bounds, {boundaryRecord});
        // Starts out without subsections; its index is bounds + 1 because sections are numbered in
        // the order they are added.
        f.addSection(BglBoundarySection);
        // The references are redirected in the finished bytes, since offsets are only known after
        // build(). Offsets 12 and 16 of a section entry locate its table, so copying both makes
        // two sections share one. For the VORs, 16 + 8 is the data offset of the second
        // subsection.
        QByteArray bytes = f.build();

        // The second airport section repeats the first one's table.
        for (int field : {12, 16})
            putU32(bytes, f.sectionEntryOffset(second) + field,
                   qFromLittleEndian<quint32>(bytes.constData() + f.sectionEntryOffset(first) + field));
        // The second VOR subsection starts at the first one's second record.
        putU32(bytes, f.tableOffset(vors) + 16 + 8, quint32(f.dataOffset(vors, 0) + 40));
        // The second boundary section repeats the first one's table.
        for (int field : {12, 16})
            putU32(bytes, f.sectionEntryOffset(bounds + 1) + field,
                   qFromLittleEndian<quint32>(bytes.constData() + f.sectionEntryOffset(bounds) + field));

        BglFile file;
        BglReader reader;
        QVERIFY(file.parse(reader, bytes));
        // Without the check for repeats there would be four airports and three VORs, as V2 would
        // be read once from each subsection.
        QCOMPARE(reader.airports.size(), 2);
        QCOMPARE(reader.vors.size(), 2);
        QCOMPARE(reader.boundaries.size(), 1);
        // Repeated sections are still listed; only their records are left out.
        QCOMPARE(reader.sectionTypes, (QList<int>{3, 3, 0x13, 0x20, 0x20}));

        // The same file read again gives the same records.
        QVERIFY(file.parse(reader, bytes));
        // What counts as already read must be forgotten between parses. Otherwise the second one
        // would skip all records and leave the list empty.
        QCOMPARE(reader.airports.size(), 2);
    }

    // Merging appends the other reader's lists and does not look for duplicates, so merging BBB
    // twice gives it twice.
    void mergeKeepsOrderAndDuplicates()
    {
        BglFile file;
        // The two readers get different simulator types, so an overwritten simType would be
        // noticed below.
        BglReader first(MSFS2020);
        BglReader second(P3D);
        QVERIFY(file.parse(first, oneAirportFile(QStringLiteral("AAA"))));
        QVERIFY(file.parse(second, oneAirportFile(QStringLiteral("BBB"))));
        // Set by hand, because both parses succeeded and left no error text to watch.
        first.lastError = QStringLiteral("kept");
        first.mergeFrom(second);
        first.mergeFrom(second);
        QCOMPARE(first.airports.size(), 3);
        QCOMPARE(first.airports.at(0).ident, QStringLiteral("AAA"));
        QCOMPARE(first.airports.at(1).ident, QStringLiteral("BBB"));
        QCOMPARE(first.airports.at(2).ident, QStringLiteral("BBB"));
        QCOMPARE(first.sectionTypes, (QList<int>{3, 3, 3}));
        QCOMPARE(first.lastError, QStringLiteral("kept"));
        QCOMPARE(first.simType, MSFS2020);
        // The source reader is left as it was, which is why it could be merged a second time.
        QCOMPARE(second.airports.size(), 1);
    }
};

// The tests share no members: readers and files are local to a slot, so the slots can run alone or
// in any order.
QTEST_GUILESS_MAIN(tst_BglReader)
#include "tst_bglreader.moc"
