/*
 * Decodes one SID, STAR or approach record of an airport into a procedure entry and its numbered
 * legs. readSidStar and readApproach first append the BglProcedure, then walk the nested records
 * by their size fields and let each id decide how legs are read. A ProcedureContext carries the
 * byte range and the names copied into the legs, which tie a leg to its procedure. One counter
 * runs through all nested records, so leg numbers follow file order, while runway and transition
 * are filled in after a leg is read.
 */
#include "navimport/bglreader.h"

#include "navimport/bglbytes.h"

namespace {

constexpr int kCommonRouteLegSize = 52;
// The last field read, altitude2 at byte 40, ends exactly here.
constexpr int kApproachLegSize = 44;
// A 6-byte header plus one 44-byte leg.
constexpr int kApproachNestedMinSize = 50;

// Runway designators of SID and STAR runway transitions.
QString transitionDesignator(int code)
{
    static const char* const designators[] = {"", "L", "R", "C", "W", "A", "B"};
    // The callers' 3-bit mask also lets 0 and 7 through; both give an empty designator.
    return code >= 1 && code <= 6 ? QString::fromLatin1(designators[code]) : QString();
}

// Runway designators of approaches (a narrower set than the transitions').
QString approachDesignator(int code)
{
    static const char* const designators[] = {"", "L", "R", "C", "W"};
    return code >= 1 && code <= 4 ? QString::fromLatin1(designators[code]) : QString();
}

QString approachTypeName(int type)
{
    static const char* const approachTypeNames[] = {
        nullptr, "GPS", "VOR", "NDB", "ILS", "LOC", "SDF", "LDA", "VOR_DME", "NDB_DME", "RNAV", "LOC_BC"};
    if (type >= 1 && type <= 11)
        return QString::fromLatin1(approachTypeNames[type]);
    // Type 0 and 12 to 15 have no name and appear as their number, for example "12".
    return QString::number(type);
}

// The size of each leg in a SID/STAR leg record follows from the leg record's id.
int sidStarLegSize(quint16 legRecordId)
{
    // Only the stride differs between these ids. readSidStarLeg reads within the first 48 bytes,
    // which even the 52-byte fallback covers.
    switch (legRecordId) {
    case 0x00E4:
    case 0x00E6:
        return 60;
    case 0x00EF:
    case 0x00F1:
        return 68;
    case 0x00F7:
    case 0x00F9:
        return 72;
    default:
        return kCommonRouteLegSize;
    }
}

struct ProcedureContext
{
    // Held by reference, so a context must not outlive the BglBytes passed to its reader.
    const BglBytes& b;
    qint64 start; // procedure subrecord
    qint64 end;
    QString airportIdent;
    QString name;
    QString type;

    // Subtracting instead of adding keeps a huge length from overflowing; a position past the end
    // leaves a negative remainder and fails.
    bool contains(qint64 at, qint64 length) const { return at >= start && length <= end - at; }
};

// One SID/STAR leg; an empty leg when it does not lie within the procedure subrecord.
BglProcedureLeg readSidStarLeg(const ProcedureContext& p, qint64 at, int legSize)
{
    BglProcedureLeg leg;
    if (!p.contains(at, legSize))
        return leg;
    const BglBytes& b = p.b;
    leg.airportIdent = p.airportIdent;
    leg.procedureName = p.name;
    leg.procedureType = p.type;
    leg.legType = b.u8(at);
    leg.altitudeDescriptor = b.u8(at + 1);
    leg.turnDirection = b.u8(at + 2) & 0x03;
    leg.flyover = (b.u8(at + 3) & 0x04) != 0;
    const quint32 fix = b.u32(at + 4);
    // Four type bits here, against three in airway entries; the ident still starts at bit 5. 0x1A5
    // gives type 5 and ident value 13.
    leg.fixType = int(fix & 0x0F);
    leg.fixIdent = BglReader::decodeIdent(fix >> 5, false);
    leg.fixRegion = BglReader::decodeIdent(b.region(at + 8), false);
    leg.course = b.f32(at + 20);
    leg.distanceOrTime = b.f32(at + 24);
    leg.altitude1 = b.f32(at + 36);
    leg.altitude2 = b.f32(at + 40);
    leg.speedLimit = b.f32(at + 44);
    return leg;
}

// The legs of a transition's leg record at `at`, numbered on from `counter`.
QList<BglProcedureLeg> readLegRecord(const ProcedureContext& p, qint64 at, int& counter)
{
    QList<BglProcedureLeg> legs;
    if (!p.contains(at, 8))
        return legs;
    const qint64 size = p.b.u32(at + 2);
    // The size must cover the 8-byte header, whose last two bytes are the leg count.
    if (size <= 7 || !p.contains(at, size))
        return legs;
    const int legSize = sidStarLegSize(p.b.u16(at));
    const int count = p.b.u16(at + 6);
    qint64 legAt = at + 8;
    for (int n = 0; n < count && p.contains(legAt, legSize); ++n, legAt += legSize) {
        BglProcedureLeg leg = readSidStarLeg(p, legAt, legSize);
        // The counter is the caller's, so numbering continues across leg records.
        leg.seq = counter++;
        legs.append(leg);
    }
    return legs;
}

// Does no range check: the caller must have 44 bytes available at `at`. With transitionLayout set,
// fixType, fixRegion and altitude2 keep their defaults. Course and distance lie 8 bytes later than
// in SID/STAR legs.
BglProcedureLeg readApproachLeg(const ProcedureContext& p, qint64 at, bool transitionLayout)
{
    const BglBytes& b = p.b;
    BglProcedureLeg leg;
    leg.airportIdent = p.airportIdent;
    leg.procedureName = p.name;
    leg.procedureType = p.type;
    leg.legType = b.u8(at);
    leg.turnDirection = b.u8(at + 2) & 0x03;
    leg.flyover = (b.u8(at + 3) & 0x04) != 0;
    const quint32 fix = b.u32(at + 4);
    leg.fixIdent = BglReader::decodeIdent(fix >> 5, false);
    leg.course = b.f32(at + 28);
    leg.distanceOrTime = b.f32(at + 32);
    leg.altitude1 = b.f32(at + 36);
    if (!transitionLayout) {
        leg.fixType = int(fix & 0x0F);
        leg.fixRegion = BglReader::decodeIdent(b.region(at + 8), false);
        leg.altitude2 = b.f32(at + 40);
    }
    return leg;
}

} // namespace

void BglReader::readSidStar(const BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size,
                            bool isSid)
{
    ProcedureContext p{b, pos, pos + size, airport.ident, b.text(pos + 12, 8),
                       isSid ? QStringLiteral("SID") : QStringLiteral("STAR")};
    BglProcedure procedure;
    procedure.airportIdent = p.airportIdent;
    procedure.name = p.name;
    procedure.type = p.type;
    procedure.suffix = isSid ? 'D' : 'A';
    // Appended before the nested records are looked at, so a procedure stays listed even if no leg
    // can be read.
    procedures.append(procedure);

    // SID and STAR legs count from 0, approach legs from 1.
    int counter = 0;
    // Nested records start right after the 8-byte name at byte 12.
    qint64 at = pos + 20;
    while (p.end - at >= 6) {
        const quint16 id = b.u16(at);
        const qint64 nestedSize = b.u32(at + 2);
        // Without a usable size the next record cannot be found, so the walk ends; legs already
        // appended stay.
        if (nestedSize <= 5 || nestedSize > p.end - at)
            return;
        switch (id) {
        case 0x00E5:
        case 0x00F0:
        case 0x00F8: {
            // Common route legs are bounded by the procedure, not by their own record.
            const int count = b.u16(at + 6);
            qint64 legAt = at + 8;
            for (int n = 0; n < count && p.contains(legAt, kCommonRouteLegSize);
                 ++n, legAt += kCommonRouteLegSize) {
                BglProcedureLeg leg = readSidStarLeg(p, legAt, kCommonRouteLegSize);
                leg.seq = counter++;
                procedureLegs.append(leg);
            }
            break;
        }
        case 0x0046: {
            // Number 9 with code 1 gives "9L"; code 0 adds nothing, as in "27".
            const QString runway = QString::number(b.u8(at + 7)) + transitionDesignator(b.u8(at + 8) & 0x07);
            for (BglProcedureLeg& leg : readLegRecord(p, at + 12, counter)) {
                leg.runway = runway;
                procedureLegs.append(leg);
            }
            break;
        }
        case 0x0047:
        case 0x004A: {
            // The leg record sits inside this one, at an offset that depends on the id.
            QList<BglProcedureLeg> legs = readLegRecord(p, at + (id == 0x0047 ? 8 : 16), counter);
            // constFirst and constLast need at least one leg.
            if (legs.isEmpty())
                break;
            // A SID's enroute transition is named after where it ends, a STAR's after where it begins.
            const QString transition = isSid ? legs.constLast().fixIdent : legs.constFirst().fixIdent;
            for (BglProcedureLeg& leg : legs) {
                leg.transition = transition;
                procedureLegs.append(leg);
            }
            break;
        }
        default:
            break;
        }
        // Steps by the declared size whatever was read inside, which also skips unknown ids.
        at += nestedSize;
    }
}

void BglReader::readApproach(const BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size)
{
    const quint8 suffix = b.u8(pos + 6);
    const int runwayNumber = b.u8(pos + 7);
    // Type in the low four bits, designator in bits 4 to 6: 0x14 with runway 27 is type "ILS",
    // runway "27L".
    const int typeAndDesignator = b.u8(pos + 8);
    const int approachLegCount = b.u8(pos + 10);
    const int missedLegCount = b.u8(pos + 11);
    const QString fixIdent = decodeIdent(b.u32(pos + 12), true);

    const QString runway = runwayNumber != 0
        ? QString::number(runwayNumber) + approachDesignator((typeAndDesignator >> 4) & 0x07)
        : QString();
    const QString typeName = approachTypeName(typeAndDesignator & 0x0F);

    // Named after its fix if there is one, otherwise after type and runway, as in "ILS-27L". Any
    // suffix other than 'D' gives the "A_" prefix.
    ProcedureContext p{b, pos, pos + size, airport.ident,
                       fixIdent.isEmpty() ? typeName + QLatin1Char('-') + runway : fixIdent,
                       (suffix == 'D' ? QStringLiteral("D_") : QStringLiteral("A_")) + typeName};
    BglProcedure procedure;
    procedure.airportIdent = p.airportIdent;
    procedure.name = p.name;
    procedure.type = p.type;
    procedure.suffix = suffix;
    procedures.append(procedure);

    // Approach legs are numbered from 1; legs without a fix use up their number all the same.
    int counter = 0;
    // Stays in force for all following leg records until another 0x002C replaces it; legs before
    // the first one have none.
    QString transition;
    qint64 at = pos + 32;
    while (p.end - at >= 6) {
        const quint16 id = b.u16(at);
        const qint64 nestedSize = b.u32(at + 2);
        if (nestedSize <= 5 || nestedSize > p.end - at)
            return;
        const qint64 nestedEnd = at + nestedSize;
        switch (id) {
        case 0x002C:
            if (nestedSize >= 20)
                transition = decodeIdent(b.u32(at + 10), true);
            break;
        case 0x002D:
        case 0x002E: {
            // The leg counts come from the approach's own header, not from the nested record.
            const int count = id == 0x002D ? approachLegCount : missedLegCount;
            if (nestedSize < kApproachNestedMinSize || count == 0)
                break;
            qint64 legAt = at + 6;
            // Legs must also fit the nested record: 138 bytes hold three, 6 + 3 * 44.
            for (int n = 0; n < count && nestedEnd - legAt >= kApproachLegSize;
                 ++n, legAt += kApproachLegSize) {
                BglProcedureLeg leg = readApproachLeg(p, legAt, false);
                leg.seq = ++counter;
                leg.runway = runway;
                leg.transition = transition;
                if (!leg.fixIdent.isEmpty())
                    procedureLegs.append(leg);
            }
            break;
        }
        case 0x002F: {
            if (nestedSize < kApproachNestedMinSize)
                break;
            // This record carries no count, so it follows from the size: 100 bytes give 94 / 44 =
            // 2 legs.
            const qint64 count = (nestedSize - 6) / kApproachLegSize;
            qint64 legAt = at + 6;
            int last = counter;
            for (qint64 i = 0; i < count && nestedEnd - legAt >= kApproachLegSize;
                 ++i, legAt += kApproachLegSize) {
                BglProcedureLeg leg = readApproachLeg(p, legAt, true);
                // The counter stays fixed during the loop and moves once after it: from 5, two
                // legs become 6 and 7, and the next record starts at 8.
                leg.seq = last = counter + int(i) + 1;
                leg.runway = runway;
                leg.transition = transition;
                if (!leg.fixIdent.isEmpty())
                    procedureLegs.append(leg);
            }
            counter = last;
            break;
        }
        default:
            break;
        }
        at += nestedSize;
    }
}
