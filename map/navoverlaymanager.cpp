#include "map/navoverlaymanager.h"

#include "map/navoverlaypainter.h"

#include <QPainter>

NavOverlayManager::~NavOverlayManager()
{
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

void NavOverlayManager::paint(QPainter& painter, const PaintContext& ctx)
{
    for (NavOverlayPainter* overlay : painters) {
        if (!overlay || !overlay->enabled)
            continue;
        if (!isLayerVisible(overlay->layerName()))
            continue;
        painter.save();
        overlay->paint(painter, ctx);
        painter.restore();
    }
}
