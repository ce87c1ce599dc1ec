#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

class NavDataProvider;

// The map's background, tiles and still navigation layers as last drawn, with everything the
// drawing was made from. The map repaints for every move of its aircraft and traffic; while the
// view and the data stay, the kept image stands in for the layers beneath them. The image reaches
// a margin beyond the view on every side, so a view moved by whole pixels (a pan) is the same
// image placed further over, until the move exceeds the margin.
struct StillLayerCache
{
    // What the drawing shows apart from where the view stands.
    struct Key
    {
        QSize pixels; // of the device
        qreal pixelRatio = 0;
        int dotsPerMeterX = 0;
        int dotsPerMeterY = 0;
        QImage::Format format = QImage::Format_Invalid;
        int zoom = -1;
        int style = -1;
        QMap<QString, bool> widgetLayers;
        QStringList hiddenOverlays;
        QList<bool> enabledPainters;
        int stillPainters = -1;
        const NavDataProvider* navData = nullptr;
        quint64 provider = 0;
        quint64 generation = 0;

        bool operator==(const Key& o) const
        {
            return pixels == o.pixels && pixelRatio == o.pixelRatio && dotsPerMeterX == o.dotsPerMeterX
                && dotsPerMeterY == o.dotsPerMeterY && format == o.format && zoom == o.zoom && style == o.style
                && widgetLayers == o.widgetLayers && hiddenOverlays == o.hiddenOverlays
                && enabledPainters == o.enabledPainters && stillPainters == o.stillPainters
                && navData == o.navData && provider == o.provider && generation == o.generation;
        }
        bool operator!=(const Key& o) const { return !(*this == o); }
    };

    Key key;             // of the last repaint
    QPointF centre;      // the last repaint's centre, in world pixels of its zoom
    QImage image;        // null until the same view, or one moved by whole pixels, is painted again
    QPointF imageCentre; // the centre the image was drawn for
    int margin = 0;      // device pixels the image reaches beyond the view on each side
    quint64 generation = 0; // counts the changes the key's other fields do not show
};
