#pragma once

#include "navimport/bglrecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Builds synthetic BGL scenery files record by record, for the reader's tests, its fuzz corpus
// and its benchmark. Records are plain byte arrays: each builder below returns one record with
// its 6-byte header (id, size) filled in, so tests can nest them, cut them or patch single bytes.
namespace bglwriter {

// Little-endian byte buffer with writes at fixed offsets; grows as needed.
class Record
{
public:
    Record(quint16 id, int fixedSize);

    Record& u8(int offset, quint32 value);
    Record& u16(int offset, quint32 value);
    Record& u32(int offset, quint32 value);
    Record& s32(int offset, qint32 value) { return u32(offset, quint32(value)); }
    Record& f32(int offset, float value);
    Record& bytes(int offset, const QByteArray& value);
    Record& text(int offset, const QString& value, int width); // Latin-1, NUL padded
    Record& lat(int offset, double degrees);
    Record& lon(int offset, double degrees);
    Record& append(const QByteArray& nested);
    Record& append(const QList<QByteArray>& nested);

    // The record with its size field (offset 2) set to its length, or to sizeOverride.
    QByteArray build() const;
    // The bytes as written, for parts without a header of their own (legs, parking entries).
    QByteArray raw() const { return m_data; }
    void setSizeOverride(quint32 size) { m_sizeOverride = size; m_hasOverride = true; }

private:
    void ensure(int length);
    QByteArray m_data;
    quint32 m_sizeOverride = 0;
    bool m_hasOverride = false;
};

// Value encodings.
quint32 identNumber(const QString& ident);                        // base 38, not shifted
inline quint32 packedIdent(const QString& ident, quint32 low5 = 0) // shifted by 5
{
    return (identNumber(ident) << 5) | (low5 & 0x1F);
}
quint16 regionCode(const QString& region); // 11-bit, at most two characters
qint32 encodeLat(double degrees);
qint32 encodeLon(double degrees);

// ---- Airport section -------------------------------------------------------------------

struct Airport
{
    quint16 id = 0x0056;
    QString ident;
    double lat = 0.0;
    double lon = 0.0;
    qint32 elevationMm = 0;
    QList<QByteArray> subrecords;
};
QByteArray airport(const Airport& a);
int airportHeaderSize(quint16 id);

struct Ils
{
    QString ident;
    QString region;
    double lat = 0.0;
    double lon = 0.0;
    quint32 frequencyHz = 0;
    float range = 0.0f;
};
QByteArray runwayIls(const Ils& ils);

struct Runway
{
    quint16 id = 0x0004;
    int surface = 0;
    int primaryNumber = 0;
    int primaryDesignator = 0;
    int secondaryNumber = 0;
    int secondaryDesignator = 0;
    double lat = 0.0; // centre
    double lon = 0.0;
    float lengthM = 0.0f;
    float widthM = 0.0f;
    float heading = 0.0f;
    QList<QByteArray> subrecords; // e.g. runwayIls()
};
QByteArray runway(const Runway& r);

QByteArray comFrequency(int type, qint32 frequencyKhz, const QString& name, int nameWidth = -1);
QByteArray airportName(const QString& name);
QByteArray startPosition(int number, double lat, double lon, double headingDeg);
QByteArray tower(double lat, double lon, qint32 altitudeMm);

struct TaxiPoint
{
    int type = 0;
    double lat = 0.0;
    double lon = 0.0;
};
QByteArray taxiPoints(const QList<TaxiPoint>& points, quint16 id = 0x001A);

struct TaxiPath
{
    int startIndex = 0;
    int endIndex = 0;
    int type = 0;
    int nameIndex = 0;
    float width = 0.0f;
};
// 20-byte paths for ids 0x001C, 0x0040, 0x00AE; 48-byte paths for 0x00D4.
QByteArray taxiPaths(const QList<TaxiPath>& paths, quint16 id = 0x001C);
QByteArray taxiNames(const QStringList& names);

struct Parking
{
    int nameCode = 0;
    int type = 0;
    int number = 0;
    float heading = 0.0f;
    double lat = 0.0;
    double lon = 0.0;
    QList<QByteArray> airlineCodes; // 4 bytes each
};
int parkingBaseSize(quint16 id);
QByteArray parkings(const QList<Parking>& entries, quint16 id = 0x003D);

// ---- Procedures --------------------------------------------------------------------------

struct Leg
{
    int legType = 0;
    int altitudeDescriptor = 0;
    int turnDirection = 0;
    bool flyover = false;
    int fixType = 0;
    QString fixIdent;
    QString fixRegion;
    float course = 0.0f;
    float distanceOrTime = 0.0f;
    float altitude1 = 0.0f;
    float altitude2 = 0.0f;
    float speedLimit = 0.0f;
};
Leg leg(const QString& fixIdent, int legType = 17);

int sidStarLegSize(quint16 legRecordId);
QByteArray sidStarLeg(const Leg& leg, int legSize = 52);
QByteArray commonRoute(const QList<Leg>& legs, quint16 id = 0x00E5);
QByteArray legRecord(const QList<Leg>& legs, quint16 id = 0x00E3);
QByteArray runwayTransition(int runwayNumber, int designator, const QByteArray& legRecord);
// id 0x0047 puts the leg record at 8, 0x004A at 16.
QByteArray enrouteTransition(const QByteArray& legRecord, quint16 id = 0x0047);
QByteArray sidStar(bool sid, const QString& name, const QList<QByteArray>& nested);

QByteArray approachLeg(const Leg& leg);
// 0x002D approach legs, 0x002E missed approach legs, 0x002F transition legs.
QByteArray approachLegs(quint16 id, const QList<Leg>& legs);
QByteArray approachTransition(const QString& fixIdent);

struct Approach
{
    quint8 suffix = 0;
    int runwayNumber = 0;
    int designator = 0;
    int type = 0;
    QString fixIdent;
    int legCount = 0;
    int missedLegCount = 0;
    QList<QByteArray> nested;
};
QByteArray approach(const Approach& a);

// ---- Navaids, waypoints, boundaries --------------------------------------------------------

struct VorIls
{
    int type = 0; // 3 = ILS
    int flags = 0;
    double lat = 0.0;
    double lon = 0.0;
    quint32 frequencyHz = 0;
    float range = 0.0f;
    float magVar = 0.0f;
    QString ident;
    QString region;
};
QByteArray vorIls(const VorIls& v);

struct Ndb
{
    int type = 0;
    quint32 frequency = 0; // stored value; the reader divides by 1000
    double lat = 0.0;
    double lon = 0.0;
    float range = 0.0f;
    QString ident;
    QString region;
};
QByteArray ndb(const Ndb& n);
QByteArray marker(int type, double lat, double lon);

struct RouteEntry
{
    int routeType = 0;
    QString name;
    int nextType = 0;
    QString nextIdent;
    QString nextRegion;
    quint32 nextAltitude = 0;
    int prevType = 0;
    QString prevIdent;
    QString prevRegion;
    quint32 prevAltitude = 0;
};

struct Waypoint
{
    int type = 0;
    double lat = 0.0;
    double lon = 0.0;
    QString ident;
    QString region;
    QList<RouteEntry> routes;
    int minimumSize = 0; // pad the record up to this size
};
QByteArray waypoint(const Waypoint& w);

struct BoundaryPoint
{
    int type = 1;
    double lat = 0.0;
    double lon = 0.0;
};
QByteArray boundaryPoints(const QList<BoundaryPoint>& points);
QByteArray boundary(quint16 id, int type, qint32 bottomMm, qint32 topMm,
                    const QList<QByteArray>& nested);

// ---- Whole files ----------------------------------------------------------------------------


// Lays out a file: header, section table, then per section its subsections' record data
// followed by its subsection table. Records stay in the order given.
class FileBuilder
{
public:
    struct Subsection
    {
        QList<QByteArray> records;
        std::optional<qint32> count;    // record count written; unset for records.size()
        std::optional<qint32> dataSize; // unset for the records' total length
    };

    // Returns the section's index.
    int addSection(quint32 type);
    // Adds one subsection; returns its index within the section.
    int addSubsection(int section, const QList<QByteArray>& records);
    Subsection& subsection(int section, int index);
    // Splits the records into subsections of at most perSubsection records.
    void addRecords(int section, const QList<QByteArray>& records, int perSubsection);

    QByteArray build();

    // Offsets of the last build.
    qint64 sectionEntryOffset(int section) const { return 56 + 20 * qint64(section); }
    qint64 tableOffset(int section) const { return m_tableOffsets.value(section); }
    qint64 dataOffset(int section, int subsection) const
    {
        return m_dataOffsets.value(section).value(subsection);
    }

private:
    struct Section
    {
        quint32 type = 0;
        QList<Subsection> subsections;
    };
    QList<Section> m_sections;
    QList<qint64> m_tableOffsets;
    QList<QList<qint64>> m_dataOffsets;
};

// A plausible scenery file, the same for the same seed: airports with runways (some with an
// ILS), frequencies, start positions, a tower, parkings, a taxi network, SIDs, STARs and
// approaches; VOR/ILS, NDB and marker records; waypoints with airway routes; boundaries.
struct SampleSize
{
    int airports = 1;
    int vors = 1;
    int ndbs = 1;
    int markers = 1;
    int waypoints = 1;
    int boundaries = 1;
};
QByteArray sampleFile(quint32 seed, const SampleSize& size);

// Little-endian patches of a built file.
void putU16(QByteArray& data, qint64 offset, quint16 value);
void putU32(QByteArray& data, qint64 offset, quint32 value);

} // namespace bglwriter
