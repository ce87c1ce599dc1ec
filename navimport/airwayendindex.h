#pragma once

#include "navimport/airwayends.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QVector>

class QSqlDatabase;

// Positions of the navaids and fixes an airway end may name, read once from the tables the
// navaid and fix imports filled, for the end keys of one airway file. Candidates at exactly
// 0, 0 carry no position and are left out.
class AirwayEndIndex
{
public:
    AirwayEndIndex(QSqlDatabase& db, const airwayends::AirwayNetwork& network);

    // Fix type codes: 11 a fix, 3 a VHF navaid, 2 an NDB. Navaids are matched in the end's region
    // first and by ident alone when the region has none; fixes by ident, as the table keeps no
    // region for them. At most airwayends::kMaxCandidates, in the tables' order.
    void candidates(QByteArrayView ident, int typeCode, QByteArrayView region, airwayends::Candidates& out) const;

private:
    enum Kind { Vhf, Ndb };
    struct Navaid
    {
        Kind kind;
        QByteArray region;
        airwayends::Position pos;
    };

    QHash<QByteArray, QVector<airwayends::Position>> m_fixes;
    QHash<QByteArray, QVector<Navaid>> m_navaids;
};
