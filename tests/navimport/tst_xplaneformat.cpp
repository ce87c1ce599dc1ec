/*
 * Feeds text held in memory to the textlines and xplane functions and compares what they return.
 * The tests go up through the stages of reading: cutting data into lines, cutting a line into
 * fields, reading a field as a number, then the row parsers, which take a line and a Fields object
 * to work in. A slot with _data added to its name fills a table for the test of the same name,
 * which runs once per row and fetches the columns by name, so names and types of columns must
 * agree on both sides.
 */
#include "navimport/textlines.h"
#include "navimport/xplaneformat.h"

#include <QBuffer>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>

using namespace textlines;

namespace {
// Makes an owning QString of a view, so that QCOMPARE can print both sides when they differ and
// the result no longer depends on the bytes behind the view.
QString s(QByteArrayView v)
{
    return QString::fromUtf8(v);
}
} // namespace

// QTest runs the private slots only, so readAll can sit here as a plain helper. The class has no
// data members; no test relies on what another one left behind.
class tst_XPlaneFormat : public QObject
{
    Q_OBJECT
private:
    // Returns every line LineReader yields for the given block size. Reading the same data with
    // different sizes shows whether the place where a block ends can change a line.
    static QStringList readAll(const QByteArray& data, qsizetype blockSize)
    {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        LineReader reader(&buffer, blockSize);
        QStringList lines;
        QByteArrayView line;
        // line is only a view, so its text is copied into the list before next() is called again.
        while (reader.next(line))
            lines << QString::fromUtf8(line);
        return lines;
    }

private Q_SLOTS:
    // A newline ends a line rather than starting another: "a\nb\n" is two lines, not three. Text
    // after the last newline is still a line, and an empty line in the middle is kept.
    void lineReader_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("final newline") << QByteArray("a\nb\n") << QStringList({"a", "b"});
        QTest::newRow("no final newline") << QByteArray("a\n\nb") << QStringList({"a", "", "b"});
        // The reader cuts at the newline only and leaves the carriage return on the line, so
        // whoever parses the line has to trim it.
        QTest::newRow("crlf kept for trimming") << QByteArray("a\r\nb\r\n") << QStringList({"a\r", "b\r"});
        // With blocks of 8 bytes each of these 100-character lines spans at least 13 blocks, so
        // the reader must join pieces. The second line has no newline and also covers the
        // unfinished end of the data.
        const QByteArray longLine(100, 'x');
        QTest::newRow("lines longer than a block")
            << (longLine + "\n" + longLine) << QStringList({QString(longLine), QString(longLine)});
    }
    void lineReader()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        // 8 bytes forces lines across block ends, while 65536 bytes takes each of these inputs in
        // a single block. Both must give the same list.
        QCOMPARE(readAll(data, 8), lines);
        QCOMPARE(readAll(data, 1 << 16), lines);
        // countLines gets a buffer of its own, opened at the start of the data. Its count must
        // match the lines the reader yields, including a last line without a newline.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(countLines(&buffer), qint64(lines.size()));
    }

    // Each line is split twice, at blanks and at commas. A run of separators counts as one, so no
    // empty field comes out, and characters other than the given separator stay in the field.
    void split_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("spaces");
        QTest::addColumn<QStringList>("commas");
        QTest::newRow("runs of blanks") << QByteArray("1  2   abc") << QStringList({"1", "2", "abc"})
                                        << QStringList({"1  2   abc"});
        // Only the separator passed in cuts the line: a tab is ordinary text when splitting at
        // blanks.
        QTest::newRow("tabs stay inside fields") << QByteArray("a\tb c") << QStringList({"a\tb", "c"})
                                                 << QStringList({"a\tb c"});
        // At commas ",," yields nothing between the two, but ", ," yields a field of one blank. A
        // format that finds values by position must therefore write a blank for an unused field,
        // or the later fields move down.
        QTest::newRow("empty comma fields dropped, blank kept")
            << QByteArray("SID:010,,X, ,Y") << QStringList({"SID:010,,X,", ",Y"})
            << QStringList({"SID:010", "X", " ", "Y"});
    }
    void split()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, spaces);
        QFETCH(QStringList, commas);
        // One Fields object serves both splits. It still holds the blank-separated fields when the
        // comma split starts, so the second comparison passes only if splitRuns discards the
        // earlier contents.
        Fields f;
        auto asStrings = [&f]() {
            QStringList out;
            for (const auto& v : f)
                out << QString::fromUtf8(v);
            return out;
        };
        splitRuns(line, ' ', f);
        QCOMPARE(asStrings(), spaces);
        splitRuns(line, ',', f);
        QCOMPARE(asStrings(), commas);
    }

    // A field that is not a number of the wanted kind reads as 0, without an error. Callers that
    // must tell a real 0 from unreadable text need readDouble, which reports success.
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("integer");
        QTest::addColumn<double>("number");
        QTest::newRow("integer") << QByteArray("1300") << 1300 << 1300.0;
        // toInt does not truncate: "45.72" is no integer and gives 0, not 45.
        QTest::newRow("decimal") << QByteArray("45.72") << 0 << 45.72;
        QTest::newRow("negative") << QByteArray("-122.5") << 0 << -122.5;
        QTest::newRow("text") << QByteArray("abc") << 0 << 0.0;
        QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << 0 << 99999999999.0;
    }
    void numbers()
    {
        QFETCH(QByteArray, field);
        QFETCH(int, integer);
        QFETCH(double, number);
        QCOMPARE(toInt(field), integer);
        QCOMPARE(toDouble(field), number);
    }

    void runwayGeometry()
    {
        // Two ends 0.01 degrees of latitude apart on one meridian: on a sphere of 6371 km radius
        // that is about 1111.95 m, or 3648 ft. The second end lies due north, so the headings are
        // 0 and 180.
        const xplane::RunwayGeometry g = xplane::runwayGeometry(50.0, 8.0, 50.01, 8.0);
        QCOMPARE(g.lengthFt, 3648);
        // QCOMPARE compares doubles by relative difference, which is of no use near an expected 0,
        // so the north heading gets an absolute tolerance.
        QVERIFY(qAbs(g.heading1) < 1e-9);
        QCOMPARE(g.heading2, 180.0);
        // From 0.01 degrees east to 0 along the equator the direction is due west. The result must
        // be 270 rather than -90, and the opposite heading 90 rather than 450.
        const xplane::RunwayGeometry w = xplane::runwayGeometry(0.0, 0.01, 0.0, 0.0);
        QCOMPARE(w.heading1, 270.0);
        QCOMPARE(w.heading2, 90.0);
    }

    // File numbers bound for an int: NaN gives 0, the rest truncates toward zero and clamps.
    void truncatedInt_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("positive") << 45.72 << 45;
        QTest::newRow("negative") << -12.9 << -12;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
        // Converting a double outside the range of int is undefined in C++, so infinities and
        // values such as 1e300 have to be clamped before the cast.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << INT_MAX;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << INT_MIN;
        QTest::newRow("beyond the top") << 1e300 << INT_MAX;
        QTest::newRow("beyond the bottom") << -1e300 << INT_MIN;
        // 2147483647.9 lies above INT_MAX but truncates to exactly that value, and the next row
        // does the same at the bottom. Clamping and truncating must agree at both edges.
        QTest::newRow("just below the top") << 2147483647.9 << INT_MAX;
        QTest::newRow("just above the bottom") << -2147483648.9 << INT_MIN;
    }
    void truncatedInt()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(xplane::truncatedInt(value), expected);
    }

    // One bad coordinate at either end, the other three values being plain. The length must come
    // out as 0 even for the infinite longitude, not as the clamped INT_MAX.
    void runwayGeometryOfBadNumbers_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon2");
        QTest::newRow("NaN latitude") << std::numeric_limits<double>::quiet_NaN() << 8.0;
        QTest::newRow("infinite longitude") << 50.0 << std::numeric_limits<double>::infinity();
    }
    void runwayGeometryOfBadNumbers()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon2);
        QCOMPARE(xplane::runwayGeometry(lat1, 8.0, 50.01, lon2).lengthFt, 0);
    }

    // Row codes come in two ranges of seven in the same order of types. 50 to 56 count 100 units
    // to the MHz, 1050 to 1056 count 1000, so 54 and 1054 are both TWR but scale differently.
    void frequencyRowKinds_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("type"); // empty: no frequency row
        QTest::addColumn<double>("unitsPerMHz");
        const QStringList types = {"ATIS", "CTAF", "CLD", "GND", "TWR", "APP", "DEP"};
        for (int i = 0; i < types.size(); ++i) {
            QTest::newRow(qPrintable(QString::number(50 + i))) << 50 + i << types.at(i) << 100.0;
            QTest::newRow(qPrintable(QString::number(1050 + i))) << 1050 + i << types.at(i) << 1000.0;
        }
        // The codes just outside both ranges, along with 0 and 1100, are no frequency rows. They
        // still report 1 unit per MHz.
        for (int code : {0, 49, 57, 1049, 1057, 1100})
            QTest::newRow(qPrintable(QString::number(code))) << code << QString() << 1.0;
    }
    void frequencyRowKinds()
    {
        QFETCH(int, code);
        QFETCH(QString, type);
        QFETCH(double, unitsPerMHz);
        const xplane::FrequencyRowKind kind = xplane::frequencyRowKind(code);
        // kindCode 0 marks a row that is no frequency. It has to be tested before frequencyType is
        // called, because that function gives "OTHER" for 0 and not an empty text.
        QCOMPARE(kind.kindCode == 0 ? QString() : s(xplane::frequencyType(kind.kindCode)), type);
        QCOMPARE(kind.unitsPerMHz, unitsPerMHz);
    }

    // These are the kind codes that frequencyRowKind hands out, plus others, and not the row codes
    // of the file. Codes without an entry, such as the gap at 3 and the first one past the end,
    // 13, give "OTHER".
    void frequencyTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("type");
        const QList<QPair<int, QString>> table = {{2, "ATIS"}, {4, "GND"}, {5, "TWR"}, {6, "APP"}, {7, "DEP"},
                                                  {8, "CTAF"}, {9, "CLD"}, {10, "GMP"}, {11, "RMP"},
                                                  {12, "TFC"}, {0, "OTHER"}, {3, "OTHER"}, {13, "OTHER"}};
        for (const auto& [code, type] : table)
            QTest::newRow(qPrintable(QString::number(code))) << code << type;
    }
    void frequencyTypes()
    {
        QFETCH(int, code);
        QFETCH(QString, type);
        QCOMPARE(s(xplane::frequencyType(code)), type);
    }

    // The namer counts as it goes, so the calls below depend on their order: moving or removing
    // one changes the numbers expected later.
    void rampStartNames()
    {
        xplane::RampStartNamer namer;
        Fields f;
        // Splits the line as a parser would and turns name and type into strings at once, before
        // the next call refills f.
        auto name = [&](const QByteArray& line) {
            splitRuns(line, ' ', f);
            const auto r = namer.name(f);
            return QStringList({s(r.name), s(r.type)});
        };
        QCOMPARE(name("1300 1 2 90 gate jets|turboprops A1 Terminal"), QStringList({"Gate 1", "jets|turboprops"}));
        // The kind word is matched without regard to case and shares its counter with "gate",
        // hence "Gate 2". With no field after it the type falls back to "GATE".
        QCOMPARE(name("1300 1 2 90 GATE"), QStringList({"Gate 2", "GATE"}));
        QCOMPARE(name("1300 1 2 90 hangar props"), QStringList({"Hangar 1", "props"}));
        QCOMPARE(name("1300 1 2 90 tie_down props"), QStringList({"Tie-down 1", "props"}));
        QCOMPARE(name("1300 1 2 90 ramp all"), QStringList({"Ramp 1", "all"}));
        // For "misc" the name comes from the line and not from a counter. Only the first word of
        // it is taken, "Stand" out of "Stand 5", and the type is the word as written in the file.
        QCOMPARE(name("1300 1 2 90 misc Stand 5"), QStringList({"Stand", "misc"}));
        QCOMPARE(name("1300 1 2 90 Misc Cargo"), QStringList({"Cargo", "Misc"}));
        // A number in the place of the kind word is not taken as the type, which becomes "GATE".
        // The name is still read from the field after it.
        QCOMPARE(name("1300 1 2 90 7 Apron"), QStringList({"Apron", "GATE"}));
        // With no name on the line a numbered "Ramp" is made up. This count is apart from that of
        // the word "ramp", which has already given out a "Ramp 1" above; the next line without a
        // name gets "Ramp 2".
        QCOMPARE(name("1300 1 2 90 misc"), QStringList({"Ramp 1", "GATE"}));
        QCOMPARE(name("1300 1 2 90"), QStringList({"Ramp 2", "GATE"}));
        // After reset() the numbering starts again at 1, as is needed when the next airport
        // begins.
        namer.reset();
        QCOMPARE(name("1300 1 2 90 gate"), QStringList({"Gate 1", "GATE"}));
    }

    // The fields' numbers read as they always did, through the fast path for plain numbers and
    // Qt's reading for the rest (the fast path passes those on).
    void numberFields_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("integer");
        QTest::addColumn<double>("real"); // 0 where the field is no number a double holds
        QTest::newRow("integer") << QByteArray("11680") << 11680 << 11680.0;
        QTest::newRow("negative decimal") << QByteArray("-122.309") << 0 << -122.309;
        QTest::newRow("leading zeros") << QByteArray("008.637") << 0 << 8.637;
        QTest::newRow("exponent") << QByteArray("1e5") << 0 << 1e5;
        QTest::newRow("trailing point") << QByteArray("12.") << 0 << 12.0;
        QTest::newRow("leading point") << QByteArray(".5") << 0 << 0.5;
        QTest::newRow("plus sign") << QByteArray("+5") << 5 << 5.0;
        QTest::newRow("minus zero") << QByteArray("-0") << 0 << -0.0;
        QTest::newRow("beyond int") << QByteArray("2147483648") << 0 << 2147483648.0;
        // Overflow and underflow both count as no number: "1e999" does not become infinity, and
        // "1e-400" is refused rather than rounded to zero.
        QTest::newRow("beyond double") << QByteArray("1e999") << 0 << 0.0;
        QTest::newRow("below double") << QByteArray("1e-400") << 0 << 0.0;
        QTest::newRow("word after digits") << QByteArray("12abc") << 0 << 0.0;
        QTest::newRow("hex") << QByteArray("0x10") << 0 << 0.0;
        QTest::newRow("nan") << QByteArray("nan") << 0 << 0.0;
        QTest::newRow("inf") << QByteArray("inf") << 0 << 0.0;
        QTest::newRow("minus infinity") << QByteArray("-infinity") << 0 << 0.0;
        QTest::newRow("empty") << QByteArray() << 0 << 0.0;
        QTest::newRow("minus alone") << QByteArray("-") << 0 << 0.0;
    }
    void numberFields()
    {
        QFETCH(QByteArray, field);
        QFETCH(int, integer);
        QFETCH(double, real);
        // The expected values are Qt's own reading of the field where that is a finite number.
        bool ok = false;
        const double qtReal = QByteArrayView(field).toDouble(&ok);
        const bool number = ok && std::isfinite(qtReal);
        QCOMPARE(number ? qtReal : 0.0, real);
        QCOMPARE(toInt(field), integer);
        const double read = toDouble(field);
        QCOMPARE(read, real);
        // This also demands a positive zero from fields that are no number, "-" among them.
        QCOMPARE(std::signbit(read), std::signbit(real));
        // The starting value shows whether readDouble writes to its output: on failure it must
        // leave -1.0 there, and on success it must store the number.
        double checked = -1.0;
        QCOMPARE(readDouble(field, &checked), number);
        QCOMPARE(checked, number ? real : -1.0);
    }

    // Fix rows and the airport rows of the metadata file: coordinates no double holds ("nan",
    // "inf", "1e999"), or off the Earth, refuse the row, as coordinates that are no numbers do.
    void positionRows_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("fix"); // a fix row, else an airport row
        QTest::addColumn<bool>("accepted");
        QTest::newRow("fix") << QByteArray("47.4 -122.3 ABC ENRT K1 0") << true << true;
        QTest::newRow("fix, latitude nan") << QByteArray("nan -122.3 ABC ENRT K1 0") << true << false;
        QTest::newRow("fix, longitude inf") << QByteArray("47.4 inf ABC ENRT K1 0") << true << false;
        QTest::newRow("fix, latitude 1e999") << QByteArray("1e999 -122.3 ABC ENRT K1 0") << true << false;
        QTest::newRow("fix, longitude -infinity") << QByteArray("47.4 -infinity ABC ENRT K1 0") << true << false;
        // 190 is a perfectly good double but lies beyond the 180 degrees a longitude can have.
        QTest::newRow("fix, longitude 190") << QByteArray("47.4 190 ABC ENRT K1 0") << true << false;
        QTest::newRow("fix, latitude a word") << QByteArray("abc -122.3 ABC ENRT K1 0") << true << false;
        // An airport row has its coordinates in the third and fourth fields, where a fix row
        // starts with them.
        QTest::newRow("airport") << QByteArray("KSEA K1 47.4 -122.3 433 airport 11900") << false << true;
        QTest::newRow("airport, latitude nan") << QByteArray("KSEA K1 nan -122.3 433 airport 11900") << false << false;
        QTest::newRow("airport, longitude inf") << QByteArray("KSEA K1 47.4 inf 433 airport 11900") << false << false;
        QTest::newRow("airport, latitude 1e999") << QByteArray("KSEA K1 1e999 -122.3 433 airport 11900") << false
                                                 << false;
    }
    void positionRows()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, fix);
        QFETCH(bool, accepted);
        Fields f;
        if (fix) {
            xplane::FixRow row;
            QCOMPARE(xplane::parseFixLine(line, row, f), accepted);
            if (accepted)
                QCOMPARE(row.lat, 47.4);
        } else {
            xplane::AptMetaRow row;
            QCOMPARE(xplane::parseAptMetaLine(line, row, f), accepted);
            if (accepted)
                QCOMPARE(row.lon, -122.3);
        }
    }

    // In both layouts ILS rows have their airport after the ident. The layout with regions has one
    // more field after that, and the parser has to be told which layout it reads, as a row does
    // not say so itself.
    void navaidRows_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("withRegions"); // the layouts from 1100 on; false for 810
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("freq"); // MHz, kHz for NDBs
        QTest::addColumn<QString>("airport");
        QTest::newRow("VOR, ten fields") << QByteArray("3  47.4 -122.309 354 11680 130 19.0 SEA ENRT K1 SEATTLE VORTAC")
                                         << true << true << "VOR" << 116.8 << "K1";
        // Nine fields end before the region, so the row is refused in this layout. Without regions
        // nine are enough, as the NDB of a one-word name below shows.
        QTest::newRow("VOR, nine fields") << QByteArray("3 47.4 -122.3 354 11680 130 19.0 SEA ENRT") << true << false
                                          << "" << 0.0 << "";
        QTest::newRow("NDB") << QByteArray("2 47.4 -122.3 0 362 50 0.0 BF ENRT K1 NOLLA NDB") << true << true << "NDB"
                             << 362.0 << "K1";
        QTest::newRow("ILS") << QByteArray("4 47.4 -122.3 0 11030 18 180.0 ISEA KSEA K1 16L ILS-cat-I") << true << true
                             << "ILS" << 110.3 << "KSEA";
        QTest::newRow("localizer without glide slope")
            << QByteArray("5 47.4 -122.3 0 10890 18 64617.0 ISZI KSEA K1 16C LOC") << true << true << "ILS" << 108.9
            << "KSEA";
        QTest::newRow("DME with a VOR") << QByteArray("12 47.4 -122.3 0 11680 130 0.0 SEA ENRT K1 SEATTLE VORTAC DME")
                                        << true << true << "DME" << 116.8 << "K1";
        // Although the line names KSEA, a DME is filed under the region, K1, unlike the ILS it
        // goes with. In the 810 layout it therefore has an empty airport.
        QTest::newRow("DME with an ILS") << QByteArray("12 47.4 -122.3 0 11030 18 0.2 ISEA KSEA K1 16L DME-ILS") << true
                                         << true << "DME" << 110.3 << "K1";
        QTest::newRow("DME alone") << QByteArray("13 47.4 -122.3 0 11680 130 0.0 SEC ENRT K1 DME") << true << true
                                   << "DME" << 116.8 << "K1";
        QTest::newRow("code 11") << QByteArray("11 47.4 -122.3 0 11680 130 0.0 SEA ENRT K1 DME") << true << false << ""
                                 << 0.0 << "";
        // A glide slope is no navaid row, even though its fields are as complete as those of the
        // localizer.
        QTest::newRow("glide slope") << QByteArray("6 47.4 -122.3 0 11030 10 300180.0 ISEA KSEA K1 16L GS") << true
                                     << false << "" << 0.0 << "";
        QTest::newRow("header mark") << QByteArray("I") << true << false << "" << 0.0 << "";
        QTest::newRow("end mark") << QByteArray("99") << true << false << "" << 0.0 << "";
        QTest::newRow("VOR, 810") << QByteArray("3  47.4 -122.3 354 11680 130 19.0 SEA  SEATTLE VORTAC") << false
                                  << true << "VOR" << 116.8 << "";
        QTest::newRow("NDB of a one-word name, 810") << QByteArray("2  47.4 -122.3 0 362 50 0.0 BF  NOLLA") << false
                                                     << true << "NDB" << 362.0 << "";
        QTest::newRow("ILS, 810") << QByteArray("4  47.4 -122.3 0 11030 18 180.0 ISEA KSEA 16L ILS-cat-I") << false
                                  << true << "ILS" << 110.3 << "KSEA";
        QTest::newRow("DME with an ILS, 810") << QByteArray("12 47.4 -122.3 0 11030 18 0.2 ISEA KSEA 16L DME-ILS")
                                              << false << true << "DME" << 110.3 << "";
        QTest::newRow("DME alone, 810") << QByteArray("13 47.4 -122.3 0 11680 130 0.0 SEC  SEATTLE DME") << false
                                        << true << "DME" << 116.8 << "";
        // Coordinates no double holds, or off the Earth, refuse the row as unreadable ones do.
        QTest::newRow("latitude nan") << QByteArray("3 nan -122.309 354 11680 130 19.0 SEA ENRT K1 SEATTLE VORTAC")
                                      << true << false << "" << 0.0 << "";
        QTest::newRow("longitude inf") << QByteArray("2 47.4 inf 0 362 50 0.0 BF ENRT K1 NOLLA NDB") << true << false
                                       << "" << 0.0 << "";
        QTest::newRow("latitude 1e999") << QByteArray("13 1e999 -122.3 0 11680 130 0.0 SEC ENRT K1 DME") << true
                                        << false << "" << 0.0 << "";
        QTest::newRow("latitude 95") << QByteArray("3 95 -122.3 354 11680 130 19.0 SEA ENRT K1 SEATTLE VORTAC") << true
                                     << false << "" << 0.0 << "";
        // Eight fields stop at the ident, one short of the least that the 810 layout accepts.
        QTest::newRow("ident alone, 810") << QByteArray("13 47.4 -122.3 0 11680 130 0.0 SEC") << false << false << ""
                                          << 0.0 << "";
    }
    void navaidRows()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, withRegions);
        QFETCH(bool, accepted);
        QFETCH(QString, type);
        QFETCH(double, freq);
        QFETCH(QString, airport);
        xplane::NavaidRow row;
        Fields f;
        // The layout is passed in for each line; parseNavVersionLine is what works it out from the
        // head of a file.
        const auto layout = withRegions ? xplane::NavLayout::WithRegions : xplane::NavLayout::WithoutRegions;
        QCOMPARE(xplane::parseNavaidLine(line, row, f, layout), accepted);
        // The contents of row are compared only after success. A refused line promises nothing
        // about what it left there.
        if (accepted) {
            QCOMPARE(s(row.type), type);
            // An ILS belongs to its airport, the other aids to their region.
            QCOMPARE(s(row.airport), airport);
            QCOMPARE(row.lat, 47.4);
            QCOMPARE(row.freq, freq);
        }
    }

    // A version line is a number followed by the word Version. 740 and 810 select the layout
    // without regions, 1100 and 1200 the one with them.
    void navVersionLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("versionLine");
        QTest::addColumn<bool>("withRegions");
        QTest::newRow("810") << QByteArray("810 Version - data cycle 2012.08, build 20120819, metadata NavXP810.")
                             << true << false;
        QTest::newRow("740") << QByteArray("740 Version - DAFIF data cycle 2005.13") << true << false;
        QTest::newRow("1100") << QByteArray("1100 Version - data cycle 1802, build 20180126, metadata NavXP1100.")
                              << true << true;
        QTest::newRow("1200 with CR") << QByteArray("1200 Version - data cycle 2401\r") << true << true;
        QTest::newRow("header mark") << QByteArray("I") << false << true;
        // The word must be the second field. Here it comes last in an ordinary row that also
        // begins with a number, and the row must not be mistaken for a header.
        QTest::newRow("a row") << QByteArray("3 47.4 -122.3 354 11680 130 19.0 SEA ENRT K1 Version") << false << true;
        QTest::newRow("word alone") << QByteArray("Version") << false << true;
    }
    void navVersionLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, versionLine);
        QFETCH(bool, withRegions);
        // Starts as WithRegions, the value expected after every line that is no version line, so a
        // file without a header is read in that layout.
        xplane::NavLayout layout = xplane::NavLayout::WithRegions;
        QCOMPARE(xplane::parseNavVersionLine(line, layout), versionLine);
        QCOMPARE(layout == xplane::NavLayout::WithRegions, withRegions);
    }

    void airwayRow()
    {
        xplane::AirwayRow row;
        Fields f;
        // Tabs separate fields here just as blanks do, unlike in a plain splitRuns at blanks, and
        // the carriage return must not end up in the airway's name.
        QVERIFY(xplane::parseAirwayLine("ABC\tED 11 FFM ED 3 F 2 180 460 UL1-UL2\r", row, f));
        QCOMPARE(s(row.fromIdent), QStringLiteral("ABC"));
        QCOMPARE(row.fromType, 11);
        QCOMPARE(s(row.toRegion), QStringLiteral("ED"));
        QCOMPARE(row.toType, 3);
        QCOMPARE(s(row.direction), QStringLiteral("F"));
        QCOMPARE(s(row.level), QStringLiteral("HIGH"));
        QCOMPARE(s(row.name), QStringLiteral("UL1-UL2"));
        // The same row object is parsed into again, so direction and level must both be
        // overwritten. N in the file becomes B, and level 1 becomes LOW where 2 gave HIGH.
        QVERIFY(xplane::parseAirwayLine("ABC ED 11 FFM ED 3 N 1 0 180 V1", row, f));
        QCOMPARE(s(row.direction), QStringLiteral("B"));
        QCOMPARE(s(row.level), QStringLiteral("LOW"));
        // Ten fields lack the name, the eleventh, and a segment without one is refused.
        QVERIFY(!xplane::parseAirwayLine("ABC ED 11 FFM ED 3 N 1 0 180", row, f));
        QVERIFY(!xplane::parseAirwayLine("99", row, f));
    }

    // Lines in X-Plane's CIFP layout: every field written, blank-padded, in ARINC 424's order, so
    // a value is found by its position. An altitude or speed the line leaves blank, or writes as
    // no number of feet or knots, is none (-1 below), never 0.
    void cifpLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("runway");
        QTest::addColumn<bool>("leg");
        QTest::addColumn<int>("seq");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<int>("speed");
        // Builds the rest of a leg after its first four fields. Counting from 0, the leg type TF
        // is field 11, the altitude field 23 and the speed field 27. Unused fields hold at least
        // one blank, so splitting at commas does not drop them and shift the values.
        const auto legTail = [](const QByteArray& altitude, const QByteArray& speed) {
            return ",TOBAK,ED,E,A,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    , ," + altitude
                + ",     ,     , ," + speed + ",    ,   , , , , , , , , ;";
        };
        const QByteArray tail = legTail("05000", "230");
        QTest::newRow("leg with altitude and speed")
            << ("SID:010,5,TOBAK1A,RW25C" + tail) << true << "25C" << true << 10 << 5000.0 << 230;
        // ALL stands for no particular runway and gives an empty text. RW25C loses its RW, while a
        // name such as ROKIL is kept whole.
        QTest::newRow("all runways") << ("STAR:020,5,ABC1B,ALL" + tail) << true << "" << true << 20 << 5000.0 << 230;
        QTest::newRow("transition") << ("STAR:030,6,ABC1B,ROKIL" + tail) << true << "ROKIL" << true << 30 << 5000.0
                                    << 230;
        // A flight level counts hundreds of feet: FL100 is 100 times 100, or 10000 ft.
        QTest::newRow("flight level") << ("SID:010,5,X1,RW07" + legTail("FL100", "   ")) << true << "07" << true
                                      << 10 << 10000.0 << -1;
        // Fields 0 to 10 are there but not field 11, the leg type. The line is still accepted for
        // its runway, only without a leg; the zeros that follow are fillers the test does not
        // compare.
        QTest::newRow("eleven fields") << QByteArray("SID:010,5,X1,RW07,FIX,ED,E,A,E,1,2") << true << "07" << false
                                       << 0 << 0.0 << 0;
        QTest::newRow("blank leg type")
            << QByteArray("SID:010,5,X1,RW07,FIX,ED,E,A,E, , , ,X") << true << "07" << false << 0 << 0.0 << 0;
        // A speed beyond int becomes none. It is not clamped to INT_MAX as truncatedInt would do,
        // since that would look like a real limit.
        QTest::newRow("speed beyond int") << ("SID:050,5,X1,RW07" + legTail("05000", "1e300")) << true << "07"
                                          << true << 50 << 5000.0 << -1;
        QTest::newRow("speed NaN") << ("SID:060,5,X1,RW07" + legTail("05000", "nan")) << true << "07" << true << 60
                                   << 5000.0 << -1;
        QTest::newRow("speed far below int") << ("SID:070,5,X1,RW07" + legTail("     ", "-1e20")) << true << "07"
                                             << true << 70 << -1.0 << -1;
        QTest::newRow("altitude not in feet") << ("SID:080,5,X1,RW07" + legTail("UNKNN", "250")) << true << "07"
                                              << true << 80 << -1.0 << 250;
        QTest::newRow("blank altitude and speed")
            << ("SID:040,5,X1,RW07" + legTail("     ", "   ")) << true << "07" << true << 40 << -1.0 << -1;
        QTest::newRow("three fields") << QByteArray("SID:010,5,X1") << false << "" << false << 0 << 0.0 << 0;
        // The prefix decides: only SID and STAR lines are taken here, even when the rest of the
        // line is a complete leg.
        QTest::newRow("approach") << ("APPCH:010,5,I25C,RW25C" + tail) << false << "" << false << 0 << 0.0 << 0;
        QTest::newRow("runway record") << QByteArray("RWY:RW25C,,,,N50,E008") << false << "" << false << 0 << 0.0
                                       << 0;
    }
    void cifpLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, accepted);
        QFETCH(QString, runway);
        QFETCH(bool, leg);
        QFETCH(int, seq);
        QFETCH(double, altitude);
        QFETCH(int, speed);
        xplane::CifpLine row;
        Fields f;
        QCOMPARE(xplane::parseCifpLine(line, row, f), accepted);
        if (!accepted)
            return;
        QCOMPARE(s(row.runway), runway);
        QCOMPARE(row.hasLeg, leg);
        if (!leg)
            return;
        QCOMPARE(row.seq, seq);
        // Both values are optional. An unset one is turned into -1 so that it can be told from a
        // real 0.
        QCOMPARE(row.altitude1.value_or(-1.0), altitude);
        QCOMPARE(row.speedLimit.value_or(-1), speed);
    }
};

// Needs no more than a QCoreApplication, so the tests run without a display. The moc file is
// included below because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_XPlaneFormat)
#include "tst_xplaneformat.moc"
