#pragma once

#include "map/paintcontext.h"

#include <QColor>
#include <QPen>
#include <QString>

class QPainter;

// Base of the painters that draw one kind of navigation data over the map tiles. The map's
// overlay manager owns them and calls them in insertion order, each between save and restore.
class NavOverlayPainter
{
public:
    virtual ~NavOverlayPainter() = default;
    virtual void paint(QPainter& painter, const PaintContext& ctx) = 0;
    virtual QString layerName() const = 0;

    bool enabled = true;

protected:
    // Every overlay line is drawn with a solid brush and a bevel join; only colour, width, style
    // and cap differ between them.
    static QPen overlayPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine,
                           Qt::PenCapStyle cap = Qt::FlatCap)
    {
        return QPen(QBrush(colour), width, style, cap, Qt::BevelJoin);
    }
    // True when the context can be drawn at all: a provider and a way to project positions.
    static bool canDraw(const PaintContext& ctx) { return ctx.navData && ctx.geoToScreen; }
};
