#pragma once

#include "navimport/bglrecords.h"
#include "simtypes/simtype.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class BglBytes;

// One decoded entry of a BGL file's section table.
struct BglSectionEntry
{
    quint32 type = 0;
    quint32 subsectionTableOffset = 0;
    quint32 subsectionTableSize = 0;
    quint16 subsectionCount = 0; // low 16 bits of the stored count; informational only
};

// Reads one BGL scenery file (MSFS 2020, Prepar3D, FSX) into plain record lists. The file is
// outside input: every offset, size and count is checked against the file, and a broken table
// or record ends the walk of its own level while everything read before stays.
//
// The importers read the record lists directly, so they are public members.
class BglReader : public QObject
{
    Q_OBJECT
public:
    // Parsing does not depend on the simulator type; it is kept for the importers.
    explicit BglReader(SimType simType = NoSim, QObject* parent = nullptr);

    // Replaces the records with those of the file; false with lastError set when the file cannot
    // be used. The section types of every parsed file accumulate in sectionTypes.
    bool parseFile(const QString& path);

    // The same as parseFile for contents already in memory; path only names the file in lastError.
    bool parseData(const QByteArray& data, const QString& path);

    // Appends copies of the other reader's records after this reader's, list by list.
    void mergeFrom(const BglReader& other);

    // Packed base-38 idents; with shifted set the low 5 bits carry other data and are dropped.
    static QString decodeIdent(quint32 value, bool shifted);
    // A fixed-width Latin-1 text cut at the first NUL; empty when the field ends past the data.
    static QString extractString(const QByteArray& data, qint64 offset, int maxLength);

    void parseAirportSection(const QByteArray& data, const BglSectionEntry& entry);
    void parseAirportSubrecords(BglAirport& airport, const QByteArray& data, qint64 start, qint64 end);
    void parseVorSection(const QByteArray& data, const BglSectionEntry& entry);
    void parseNdbSection(const QByteArray& data, const BglSectionEntry& entry);
    void parseMarkerSection(const QByteArray& data, const BglSectionEntry& entry);
    void parseBoundarySection(const QByteArray& data, const BglSectionEntry& entry);
    void parseWaypointSection(const QByteArray& data, const BglSectionEntry& entry);

    SimType simType;
    QList<BglAirport> airports;
    QList<BglVor> vors;
    QList<BglNdb> ndbs;
    QList<BglWaypoint> waypoints;
    QList<BglMarker> markers;
    QList<BglBoundary> boundaries;
    QList<int> sectionTypes; // every section type met, known or not
    QList<BglAirwaySegment> airwaySegments;
    QList<BglProcedure> procedures;
    QList<BglProcedureLeg> procedureLegs;
    QList<BglIls> ilsRecords;
    QString lastError;

Q_SIGNALS:
    void progress(const QString& text, int value);

private:
    void clearRecords();
    // False when the record at pos of this section type was already read from this file.
    // Section and subsection tables may point at the same records any number of times; reading
    // each record once keeps a small damaged file from producing millions of copies.
    bool firstRead(const QByteArray& data, quint32 sectionType, qint64 pos);

    void readRunway(BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size);
    void readComFrequency(BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size);
    void readTaxiPoints(BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size);
    void readTaxiPaths(BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size,
                       int pathSize);
    void readTaxiNames(BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size);
    void readParkings(BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size,
                      int baseSize);

    void readSidStar(const BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size,
                     bool isSid);
    void readApproach(const BglAirport& airport, const BglBytes& bytes, qint64 pos, qint64 size);

    QSet<qint64> m_readRecords;
    const char* m_readRecordsData = nullptr;
    qsizetype m_readRecordsSize = 0;
};
