#include "navdata/offlinenavdataprovider.h"

#include "core/workerpool.h"
#include "navdata/offlinenavdatacontent.h"
#include "navdata/sqliterows.h"
#include "platform/freedmemory.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Process-wide: every load registers a connection under a name of its own, never reused, also
// when loads of several providers run on different threads.
QAtomicInt connCounter(0);

// A plain SELECT whose rows are read once, front to back.
QSqlQuery selectRows(QSqlDatabase& db, const QString& sql, bool* ok = nullptr)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool executed = query.exec(sql);
    if (ok)
        *ok = executed;
    return query;
}

QString text(const QSqlQuery& q, int column)
{
    return q.value(column).toString();
}

int integer(const QSqlQuery& q, int column)
{
    return q.value(column).toInt();
}

// The driver's own words for a statement that failed, for the log.
QString errorText(QSqlDatabase& db, const char* sql)
{
    return selectRows(db, QString::fromLatin1(sql)).lastError().text();
}

} // namespace

// Navigation tables repeat the same few texts (airport idents, procedure names, regions, codes,
// kinds) hundreds of thousands of times; one shared copy of each keeps a global database small,
// and looking the stored bytes up spares decoding a text already seen. Rows of one airport or one
// procedure come one after another, so most cells repeat the cell above them: each column's last
// text is tried before the table. The table is a flat one of its own (open addressing over entry
// numbers, the bytes kept in one buffer): a node per text, as the standard map has, made the
// pool a fifth of a load.
class NavTextPool
{
public:
    NavTextPool()
    {
        entries.reserve(4096);
        // Number 0: the null text of a NULL cell; its size matches no stored bytes.
        entries.push_back({0, 0, -1, false, QString()});
    }

    QString operator()(const SqliteRows& rows, int column)
    {
        int size = 0;
        const char* bytes = rows.utf8(column, &size);
        if (!bytes)
            return rows.text(column);
        return entries[size_t(storedText(rows, column, bytes, size))].text;
    }

    // The cell's number in texts(): 0 for NULL. A number or blob where a text belongs gets the text
    // it reads as, kept apart from stored texts: their bytes are not its bytes.
    quint32 number(const SqliteRows& rows, int column)
    {
        int size = 0;
        const char* bytes = rows.utf8(column, &size);
        if (bytes)
            return quint32(storedText(rows, column, bytes, size));
        if (rows.isNull(column))
            return 0;
        QString text = rows.text(column);
        const QByteArray key = text.toUtf8();
        const quint64 hash = ~hashOf(key.constData(), int(key.size()));
        const int entry = find(hash, key.constData(), int(key.size()), true);
        return quint32(entry >= 0 ? entry : add(hash, key.constData(), int(key.size()), true, std::move(text)));
    }

    // Every text kept so far, by number; the pool starts over.
    QList<QString> takeTexts()
    {
        QList<QString> texts;
        texts.reserve(qsizetype(entries.size()));
        for (Entry& e : entries)
            texts.append(std::move(e.text));
        *this = NavTextPool();
        return texts;
    }

private:
    struct Entry
    {
        quint64 hash;
        size_t offset; // of its bytes in `bytes`
        int size;
        bool decoded; // the text a number or blob reads as, not stored text
        QString text;
    };

    // The entry of a text cell's bytes, added when new.
    int storedText(const SqliteRows& rows, int column, const char* bytes, int size)
    {
        int* last = column < int(std::size(lastOfColumn)) ? &lastOfColumn[column] : nullptr;
        if (last && *last >= 0 && holds(entries[size_t(*last)], bytes, size, false))
            return *last;
        const quint64 hash = hashOf(bytes, size);
        int entry = find(hash, bytes, size, false);
        if (entry < 0) {
            QString text = rows.text(column);
            // Decoding a text that is not ASCII converts SQLite's value to UTF-16, which frees the
            // bytes read above: read them again before keeping them.
            bytes = rows.utf8(column, &size);
            entry = add(hash, bytes, size, false, std::move(text));
        }
        if (last)
            *last = entry;
        return entry;
    }

    bool holds(const Entry& e, const char* b, int size, bool decoded) const
    {
        return e.size == size && e.decoded == decoded && std::memcmp(bytes.data() + e.offset, b, size_t(size)) == 0;
    }

    // Eight bytes at a time, each word mixed in by a multiply: the texts are short codes and
    // names, and this is the hot path of a load.
    static quint64 hashOf(const char* b, int size)
    {
        quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(size);
        int i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 word;
            std::memcpy(&word, b + i, 8);
            h = (h ^ word) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        if (i < size) {
            quint64 word = 0;
            std::memcpy(&word, b + i, size_t(size - i));
            h = (h ^ word) * 0xc4ceb9fe1a85ec53ull;
            h ^= h >> 29;
        }
        return h;
    }

    int find(quint64 hash, const char* b, int size, bool decoded) const
    {
        if (buckets.empty())
            return -1;
        const size_t mask = buckets.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const int entry = buckets[i];
            if (entry < 0)
                return -1;
            const Entry& e = entries[size_t(entry)];
            if (e.hash == hash && holds(e, b, size, decoded))
                return entry;
        }
    }

    int add(quint64 hash, const char* b, int size, bool decoded, QString text)
    {
        // At most half full, so a search ends at an empty slot after a step or two.
        if ((entries.size() + 1) * 2 > buckets.size()) {
            std::vector<int> grown(std::max<size_t>(64, buckets.size() * 2), -1);
            const size_t mask = grown.size() - 1;
            // The null text (entry 0) is never looked up.
            for (size_t k = 1; k < entries.size(); ++k) {
                size_t i = size_t(entries[k].hash) & mask;
                while (grown[i] >= 0)
                    i = (i + 1) & mask;
                grown[i] = int(k);
            }
            buckets.swap(grown);
        }
        const int entry = int(entries.size());
        entries.push_back({hash, bytes.size(), size, decoded, std::move(text)});
        bytes.append(b, size_t(size));
        const size_t mask = buckets.size() - 1;
        size_t i = size_t(hash) & mask;
        while (buckets[i] >= 0)
            i = (i + 1) & mask;
        buckets[i] = entry;
        return entry;
    }

    std::vector<Entry> entries;
    std::string bytes;      // every text's bytes, one after another
    std::vector<int> buckets; // entry numbers by hash, -1 where empty; a power of two long
    int lastOfColumn[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

namespace {

// How many rows a list is sized for up front when a table's row ids run from `first` to `last`:
// the importers replace a table's rows in one go, so the span is the count or close to it, and
// finding it takes two look-ups in the table's b-tree where count(*) reads the whole table. Ids far
// apart (rows deleted in between, ids given by hand) do not size it beyond 2^21 rows.
qsizetype rowsBetween(qint64 first, qint64 last)
{
    if (last < first)
        return 0;
    const quint64 span = quint64(last) - quint64(first);
    return qsizetype(std::min<quint64>(span, (quint64(1) << 21) - 1) + 1);
}

// The procedure_legs table in the base shape (fix_type1 and lat present) or the older BGL shape,
// which has no positions and keeps the transition where fix_type1 would be. No table at all takes
// the older statement, which fails and reads nothing. `where` limits the rows read (or is empty);
// `expected` is about how many rows it leaves.
StoredProcedureLegs readProcedureLegs(QSqlDatabase& db, const QByteArray& where, qsizetype expected)
{
    StoredProcedureLegs result;
    QList<StoredProcedureLegs::Leg>& stored = result.legs;
    NavTextPool pooled;
    QSet<QString> columns;
    {
        QSqlQuery info = selectRows(db, QStringLiteral("PRAGMA table_info(procedure_legs)"));
        while (info.next())
            columns.insert(text(info, 1).toLower());
    }
    // Sized once up front: growing a list of several hundred thousand legs step by step moves them
    // all each time.
    stored.reserve(expected);
    // Tens of megabytes written once from front to back: taken in large pages, the system's page
    // faults stop being a noticeable part of the read.
    platform::preferLargePages(stored.data(), size_t(stored.capacity()) * sizeof(StoredProcedureLegs::Leg));
    // Both leg tables start with the same seven columns.
    auto legHeader = [&pooled, &stored](const SqliteRows& q) -> StoredProcedureLegs::Leg& {
        StoredProcedureLegs::Leg& l = stored.emplaceBack();
        l.airportIcao = pooled.number(q, 0);
        l.procName = pooled.number(q, 1);
        l.procType = pooled.number(q, 2);
        l.runway = pooled.number(q, 3);
        l.seq = q.integer(4);
        l.fixIdent = pooled.number(q, 5);
        l.fixRegion = pooled.number(q, 6);
        return l;
    };
    if (columns.contains(QStringLiteral("fix_type1")) && columns.contains(QStringLiteral("lat"))) {
        // Databases written before the constraint's description was kept have neither column.
        const bool described =
            columns.contains(QStringLiteral("alt_descriptor")) && columns.contains(QStringLiteral("altitude2"));
        SqliteRows legs(db, (QByteArray("SELECT airport_icao, proc_name, proc_type, runway, seq, fix_ident, "
                                        "fix_region, fix_type1, fix_type2, fix_type3, leg_type, lat, lon, altitude, "
                                        "speed_limit")
                             + (described ? ", alt_descriptor, altitude2" : "") + " FROM procedure_legs" + where)
                                .constData());
        while (legs.next()) {
            StoredProcedureLegs::Leg& l = legHeader(legs);
            l.fixType1 = pooled.number(legs, 7);
            l.fixType2 = pooled.number(legs, 8);
            l.fixType3 = pooled.number(legs, 9);
            l.legType = pooled.number(legs, 10);
            l.lat = legs.real(11);
            l.lon = legs.real(12);
            l.altitude = legs.real(13);
            l.speedLimit = legs.integer(14);
            if (described) {
                l.altitudeDescriptor = pooled.number(legs, 15);
                l.altitude2 = legs.real(16);
            }
        }
    } else {
        SqliteRows legs(db, (QByteArray("SELECT airport_icao, proc_name, proc_type, runway, seq, fix_ident, "
                                        "fix_region, leg_type, altitude1, speed_limit, transition FROM procedure_legs")
                             + where)
                                .constData());
        while (legs.next()) {
            StoredProcedureLegs::Leg& l = legHeader(legs);
            l.legType = pooled.number(legs, 7);
            l.altitude = legs.real(8);
            l.speedLimit = legs.integer(9);
            l.fixType1 = pooled.number(legs, 10);
        }
    }
    // Sized far beyond its rows (ids far apart): the room left over is given back.
    if (stored.size() < stored.capacity() / 2)
        stored.squeeze();
    result.texts = pooled.takeTexts();
    return result;
}

// Files records under their airport. The rows of one airport come one after another: they are
// gathered while the ident stays the same and then put into the airport's list at once, sized
// for them, instead of growing it a record at a time. Airports in ident order (as the importers
// write them) are added at the map's end without a search. Filing the same airport again, as
// rows out of order do, adds to its list.
template <typename Record>
class AirportFiler
{
public:
    explicit AirportFiler(QMap<QString, QList<Record>>& map)
        : m_map(map)
    {
    }
    ~AirportFiler() { flush(); }
    AirportFiler(const AirportFiler&) = delete;
    AirportFiler& operator=(const AirportFiler&) = delete;

    void add(Record record)
    {
        if (!m_pending.empty() && m_pending.front().airportIcao != record.airportIcao)
            flush();
        m_pending.push_back(std::move(record));
    }

    void flush()
    {
        if (m_pending.empty())
            return;
        const QString& icao = m_pending.front().airportIcao;
        auto it = !m_map.isEmpty() && !(m_map.lastKey() < icao) ? m_map.find(icao) : m_map.end();
        if (it == m_map.end())
            it = m_map.insert(m_map.cend(), icao, QList<Record>());
        QList<Record>& list = it.value();
        list.reserve(list.size() + qsizetype(m_pending.size()));
        for (Record& record : m_pending)
            list.append(std::move(record));
        m_pending.clear();
    }

private:
    QMap<QString, QList<Record>>& m_map;
    std::vector<Record> m_pending;
};

// The leg table is by far the largest: it is read in parts, each on a connection and thread of its
// own, while the load's own connection reads the other tables.
StoredProcedureLegs readProcedureLegsFrom(const QString& path, const QString& connectionName,
                                          const QByteArray& where, qsizetype expected)
{
    StoredProcedureLegs legs;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        if (db.open()) {
            legs = readProcedureLegs(db, where, expected);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    return legs;
}

// "lat,lon;lat,lon;…": empty parts and parts with fewer than two numbers are skipped.
QList<QPointF> parseBoundary(const QString& boundary)
{
    QList<QPointF> points;
    const QStringList parts = boundary.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QStringList pieces = part.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        points.append(QPointF(pieces.at(0).toDouble(), pieces.at(1).toDouble()));
    }
    return points;
}

using Content = OfflineNavDataProvider::Content;
using CycleInfo = INavDataProvider::CycleInfo;
using Procedure = INavDataProvider::Procedure;

void loadAirports(Content& c, QSqlDatabase& db)
{
    c.airports.clear();
    SqliteRows q(db, "SELECT icao, name, lat, lon, elevation, city, country, has_tower, runway_count FROM airports");
    while (q.next()) {
        AirportRecord a;
        a.icao = q.text(0);
        a.name = q.text(1);
        a.lat = q.real(2);
        a.lon = q.real(3);
        a.elevation = q.integer(4);
        a.city = q.text(5);
        a.country = q.text(6);
        a.hasTower = q.boolean(7);
        a.runwayCount = q.integer(8);
        // In ident order, as the importers write them, each goes at the end without a search.
        const QString icao = a.icao;
        if (c.airports.isEmpty() || c.airports.lastKey() < icao)
            c.airports.insert(c.airports.cend(), icao, std::move(a));
        else
            c.airports.insert(icao, std::move(a));
    }

    // Navigation-data folders list airports the scenery does not have; they fill the gaps.
    bool hasMeta = false;
    selectRows(db, QStringLiteral("SELECT 1 FROM aptmeta LIMIT 1"), &hasMeta);
    if (!hasMeta)
        return;
    int added = 0;
    SqliteRows meta(db, "SELECT icao, region, lat, lon, elevation, type, longest_rwy FROM aptmeta");
    while (meta.next()) {
        const QString icao = meta.text(0);
        if (c.airports.contains(icao))
            continue;
        AirportRecord a;
        a.icao = icao;
        a.name = icao;
        a.lat = meta.real(2);
        a.lon = meta.real(3);
        a.elevation = meta.integer(4);
        a.city = meta.text(1);
        const int longest = meta.integer(6);
        if (longest > 0) {
            a.longestRunway = QStringLiteral("%1 ft").arg(longest);
            a.longestRunwayLength = longest;
            a.isHardSurface = longest > 3000;
        }
        c.airports.insert(icao, a);
        ++added;
    }
    if (added > 0)
        qInfo() << "aptmeta fallback: added" << added << "airports not in airports table";
}

void loadRunways(Content& c, QSqlDatabase& db, NavTextPool& texts)
{
    c.runways.clear();
    // Files of older builds have no course column; their runways keep the course of their heading.
    bool hasCourse = false;
    selectRows(db, QStringLiteral("SELECT ils_course FROM runways LIMIT 1"), &hasCourse);
    SqliteRows q(db, hasCourse ? "SELECT airport_icao, ident, length, width, heading, lat, lon, surface, ils_freq, "
                                 "ils_ident, ils_course FROM runways"
                               : "SELECT airport_icao, ident, length, width, heading, lat, lon, surface, ils_freq, "
                                 "ils_ident FROM runways");
    AirportFiler<RunwayRecord> runways(c.runways);
    while (q.next()) {
        RunwayRecord r;
        r.airportIcao = texts(q, 0);
        r.ident = texts(q, 1);
        r.length = q.integer(2);
        r.width = q.integer(3);
        r.heading = q.real(4);
        r.lat = q.real(5);
        r.lon = q.real(6);
        r.surface = texts(q, 7);
        r.ilsFreq = q.real(8);
        if (r.ilsFreq > 0.0) {
            r.ilsIdent = q.text(9);
            if (hasCourse)
                r.ilsCourse = q.real(10);
        }
        runways.add(std::move(r));
    }
    runways.flush();

    // The database stores ends without their partner: the first other end pointing the opposite
    // way (more than 170° apart) is taken as the reciprocal.
    for (auto it = c.runways.begin(); it != c.runways.end(); ++it) {
        QList<RunwayRecord>& ends = it.value();
        for (int i = 0; i < ends.size(); ++i) {
            for (int j = 0; j < ends.size(); ++j) {
                if (j == i)
                    continue;
                double d = qAbs(ends.at(i).heading - ends.at(j).heading);
                if (d > 180.0)
                    d = 360.0 - d;
                if (d > 170.0) {
                    ends[i].reciprocalIdent = ends.at(j).ident;
                    break;
                }
            }
        }
    }
}

// Each airport's longest runway (feet), from its runway ends where they are longer than what the
// airport row gave: the map ranks airports by it.
void noteLongestRunways(Content& c)
{
    for (auto it = c.runways.cbegin(); it != c.runways.cend(); ++it) {
        const auto airport = c.airports.find(it.key());
        if (airport == c.airports.end())
            continue;
        for (const RunwayRecord& end : it.value())
            airport->longestRunwayLength = std::max(airport->longestRunwayLength, end.length);
    }
}

// The rows a list of a table's records is sized for (see rowsBetween): lists sized by it up front
// are never grown and moved row by row.
qsizetype rowIdSpan(QSqlDatabase& db, const char* table)
{
    const QByteArray sql = QByteArray("SELECT (SELECT min(rowid) FROM ") + table + "), (SELECT max(rowid) FROM "
                           + table + ")";
    SqliteRows span(db, sql.constData());
    if (!span.next() || span.value(0).isNull())
        return 0;
    return rowsBetween(span.value(0).toLongLong(), span.value(1).toLongLong());
}

void loadNavaidsAndWaypoints(Content& c, QSqlDatabase& db, NavTextPool& texts)
{
    c.navaids.clear();
    c.navaids.reserve(rowIdSpan(db, "navaids"));
    static const char navaidsSql[] = "SELECT ident, type, lat, lon, freq, range_nm, airport_icao FROM navaids";
    SqliteRows q(db, navaidsSql);
    if (!q.ok())
        qWarning() << "navaids query failed:" << errorText(db, navaidsSql);
    while (q.next()) {
        NavaidRecord n;
        n.ident = q.text(0);
        n.type = texts(q, 1);
        // The database keeps a DME as a row of its own, also one that belongs to a VOR.
        n.isDme = n.type == QLatin1String("DME");
        n.lat = q.real(2);
        n.lon = q.real(3);
        n.freq = q.real(4);
        n.rangeNm = q.real(5);
        n.airportIcao = texts(q, 6);
        c.navaids.append(std::move(n));
    }

    c.waypoints.clear();
    c.waypoints.reserve(rowIdSpan(db, "waypoints"));
    static const char waypointsSql[] = "SELECT ident, lat, lon, type FROM waypoints";
    SqliteRows w(db, waypointsSql);
    if (!w.ok())
        qWarning() << "waypoints query failed:" << errorText(db, waypointsSql);
    while (w.next()) {
        WaypointRecord p;
        p.ident = w.text(0);
        p.lat = w.real(1);
        p.lon = w.real(2);
        p.type = texts(w, 3);
        c.waypoints.append(std::move(p));
    }
}

void loadProcedures(Content& c, QSqlDatabase& db, NavTextPool& texts)
{
    c.procedures.clear();
    c.procedures.reserve(rowIdSpan(db, "procedures"));
    SqliteRows q(db, "SELECT airport_icao, type, runway_ident, name FROM procedures");
    while (q.next()) {
        Procedure p;
        p.airportIcao = texts(q, 0);
        p.type = texts(q, 1);
        p.runway = texts(q, 2);
        p.name = texts(q, 3);
        c.procedures.append(std::move(p));
    }
}

void loadAirportFacilities(Content& c, QSqlDatabase& db, NavTextPool& texts)
{
    c.taxiwayNodes.clear();
    c.taxiwayEdges.clear();
    c.parkings.clear();
    SqliteRows p(db, "SELECT airport_icao, name, type, lat, lon, heading FROM parkings");
    AirportFiler<ParkingRecord> parkings(c.parkings);
    while (p.next()) {
        ParkingRecord r;
        r.airportIcao = texts(p, 0);
        r.name = p.text(1);
        r.type = texts(p, 2);
        r.lat = p.real(3);
        r.lon = p.real(4);
        r.heading = p.real(5);
        parkings.add(std::move(r));
    }
    parkings.flush();

    c.towers.clear();
    SqliteRows t(db, "SELECT airport_icao, lat, lon, frequency, name FROM towers");
    while (t.next()) {
        TowerRecord r;
        r.airportIcao = texts(t, 0);
        r.lat = t.real(1);
        r.lon = t.real(2);
        r.frequency = t.real(3);
        r.name = t.text(4);
        c.towers.insert(r.airportIcao, r);
    }

    c.frequencies.clear();
    SqliteRows f(db, "SELECT airport_icao, type, frequency, name FROM frequencies");
    AirportFiler<FrequencyRecord> frequencies(c.frequencies);
    while (f.next()) {
        FrequencyRecord r;
        r.airportIcao = texts(f, 0);
        r.type = texts(f, 1);
        r.frequency = f.real(2);
        r.name = f.text(3);
        frequencies.add(std::move(r));
    }
    frequencies.flush();
}

// An airway's published level limit as the imports store it: "FL180" or a number of feet; 0
// (no limit known) for anything else.
int airwayLevelFeet(const QString& stored)
{
    const QString text = stored.trimmed();
    bool ok = false;
    if (text.startsWith(QLatin1String("FL"), Qt::CaseInsensitive)) {
        const int level = text.mid(2).toInt(&ok);
        return ok && level > 0 && level < 1000 ? level * 100 : 0;
    }
    const int feet = text.toInt(&ok);
    return ok && feet > 0 && feet < 100000 ? feet : 0;
}

void loadAirwaysAndAirspaces(Content& c, QSqlDatabase& db, NavTextPool& texts)
{
    c.airways.clear();
    bool ok = false;
    QSqlQuery check = selectRows(db, QStringLiteral("SELECT from_ident FROM airways LIMIT 1"), &ok);
    if (!ok)
        qWarning() << "airways checkCol failed:" << check.lastError().text();
    if (check.next()) {
        check.finish();
        c.airways.reserve(rowIdSpan(db, "airways"));
        // The level limits, where the import stored them (not every source gives them).
        QSet<QString> columns;
        {
            QSqlQuery info = selectRows(db, QStringLiteral("PRAGMA table_info(airways)"));
            while (info.next())
                columns.insert(text(info, 1).toLower());
        }
        const bool levels = columns.contains(QStringLiteral("min_alt")) && columns.contains(QStringLiteral("max_alt"));
        SqliteRows q(db, levels ? "SELECT name, level, from_lat, from_lon, to_lat, to_lon, from_ident, to_ident, "
                                  "distance, min_alt, max_alt FROM airways"
                                : "SELECT name, level, from_lat, from_lon, to_lat, to_lon, from_ident, to_ident, "
                                  "distance FROM airways");
        while (q.next()) {
            AirwaySegment s;
            s.name = texts(q, 0);
            s.level = texts(q, 1);
            s.fromLat = q.real(2);
            s.fromLon = q.real(3);
            s.toLat = q.real(4);
            s.toLon = q.real(5);
            s.fromIdent = texts(q, 6);
            s.toIdent = texts(q, 7);
            s.distance = q.real(8);
            if (levels) {
                s.minAltitude = airwayLevelFeet(q.text(9));
                s.maxAltitude = airwayLevelFeet(q.text(10));
            }
            c.airways.append(std::move(s));
        }
    }
    qInfo() << "Loaded" << c.airways.size() << "airway segments";

    c.airspaces.clear();
    QSqlQuery a = selectRows(db, QStringLiteral("SELECT id, name, type, bottom_alt, top_alt, boundary FROM airspaces"));
    while (a.next()) {
        AirspaceRecord r;
        r.id = integer(a, 0);
        r.name = text(a, 1);
        r.type = text(a, 2);
        r.bottomAlt = a.isNull(3) ? AirspaceRecord::UnknownAlt : integer(a, 3);
        r.topAlt = a.isNull(4) ? AirspaceRecord::UnknownAlt : integer(a, 4);
        r.boundary = parseBoundary(text(a, 5));
        c.airspaces.append(r);
    }
}

void loadCycle(Content& c, QSqlDatabase& db)
{
    c.cycle = CycleInfo();
    QSqlQuery q = selectRows(db, QStringLiteral("SELECT key, value FROM navdata_meta"));
    while (q.next()) {
        const QString key = text(q, 0);
        if (key == QLatin1String("cycle_major"))
            c.cycle.cycleMajor = text(q, 1).toInt();
        else if (key == QLatin1String("cycle_minor"))
            c.cycle.cycleMinor = text(q, 1).toInt();
        else if (key == QLatin1String("provider"))
            c.cycle.provider = text(q, 1);
    }
}

// Reads the whole database into a fresh content and indexes it. False (nothing read) when the file
// cannot be opened or is no database; `opened` runs once the file proved to be a database, before anything
// is read.
template <typename Opened>
bool readDatabase(const QString& path, const QString& connectionName, Content& c, Opened opened)
{
    bool isOpen = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        isOpen = db.open();
        // SQLite opens any file lazily; a file that is no database fails at its first statement.
        // Treat that like a failed open so the data held so far are not thrown away.
        if (isOpen && !QSqlQuery(db).exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            db.close();
            isOpen = false;
        }
        if (isOpen) {
            opened();
            QSqlQuery pragma(db);
            pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            pragma.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            pragma.exec(QStringLiteral("PRAGMA cache_size=-64000"));
            // No mapping of the file: each of the load's connections would map it whole, and those
            // pages count to the process beside the old and the new records, for a read that is
            // hardly faster for it.
            pragma.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
            pragma.finish();

            // Two halves by row id, in row order; a table without rows, or none at all, is one part.
            struct LegPart
            {
                QByteArray where;
                qsizetype expected = 0;
            };
            QList<LegPart> parts{LegPart()};
            {
                // Two subqueries: SQLite looks up a lone min() or max() in the table's b-tree,
                // but scans the whole table for both in one select.
                SqliteRows range(db, "SELECT (SELECT min(rowid) FROM procedure_legs), "
                                     "(SELECT max(rowid) FROM procedure_legs)");
                if (range.next() && range.value(0).isValid() && !range.value(0).isNull()) {
                    const qint64 first = range.value(0).toLongLong();
                    const qint64 last = range.value(1).toLongLong();
                    // Row ids may take the whole 64-bit range: the halves are found without overflow.
                    const qint64 middle = first + qint64((quint64(last) - quint64(first)) / 2);
                    parts = {{" WHERE rowid <= " + QByteArray::number(middle), rowsBetween(first, middle)},
                             {" WHERE rowid > " + QByteArray::number(middle),
                              middle < last ? rowsBetween(middle + 1, last) : 0}};
                }
            }
            std::vector<StoredProcedureLegs> legParts(size_t(parts.size()));
            std::vector<std::thread> legReaders;
            for (int i = 0; i < parts.size(); ++i) {
                legReaders.emplace_back([&part = legParts[size_t(i)], path, read = parts.at(i),
                                         name = connectionName + QStringLiteral("_legs%1").arg(i)] {
                    part = readProcedureLegsFrom(path, name, read.where, read.expected);
                });
            }
            NavTextPool texts;
            loadAirports(c, db);
            loadRunways(c, db, texts);
            noteLongestRunways(c);
            loadNavaidsAndWaypoints(c, db, texts);
            loadProcedures(c, db, texts);
            loadAirportFacilities(c, db, texts);
            loadAirwaysAndAirspaces(c, db, texts);
            loadCycle(c, db);
            db.close();
            // The index needs no leg: it is built while the legs are still being read.
            c.rebuildIndex();
            for (std::thread& reader : legReaders)
                reader.join();
            // The parts are kept as read: joining them would move every leg once more.
            c.procedureLegs.reserve(qsizetype(legParts.size()));
            for (StoredProcedureLegs& part : legParts)
                c.procedureLegs.append(std::move(part));
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    return isOpen;
}

} // namespace

OfflineNavDataProvider::OfflineNavDataProvider(QObject* parent)
    : QObject(parent)
    , m_data(std::make_unique<Content>())
{
}

// A provider is let go on the GUI thread (a switch of the fetch mode replaces it); freeing the
// records of a global database takes a noticeable while, so they go on the worker pool.
OfflineNavDataProvider::~OfflineNavDataProvider()
{
    if (!m_data)
        return;
    std::shared_ptr<Content> held(std::move(m_data));
    releaseOnWorkerPool([held = std::move(held)]() mutable { held.reset(); });
}

QString OfflineNavDataProvider::nextConnectionName()
{
    return QStringLiteral("navdata_%1").arg(connCounter.loadAcquire());
}

void OfflineNavDataProvider::setDbPath(const QString& path)
{
    QWriteLocker locker(&m_lock);
    m_dbPath = path;
    m_diagramMissed.clear();
}

QString OfflineNavDataProvider::dbPath() const
{
    QReadLocker locker(&m_lock);
    return m_dbPath;
}

// The whole read and the index are built without the read/write lock, so queries on other
// threads (the map's first paint, say) are never held up by a load. The previous content is let
// go as soon as the file proved readable: holding it beside the new one would double the memory
// of a global database at every load; queries meanwhile answer from an empty content.
bool OfflineNavDataProvider::loadFromDatabase(const QString& path)
{
    QMutexLocker serial(&m_loadMutex);

    const QFileInfo info(path);
    qInfo() << "loadFromDatabase:" << path << "size=" << (info.exists() ? info.size() / 1048576 : 0) << "MB";

    const QString connectionName = QStringLiteral("navdata_%1").arg(connCounter.fetchAndAddOrdered(1));
    auto fresh = std::make_unique<Content>();
    if (!readDatabase(path, connectionName, *fresh, [this] { install(std::make_unique<Content>(), nullptr); })) {
        qWarning() << "Failed to open navdata:" << path;
        // The path is taken all the same, as a load always did.
        setDbPath(path);
        return false;
    }

    qInfo() << "Loaded" << fresh->airports.size() << "airports," << fresh->runways.size() << "runway groups,"
            << fresh->navaids.size() << "navaids," << fresh->waypoints.size() << "waypoints,"
            << fresh->procedures.size() << "procedures," << fresh->legCount() << "procedure_legs from"
            << path;

    install(std::move(fresh), &path);
    emit dataChanged();
    return true;
}

void OfflineNavDataProvider::install(std::unique_ptr<Content> content, const QString* dbPath)
{
    {
        QWriteLocker locker(&m_lock);
        if (dbPath) {
            m_dbPath = *dbPath;
            m_diagramMissed.clear();
        }
        m_data.swap(content);
    }
    retire(std::move(content));
}

// Content replaced on this object's own thread goes at once: nothing of it is in use there any
// more. Replaced from another thread, a paint on this object's thread may still hold pointers
// from a box query; it goes once that thread has come back to its event loop, and is freed on the
// worker pool, since freeing a global database's records takes a noticeable while.
void OfflineNavDataProvider::retire(std::unique_ptr<Content> old)
{
    if (!old || QThread::currentThread() == thread())
        return;
    std::shared_ptr<Content> held(std::move(old));
    QMetaObject::invokeMethod(
        this,
        [held = std::move(held)]() mutable { releaseOnWorkerPool([held = std::move(held)]() mutable { held.reset(); }); },
        Qt::QueuedConnection);
}

void OfflineNavDataProvider::rebuildSpatialIndex()
{
    installChanged([](Content&) {});
}
