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
    key.zoom = zoom;
    key.style = int(mapStyle);
    key.widgetLayers = layerVisibility;
    key.hiddenOverlays = overlayManager->hiddenLayers();
    key.enabledPainters = overlayManager->enabledFlags();
    key.stillPainters = still;
    key.navData = navData.data();
    key.provider = navData ? navData->activeProviderNumber() : 0;
    key.generation = cache.generation;
    const QPointF centre = centerPixel();
    const bool sameLayers = key == cache.key;
    const QPointF previousCentre = cache.centre;
    cache.key = key;
    cache.centre = centre;
    // A whole device pixel stays whole only where the pixel ratio is a whole number; at any other
    // ratio only the same view is taken from the image.
    const int margin = ratio == std::floor(ratio) ? int(kPanMargin * ratio) : 0;
    if (sameLayers && !cache.image.isNull()) {
        QPoint shift;
        if (wholePixelShift(centre - cache.imageCentre, ratio, cache.margin, &shift)) {
            drawKept(painter, cache.image, cache.margin, shift, ratio);
            return;
        }
    }
    // A view painted once is drawn straight onto the device: after a jump or a zoom the next
    // view is rarely the same, and keeping each would only add a copy to every frame. The same
    // view painted again (the first of many repaints for the moving objects), or one moved by
    // whole pixels since the last repaint (a pan, which goes on), is kept.
    // A plain background is filled faster than any image is copied.
    QPoint sinceLast;
    const bool again = sameLayers && wholePixelShift(centre - previousCentre, ratio, margin, &sinceLast);
    // A pan that goes on paints into the image it leaves: a new one of several megabytes would be
    // mapped, and its pages faulted in, on the GUI thread at every rebuild.
    const QSize size = key.pixels + QSize(2 * margin, 2 * margin);
    QImage image;
    if (cache.image.size() == size && cache.image.format() == key.format)
        image.swap(cache.image);
    cache.image = QImage();
    const bool drawsOnBackground
        = isLayerVisible(QStringLiteral("tiles")) || (navData && overlayManager->drawsAny(0, still));
    if (!again || !drawsOnBackground) {
        drawStillLayersDirectly(painter, ctx, still);
        return;
    }
    if (image.isNull())
        image = QImage(size, key.format);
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
        // The widget's pixels where the view has them, its margin around: what the painters find
        // in the margin is drawn as well.
        kept.translate(margin / ratio, margin / ratio);
        PaintContext around = ctx;
        if (margin > 0 && navData)
            around.geoBounds = geoBoundsAround(QRectF(-margin / ratio, -margin / ratio, width() + 2 * margin / ratio,
                                                      height() + 2 * margin / ratio),
                                               0.5);
        drawStillLayersDirectly(kept, around, still);
    }
    cache.image = image;
    cache.imageCentre = centre;
    cache.margin = margin;
    drawKept(painter, cache.image, margin, QPoint(), ratio);
}

bool MapWidget::wholePixelShift(const QPointF& moved, qreal ratio, int margin, QPoint* shift)
{
    // Far below what an eye or a pixel's coverage tells apart; a pan's centre comes back from
    // degrees a few billionths of a pixel off.
    constexpr double within = 1.0e-3;
    const double x = moved.x() * ratio, y = moved.y() * ratio;
    const double wholeX = std::round(x), wholeY = std::round(y);
    if (!(std::abs(x - wholeX) < within && std::abs(y - wholeY) < within && std::abs(wholeX) <= margin
          && std::abs(wholeY) <= margin))
        return false;
    *shift = QPoint(int(wholeX), int(wholeY));
    return true;
}

// The kept image is opaque: copied in place of what lies beneath, not blended over it, which
// gives the same pixels several times faster. Its view part moved by `shift` device pixels lands
// on the device.
void MapWidget::drawKept(QPainter& painter, const QImage& image, int margin, const QPoint& shift, qreal ratio)
{
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (margin == 0 && shift.isNull()) {
        painter.drawImage(QPointF(0, 0), image);
    } else {
        const QSize view(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
        const QRect part(QPoint(margin, margin) + shift, view);
        painter.drawImage(QRectF(0, 0, view.width() / ratio, view.height() / ratio), image, QRectF(part));
    }
    painter.setCompositionMode(mode);
}
