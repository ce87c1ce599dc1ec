#pragma once

#include <QHash>
#include <QRectF>

#include <vector>

// Where the labels of one repaint already stand, so that a label that would cover one placed
// before it is left out. The painters place theirs by importance: the airports first, the
// biggest fields first among them, then the navaids, then the fixes; what gives way is therefore
// always the lesser label. At the wide views whole regions' fields fall within a few pixels of
// each other and their codes printed over each other would be unreadable piles.
class LabelSpace
{
public:
    // The views in which labels are sifted: those where the airport symbols crowd together.
    static bool siftsAt(int zoom) { return zoom <= 7; }

    // True, and the box taken, when it overlaps no box taken before (touching edges do not
    // count); false for a box that is not finite.
    bool claim(const QRectF& box);

private:
    static constexpr double cell = 64.0; // pixels: a few labels wide, so a box meets one to four cells
    std::vector<QRectF> boxes;
    QHash<quint64, std::vector<int>> cells; // the indexes of the boxes meeting each cell
};
