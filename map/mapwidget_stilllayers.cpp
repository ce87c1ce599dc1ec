#include "map/mapwidget.h"

#include "map/navoverlaymanager.h"
#include "map/stilllayercache.h"
#include "navdata/navdataprovider.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace {

// The image the painter's engine draws into, or null when it draws into anything else (a
// printer, a picture, OpenGL): only a raster image can be stood in for pixel for pixel.
const QImage* rasterTarget(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    return static_cast<const QImage*>(device);
}

// True when the painter maps the widget onto the device by its pixel ratio and a shift by whole
// pixels: the kept image then lands on the device's pixels exactly as the drawing would.
bool placesWholePixels(const QPainter& painter, qreal ratio)
{
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxScale && t.m11() == ratio && t.m22() == ratio && t.dx() == std::floor(t.dx())
        && t.dy() == std::floor(t.dy());
}

} // namespace

void MapWidget::stillLayersChanged()
{
    ++stillLayers->generation;
}

void MapWidget::drawStillLayers(QPainter& painter, const PaintContext& ctx, int still)
{
    StillLayerCache& cache = *stillLayers;
    const QImage* target = rasterTarget(painter);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    if (!target || !placesWholePixels(painter, ratio)) {
        cache.key = StillLayerCache::Key();
        cache.image = QImage();
        drawStillLayersDirectly(painter, ctx, still);
        return;
    }
    StillLayerCache::Key key;
    key.pixels = QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    key.pixelRatio = ratio;
    key.dotsPerMeterX = target->dotsPerMeterX();
    key.dotsPerMeterY = target->dotsPerMeterY();
    key.format = target->format();
    key.centre = center;
    key.zoom = zoom;
    key.style = int(mapStyle);
    key.widgetLayers = layerVisibility;
    key.hiddenOverlays = overlayManager->hiddenLayers();
    key.enabledPainters = overlayManager->enabledFlags();
    key.stillPainters = still;
    key.navData = navData.data();
    key.provider = navData ? navData->activeProviderNumber() : 0;
    key.generation = cache.generation;
    if (key == cache.key && !cache.image.isNull()) {
        drawKept(painter, cache.image);
        return;
    }
    // A view painted once is drawn straight onto the device: while the map pans or zooms no
    // view is painted twice, and keeping each would only add a copy to every frame. The second
    // repaint of the same view is the first of many for the moving objects.
    // A plain background is filled faster than any image is copied.
    const bool again = key == cache.key;
    cache.key = key;
    cache.image = QImage();
    const bool drawsOnBackground
        = isLayerVisible(QStringLiteral("tiles")) || (navData && overlayManager->drawsAny(0, still));
    if (!again || !drawsOnBackground) {
        drawStillLayersDirectly(painter, ctx, still);
        return;
    }
    QImage image(key.pixels, key.format);
    // Opaque in every pixel, also where a fractional pixel ratio leaves the last column half
    // covered, so the copy below may replace what the device holds.
    image.fill(backgroundColour());
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(key.dotsPerMeterX);
    image.setDotsPerMeterY(key.dotsPerMeterY);
    {
        // The same start as the widget's painter: the painters take its pen, brush and font.
        QPainter kept(&image);
        kept.setRenderHints(painter.renderHints());
        kept.setPen(painter.pen());
        kept.setBrush(painter.brush());
        kept.setFont(painter.font());
        kept.setBackground(painter.background());
        kept.setLayoutDirection(painter.layoutDirection());
        drawStillLayersDirectly(kept, ctx, still);
    }
    cache.image = image;
    drawKept(painter, cache.image);
}

// The kept image is opaque: copied in place of what lies beneath, not blended over it, which
// gives the same pixels several times faster.
void MapWidget::drawKept(QPainter& painter, const QImage& image)
{
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image);
    painter.setCompositionMode(mode);
}
