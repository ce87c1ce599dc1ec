/*
 * Trades repeated painting work for stored results: images of symbols and boxes, laid-out texts,
 * and a sorted index of pilots by one-degree cell. The image and text stores fill on demand: a
 * call forms a key, paints or lays out on a miss, then returns or draws the stored entry.
 * References they return point into a hash, so use them before the next call on the same object.
 * The pilot index is instead filled whole by rebuild, and collect answers from that state until
 * the next rebuild.
 */
#include "map/overlaycaches.h"

#include "map/mercatorprojection.h"
#include "map/onlineaircraft.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The whole degree a coordinate lies in, bounded so that a wild value still gives a defined cell.
std::int64_t cellOf(double degrees)
{
    // Floor rather than truncation keeps the cells beside zero one degree wide: -0.5 goes to cell
    // -1, 0.5 to cell 0.
    return std::int64_t(std::floor(std::clamp(degrees, -1.0e9, 1.0e9)));
}

} // namespace

void TrafficGrid::rebuild(const QList<OnlineAircraft>& pilots)
{
    cells.clear();
    cells.reserve(size_t(pilots.size()));
    westmost = 0;
    eastmost = -1;
    for (int i = 0; i < int(pilots.size()); ++i) {
        const OnlineAircraft& pilot = pilots.at(i);
        if (!std::isfinite(pilot.lat) || !std::isfinite(pilot.lon))
            continue;
        const std::int64_t lonCell = cellOf(pilot.lon);
        // While cells is empty the pilot sets both ends; later ones only widen them. With no
        // finite pilot they stay 0 and -1, an empty range, so collect visits no column.
        westmost = cells.empty() ? lonCell : std::min(westmost, lonCell);
        eastmost = cells.empty() ? lonCell : std::max(eastmost, lonCell);
        // The key keeps one longitude's cells adjacent, south to north: longitude 8.5, latitude
        // 50.2 gives 8 * 256 + 50 + 128 = 2226.
        cells.emplace_back(key(lonCell, cellOf(MercatorProjection::clampLat(pilot.lat))), i);
    }
    std::sort(cells.begin(), cells.end());
}

void TrafficGrid::collect(double minLat, double maxLat, double minLon, double maxLon, std::vector<int>& out) const
{
    out.clear();
    // The negated comparisons also turn away NaN bounds, which minLat > maxLat would let through.
    if (!(minLat <= maxLat) || !(minLon <= maxLon))
        return;
    const std::int64_t south = cellOf(MercatorProjection::clampLat(minLat));
    const std::int64_t north = cellOf(MercatorProjection::clampLat(maxLat));
    // Bounding by the occupied columns keeps a huge box from walking up to two billion empty ones.
    const std::int64_t west = std::max(westmost, cellOf(minLon));
    const std::int64_t east = std::min(eastmost, cellOf(maxLon));
    for (std::int64_t lonCell = west; lonCell <= east; ++lonCell) {
        // Index -1 sorts before every real index, so the search cannot skip pilot 0 in the
        // southern cell.
        const auto from = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key(lonCell, south), -1));
        for (auto it = from; it != cells.end() && it->first <= key(lonCell, north); ++it)
            out.push_back(it->second);
    }
    // Hits arrive column by column; sorting restores the order of the pilots' list.
    std::sort(out.begin(), out.end());
}

const QImage& SymbolSprites::sprite(const QPolygonF& shape, int heading, const QPen& pen, const QBrush& brush,
                                    double ratio)
{
    // A C++ remainder keeps its sign, hence the second step: -90 becomes 270, and 360 shares the
    // image of 0.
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
    // Of pen and brush only the colours enter the key, so callers must keep the pen's width and
    // style the same.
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
    // Rounded up so a fractional size loses no edge: width 50.4 at ratio 1.5 gives 54.4 * 1.5 =
    // 81.6, so 82 pixels.
    QImage image(QSize(int(std::ceil(whole.width() * ratio)), int(std::ceil(whole.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is stored; QImage deep-copies an image still
        // being painted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), size), 3, 3);
    }
    return *boxes.insert(key, image);
}

void StampCache::draw(QPainter& painter, const QPointF& at, double extent, std::initializer_list<double> look,
                      const std::function<void(QPainter&, const QPointF&)>& draw)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform& transform = painter.worldTransform();
    const QPointF device = transform.map(at);
    const bool stamped = engine && engine->type() == QPaintEngine::Raster
        && transform.type() <= QTransform::TxTranslate && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && std::isfinite(device.x())
        && std::isfinite(device.y()) && std::abs(device.x()) < 1.0e6 && std::abs(device.y()) < 1.0e6
        && extent > 0 && extent < 64;
    if (!stamped) {
        // The callback gets the caller's own painter here, with no save round it, so state it sets
        // stays set.
        draw(painter, at);
        return;
    }
    // The point's whole pixel and its quarter within it.
    const double x = std::round(device.x() * 4) / 4, y = std::round(device.y() * 4) / 4;
    // Floor follows the rounding so the quarter stays below 1: 10.3 becomes 10.25, pixel 10 and
    // quarter 0.25, while 10.9 becomes 11, pixel 11 and quarter 0.
    const double wholeX = std::floor(x), wholeY = std::floor(y);
    const double ratio = painter.device()->devicePixelRatioF();
    // Two spare pixels take up the shift of at most 0.75 and the soft edge.
    const int half = int(std::ceil(extent)) + 2;
    QByteArray key;
    key.reserve(int((look.size() + 5) * sizeof(double)));
    for (const double value : look)
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    for (const double value : {x - wholeX, y - wholeY, ratio, double(half),
                               double(painter.testRenderHint(QPainter::Antialiasing))})
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    auto it = stamps.find(key);
    if (it == stamps.end()) {
        if (stamps.size() >= 4096)
            stamps.clear();
        QImage image(QSize(2 * half, 2 * half) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter stamp(&image);
            stamp.setRenderHint(QPainter::Antialiasing, painter.testRenderHint(QPainter::Antialiasing));
            // This painter starts with default pen, brush and font, so the callback must set what
            // it needs. With half 8 and x 10.25 the centre is 8.25; the copy placed at 10 - 8 = 2
            // brings it back to 10.25.
            draw(stamp, QPointF(half + x - wholeX, half + y - wholeY));
        }
        it = stamps.insert(key, image);
    }
    if (transform.type() == QTransform::TxNone) {
        painter.drawImage(QPointF(wholeX - half, wholeY - half), *it);
        return;
    }
    painter.save();
    // The whole pixels are already device coordinates; leaving the shift in place would apply it
    // twice.
    painter.resetTransform();
    painter.drawImage(QPointF(wholeX - half, wholeY - half), *it);
    painter.restore();
}

const LabelCache::Label& LabelCache::label(QPainter& painter, const QString& text)
{
    return label(painter.font(), painter.device(), text);
}

QRectF LabelCache::box(const QFont& inFont, const QPaintDevice* device, const QPointF& baseline, const QString& text)
{
    // This call must come first: it refreshes ascent and height when the font or resolution
    // changes.
    const Label& l = label(inFont, device, text);
    return QRectF(baseline.x(), baseline.y() - ascent, l.width, height);
}

const LabelCache::Label& LabelCache::label(const QFont& inFont, const QPaintDevice* device, const QString& text)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    // One font and resolution at a time: alternating two fonts on one cache would empty it at
    // every switch.
    if (inFont != font || dpi != fontDpi) {
        labels.clear();
        font = inFont;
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
        // Without this, text that looks like markup would be laid out as rich text.
        label.text.setTextFormat(Qt::PlainText);
        label.text.setPerformanceHint(QStaticText::AggressiveCaching);
        label.text.prepare(QTransform(), font);
        label.advance = QFontMetrics(font).horizontalAdvance(text);
        label.width = (device ? QFontMetricsF(font, device) : QFontMetricsF(font)).horizontalAdvance(text);
        it = labels.insert(text, label);
    }
    return *it;
}

void LabelCache::draw(QPainter& painter, const QPointF& baseline, const QString& text)
{
    if (text.isEmpty())
        return;
    const Label& l = label(painter, text);
    // Static text is placed by its top left corner, so the baseline moves up by the ascent.
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - ascent), l.text);
}

void LabelCache::drawInBox(QPainter& painter, const QRectF& box, const QString& text)
{
    if (text.isEmpty())
        return;
    const Label& l = label(painter, text);
    // A box 20 high and text 14 high leave 3 above; taller text sticks out equally at both ends.
    painter.drawStaticText(QPointF(box.x(), box.y() + (box.height() - height) / 2), l.text);
}
