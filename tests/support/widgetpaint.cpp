/*
 * Observes painting in two ways. A widget can be rendered into a real image, whose pixels are then
 * counted by colour, or onto a device that paints nothing. In the second case QPainter fetches the
 * device's engine and hands it each primitive; the engine adds to a PaintRecord, which is copied
 * out once painting has ended. No state outlives a call, since every function makes its own image
 * or device.
 */
#include "support/widgetpaint.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QWidget>

namespace {

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating missing ones, which would turn shapes
    // into other primitives and change the counts. It also means coordinates arrive untransformed.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override { ++record.paths; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++record.polygons; }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override { ++record.polygons; }
    void drawLines(const QLineF*, int count) override { record.lines += count; }
    void drawLines(const QLine*, int count) override { record.lines += count; }
    // Counts shapes, not calls: one call with three rectangles adds 3.
    void drawRects(const QRectF*, int count) override { record.rects += count; }
    void drawRects(const QRect*, int count) override { record.rects += count; }
    void drawEllipse(const QRectF&) override { ++record.ellipses; }
    // The base class builds points from other shapes, which would end up in those shapes' counts.
    void drawPoints(const QPointF*, int) override {}

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The position arrives in the painter's logical coordinates, so it is mapped here: after
        // translate(10, 5), a text drawn at (0, 12) is listed at (10, 17).
        const QTransform t = painter()->combinedTransform();
        record.texts.append(
            {item.text(), t.map(p), item.width(), painter()->pen().color(), item.ascent(), item.descent()});
    }

    PaintRecord record;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(const QSize& size)
        : m_size(size)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<PaintedText> texts() const { return m_engine.record.texts; }
    PaintRecord record() const { return m_engine.record; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres at 96 dots per inch in whole numbers, 25.4 / 96 being 254 / 960: 960 pixels
        // give 254 mm, and 100 give 26 after truncation. Keep it in step with the resolution
        // below.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const yet must hand out an engine that painting changes.
    mutable RecordingEngine m_engine;
};

} // namespace

QImage paintedImage(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so without the fill, spots the widget leaves
    // unpainted would have random colours.
    image.fill(Qt::black);
    widget->render(&image);
    return image;
}

int pixelsOfColour(const QImage& image, const QColor& colour, const QRect& area)
{
    // Clipping to the image keeps pixel() in range. An area wholly outside gives an empty box, so
    // the loops don't run and the result is 0.
    const QRect box = (area.isEmpty() ? image.rect() : area).intersected(image.rect());
    const QRgb wanted = colour.rgb();
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if ((image.pixel(x, y) | 0xff000000u) == (wanted | 0xff000000u))
                ++count;
        }
    }
    return count;
}

QList<PaintedText> paintedTexts(QWidget* widget)
{
    RecordingDevice device(widget->size());
    widget->render(&device);
    return device.texts();
}

QStringList textsBetween(const QList<PaintedText>& texts, double left, double right)
{
    QStringList found;
    for (const PaintedText& t : texts) {
        // The half-open range puts a text centred on a border into one column only: origin 90 and
        // width 20 give centre 100, which belongs to [100, 200) and not to [0, 100).
        if (t.centreX() >= left && t.centreX() < right)
            found << t.text;
    }
    return found;
}

QStringList PaintRecord::textStrings() const
{
    QStringList found;
    for (const PaintedText& t : texts)
        found << t.text;
    return found;
}

PaintRecord recordPainting(const QSize& size, const std::function<void(QPainter&)>& draw)
{
    RecordingDevice device(size);
    {
        // The inner block ends the painter before the record is copied.
        QPainter painter(&device);
        draw(painter);
    }
    return device.record();
}
