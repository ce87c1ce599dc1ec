/*
 * Decodes the VOR/ILS, NDB, marker, waypoint and boundary sections of a scenery file into the
 * reader's result lists. For the first four, bglWalkSubsections supplies a data offset and record
 * count, walkRecords steps from record to record, and a lambda picks fields at fixed byte offsets
 * and appends the result. Waypoint records additionally yield airway segments. Boundaries bypass
 * walkRecords and are read as a single run with nested point lists. In both paths firstRead is
 * asked about a position before it is decoded, and a false answer ends that walk.
 */
#include "navimport/bglreader.h"

#include "navimport/bglbytes.h"

namespace {

// Caps on the declared record count: a subsection that claims 1200 VORs yields at most 1000, and
// the rest are dropped without an error.
constexpr int kMaxVorsPerSubsection = 1000;
constexpr int kMaxNdbsPerSubsection = 1000;
constexpr int kMaxMarkersPerSubsection = 500;
constexpr int kMaxWaypointsPerSubsection = 5000;

// Minimum sizes, not strides: the walk advances by each record's own size field. They must cover
// the furthest field a parser reads, such as the NDB region at bytes 36 to 39.
constexpr int kVorRecordSize = 40;
constexpr int kNdbRecordSize = 40;
constexpr int kMarkerRecordSize = 24;
constexpr int kWaypointRecordSize = 28;
// One type byte, an 8-byte name, then 12 bytes each for the next and the previous fix: 1 + 8 + 12
// + 12 = 33.
constexpr int kRouteEntrySize = 33;
// Route entries are only read from waypoint records longer than this.
constexpr int kWaypointWithRoutesSize = 60;
constexpr int kBoundaryHeaderSize = 32;

// The records of one subsection follow each other, each found by the size field of the one
// before. A record smaller than what its parser reads, or reaching past the subsection's end
// (its declared data for NDBs and markers, the file for the others), ends the subsection.
// visit(position, size) reads one record.
template<typename FirstRead, typename Visit>
void walkRecords(const BglBytes& b, qint64 dataOffset, qint32 count, qint64 dataEnd, int cap,
                 int recordSize, FirstRead firstRead, Visit visit)
{
    // A declared data size can point past the file, so the end is cut to the buffer.
    dataEnd = qMin(dataEnd, b.size());
    // The count is signed; zero or a negative value simply skips the loop.
    const int limit = qMin(count, cap);
    qint64 pos = dataOffset;
    for (int n = 0; n < limit; ++n) {
        // The range test comes first, so firstRead sees only positions with room for a minimum
        // record. Its refusal ends the subsection instead of skipping one record.
        if (!b.has(pos, recordSize) || !firstRead(pos))
            return;
        // Widened to 64 bits so that a size near 4 GiB stays positive and pos + size cannot wrap.
        const qint64 size = b.u32(pos + 2);
        // Compared with the bytes left: at pos 970 with dataEnd 1000, a 40-byte record ends the
        // walk. The lower bound also guarantees that pos advances.
        if (size < recordSize || size > dataEnd - pos)
            return;
        visit(pos, size);
        pos += size;
    }
}

} // namespace

void BglReader::parseVorSection(const QByteArray& data, const BglSectionEntry& entry)
{
    const BglBytes b(data);
    const auto once = [&](qint64 pos) { return firstRead(data, entry.type, pos); };
    bglWalkSubsections(b, entry.subsectionTableOffset, entry.subsectionTableSize, false,
                       [&](qint64 dataOffset, qint32 count, qint32) {
        walkRecords(b, dataOffset, count, b.size(), kMaxVorsPerSubsection, kVorRecordSize, once,
                    [&](qint64 pos, qint64) {
            const int type = b.u8(pos + 6);
            const QString ident = decodeIdent(b.u32(pos + 32), true);
            // Type 3 fills an ILS from the same offsets; a type outside 0 to 4 is ignored, but the
            // walk still steps over it.
            if (type == 0 || type == 1 || type == 2 || type == 4) {
                BglVor vor;
                vor.ident = ident;
                vor.flags = b.u8(pos + 7);
                vor.lon = b.lon(pos + 8);
                vor.lat = b.lat(pos + 12);
                // Stored in hertz: 110500000 becomes 110.5 MHz.
                vor.frequency = b.u32(pos + 20) / 1000000.0;
                vor.range = b.f32(pos + 24);
                vor.magVar = b.f32(pos + 28);
                if (!vor.ident.isEmpty())
                    vors.append(vor);
            } else if (type == 3) {
                BglIls ils;
                ils.ident = ident;
                ils.region = decodeIdent(b.region(pos + 36), false);
                ils.lon = b.lon(pos + 8);
                ils.lat = b.lat(pos + 12);
                ils.frequency = b.u32(pos + 20) / 1000000.0;
                ils.range = b.f32(pos + 24);
                ils.magVar = b.f32(pos + 28);
                // BglIls starts out invalid because a runway may embed an unfilled one, so it has
                // to be set here.
                ils.valid = true;
                if (!ils.ident.isEmpty())
                    ilsRecords.append(ils);
            }
        });
    });
}

void BglReader::parseNdbSection(const QByteArray& data, const BglSectionEntry& entry)
{
    const BglBytes b(data);
    const auto once = [&](qint64 pos) { return firstRead(data, entry.type, pos); };
    bglWalkSubsections(b, entry.subsectionTableOffset, entry.subsectionTableSize, true,
                       [&](qint64 dataOffset, qint32 count, qint32 dataSize) {
        walkRecords(b, dataOffset, count, dataOffset + dataSize, kMaxNdbsPerSubsection, kNdbRecordSize,
                    once, [&](qint64 pos, qint64) {
            BglNdb ndb;
            ndb.type = b.s16(pos + 6);
            // Stored in hertz but kept in kHz: 350000 becomes 350.0. The frequency precedes the
            // position here, which puts lon and lat four bytes later than in a VOR record.
            ndb.frequency = b.u32(pos + 8) / 1000.0;
            ndb.lon = b.lon(pos + 12);
            ndb.lat = b.lat(pos + 16);
            ndb.range = b.f32(pos + 24);
            ndb.ident = decodeIdent(b.u32(pos + 32), true);
            ndb.region = decodeIdent(b.u32(pos + 36), false);
            if (!ndb.ident.isEmpty())
                ndbs.append(ndb);
        });
    });
}

void BglReader::parseMarkerSection(const QByteArray& data, const BglSectionEntry& entry)
{
    const BglBytes b(data);
    const auto once = [&](qint64 pos) { return firstRead(data, entry.type, pos); };
    bglWalkSubsections(b, entry.subsectionTableOffset, entry.subsectionTableSize, true,
                       [&](qint64 dataOffset, qint32 count, qint32 dataSize) {
        walkRecords(b, dataOffset, count, dataOffset + dataSize, kMaxMarkersPerSubsection,
                    kMarkerRecordSize, once, [&](qint64 pos, qint64) {
            BglMarker marker;
            // The type sits in byte 7, not in byte 6 as for VORs and waypoints.
            marker.type = b.u8(pos + 7);
            marker.lon = b.lon(pos + 8);
            marker.lat = b.lat(pos + 12);
            // Markers have no ident to test, so every record visited is listed.
            markers.append(marker);
        });
    });
}

void BglReader::parseWaypointSection(const QByteArray& data, const BglSectionEntry& entry)
{
    const BglBytes b(data);
    const auto once = [&](qint64 pos) { return firstRead(data, entry.type, pos); };
    bglWalkSubsections(b, entry.subsectionTableOffset, entry.subsectionTableSize, false,
                       [&](qint64 dataOffset, qint32 count, qint32) {
        walkRecords(b, dataOffset, count, b.size(), kMaxWaypointsPerSubsection, kWaypointRecordSize,
                    once, [&](qint64 pos, qint64 size) {
            BglWaypoint waypoint;
            waypoint.type = b.u8(pos + 6);
            const int routeCount = b.u8(pos + 7);
            waypoint.lon = b.lon(pos + 8);
            waypoint.lat = b.lat(pos + 12);
            waypoint.ident = decodeIdent(b.u32(pos + 20), true);
            waypoint.region = decodeIdent(b.region(pos + 24), false);
            if (!waypoint.ident.isEmpty())
                waypoints.append(waypoint);

            // Route entries belong to the airways even when the waypoint itself is not listed.
            if (routeCount != 0 && size > kWaypointWithRoutesSize) {
                for (int k = 0; k < routeCount; ++k) {
                    const qint64 at = pos + 28 + qint64(kRouteEntrySize) * k;
                    // The count is cut to the entries that fit: a 94-byte record holds entries at
                    // 28 and 61, and a third would need 127 bytes.
                    if (at + kRouteEntrySize > pos + size)
                        break;
                    BglAirwaySegment segment;
                    segment.routeType = b.u8(at);
                    segment.routeName = b.text(at + 1, 8);
                    const quint32 next = b.u32(at + 9);
                    // The low three bits are the type and the ident starts at bit 5: 0x65 gives
                    // type 5 and ident value 3.
                    segment.nextType = int(next & 0x07);
                    segment.nextIdent = decodeIdent(next >> 5, false);
                    segment.nextRegion = decodeIdent(b.region(at + 13), false);
                    segment.nextAltitude = b.u32(at + 17);
                    const quint32 prev = b.u32(at + 21);
                    segment.prevType = int(prev & 0x07);
                    segment.prevIdent = decodeIdent(prev >> 5, false);
                    segment.prevRegion = decodeIdent(b.region(at + 25), false);
                    segment.prevAltitude = b.u32(at + 29);
                    segment.waypointIdent = waypoint.ident;
                    segment.lat = waypoint.lat;
                    segment.lon = waypoint.lon;
                    // One neighbour is enough, so the entry at either end of an airway is kept.
                    if (!segment.routeName.isEmpty()
                        && (!segment.nextIdent.isEmpty() || !segment.prevIdent.isEmpty()))
                        airwaySegments.append(segment);
                }
            }
        });
    });
}

// Boundary sections are walked as one run of records starting at the lowest offset that any
// of their subsection entries names, up to the end of the subsection table.
void BglReader::parseBoundarySection(const QByteArray& data, const BglSectionEntry& entry)
{
    const BglBytes b(data);
    // The signed cast turns offsets from 0x80000000 up negative, and the next test rejects them.
    const qint64 off = qint32(entry.subsectionTableOffset);
    if (off <= 0 || off >= b.size() || !b.has(off, 16))
        return;
    const qint64 tableEnd = off + qint64(entry.subsectionTableSize);
    // -1 marks "no entry found", since 0 could be a real candidate.
    qint64 start = -1;
    for (qint64 e = off; e < tableEnd && b.has(e, 16); e += 16) {
        // Entries with a zero last word are passed over so that their offsets cannot pull the
        // start down.
        if (b.s32(e + 12) == 0)
            continue;
        // Either word may hold the lower offset: 5000 and 4200 make 4200 the candidate.
        const qint64 candidate = qMin(b.u32(e), b.u32(e + 8));
        if (start < 0 || candidate < start)
            start = candidate;
    }
    if (start < 0)
        return;
    const qint64 limit = qMin(b.size(), tableEnd);

    qint64 pos = start;
    while (pos + 6 < limit && firstRead(data, entry.type, pos)) {
        const quint16 id = b.u16(pos);
        const qint64 size = b.u32(pos + 2);
        // Six bytes are the id and size fields themselves; anything smaller could not move the
        // walk past its own header.
        if (size <= 5 || size > limit - pos)
            return;
        if (id == 0x0020 || id == 0x0107) {
            if (kBoundaryHeaderSize > limit - pos)
                return;
            BglBoundary boundary;
            boundary.type = b.u8(pos + 6);
            // Thousandths of a metre to feet: 3048000 is 3048 m, about 10000 ft.
            boundary.bottomAltFt = b.s32(pos + 16) / 1000.0 * kBglFeetPerMetre;
            boundary.topAltFt = b.s32(pos + 28) / 1000.0 * kBglFeetPerMetre;

            QList<QPointF> points;
            const qint64 end = pos + size;
            // The header length depends on the id. If the record is shorter than its header, end -
            // at is negative, the nested loop does not run and no boundary is added.
            qint64 at = pos + (id == 0x0107 ? 52 : kBoundaryHeaderSize);
            while (end - at >= 6) {
                const quint16 nestedId = b.u16(at);
                const qint64 nestedSize = b.u32(at + 2);
                if (nestedSize <= 5 || nestedSize > end - at)
                    break;
                const int pointCount = b.u16(at + 6);
                // 18 bytes is the least that holds a point: 8 of header and 10 for the point.
                if (nestedId == 0x0020 && nestedSize > 17 && pointCount != 0) {
                    qint64 pointAt = at + 8;
                    // Both the count and the bytes left limit the loop: a 30-byte list that
                    // declares 5 points yields 2.
                    for (int j = 0; j < pointCount && at + nestedSize - pointAt >= 10; ++j, pointAt += 10) {
                        const int pointType = b.u8(pointAt);
                        // Points of other types are left out but still take up their 10 bytes.
                        if (pointType <= 2)
                            points.append(QPointF(b.lat(pointAt + 2), b.lon(pointAt + 6)));
                    }
                }
                at += nestedSize;
            }
            // Points from all nested lists of a record are joined into one ring; a boundary
            // without points is dropped.
            if (!points.isEmpty()) {
                boundary.rings.append(points);
                boundaries.append(boundary);
            }
        }
        pos += size;
    }
}
