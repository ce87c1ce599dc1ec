#pragma once

#include <QByteArrayView>
#include <QPointF>

// Hand scanners for the two EuroScope line shapes that files hold by the hundred thousand. Each
// accepts exactly what its regular expression does, with the same values:
//   segment     ^(\S+(?:\s+\S+)*?)\s+(P)\s+(P)  with P = [NS]\d+\.\d+\.[\d.]+\s+[EW]\d+\.\d+\.[\d.]+
//   coordinate  ([NS])(\d+)\.(\d+)\.([\d.]+)\s*:\s*([EW])(\d+)\.(\d+)\.([\d.]+), found anywhere
// where \s is ASCII white space and a value is degrees + minutes / 60 + seconds / 3600, negated for
// S and W, each part converted as text to a number (0 when it is not one). Points are x = longitude,
// y = latitude.
namespace euroscope {

// A segment line (trimmed): its name, start and end point; false when the line does not match.
bool scanSegment(QByteArrayView line, QByteArrayView* name, QPointF* start, QPointF* end);

// The first place in the text where a "N050.00.00.000:E008.00.00.000" coordinate matches.
bool findCoordinate(QByteArrayView text, QPointF* out);
// The same for a point written with white space between its halves, as SCT sections write them.
bool findPoint(QByteArrayView text, QPointF* out);

} // namespace euroscope
