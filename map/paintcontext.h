#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <functional>

class LabelSpace;
class NavDataProvider;

// What a navigation-data painter and the click hit test know of the view. Built afresh for each
// repaint or click and passed by const reference; nobody keeps it.
struct PaintContext
{
    NavDataProvider* navData = nullptr;
    QPointF center;   // x = latitude, y = longitude
    int zoom = 0;
    // The view widened by 0.5 degree on every side: x = western longitude, y = southern latitude.
    // Past the antimeridian the longitudes go on beyond ±180, as the view's centre does.
    QRectF geoBounds;
    bool dark = false;
    bool hitTest = false;
    // Latitude, longitude -> widget pixel, as the map draws; may be empty.
    std::function<QPointF(double, double)> geoToScreen;
    // Where this repaint's labels already stand; null draws every label where it falls.
    LabelSpace* labels = nullptr;
    // The layers switched off: the hit test passes over their objects.
    QStringList hiddenLayers;

    bool shows(const QString& layer) const { return !hiddenLayers.contains(layer); }

    // A box of the providers' queries: degrees, longitudes within -180 … 180.
    struct QueryBox
    {
        double minLat, minLon, maxLat, maxLon;
    };
    // The view's bounds as the providers take them: one box, or two where the view spans the
    // antimeridian (the part beyond it brought round to the other side), or the whole world's
    // longitudes for a view wider than the world.
    QList<QueryBox> queryBoxes() const;

    // The records a box query of the provider answers for the whole view, the boxes' answers one
    // after the other. `query` is one of the provider's ...InBounds members.
    template <typename Provider, typename Record>
    QList<Record> inView(QList<Record> (Provider::*query)(double, double, double, double) const) const
    {
        const QList<QueryBox> boxes = queryBoxes();
        QList<Record> records = (navData->*query)(boxes.first().minLat, boxes.first().minLon, boxes.first().maxLat,
                                                  boxes.first().maxLon);
        for (qsizetype i = 1; i < boxes.size(); ++i)
            records += (navData->*query)(boxes.at(i).minLat, boxes.at(i).minLon, boxes.at(i).maxLat,
                                         boxes.at(i).maxLon);
        return records;
    }
};
