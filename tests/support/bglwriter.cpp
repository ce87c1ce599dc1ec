/*
 * Writes BGL scenery files byte by byte, so that tests can feed a reader with known content. A
 * Record is a zero-filled buffer that grows as fields are written at fixed offsets, and build()
 * stamps its total size into the header. The record functions nest finished records inside others
 * by appending their bytes, and FileBuilder lays the outermost ones out in sections and
 * subsections with absolute offsets. Numbers are stored low byte first. At the end, a seeded
 * generator uses all of this to make sample files.
 */
#include "bglwriter.h"

#include <QHash>

#include <cmath>
#include <cstring>

namespace bglwriter {

namespace {

// A character's index is its digit in base 38. The two leading blanks shift the rest, so '0' is 2,
// '9' is 11, 'A' is 12 and 'Z' is 37.
constexpr char kAlphabet[] = "  0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Lower case counts as upper case, and a character outside the alphabet becomes 1, the same as a
// space. strchr also matches the terminating zero, which toLatin1() yields for characters outside
// Latin-1; the test of *found catches that case.
int digitOf(QChar c)
{
    if (c == QLatin1Char(' '))
        return 1;
    const char* found = std::strchr(kAlphabet + 2, c.toUpper().toLatin1());
    return found && *found ? int(found - kAlphabet) : 1;
}

// Packs the fix type into the low 4 bits and the ident above bit 4: ident "A" (12) with type 2
// gives 12 * 32 + 2 = 386. The ident has 27 bits left, enough for five characters, since 38^5 is
// 79235168 and 2^27 is 134217728.
quint32 legFix(const Leg& l)
{
    return (identNumber(l.fixIdent) << 5) | quint32(l.fixType & 0x0F);
}

} // namespace

Record::Record(quint16 id, int fixedSize)
{
    // Six bytes hold the id at 0 and the size at 2, which build() writes without growing the
    // buffer.
    ensure(qMax(fixedSize, 6));
    u16(0, id);
}

// Only grows, and fills with zeros. Fields can therefore be set in any order, and those not set
// read as 0.
void Record::ensure(int length)
{
    if (m_data.size() < length)
        m_data.append(QByteArray(length - m_data.size(), '\0'));
}

Record& Record::u8(int offset, quint32 value)
{
    ensure(offset + 1);
    m_data[offset] = char(value & 0xFF);
    return *this;
}

Record& Record::u16(int offset, quint32 value)
{
    ensure(offset + 2);
    putU16(m_data, offset, quint16(value));
    return *this;
}

Record& Record::u32(int offset, quint32 value)
{
    ensure(offset + 4);
    putU32(m_data, offset, value);
    return *this;
}

Record& Record::f32(int offset, float value)
{
    quint32 bits;
    // Copies the bit pattern; a cast to quint32 would convert the number instead.
    std::memcpy(&bits, &value, sizeof bits);
    return u32(offset, bits);
}

Record& Record::bytes(int offset, const QByteArray& value)
{
    ensure(offset + int(value.size()));
    std::memcpy(m_data.data() + offset, value.constData(), size_t(value.size()));
    return *this;
}

// Cuts or zero-pads to exactly width bytes. A value that fills the width has no terminating zero:
// "ABCDEFGH" in 8 bytes takes all of them.
Record& Record::text(int offset, const QString& value, int width)
{
    QByteArray latin = value.toLatin1().left(width);
    latin.append(QByteArray(width - latin.size(), '\0'));
    return bytes(offset, latin);
}

Record& Record::lat(int offset, double degrees)
{
    return s32(offset, encodeLat(degrees));
}

Record& Record::lon(int offset, double degrees)
{
    return s32(offset, encodeLon(degrees));
}

// Adds at the present end of the buffer. A field that lies beyond that end must be written first,
// or it would land inside the nested bytes.
Record& Record::append(const QByteArray& nested)
{
    m_data.append(nested);
    return *this;
}

Record& Record::append(const QList<QByteArray>& nested)
{
    for (const QByteArray& n : nested)
        m_data.append(n);
    return *this;
}

// Works on a copy, so a Record can be built again after more changes. The size counts header,
// fixed part and nested records; an override replaces only the stored number and leaves the bytes
// as they are.
QByteArray Record::build() const
{
    QByteArray out = m_data;
    putU32(out, 2, m_hasOverride ? m_sizeOverride : quint32(out.size()));
    return out;
}

// Reads the ident as a base-38 number with the first character highest: "A1" is 12 * 38 + 3 = 459.
// Six characters fit 32 bits and a seventh can wrap around. An empty ident gives 0, which no
// single character does, as digits start at 1.
quint32 identNumber(const QString& ident)
{
    quint32 value = 0;
    for (QChar c : ident)
        value = value * 38 + quint32(digitOf(c));
    return value;
}

// Two characters give at most 37 * 38 + 37 = 1443, so the 11-bit mask cuts nothing off. "ED"
// becomes 16 * 38 + 15 = 623.
quint16 regionCode(const QString& region)
{
    return quint16(identNumber(region.left(2)) & 0x7FF);
}

// Counts from the north pole southwards: 90 gives 0, the equator 268435456 and -90 gives
// 536870912. Rounding to the nearest unit keeps the error within half a unit.
qint32 encodeLat(double degrees)
{
    return qint32(std::llround((90.0 - degrees) * 536870912.0 / 180.0));
}

// Counts eastwards from -180, which gives 0; longitude 0 gives 402653184.
qint32 encodeLon(double degrees)
{
    return qint32(std::llround((degrees + 180.0) * 805306368.0 / 360.0));
}

// The two bytes must exist already; Record calls ensure() first, and other callers size their
// arrays up front.
void putU16(QByteArray& data, qint64 offset, quint16 value)
{
    data[offset] = char(value & 0xFF);
    data[offset + 1] = char(value >> 8);
}

void putU32(QByteArray& data, qint64 offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// ---- Airport section -------------------------------------------------------------------

int airportHeaderSize(quint16 id)
{
    // The fixed part differs by record id, and subrecords start right after it: at 56 for 0x003C,
    // at 68 for an id not listed.
    static const QHash<quint16, int> sizes{{0x0003, 52}, {0x003C, 56}, {0x00AB, 60}};
    return sizes.value(id, 68);
}

QByteArray airport(const Airport& a)
{
    Record r(a.id, airportHeaderSize(a.id));
    // The last field ends at byte 44, inside even the shortest header of 52, so no write here
    // moves the start of the subrecords.
    r.lon(12, a.lon).lat(16, a.lat).s32(20, a.elevationMm).u32(40, packedIdent(a.ident));
    r.append(a.subrecords);
    return r.build();
}

QByteArray runwayIls(const Ils& ils)
{
    // Latitude comes before longitude here, the reverse of the runway record, and the region is
    // stored as a full 32-bit ident number instead of the 16-bit region code.
    Record r(0x000A, 40);
    r.lat(10, ils.lat).lon(14, ils.lon).u32(18, ils.frequencyHz).f32(22, ils.range);
    r.u32(26, packedIdent(ils.ident)).u32(30, identNumber(ils.region));
    return r.build();
}

QByteArray runway(const Runway& rw)
{
    Record r(rw.id, 44);
    r.u16(6, quint16(rw.surface)).u8(8, rw.primaryNumber).u8(9, rw.primaryDesignator);
    r.u8(10, rw.secondaryNumber).u8(11, rw.secondaryDesignator);
    r.lon(20, rw.lon).lat(24, rw.lat).f32(32, rw.lengthM).f32(36, rw.widthM).f32(40, rw.heading);
    // Nested records, such as the one from runwayIls, start at byte 44, right after the heading.
    r.append(rw.subrecords);
    return r.build();
}

QByteArray comFrequency(int type, qint32 frequencyKhz, const QString& name, int nameWidth)
{
    // A negative nameWidth takes the name's own length, without a terminating zero. Any other
    // width cuts or pads the name, and 0 leaves a 12-byte record with no name at all.
    const int width = nameWidth < 0 ? int(name.size()) : nameWidth;
    Record r(0x0012, 12 + width);
    r.u16(6, quint16(type)).s32(8, frequencyKhz);
    if (width > 0)
        r.text(12, name, width);
    return r.build();
}

QByteArray airportName(const QString& name)
{
    // Leaves at least one zero after the name and at least 6 bytes for the field: a 3-letter name
    // gives a 12-byte record, a 10-letter name one of 17.
    const int width = qMax(int(name.size()) + 1, 6);
    return Record(0x0019, 6 + width).text(6, name, width).build();
}

QByteArray startPosition(int number, double lat, double lon, double headingDeg)
{
    Record r(0x0011, 24);
    r.u8(6, number).lon(8, lon).lat(12, lat);
    // A full circle is 65536 units, so 90 degrees becomes 16384. The mask wraps the rest: 360
    // becomes 0, and -90 becomes 49152, the same as 270.
    r.u16(20, quint16(std::lround(headingDeg * 65536.0 / 360.0) & 0xFFFF));
    return r.build();
}

QByteArray tower(double lat, double lon, qint32 altitudeMm)
{
    return Record(0x0066, 24).lon(6, lon).lat(10, lat).s32(14, altitudeMm).build();
}

QByteArray taxiPoints(const QList<TaxiPoint>& points, quint16 id)
{
    Record r(id, 8);
    r.u16(6, quint16(points.size()));
    int at = 8;
    for (const TaxiPoint& p : points) {
        // The latitude ends at byte 12 of the entry, so writing it also grows the record by the
        // whole entry. Three points make 8 + 3 * 12 = 44 bytes.
        r.u8(at, p.type).lon(at + 4, p.lon).lat(at + 8, p.lat);
        at += 12;
    }
    return r.build();
}

QByteArray taxiPaths(const QList<TaxiPath>& paths, quint16 id)
{
    const int pathSize = id == 0x00D4 ? 48 : 20;
    Record r(id, 8);
    r.u16(6, quint16(paths.size()));
    int at = 8;
    for (const TaxiPath& p : paths) {
        // The width, the last field of the short form, ends at byte 12, so without this write the
        // final entry would stop short of its 20 bytes.
        r.u8(at + pathSize - 1, 0); // the whole entry exists
        r.u16(at, quint16(p.startIndex));
        // The long form keeps the end index as 16 bits at the end of the entry. The short form has
        // 12 bits for it, so indexes there must stay at or below 4095.
        if (pathSize == 48)
            r.u16(at + 46, quint16(p.endIndex));
        else
            r.u16(at + 2, quint16(p.endIndex & 0x0FFF));
        r.u8(at + 4, p.type & 0x0F).u8(at + 5, quint8(p.nameIndex)).f32(at + 8, p.width);
        at += pathSize;
    }
    return r.build();
}

QByteArray taxiNames(const QStringList& names)
{
    Record r(0x001D, 8);
    r.u16(6, quint16(names.size()));
    int at = 8;
    for (const QString& n : names) {
        // Each name takes 8 bytes whatever its length, so name n sits at 8 + 8 * n; a longer name
        // is cut.
        r.text(at, n, 8);
        at += 8;
    }
    return r.build();
}

int parkingBaseSize(quint16 id)
{
    static const QHash<quint16, int> sizes{{0x001B, 32}, {0x00AD, 40}, {0x00E7, 56}};
    return sizes.value(id, 36);
}

QByteArray parkings(const QList<Parking>& entries, quint16 id)
{
    const int base = parkingBaseSize(id);
    const int codesOffset = id == 0x00AD ? 40 : 36;
    Record r(id, 8);
    r.u16(6, quint16(entries.size()));
    QByteArray body;
    for (const Parking& p : entries) {
        const int codes = int(p.airlineCodes.size());
        Record e(0, base);
        // Packs name code (bits 0-5), type (8-11), number (12-23) and code count (24-31) into one
        // word. Name code 10, type 3, number 5 and one airline code give 10 + 768 + 20480 +
        // 16777216 = 16798474. It also replaces the id that the Record constructor put there.
        e.u32(0, quint32(p.nameCode & 0x3F) | (quint32(p.type & 0x0F) << 8)
                     | (quint32(p.number & 0x0FFF) << 12) | (quint32(codes & 0xFF) << 24));
        e.f32(4, p.heading).lon(28, p.lon).lat(32, p.lat);
        // Each code takes exactly 4 bytes: shorter ones are padded with zeros, longer ones cut.
        for (int c = 0; c < codes; ++c)
            e.bytes(codesOffset + 4 * c, p.airlineCodes.at(c).leftJustified(4, '\0', true));
        // The entry is as long as its flags say; fields past that belong to the next entry.
        body.append(e.raw().left(base + 4 * codes));
    }
    r.append(body);
    return r.build();
}

// ---- Procedures --------------------------------------------------------------------------

Leg leg(const QString& fixIdent, int legType)
{
    Leg l;
    l.fixIdent = fixIdent;
    l.legType = legType;
    return l;
}

int sidStarLegSize(quint16 legRecordId)
{
    // The leg length follows from the id of the record around it. The shortest, 52, still holds
    // all that sidStarLeg writes, as its last field ends at byte 48.
    static const QHash<quint16, int> sizes{{0x00E4, 60}, {0x00E6, 60}, {0x00EF, 68},
                                           {0x00F1, 68}, {0x00F7, 72}, {0x00F9, 72}};
    return sizes.value(legRecordId, 52);
}

// Uses a Record with id 0 as a plain buffer and returns its raw bytes. build() would write a size
// over bytes 2 to 5, which hold the turn direction, the flyover flag and the start of the fix.
// Bytes past the speed limit stay zero, up to legSize.
QByteArray sidStarLeg(const Leg& l, int legSize)
{
    Record r(0, legSize);
    r.u8(0, l.legType).u8(1, l.altitudeDescriptor).u8(2, l.turnDirection & 0x03);
    r.u8(3, l.flyover ? 0x04 : 0x00).u32(4, legFix(l)).u16(8, regionCode(l.fixRegion));
    r.f32(20, l.course).f32(24, l.distanceOrTime).f32(36, l.altitude1).f32(40, l.altitude2);
    r.f32(44, l.speedLimit);
    return r.raw(); // a leg has no header of its own
}

QByteArray commonRoute(const QList<Leg>& legs, quint16 id)
{
    Record r(id, 8);
    r.u16(6, quint16(legs.size()));
    for (const Leg& l : legs)
        r.append(sidStarLeg(l, 52));
    return r.build();
}

QByteArray legRecord(const QList<Leg>& legs, quint16 id)
{
    Record r(id, 8);
    r.u16(6, quint16(legs.size()));
    // The same id labels the record and sets the leg length, so the two can't disagree: two legs
    // under 0x00E4 take 8 + 2 * 60 = 128 bytes.
    for (const Leg& l : legs)
        r.append(sidStarLeg(l, sidStarLegSize(id)));
    return r.build();
}

// Expects legs to be a complete record, such as legRecord returns, and puts it at byte 12.
QByteArray runwayTransition(int runwayNumber, int designator, const QByteArray& legs)
{
    Record r(0x0046, 12);
    r.u8(7, runwayNumber).u8(8, designator);
    r.append(legs);
    return r.build();
}

QByteArray enrouteTransition(const QByteArray& legs, quint16 id)
{
    // The fixed part is 16 bytes for 0x004A and 8 for other ids, which decides where the nested
    // leg record starts.
    Record r(id, id == 0x004A ? 16 : 8);
    r.append(legs);
    return r.build();
}

QByteArray sidStar(bool sid, const QString& name, const QList<QByteArray>& nested)
{
    Record r(sid ? 0x0042 : 0x0048, 20);
    r.text(12, name, 8);
    r.append(nested);
    return r.build();
}

// An approach leg has a layout of its own, 44 bytes long, with the course at 28 instead of 20. The
// altitude descriptor and speed limit of the Leg are not written, so a test that sets them sees no
// difference in the bytes.
QByteArray approachLeg(const Leg& l)
{
    QByteArray out(44, '\0');
    out[0] = char(l.legType);
    out[2] = char(l.turnDirection & 0x03);
    out[3] = char(l.flyover ? 0x04 : 0x00);
    putU32(out, 4, legFix(l));
    putU16(out, 8, regionCode(l.fixRegion));
    auto putF = [&out](int offset, float value) {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        putU32(out, offset, bits);
    };
    putF(28, l.course);
    putF(32, l.distanceOrTime);
    putF(36, l.altitude1);
    putF(40, l.altitude2);
    return out;
}

QByteArray approachLegs(quint16 id, const QList<Leg>& legs)
{
    Record r(id, 6);
    for (const Leg& l : legs)
        r.append(approachLeg(l));
    return r.build();
}

QByteArray approachTransition(const QString& fixIdent)
{
    return Record(0x002C, 20).u32(10, packedIdent(fixIdent)).build();
}

QByteArray approach(const Approach& a)
{
    Record r(0x0024, 32);
    // Type and designator share a byte, with the type in the low 4 bits: type 4 with designator 1
    // gives 4 + 16 = 20.
    r.u8(6, a.suffix).u8(7, a.runwayNumber).u8(8, (a.type & 0x0F) | ((a.designator & 0x07) << 4));
    // The leg counts come from the caller and aren't checked against the nested records, so keep
    // them in step by hand.
    r.u8(10, a.legCount).u8(11, a.missedLegCount).u32(12, packedIdent(a.fixIdent));
    r.append(a.nested);
    return r.build();
}

// ---- Navaids, waypoints, boundaries --------------------------------------------------------

QByteArray vorIls(const VorIls& v)
{
    Record r(0x0013, 40);
    r.u8(6, v.type).u8(7, v.flags).lon(8, v.lon).lat(12, v.lat).u32(20, v.frequencyHz);
    // The region is a 16-bit code here, while the ndb record below stores the full 32-bit number.
    // For a region of up to two characters both hold the same value.
    r.f32(24, v.range).f32(28, v.magVar).u32(32, packedIdent(v.ident)).u16(36, regionCode(v.region));
    return r.build();
}

QByteArray ndb(const Ndb& n)
{
    Record r(0x0017, 40);
    r.u16(6, quint16(n.type)).u32(8, n.frequency).lon(12, n.lon).lat(16, n.lat).f32(24, n.range);
    r.u32(32, packedIdent(n.ident)).u32(36, identNumber(n.region));
    return r.build();
}

QByteArray marker(int type, double lat, double lon)
{
    return Record(0x0018, 24).u8(7, type).lon(8, lon).lat(12, lat).build();
}

QByteArray waypoint(const Waypoint& w)
{
    // minimumSize can lengthen the record with zeros, but the routes still start at byte 28.
    Record r(0x0022, qMax(28, w.minimumSize));
    // The route count is a single byte, so a waypoint can state at most 255 routes.
    r.u8(6, w.type).u8(7, quint32(w.routes.size())).lon(8, w.lon).lat(12, w.lat);
    r.u32(20, packedIdent(w.ident)).u16(24, regionCode(w.region));
    int at = 28;
    // An entry is 33 bytes, and its last field, the previous altitude, ends exactly there: two
    // routes make 28 + 66 = 94 bytes. Types keep 3 bits here, where legFix keeps 4, and an empty
    // ident leaves its ident bits 0.
    for (const RouteEntry& e : w.routes) {
        r.u8(at, e.routeType).text(at + 1, e.name, 8);
        r.u32(at + 9, (identNumber(e.nextIdent) << 5) | quint32(e.nextType & 0x07));
        r.u16(at + 13, regionCode(e.nextRegion)).u32(at + 17, e.nextAltitude);
        r.u32(at + 21, (identNumber(e.prevIdent) << 5) | quint32(e.prevType & 0x07));
        r.u16(at + 25, regionCode(e.prevRegion)).u32(at + 29, e.prevAltitude);
        at += 33;
    }
    return r.build();
}

QByteArray boundaryPoints(const QList<BoundaryPoint>& points)
{
    Record r(0x0020, 8);
    r.u16(6, quint16(points.size()));
    int at = 8;
    for (const BoundaryPoint& p : points) {
        // Latitude comes first and the longitude ends the 10-byte entry, so four points make 8 +
        // 40 = 48 bytes.
        r.u8(at, p.type).lat(at + 2, p.lat).lon(at + 6, p.lon);
        at += 10;
    }
    return r.build();
}

QByteArray boundary(quint16 id, int type, qint32 bottomMm, qint32 topMm,
                    const QList<QByteArray>& nested)
{
    // The top altitude ends at byte 32, the whole of the shorter fixed part; under 0x0107 another
    // 20 zero bytes follow before the nested records.
    Record r(id, id == 0x0107 ? 52 : 32);
    r.u8(6, type).s32(16, bottomMm).s32(28, topMm);
    r.append(nested);
    return r.build();
}

// ---- Whole files ----------------------------------------------------------------------------

int FileBuilder::addSection(quint32 type)
{
    Section s;
    s.type = type;
    m_sections.append(s);
    // The index is what addSubsection, addRecords and subsection take. A section left without
    // subsections still gets its entry in the file.
    return int(m_sections.size()) - 1;
}

int FileBuilder::addSubsection(int section, const QList<QByteArray>& records)
{
    Subsection sub;
    sub.records = records;
    m_sections[section].subsections.append(sub);
    return int(m_sections[section].subsections.size()) - 1;
}

// Lets a test change a subsection before build(), for example its stated count. Adding another
// section or subsection can move the storage, so don't keep the reference across such a call.
FileBuilder::Subsection& FileBuilder::subsection(int section, int index)
{
    return m_sections[section].subsections[index];
}

void FileBuilder::addRecords(int section, const QList<QByteArray>& records, int perSubsection)
{
    // Splits in order, with the rest in the last piece: 900 records at 400 each give 400, 400 and
    // 100. perSubsection must be above 0, or the loop would not end. An empty list adds no
    // subsection.
    for (qsizetype i = 0; i < records.size(); i += perSubsection)
        addSubsection(section, records.mid(i, perSubsection));
}

// Puts out the header with room for the section entries, then for each section its record data
// followed by its subsection table. One section with one 100-byte record gives data at 56 + 20 =
// 76, the table at 176 and a file of 192 bytes.
QByteArray FileBuilder::build()
{
    QByteArray out(56 + 20 * int(m_sections.size()), '\0');
    putU16(out, 0, 0x0201);
    putU16(out, 2, 0x1992);
    putU32(out, 20, quint32(m_sections.size()));
    // Offsets belong to the latest build; without the clearing, a second call would add its own
    // behind the old ones.
    m_tableOffsets.clear();
    m_dataOffsets.clear();
    for (int s = 0; s < m_sections.size(); ++s) {
        const Section& section = m_sections.at(s);
        QList<qint64> dataOffsets;
        QByteArray table;
        for (const Subsection& sub : section.subsections) {
            // The section entries were reserved at the start, so the present size is already the
            // final absolute offset of this data.
            const qint64 dataOffset = out.size();
            dataOffsets.append(dataOffset);
            for (const QByteArray& rec : sub.records)
                out.append(rec);
            const qint64 dataSize = out.size() - dataOffset;
            QByteArray entry(16, '\0');
            putU32(entry, 0, quint32(dataOffset));
            // A count or size set by the test goes into the table in place of the real one, while
            // the data stays whole. That gives a file whose table contradicts its content.
            putU32(entry, 4, quint32(sub.count.value_or(qint32(sub.records.size()))));
            putU32(entry, 8, quint32(dataOffset));
            putU32(entry, 12, quint32(sub.dataSize.value_or(qint32(dataSize))));
            table.append(entry);
        }
        const qint64 tableOffset = out.size();
        out.append(table);
        m_tableOffsets.append(tableOffset);
        m_dataOffsets.append(dataOffsets);
        // The entry can be filled only now, as the table's offset and size are known once the data
        // before it is out.
        const qint64 at = sectionEntryOffset(s);
        putU32(out, at, section.type);
        putU32(out, at + 4, 0x10);
        putU32(out, at + 8, quint32(section.subsections.size()));
        putU32(out, at + 12, quint32(tableOffset));
        putU32(out, at + 16, quint32(table.size()));
    }
    return out;
}

// ---- Sample scenery -------------------------------------------------------------------------

namespace {

// A small deterministic generator, so samples are the same on every run.
class Sequence
{
public:
    // Unsigned arithmetic wraps at 32 bits by definition, so the state needs no further reduction.
    explicit Sequence(quint32 seed) : m_state(seed * 2654435761u + 1u) {}
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat after short periods in a generator of this kind.
        return m_state >> 8;
    }
    // Gives 0 to n - 1; n must be above 0.
    int below(int n) { return int(next() % quint32(n)); }
    // Picks one of a million even steps from low up to just short of high: between(-60, 70) with a
    // draw of 500000 gives 5.
    double between(double low, double high) { return low + (high - low) * (next() % 1000000u) / 1e6; }
    QString ident(int length)
    {
        QString text;
        for (int i = 0; i < length; ++i)
            text.append(QLatin1Char(char('A' + below(26))));
        return text;
    }

private:
    quint32 m_state;
};

// Builds one airport with nested records of many kinds. The values come from the shared generator,
// so an added, removed or moved draw changes everything made after it. The index picks the
// layouts: its remainder by 3 sets the header form, its parity the parking and taxi path forms, so
// indexes 0 to 5 cover all six pairings.
QByteArray sampleAirport(Sequence& r, int index)
{
    Airport a;
    a.id = (index % 3 == 0) ? 0x0056 : (index % 3 == 1 ? 0x003C : 0x00AB);
    a.ident = r.ident(4);
    a.lat = r.between(-60, 70);
    a.lon = r.between(-180, 180);
    a.elevationMm = r.below(3000000);
    a.subrecords.append(airportName(QStringLiteral("Sample Field %1").arg(index)));

    const int runways = 1 + r.below(3);
    for (int i = 0; i < runways; ++i) {
        Runway rw;
        rw.primaryNumber = 1 + r.below(18);
        rw.primaryDesignator = r.below(4);
        // The other end is 18 numbers on, so primary 9 gives secondary 27 and a heading of 90; the
        // range 1 to 18 keeps the secondary within 36.
        rw.secondaryNumber = rw.primaryNumber + 18;
        rw.secondaryDesignator = rw.primaryDesignator;
        rw.lat = a.lat;
        rw.lon = a.lon;
        rw.lengthM = float(r.between(800, 4000));
        rw.widthM = float(r.between(20, 60));
        rw.heading = float(rw.primaryNumber * 10);
        if (r.below(2) == 0) {
            Ils ils;
            ils.ident = QStringLiteral("I") + r.ident(3);
            ils.region = r.ident(2);
            ils.lat = a.lat;
            ils.lon = a.lon;
            // 50 kHz steps from 108 MHz up to 111.95 MHz.
            ils.frequencyHz = 108000000u + 50000u * quint32(r.below(80));
            ils.range = 18520.0f;
            rw.subrecords.append(runwayIls(ils));
        }
        a.subrecords.append(runway(rw));
        a.subrecords.append(startPosition(i + 1, a.lat, a.lon, rw.heading));
    }
    for (int i = 0; i < 4; ++i)
        a.subrecords.append(comFrequency(1 + r.below(14), 118000 + 25 * r.below(1000),
                                         QStringLiteral("Sample %1").arg(i)));
    a.subrecords.append(tower(a.lat, a.lon, r.below(100000)));

    QList<Parking> spots;
    const int parkingCount = 5 + r.below(30);
    for (int i = 0; i < parkingCount; ++i) {
        Parking p;
        p.nameCode = r.below(64);
        p.type = r.below(12);
        p.number = i + 1;
        p.heading = float(r.between(0, 360));
        p.lat = a.lat + r.between(-0.01, 0.01);
        p.lon = a.lon + r.between(-0.01, 0.01);
        // About one spot in four gets an airline code, so entries of both lengths stand in the
        // same record.
        if (r.below(4) == 0)
            p.airlineCodes = {r.ident(3).toLatin1() + ' '};
        spots.append(p);
    }
    a.subrecords.append(parkings(spots, index % 2 ? 0x003D : 0x00AD));

    QList<TaxiPoint> points;
    QList<TaxiPath> paths;
    const int pointCount = 10 + r.below(40);
    for (int i = 0; i < pointCount; ++i) {
        points.append({r.below(3), a.lat + r.between(-0.01, 0.01), a.lon + r.between(-0.01, 0.01)});
        // Joins each point to the one before it, so n points give n - 1 paths and every index used
        // exists.
        if (i > 0)
            paths.append({i - 1, i, 1 + r.below(3), r.below(4), float(r.between(10, 30))});
    }
    a.subrecords.append(taxiPoints(points));
    a.subrecords.append(taxiNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                   QStringLiteral("D")}));
    a.subrecords.append(taxiPaths(paths, index % 2 ? 0x001C : 0x00D4));

    auto legList = [&r](int count) {
        QList<Leg> legs;
        for (int i = 0; i < count; ++i) {
            Leg l = leg(r.ident(5), r.below(22));
            l.fixRegion = r.ident(2);
            l.course = float(r.between(0, 360));
            l.altitude1 = float(r.below(15000));
            legs.append(l);
        }
        return legs;
    };
    // The first round makes a 0x0042 record, the second a 0x0048 one. The nested records use legs
    // of different lengths: 52 bytes in the common route, 60 in the transition under 0x00E4.
    for (int i = 0; i < 2; ++i) {
        a.subrecords.append(sidStar(i == 0, r.ident(5) + QStringLiteral("1A"),
                                    {commonRoute(legList(3)),
                                     runwayTransition(1 + r.below(36), r.below(4), legRecord(legList(2))),
                                     enrouteTransition(legRecord(legList(2), 0x00E4))}));
    }
    for (int i = 0; i < 2; ++i) {
        Approach ap;
        ap.suffix = i ? 'D' : 'A';
        ap.runwayNumber = 1 + r.below(36);
        ap.designator = r.below(4);
        ap.type = 1 + r.below(11);
        // Must match the lists nested below: four legs under 0x002D and two under 0x002E.
        ap.legCount = 4;
        ap.missedLegCount = 2;
        ap.nested = {approachTransition(r.ident(5)), approachLegs(0x002F, legList(2)),
                     approachLegs(0x002D, legList(4)), approachLegs(0x002E, legList(2))};
        a.subrecords.append(approach(ap));
    }
    return airport(a);
}

} // namespace

// Makes a file with one section for each kind of record whose count is above 0. A kind left out
// draws nothing from the generator, so setting one count to 0 also changes the values of the kinds
// after it. The records list is reused and has to be cleared before each kind.
QByteArray sampleFile(quint32 seed, const SampleSize& size)
{
    Sequence r(seed);
    FileBuilder f;
    QList<QByteArray> records;

    if (size.airports > 0) {
        for (int i = 0; i < size.airports; ++i)
            records.append(sampleAirport(r, i));
        f.addRecords(f.addSection(BglAirportSection), records, 400);
    }
    if (size.vors > 0) {
        records.clear();
        for (int i = 0; i < size.vors; ++i) {
            VorIls v;
            // Brings in all four types early: indexes 0 to 4 get 0, 1, 2, 3, 1.
            v.type = i % 5 == 3 ? 3 : i % 3;
            v.flags = r.below(256);
            v.lat = r.between(-80, 80);
            v.lon = r.between(-180, 180);
            v.frequencyHz = 108000000u + 50000u * quint32(r.below(200));
            v.range = float(r.between(20000, 300000));
            v.magVar = float(r.between(-20, 20));
            v.ident = r.ident(3);
            v.region = r.ident(2);
            records.append(vorIls(v));
        }
        f.addRecords(f.addSection(BglVorIlsSection), records, 800);
    }
    if (size.ndbs > 0) {
        records.clear();
        for (int i = 0; i < size.ndbs; ++i) {
            Ndb n;
            n.type = r.below(4);
            // Runs from 190000 to 689500 in steps of 500.
            n.frequency = 190000u + 500u * quint32(r.below(1000));
            n.lat = r.between(-80, 80);
            n.lon = r.between(-180, 180);
            n.range = float(r.between(10000, 100000));
            n.ident = r.ident(2);
            n.region = r.ident(2);
            records.append(ndb(n));
        }
        f.addRecords(f.addSection(BglNdbSection), records, 800);
    }
    if (size.markers > 0) {
        records.clear();
        for (int i = 0; i < size.markers; ++i)
            records.append(marker(r.below(3), r.between(-80, 80), r.between(-180, 180)));
        f.addRecords(f.addSection(BglMarkerSection), records, 400);
    }
    if (size.waypoints > 0) {
        records.clear();
        for (int i = 0; i < size.waypoints; ++i) {
            Waypoint w;
            w.type = r.below(6);
            w.lat = r.between(-80, 80);
            w.lon = r.between(-180, 180);
            w.ident = r.ident(5);
            w.region = r.ident(2);
            const int routes = r.below(3);
            for (int k = 0; k < routes; ++k) {
                RouteEntry e;
                e.routeType = 1 + r.below(3);
                e.name = QStringLiteral("UL%1").arg(r.below(999));
                e.nextIdent = r.ident(5);
                e.nextRegion = w.region;
                // About half of the entries have no previous waypoint, as at the start of an
                // airway.
                e.prevIdent = r.below(2) ? r.ident(5) : QString();
                e.prevRegion = w.region;
                w.routes.append(e);
            }
            records.append(waypoint(w));
        }
        f.addRecords(f.addSection(BglWaypointSection), records, 4000);
    }
    if (size.boundaries > 0) {
        records.clear();
        for (int i = 0; i < size.boundaries; ++i) {
            QList<BoundaryPoint> points;
            // The points lie within 1 degree of this centre, so the shape stays clear of the poles
            // and of the 180th meridian.
            const double lat = r.between(-70, 70);
            const double lon = r.between(-170, 170);
            for (int k = 0; k < 12; ++k)
                points.append({k == 0 ? 1 : 2, lat + r.between(-1, 1), lon + r.between(-1, 1)});
            // The bottom is 0 and the top at least 3048000, so the top stays above it. The parity
            // of the index switches between the 52-byte and the 32-byte fixed part.
            records.append(boundary(i % 2 ? 0x0107 : 0x0020, r.below(20), 0, 3048000 + r.below(9000000),
                                    {boundaryPoints(points)}));
        }
        f.addRecords(f.addSection(BglBoundarySection), records, 200);
    }
    // A section type the reader does not know.
    f.addSection(0x0025);
    return f.build();
}

} // namespace bglwriter
