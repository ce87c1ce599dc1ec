#pragma once

#include "map/paintcontext.h"

class QPainter;
class SectorManager;

// The navigation layers of a map frame drawn the plain way, as the baseline of the frame
// benchmark: every layer scans every record of its kind for the view box (as the box queries did
// before they looked through the grid), each object is one antialiased path and each label one
// text call with its font set anew, and nothing is kept from one frame to the next. It draws the
// items of the map's painters (the same caps, zoom bands, symbols' outlines and labels) without
// their finer marks.
class NaiveNavScene
{
public:
    static void paint(QPainter& painter, const PaintContext& ctx, const SectorManager* sectors);

    // One layer's scan alone (the number of records it finds), timed against the box queries.
    static int scanAirports(const PaintContext& ctx);
    static int scanNavaids(const PaintContext& ctx);
    static int scanWaypoints(const PaintContext& ctx);
    static int scanAirways(const PaintContext& ctx);
};
