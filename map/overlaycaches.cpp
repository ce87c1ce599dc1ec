#include "map/overlaycaches.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

const QImage& SymbolSprites::sprite(const QPolygonF& shape, int heading, const QPen& pen, const QBrush& brush,
                                    double ratio)
{
    const int turn = ((heading % 360) + 360) % 360;
    if (ratio != pixelRatio) {
        sprites.clear();
        pixelRatio = ratio;
    }
    QImage& image = sprites[turn];
    if (image.isNull()) {
        image = QImage(QSize(2 * half, 2 * half) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(half, half);
        painter.rotate(turn);
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawPolygon(shape);
    }
    return image;
}

const QImage& BoxSprites::box(const QSizeF& size, const QPen& pen, const QBrush& brush, double ratio)
{
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(pen.color().rgba())
                            .arg(brush.color().rgba())
                            .arg(ratio);
    auto it = boxes.find(key);
    if (it != boxes.end())
        return *it;
    if (boxes.size() >= 256)
        boxes.clear();
    const QSizeF whole = size + QSizeF(2 * margin, 2 * margin);
    QImage image(QSize(int(std::ceil(whole.width() * ratio)), int(std::ceil(whole.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), size), 3, 3);
    }
    return *boxes.insert(key, image);
}

const LabelCache::Label& LabelCache::label(QPainter& painter, const QString& text)
{
    const QPaintDevice* device = painter.device();
    const int dpi = device ? device->logicalDpiY() : 0;
    if (painter.font() != font || dpi != fontDpi) {
        labels.clear();
        font = painter.font();
        fontDpi = dpi;
        const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
        ascent = metrics.ascent();
        height = metrics.ascent() + metrics.descent();
        lineHeight = QFontMetrics(font).height();
    }
    auto it = labels.find(text);
    if (it == labels.end()) {
        if (labels.size() >= 4096)
            labels.clear();
        Label label;
        label.text = QStaticText(text);
        label.text.setTextFormat(Qt::PlainText);
        label.text.setPerformanceHint(QStaticText::AggressiveCaching);
        label.text.prepare(QTransform(), font);
        label.advance = QFontMetrics(font).horizontalAdvance(text);
        it = labels.insert(text, label);
    }
    return *it;
}

void LabelCache::draw(QPainter& painter, const QPointF& baseline, const QString& text)
{
    if (text.isEmpty())
        return;
    const Label& l = label(painter, text);
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - ascent), l.text);
}

void LabelCache::drawInBox(QPainter& painter, const QRectF& box, const QString& text)
{
    if (text.isEmpty())
        return;
    const Label& l = label(painter, text);
    painter.drawStaticText(QPointF(box.x(), box.y() + (box.height() - height) / 2), l.text);
}
