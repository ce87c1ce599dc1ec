/*
 * Collects the positions that the ends of an airway network may refer to. The constructor first
 * records which idents the network's keys use, then scans the fix and navaid tables once each,
 * keeping rows whose ident was recorded. After that, candidates() answers from the two hashes
 * without touching the database. The tables must therefore be filled before the object is built.
 */
#include "navimport/airwayendindex.h"

#include "navdata/sqliterows.h"
#include "navimport/bulkstatement.h"

#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace {

// The rows of one SELECT: straight from the SQLite handle when this program's SQLite is the
// driver's (the navaid and fix tables run to hundreds of thousands of rows, and Qt's row cache
// would turn every text into a QString first), through QSqlQuery otherwise. Views are valid
// until the next call of next().
class TableRows
{
public:
    TableRows(QSqlDatabase& db, const char* sql)
    {
        if (BulkStatement::isDirect(db)) {
            m_direct = std::make_unique<SqliteRows>(db, sql);
            return;
        }
        m_query = std::make_unique<QSqlQuery>(db);
        m_query->setForwardOnly(true);
        m_query->exec(QString::fromUtf8(sql));
    }
    bool next()
    {
        if (m_direct)
            return m_direct->next();
        if (!m_query->next())
            return false;
        m_texts.clear();
        return true;
    }
    QByteArrayView text(int column)
    {
        if (m_direct) {
            int size = 0;
            const char* bytes = m_direct->utf8(column, &size);
            return bytes ? QByteArrayView(bytes, size) : QByteArrayView();
        }
        // Each column keeps its own buffer, so views of two columns of one row can be in use
        // together; next() empties them all.
        QByteArray& text = m_texts[column];
        text = m_query->value(column).toString().toUtf8();
        return text;
    }
    double real(int column) { return m_direct ? m_direct->real(column) : m_query->value(column).toDouble(); }

private:
    std::unique_ptr<SqliteRows> m_direct;
    std::unique_ptr<QSqlQuery> m_query;
    QHash<int, QByteArray> m_texts;
};

// Raw data: looks a text up without copying it.
QByteArray raw(QByteArrayView text)
{
    // The result borrows the caller's bytes, so it may serve as a lookup key but must not be
    // stored in a hash.
    return QByteArray::fromRawData(text.data(), text.size());
}

} // namespace

AirwayEndIndex::AirwayEndIndex(QSqlDatabase& db, const airwayends::AirwayNetwork& network)
{
    // The idents go in before any row is read, because inserting one again, as for the same ident
    // in two regions, resets its list to empty.
    for (int k = 0; k < network.keyCount(); ++k) {
        const airwayends::AirwayNetwork::EndKey& key = network.key(k);
        if (key.type == 11)
            m_fixes.insert(key.ident, {});
        else if (key.type == 2 || key.type == 3)
            m_navaids.insert(key.ident, {});
    }
    TableRows fixes(db, "SELECT ident, lat, lon FROM waypoints");
    while (fixes.next()) {
        const auto it = m_fixes.find(raw(fixes.text(0)));
        const airwayends::Position p{fixes.real(1), fixes.real(2)};
        if (it != m_fixes.end() && (p.lat != 0.0 || p.lon != 0.0))
            it->append(p);
    }
    TableRows navaids(db, "SELECT ident, type, airport_icao, lat, lon FROM navaids "
                          "WHERE type IN ('VOR','VORTAC','TACAN','NDB')");
    while (navaids.next()) {
        const auto it = m_navaids.find(raw(navaids.text(0)));
        const airwayends::Position p{navaids.real(3), navaids.real(4)};
        // VOR, VORTAC and TACAN rows all become Vhf. One ident's list may mix both kinds, which
        // candidates() separates.
        if (it != m_navaids.end() && (p.lat != 0.0 || p.lon != 0.0))
            it->append({navaids.text(1) == "NDB" ? Ndb : Vhf, navaids.text(2).toByteArray(), p});
    }
}

void AirwayEndIndex::candidates(QByteArrayView ident, int typeCode, QByteArrayView region,
                                airwayends::Candidates& out) const
{
    out.clear();
    if (typeCode == 11) {
        const auto it = m_fixes.constFind(raw(ident));
        // The region is ignored here, and the cap keeps the first rows read.
        if (it != m_fixes.constEnd())
            out.append(it->constData(), qMin(it->size(), qsizetype(airwayends::kMaxCandidates)));
        return;
    }
    if (typeCode != 3 && typeCode != 2)
        return;
    const Kind kind = typeCode == 2 ? Ndb : Vhf;
    const auto it = m_navaids.constFind(raw(ident));
    if (it == m_navaids.constEnd())
        return;
    // An exact region match wins: with ABC in regions K1 and K2, asking for K1 yields just the K1
    // position.
    for (const Navaid& n : *it) {
        if (n.kind == kind && n.region == region && out.size() < airwayends::kMaxCandidates)
            out.append(n.pos);
    }
    if (!out.isEmpty())
        return;
    // Reached when no navaid of this kind lies in the region, so namesakes from every region are
    // offered; the kind must still match.
    for (const Navaid& n : *it) {
        if (n.kind == kind && out.size() < airwayends::kMaxCandidates)
            out.append(n.pos);
    }
}
