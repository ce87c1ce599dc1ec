#pragma once

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <limits>

// The strip under the map with the route's vertical profile: distance along the route across,
// altitude upwards. The profile is a standard flight shape, not terrain: a climb to the cruise
// altitude over the first tenth of the route, level flight, and a descent over the last tenth. Until the first
// route arrives it shows a placeholder. GUI thread only; the widget carries no meta-object of its
// own, so its title is translated in QWidget's context.
class ElevationProfileWidget : public QWidget
{
public:
    explicit ElevationProfileWidget(QWidget* parent = nullptr);

    void setProfile(const QList<double>& distances, const QList<double>& altitudes);
    QList<double> profileDistances() const { return distances; }
    QList<double> profileAltitudes() const { return altitudes; }

    // The altitudes a route point's published constraint allows, feet; a side without a limit is
    // infinite ("at 4,000 ft" is 4,000 to 4,000, "at or above" has no highest).
    struct AltitudeLimit
    {
        double lowest = -std::numeric_limits<double>::infinity();
        double highest = std::numeric_limits<double>::infinity();
    };

    // Route points (x = latitude, y = longitude, degrees) to cumulative distances (nm) and the
    // profile altitude (ft) at each, held within the point's limit where `limits` gives one (by
    // index; missing entries limit nothing). False, with both lists untouched, for fewer than two
    // points or a point that is not finite.
    static bool computeProfile(const QList<QPointF>& points, QList<double>* distances, QList<double>* altitudes,
                               double cruiseFt = defaultCruiseFt, const QList<AltitudeLimit>& limits = {});
    // The profile altitude at distance x of a route of the given total length.
    static double profileAltitude(double x, double total, double cruiseFt = defaultCruiseFt);
    // The level of a route whose cruise altitude nobody gave.
    static constexpr double defaultCruiseFt = 10000.0;
    // Great-circle distance in nautical miles.
    static double legNm(const QPointF& from, const QPointF& to);

    // Axis labels as drawn: five distance labels and four altitude labels, bottom up.
    static QStringList distanceLabels(const QList<double>& distances);
    static QStringList altitudeLabels(const QList<double>& altitudes);
    static double altitudeScale(const QList<double>& altitudes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<double> distances;
    QList<double> altitudes;
};
