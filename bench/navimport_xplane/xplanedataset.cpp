/*
 * Generates a synthetic X-Plane data set from a seed, or finds one already on disk and describes
 * it in the same structure. A single random generator serves all sections in turn, so adding,
 * removing or moving one draw changes everything generated after it. Airport positions are drawn
 * first and used again for the airport metadata. Navaids and fixes collect in one list of points
 * from which airways and procedures pick their ends, so those sections have to come later. Text
 * goes through a buffering writer whose failure is kept and read at close, and a failed file does
 * not stop the following ones.
 */
#include "xplanedataset.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Buffered writing of one text file; fails once and stays failed.
class TextFile
{
public:
    // If the file cannot be opened, the writer still accepts text and counts lines; flush()
    // discards the text and close() returns false.
    explicit TextFile(const QString& path)
        : m_file(path)
    {
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        m_buffer.reserve(1 << 22);
    }
    ~TextFile() { close(); }

    TextFile& operator<<(const char* text)
    {
        m_buffer.append(text);
        return *this;
    }
    TextFile& operator<<(const QByteArray& text)
    {
        m_buffer.append(text);
        return *this;
    }
    // A char or a double handed to << also lands here: 'A' would be written as 65 and 1.5 as 1.
    // Single characters therefore go in as strings and coordinates through coord().
    TextFile& operator<<(int value)
    {
        m_buffer.append(QByteArray::number(value));
        return *this;
    }
    // Eight decimals as in apt.dat. A value such as -179.12345678 takes 13 characters, well within
    // the buffer; the length returned by snprintf is only usable while the text fits.
    TextFile& coord(double value)
    {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%.8f", value);
        m_buffer.append(text, n);
        return *this;
    }
    // The buffer is checked at line ends only, so it may pass 4 MiB by the length of one line
    // before it is written.
    void endLine()
    {
        m_buffer.append('\n');
        ++m_lines;
        if (m_buffer.size() > (1 << 22))
            flush();
    }
    // Can be called twice: the destructor calls it again and finds the file closed. The size is
    // taken after the last flush, so bytes() is 0 until then.
    bool close()
    {
        if (m_file.isOpen()) {
            flush();
            m_bytes = m_file.size();
            m_file.close();
        }
        return m_ok;
    }
    qint64 lines() const { return m_lines; }
    qint64 bytes() const { return m_bytes; }

private:
    // After a failed write nothing more is written, but the buffer is still emptied so that it
    // does not keep growing.
    void flush()
    {
        if (m_ok && m_file.write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_buffer.clear();
    }

    QFile m_file;
    QByteArray m_buffer;
    bool m_ok = false;
    qint64 m_lines = 0;
    qint64 m_bytes = 0;
};

// A possible end of an airway segment or procedure leg. Ident, region and typeCode together are
// what an airway row uses to name it.
struct Point
{
    QByteArray ident;
    QByteArray region;
    int typeCode; // 11 fix, 3 VOR, 2 NDB
    double lat;
    double lon;
};

class Generator
{
public:
    // The second letter advances by three, A, D, G up to Y, which gives nine per first letter and
    // 234 regions in all.
    explicit Generator(unsigned seed)
        : m_rng(seed)
    {
        for (char a = 'A'; a <= 'Z'; ++a)
            for (char b = 'A'; b <= 'Z'; b += 3)
                m_regions << QByteArray() + a + b;
    }

    // Yields 0 to n - 1; n must be positive, since the modulo would otherwise divide by zero.
    int below(int n) { return int(m_rng() % unsigned(n)); }
    // The standard fixes the sequence of mt19937 but not the arithmetic of this distribution, so
    // the same seed may give other coordinates with another standard library.
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    QByteArray letters(int count)
    {
        QByteArray s(count, 'A');
        for (int i = 0; i < count; ++i)
            s[i] = char('A' + below(26));
        return s;
    }
    QByteArray region() { return m_regions.at(below(int(m_regions.size()))); }
    // Writes the index in base 26 with A as 0, last letter fastest: 27 leaves B and carries 1,
    // giving AABB. No draw is involved, so other sections can name airport i without looking it
    // up. Names repeat from 456976 (26 to the fourth) on.
    static QByteArray icao(int index)
    {
        QByteArray s(4, 'A');
        for (int i = 3; i >= 0; --i) {
            s[i] = char('A' + index % 26);
            index /= 26;
        }
        return s;
    }

private:
    std::mt19937 m_rng;
    QVector<QByteArray> m_regions;
};

// One airport: header, metadata, runways, viewpoint, pavement and lights, ramp starts,
// frequencies and a taxi network, in the row codes and field layout of apt.dat.
void writeAirport(TextFile& f, Generator& g, int index, double lat, double lon)
{
    const QByteArray ident = Generator::icao(index);
    // Row code 16 is a seaplane base, 17 a heliport and 1 a land airport. The test for 20 comes
    // first, so index 60 becomes 16 although 15 divides it too, while 30 becomes 17. The draws
    // inside such a chain keep their order because C++17 evaluates << from left to right.
    f << (index % 20 == 0 ? "16 " : index % 15 == 0 ? "17 " : "1 ") << g.below(8000) << " " << (index % 3 == 0 ? 1 : 0)
      << " 0 " << ident << " Generated Field " << index;
    f.endLine();
    f << "1302 city Town " << index;
    f.endLine();
    f << "1302 country Land";
    f.endLine();
    f << "1302 icao_code " << ident;
    f.endLine();

    // Index 7 gets one runway, 3 and 10 get two, and 30 gets three.
    const int runways = 1 + (index % 3 == 0) + (index % 10 == 0);
    for (int r = 0; r < runways; ++r) {
        // Both ends lie half a length from the airport position, in opposite directions. A half of
        // 0.01 degrees on heading 0 puts them 0.02 degrees of latitude apart, about 2.2 km.
        const double heading = g.uniform(0, 180) * 3.141592653589793 / 180.0;
        const double half = g.uniform(0.004, 0.02);
        const double dLat = std::cos(heading) * half;
        const double dLon = std::sin(heading) * half;
        // Drawn from 1 to 18 so that adding 18 names the opposite end: 9 gives 09 and 27.
        const int number = 1 + g.below(18);
        f << "100 " << (20 + g.below(40)) << ".00 " << (1 + g.below(5)) << " 0 0.25 1 2 1 "
          << QByteArray::number(number).rightJustified(2, '0') << " ";
        f.coord(lat - dLat) << " ";
        f.coord(lon - dLon) << " 0.00 0.00 2 5 0 1 " << QByteArray::number(number + 18).rightJustified(2, '0') << " ";
        f.coord(lat + dLat) << " ";
        f.coord(lon + dLon) << " 0.00 0.00 2 5 0 1";
        f.endLine();
    }
    if (index % 2 == 0) {
        f << "14 ";
        f.coord(lat + 0.002) << " ";
        f.coord(lon + 0.002) << " 50 0 Tower";
        f.endLine();
    }
    if (index % 3 == 1) {
        f << "15 ";
        f.coord(lat - 0.001) << " ";
        f.coord(lon - 0.001) << " 90.0 Ramp Start";
        f.endLine();
    }

    // Pavement outlines, lights and signs: skipped by the import, but most of a real file.
    const int pavements = 1 + g.below(3);
    // The 10 to 40 nodes are shared among the outlines, so more outlines do not mean more rows.
    // The smallest share is 10 / 3 = 3 nodes.
    const int nodesPerPavement = (10 + g.below(31)) / pavements;
    for (int p = 0; p < pavements; ++p) {
        f << "110 1 0.25 " << (100 + p) << ".00 Taxiway " << p;
        f.endLine();
        for (int n = 0; n < nodesPerPavement; ++n) {
            // The last node is tested first because 113 closes the outline and must end it
            // whatever its position. Five nodes give 112, 111, 111, 111, 113.
            const int code = n == nodesPerPavement - 1 ? 113 : (n % 4 == 0 ? 112 : 111);
            f << code << " ";
            f.coord(lat + g.uniform(-0.01, 0.01)) << " ";
            f.coord(lon + g.uniform(-0.01, 0.01));
            // A 112 node is a curve and carries a second coordinate pair for its control point.
            if (code == 112) {
                f << " ";
                f.coord(lat + g.uniform(-0.01, 0.01)) << " ";
                f.coord(lon + g.uniform(-0.01, 0.01)) << " 1 102";
            } else {
                f << " 51 102";
            }
            f.endLine();
        }
    }
    const int lights = 2 + g.below(6);
    for (int l = 0; l < lights; ++l) {
        switch (l % 4) {
        case 0: f << "21 "; f.coord(lat) << " "; f.coord(lon) << " 2 90.00 3.00 09 PAPI-4L"; break;
        case 1: f << "20 "; f.coord(lat) << " "; f.coord(lon) << " 180.00 0 2 {@Y}A1"; break;
        case 2: f << "18 "; f.coord(lat) << " "; f.coord(lon) << " 1 BCN"; break;
        default: f << "19 "; f.coord(lat) << " "; f.coord(lon) << " 1 WS"; break;
        }
        f.endLine();
    }

    const int ramps = g.below(9);
    static const char* const types[] = {"gate", "gate", "tie_down", "hangar", "misc"};
    // Row 1301 adds details to the 1300 row directly before it, so the two must stay together.
    for (int r = 0; r < ramps; ++r) {
        f << "1300 ";
        f.coord(lat + g.uniform(-0.005, 0.005)) << " ";
        f.coord(lon + g.uniform(-0.005, 0.005)) << " " << g.below(360) << ".0 " << types[r % 5]
                                                << " jets|turboprops Stand " << r;
        f.endLine();
        f << "1301 " << (r % 2 ? "E" : "C") << " airline";
        f.endLine();
    }

    // At most five rows, which keeps q inside the six kinds.
    const int freqs = 1 + g.below(5);
    static const int kinds[] = {5, 2, 4, 6, 9, 7};
    for (int q = 0; q < freqs; ++q) {
        f << "1055 " << (118 + g.below(18)) << "." << (g.below(40) * 25) << " " << kinds[q] << " Generated Radio " << q;
        f.endLine();
    }

    const int nodes = g.below(21);
    // With fewer than two nodes no edge is possible, and the network is left out with its header.
    if (nodes > 1) {
        f << "1200";
        f.endLine();
        for (int n = 0; n < nodes; ++n) {
            static const char* const usage[] = {"both", "junc", "init", "dest"};
            f << "1201 ";
            f.coord(lat + g.uniform(-0.01, 0.01)) << " ";
            f.coord(lon + g.uniform(-0.01, 0.01)) << " " << usage[n % 4] << " " << n << " N" << n;
            f.endLine();
        }
        // Links neighbours into a chain, and the row after the loop closes the ring: four nodes
        // give 0-1, 1-2, 2-3 and 3-0. Names come from the last letter of icao(n), so n = 2 is C.
        // With at most 20 nodes they end at S, and Z stays with the closing edge.
        for (int n = 0; n + 1 < nodes; ++n) {
            f << "1202 " << n << " " << (n + 1) << (n % 3 ? " twoway taxiway " : " oneway runway ")
              << Generator::icao(n).right(1);
            f.endLine();
        }
        f << "1202 " << (nodes - 1) << " 0 twoway taxiway_E Z";
        f.endLine();
        // Active-zone rows apply to the edge before them, here the closing one.
        f << "1204 departure 09,27";
        f.endLine();
        f << "1204 ils 09";
        f.endLine();
    }
}

} // namespace

// Existing files of the same names are overwritten. A folder that cannot be made returns at once
// and leaves files untouched; after that, each file is attempted even if an earlier one failed.
bool writeXPlaneDataSet(const QString& folderPath, const XPlaneDataSetSize& size, XPlaneDataSetFiles* files)
{
    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        return false;
    Generator g(size.seed);
    XPlaneDataSetFiles out;
    bool ok = true;

    // Airports, spread over the inhabited latitudes.
    QVector<double> airportLat(size.airports);
    QVector<double> airportLon(size.airports);
    for (int i = 0; i < size.airports; ++i) {
        airportLat[i] = g.uniform(-55.0, 70.0);
        airportLon[i] = g.uniform(-179.0, 179.0);
    }
    out.aptDat = folder.filePath(QStringLiteral("apt.dat"));
    {
        TextFile f(out.aptDat);
        f << "I";
        f.endLine();
        f << "1100 Generated 2024-01-01 (c) synthetic data, build 20240101";
        f.endLine();
        f.endLine();
        for (int i = 0; i < size.airports; ++i)
            writeAirport(f, g, i, airportLat[i], airportLon[i]);
        f << "99";
        f.endLine();
        // close() stands on the left so that it runs even when ok is already false. The other way
        // round the file would still be open at the next lines and bytes() would be 0.
        ok = f.close() && ok;
        out.aptLines = f.lines();
        out.bytes += f.bytes();
    }

    // Navaids: VORs, NDBs, ILS and DMEs (alone and paired) that the import keeps, and glide slopes
    // and markers that it skips. Three-letter idents repeat across regions as in real data.
    QVector<Point> points;
    out.navDat = folder.filePath(QStringLiteral("earth_nav.dat"));
    {
        TextFile f(out.navDat);
        f << "I";
        f.endLine();
        f << "1150 Version - data cycle 2401, build 20240101, metadata NavXP1150.";
        f.endLine();
        f.endLine();
        for (int i = 0; i < size.navaids; ++i) {
            const double lat = g.uniform(-60.0, 72.0);
            const double lon = g.uniform(-180.0, 180.0);
            const QByteArray region = g.region();
            // A cycle of 26 fixes the mix: eight NDBs, five VORs, four of code 4, two of 13, three
            // of 12, and one each of 6 to 9. For i = 24 the code is 6 + 2 = 8.
            const int kind = i % 26;
            QByteArray ident = g.letters(kind < 8 ? 2 + (i % 2) : 3);
            int code;
            if (kind < 8)
                code = 2;
            else if (kind < 13)
                code = 3;
            else if (kind < 17)
                code = 4;
            else if (kind < 19)
                code = 13;
            else if (kind < 22)
                code = 12;
            else
                code = 6 + (kind - 22);
            f << code << " ";
            f.coord(lat) << " ";
            f.coord(lon) << " " << g.below(3000) << " " << (code == 2 ? 200 + g.below(300) : 10800 + g.below(1000) * 1)
                         << " " << (25 + g.below(150)) << " " << (code == 4 || code >= 6 ? "123.456" : "1.0") << " "
                         << (code == 4 || code >= 6 ? "I" + ident : ident) << " "
                         << (code == 4 || code >= 6 ? Generator::icao(g.below(size.airports)) : QByteArray("ENRT"))
                         << " " << region << " " << "GENERATED NAVAID";
            f.endLine();
            // Only NDBs and VORs become points, so no airway or procedure leg refers to a landing
            // aid.
            if (code == 2 || code == 3)
                points.append({ident, region, code, lat, lon});
        }
        f << "99";
        f.endLine();
        ok = f.close() && ok;
        out.bytes += f.bytes();
    }

    // Fixes: five-letter idents; about one in six repeats an earlier ident somewhere else.
    out.fixDat = folder.filePath(QStringLiteral("earth_fix.dat"));
    {
        TextFile f(out.fixDat);
        f << "I";
        f.endLine();
        f << "1101 Version - data cycle 2401, build 20240101, metadata FixXP1101.";
        f.endLine();
        f.endLine();
        const int firstFix = int(points.size());
        for (int i = 0; i < size.fixes; ++i) {
            const double lat = g.uniform(-60.0, 72.0);
            const double lon = g.uniform(-180.0, 180.0);
            const QByteArray region = g.region();
            // The first repeat is at i = 11 and picks among fixes 0 to 9. The range i - 1 stays
            // within the fixes already stored. Only the ident is copied; region and position are
            // new.
            const QByteArray ident = (i % 6 == 5 && i > 6) ? points.at(firstFix + g.below(i - 1)).ident : g.letters(5);
            f.coord(lat) << " ";
            f.coord(lon) << " " << ident << " ENRT " << region << " 0";
            f.endLine();
            points.append({ident, region, 11, lat, lon});
        }
        f << "99";
        f.endLine();
        ok = f.close() && ok;
        out.bytes += f.bytes();
    }

    // Airways: chains of segments between navaids and fixes, each airway about twelve segments.
    out.awyDat = folder.filePath(QStringLiteral("earth_awy.dat"));
    {
        TextFile f(out.awyDat);
        f << "I";
        f.endLine();
        f << "1100 Version - data cycle 2401, build 20240101, metadata AwyXP1100.";
        f.endLine();
        f.endLine();
        int written = 0;
        int airway = 0;
        // Odd airways are high ones such as UL1 with levels 180 to 460, even ones low such as V2
        // with 0 to 180.
        while (written < size.airwaySegments) {
            ++airway;
            const QByteArray name = (airway % 2 ? "UL" : "V") + QByteArray::number(airway);
            const bool high = airway % 2;
            // These pointers into the list hold because nothing is appended to it after the fixes.
            // The list must not be empty here.
            const Point* from = &points.at(g.below(int(points.size())));
            const int length = 6 + g.below(13);
            // Lengths run from 6 to 18. The second condition cuts the last airway short so that
            // the total matches the requested number exactly.
            for (int s = 0; s < length && written < size.airwaySegments; ++s, ++written) {
                const Point* to = &points.at(g.below(int(points.size())));
                f << from->ident << " " << from->region << " " << from->typeCode << " " << to->ident << " "
                  << to->region << " " << to->typeCode << " " << (s % 7 == 0 ? "F" : "N") << " "
                  << (high ? "2" : "1") << " " << (high ? "180" : "0") << " " << (high ? "460" : "180") << " " << name;
                f.endLine();
                from = to;
            }
        }
        f << "99";
        f.endLine();
        ok = f.close() && ok;
        out.bytes += f.bytes();
    }

    // The path is set only when the file is made; bench_main.cpp takes an empty path as a sign to
    // leave the stage out.
    if (size.aptMeta) {
        out.aptMetaDat = folder.filePath(QStringLiteral("earth_aptmeta.dat"));
        TextFile f(out.aptMetaDat);
        f << "I";
        f.endLine();
        f << "1000 Version - data cycle 2401";
        f.endLine();
        for (int i = 0; i < size.airports; ++i) {
            f << Generator::icao(i) << " " << g.region() << " ";
            f.coord(airportLat[i]) << " ";
            f.coord(airportLon[i]) << " " << g.below(8000) << " " << (i % 7 ? "small" : "large") << " "
                                   << (2000 + g.below(12000)) << " 0 " << (3000 + 1000 * g.below(16)) << " FL"
                                   << (50 + 10 * g.below(13));
            f.endLine();
        }
        f << "99";
        f.endLine();
        ok = f.close() && ok;
        out.bytes += f.bytes();
    }

    if (size.cifpAirports > 0) {
        out.cifpFolder = folder.filePath(QStringLiteral("CIFP"));
        QDir().mkpath(out.cifpFolder);
        // Spreads the files over the airports: 1000 airports and 300 files give a step of 3, so
        // indexes 0, 3, 6 up to 897. When more files than airports are asked for, the step is 1
        // and the loop ends with the airports.
        const int step = qMax(1, size.airports / size.cifpAirports);
        for (int a = 0, i = 0; a < size.cifpAirports && i < size.airports; ++a, i += step) {
            TextFile f(out.cifpFolder + QLatin1Char('/') + QString::fromLatin1(Generator::icao(i)) + ".dat");
            // Writes one leg row. SID and STAR share their first letter, so the second one decides
            // the route type. Sequence 10 is padded to 010 and altitude 2000 to 02000; a speed
            // limit appears at sequences 30 and 60.
            auto leg = [&](const char* kind, int seq, const QByteArray& proc, const QByteArray& rwy, const Point& p,
                           const char* legType) {
                f << kind << ":" << QByteArray::number(seq).rightJustified(3, '0') << "," << (kind[0] == 'S' && kind[1] == 'I' ? "5" : "6")
                  << "," << proc << "," << rwy << "," << p.ident << "," << p.region << ",E,A,E   , ,   ," << legType
                  << ", , , , , ,      ,    ,    ,    ,    ,+,"
                  << QByteArray::number(2000 + 1000 * g.below(14)).rightJustified(5, '0') << ",     ,     , ,"
                  << (seq % 30 == 0 ? "230" : "   ") << ",    ,   , , , , , , , , ;";
                f.endLine();
            };
            // Each pass writes three runway variants of five SID legs and six STAR legs, 21 rows.
            // Three passes, eight approach legs and the runway row make 72 rows per file.
            for (int p = 0; p < 3; ++p) {
                const QByteArray proc = g.letters(5) + QByteArray::number(1 + p) + "A";
                for (const char* rwy : {"RW09", "RW27", "ALL"})
                    for (int seq = 10; seq <= 50; seq += 10)
                        leg("SID", seq, proc, rwy, points.at(g.below(int(points.size()))), seq == 10 ? "VA" : "TF");
                const QByteArray star = g.letters(5) + QByteArray::number(1 + p) + "B";
                for (int seq = 10; seq <= 60; seq += 10)
                    leg("STAR", seq, star, "ALL", points.at(g.below(int(points.size()))), seq == 10 ? "IF" : "TF");
            }
            for (int seq = 10; seq <= 80; seq += 10)
                leg("APPCH", seq, "I09", "RW09", points.at(g.below(int(points.size()))), "TF");
            f << "RWY:RW09,     ,      ,00000,      ,IABC,1,   ;N50000000,E008000000,0000;";
            f.endLine();
            ok = f.close() && ok;
            out.bytes += f.bytes();
        }
    }

    if (files)
        *files = out;
    return ok;
}

// Only apt.dat is required. When it cannot be opened, files is left untouched, so the caller can
// go on to generate a set.
bool findXPlaneDataSet(const QString& folderPath, XPlaneDataSetFiles* files)
{
    const QDir folder(folderPath);
    XPlaneDataSetFiles out;
    out.aptDat = folder.filePath(QStringLiteral("apt.dat"));
    QFile apt(out.aptDat);
    if (!apt.open(QIODevice::ReadOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // Reads blocks of 1 MiB and counts line feeds in the part actually filled. Both the end of the
    // file (0) and a read error (-1) end the loop.
    for (qint64 got; (got = apt.read(block.data(), block.size())) > 0;)
        out.aptLines += std::count(block.constData(), block.constData() + got, '\n');
    out.navDat = folder.filePath(QStringLiteral("earth_nav.dat"));
    out.fixDat = folder.filePath(QStringLiteral("earth_fix.dat"));
    out.awyDat = folder.filePath(QStringLiteral("earth_awy.dat"));
    // The optional parts get a path only if they exist, whereas the navaid, fix and airway paths
    // are set without looking; such a missing file adds 0 to the size.
    if (QFile::exists(folder.filePath(QStringLiteral("earth_aptmeta.dat"))))
        out.aptMetaDat = folder.filePath(QStringLiteral("earth_aptmeta.dat"));
    if (folder.exists(QStringLiteral("CIFP")))
        out.cifpFolder = folder.filePath(QStringLiteral("CIFP"));
    for (const QString& path : {out.aptDat, out.navDat, out.fixDat, out.awyDat, out.aptMetaDat})
        out.bytes += path.isEmpty() ? 0 : QFileInfo(path).size();
    if (!out.cifpFolder.isEmpty()) {
        for (const QFileInfo& info : QDir(out.cifpFolder).entryInfoList(QDir::Files))
            out.bytes += info.size();
    }
    if (files)
        *files = out;
    return true;
}
