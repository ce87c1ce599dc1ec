/*
 * Computes a route's altitude profile and paints it as a filled curve with axis labels.
 * computeProfile is static and turns route points into two lists of equal length, which a caller
 * hands to setProfile; paintEvent then works from those stored lists alone. The curve and its
 * labels take their scales from the same two helpers, so a change to a scale moves both together.
 */
#include "map/elevationprofilewidget.h"

#include "core/geo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

double distanceScale(const QList<double>& distances)
{
    // The last entry is the longest because the distances are cumulative. The fallback of 1 keeps
    // the division in paintEvent defined for an empty route or one whose points all coincide.
    const double last = distances.isEmpty() ? 0.0 : distances.last();
    return last > 0 ? last : 1.0;
}

} // namespace

ElevationProfileWidget::ElevationProfileWidget(QWidget* parent)
    : QWidget(parent)
{
}

void ElevationProfileWidget::setProfile(const QList<double>& newDistances, const QList<double>& newAltitudes)
{
    // The lists are paired by index. Fewer than two altitudes bring the placeholder back.
    distances = newDistances;
    altitudes = newAltitudes;
    update();
}

double ElevationProfileWidget::legNm(const QPointF& p, const QPointF& q)
{
    return geo::distanceNm(p.x(), p.y(), q.x(), q.y());
}

double ElevationProfileWidget::profileAltitude(double x, double total, double cruiseFt)
{
    // Written as a negation so that a NaN total also ends here.
    if (!(total > 0))
        return 0.0;
    // With a total of 200 nm and a cruise altitude of 10000 ft, x = 10 gives u = 0.05 and 5000 ft
    // on the climb, and x = 190 gives 0.95 and 5000 ft again on the descent.
    const double u = x / total;
    if (u < 0.1)
        return u / 0.1 * cruiseFt;
    if (u > 0.9)
        return (1.0 - u) / 0.1 * cruiseFt;
    return cruiseFt;
}

bool ElevationProfileWidget::computeProfile(const QList<QPointF>& points, QList<double>* outDistances,
                                            QList<double>* outAltitudes, double cruiseFt,
                                            const QList<AltitudeLimit>& limits)
{
    if (!std::isfinite(cruiseFt) || cruiseFt <= 0)
        cruiseFt = defaultCruiseFt;
    if (points.size() < 2)
        return false;
    for (const QPointF& p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    // The total is needed before any altitude can be computed, hence two passes. Both add the same
    // legs in the same order, so the last cumulative distance equals the total and the profile
    // ends at 0 unless a limit lifts it.
    double total = 0.0;
    for (int k = 1; k < points.size(); ++k)
        total += legNm(points.at(k - 1), points.at(k));
    // The results are gathered in local lists and handed over only at the end, which keeps the
    // caller's lists untouched on failure.
    QList<double> d{0.0};
    QList<double> a{0.0};
    double cumulative = 0.0;
    for (int k = 1; k < points.size(); ++k) {
        cumulative += legNm(points.at(k - 1), points.at(k));
        d.append(cumulative);
        a.append(profileAltitude(cumulative, total, cruiseFt));
    }
    for (qsizetype k = 0; k < a.size() && k < limits.size(); ++k) {
        const AltitudeLimit& limit = limits.at(k);
        // std::clamp requires an ordered pair, so a contradictory limit is ignored. A point
        // computed at 10000 ft with a highest of 6000 comes out at 6000; the first and last points
        // are held to their limits as well.
        if (limit.lowest <= limit.highest)
            a[k] = std::clamp(a.at(k), limit.lowest, limit.highest);
    }
    *outDistances = d;
    *outAltitudes = a;
    return true;
}

double ElevationProfileWidget::altitudeScale(const QList<double>& values)
{
    double lo = 0.0;
    double hi = 0.0;
    for (double v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A nearly flat profile gets a fixed scale instead of being stretched to full height: a peak
    // of 400 ft, or an empty list, gives 5500. A peak of 10000 gives 11000, leaving some room
    // above the curve.
    if (hi - lo < 500.0 && hi < 5000.0)
        return 5500.0;
    return hi * 1.1;
}

QStringList ElevationProfileWidget::distanceLabels(const QList<double>& values)
{
    const double maxDist = distanceScale(values);
    QStringList labels;
    for (int i = 0; i <= 4; ++i)
        labels << QStringLiteral("%1nm").arg(i * 0.25 * maxDist, 0, 'f', 0);
    return labels;
}

QStringList ElevationProfileWidget::altitudeLabels(const QList<double>& values)
{
    const double maxAlt = altitudeScale(values);
    QStringList labels;
    // A scale of 11000 gives 0, 3667, 7333 and 11000 ft.
    for (int j = 0; j <= 3; ++j)
        labels << QStringLiteral("%1ft").arg(j * maxAlt / 3.0, 0, 'f', 0);
    return labels;
}

void ElevationProfileWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), QColor(26, 26, 46));
    // The margins hold the labels: 40 px on the left for altitudes and 15 px below for distances,
    // with 5 px above and 10 px on the right.
    const QRectF plot(40, 5, width() - 50, height() - 20);

    if (altitudes.size() < 2) {
        painter.setPen(QColor(100, 100, 100));
        painter.drawText(plot, Qt::AlignCenter,
                         QCoreApplication::translate("ElevationProfileWidget", "航路剖面 (航路有两个以上航路点时显示)"));
        return;
    }

    painter.setPen(QColor(180, 180, 180));
    painter.setFont(QFont(QStringLiteral("Sans"), 7));
    painter.drawText(QRectF(0, 0, width(), 12), Qt::AlignCenter, QCoreApplication::translate("QWidget", "航路高程剖面"));

    const double maxAlt = altitudeScale(altitudes);
    const double maxDist = distanceScale(distances);
    auto xOf = [&](double d) { return plot.left() + d / maxDist * plot.width(); };
    QPainterPath path;
    // The path starts and ends on the baseline, so that closing it encloses the area under the
    // curve for the fill.
    path.moveTo(xOf(distances.value(0)), plot.bottom());
    for (int i = 0; i < altitudes.size(); ++i)
        path.lineTo(xOf(distances.value(i)), plot.bottom() - altitudes.at(i) / maxAlt * plot.height());
    path.lineTo(xOf(distances.isEmpty() ? 0.0 : distances.last()), plot.bottom());
    path.closeSubpath();
    painter.fillPath(path, QColor(46, 80, 46, 150));
    painter.strokePath(path, QPen(QColor(100, 200, 100), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    painter.setPen(QColor(120, 120, 120));
    const QStringList across = distanceLabels(distances);
    for (int i = 0; i < across.size(); ++i) {
        painter.drawText(QRectF(plot.left() + i * 0.25 * plot.width() - 30, plot.bottom() + 1, 60, 12),
                         Qt::AlignCenter, across.at(i));
    }
    const QStringList upwards = altitudeLabels(altitudes);
    for (int j = 0; j < upwards.size(); ++j) {
        painter.drawText(QRectF(0, plot.bottom() - j / 3.0 * plot.height() - 6, 38, 12),
                         Qt::AlignRight | Qt::AlignVCenter, upwards.at(j));
    }
}

void ElevationProfileWidget::changeEvent(QEvent* event)
{
    // The texts are translated while painting, so a repaint is enough to show the new language.
    if (event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}
