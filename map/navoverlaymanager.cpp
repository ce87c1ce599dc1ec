/*
 * Runs a list of overlay painters in insertion order, which is also their stacking order. Whether
 * one draws depends on two separate switches, its own enabled flag and the visibility of its
 * layer. The index ranges let a caller split the list, for example at the count from
 * stillPainters.
 */
#include "map/navoverlaymanager.h"

#include "map/navoverlaypainter.h"

#include <QPainter>

#include <algorithm>

NavOverlayManager::~NavOverlayManager()
{
    // The list owns its painters; a null entry is harmless to delete and is skipped elsewhere.
    for (NavOverlayPainter* painter : painters)
        delete painter;
}

void NavOverlayManager::addPainter(NavOverlayPainter* painter)
{
    painters.append(painter);
}

void NavOverlayManager::setLayerVisible(const QString& name, bool visible)
{
    layerVisibility.insert(name, visible);
}

QStringList NavOverlayManager::hiddenLayers() const
{
    QStringList hidden;
    for (auto it = layerVisibility.cbegin(); it != layerVisibility.cend(); ++it) {
        if (!it.value())
            hidden << it.key();
    }
    return hidden;
}

void NavOverlayManager::paint(QPainter& painter, const PaintContext& ctx, int first, int end)
{
    // The range is clamped to the list, so an end past its size or a negative start is accepted.
    for (int i = std::max(first, 0); i < std::min(end, int(painters.size())); ++i) {
        NavOverlayPainter* overlay = painters.at(i);
        if (!overlay || !overlay->enabled)
            continue;
        if (!isLayerVisible(overlay->layerName()))
            continue;
        painter.save();
        overlay->paint(painter, ctx);
        painter.restore();
    }
}

int NavOverlayManager::stillPainters(const PaintContext& ctx) const
{
    int count = 0;
    for (const NavOverlayPainter* overlay : painters) {
        const bool draws = overlay && overlay->enabled && isLayerVisible(overlay->layerName());
        // Counting stops at the first painter that is not still, even if later ones are, because
        // those must be drawn on top of it.
        if (draws && !overlay->drawsStill(ctx))
            break;
        ++count;
    }
    return count;
}

bool NavOverlayManager::drawsAny(int first, int end) const
{
    for (int i = std::max(first, 0); i < std::min(end, int(painters.size())); ++i) {
        const NavOverlayPainter* overlay = painters.at(i);
        if (overlay && overlay->enabled && isLayerVisible(overlay->layerName()))
            return true;
    }
    return false;
}

QList<bool> NavOverlayManager::enabledFlags() const
{
    QList<bool> flags;
    flags.reserve(painters.size());
    for (const NavOverlayPainter* overlay : painters)
        flags.append(overlay && overlay->enabled);
    return flags;
}
