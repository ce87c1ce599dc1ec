#pragma once

#include "airspace/sector.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// The one OpenAir reader: the sector page and the navigation-data import read every file through
// it, so the two never disagree on what a file holds. Pure: no file, no database, any thread.
namespace openair {

// An airspace of the file as drawn: its sector (name, frequency, limits with their texts, the
// closed ring, the colours of its class, an id "sector_<n>" counting the file's "AC" records) and
// its class as the file wrote it ("CTR", "R").
struct Drawn
{
    Sector sector;
    QString airspaceClass;
};

struct Reading
{
    std::vector<Drawn> airspaces; // in file order
    // Each airspace left out, named by its "AN" (or, without one, by the line of its "AC"), with
    // the reason; each also a warning line naming `path`. A block with neither a name nor any
    // drawing ("AC", "SP", "SB" that set a style) is no airspace and is never listed.
    QList<SectorLeftOut> leftOut;
};

// Reads the whole text of one file (the lines as read from disk, carriage returns and all).
Reading read(const QByteArray& content, const QString& path);

} // namespace openair
