#pragma once

#include "map/navoverlaypainter.h"
#include "map/overlaycaches.h"

#include <QPointer>

class SectorManager;

// Airspaces from zoom 6 as translucent polygons coloured and dashed by type, labelled with name
// and limits from zoom 9. Layer "airspaces".
class AirspacePainter : public NavOverlayPainter
{
public:
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override { return QStringLiteral("airspaces"); }
    static bool drawsAt(int zoom) { return zoom > 5; }

    // The map style does not change an airspace's colour; `dark` is there for symmetry.
    QColor colorForType(const QString& type, bool dark) const;
    QColor fillColorForType(const QString& type, int alpha) const;
    Qt::PenStyle penStyleForType(const QString& type) const;
    // The name, followed by " lower-upperft" when either limit is above 0.
    static QString labelText(const QString& name, int lower, int upper);

private:
    LabelCache labels; // laid out once and drawn again on every repaint
};

// The instructor's sectors from zoom 5, all in one blue dashed style, labelled with name,
// frequency and minimum safe altitude from zoom 7. Layer "sectors". The manager is not owned; the
// guarded pointer keeps a repaint during the main window's teardown from reading a deleted one.
class SectorPainter : public NavOverlayPainter
{
public:
    void setSectorManager(SectorManager* manager) { sectorManager = manager; }
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override { return QStringLiteral("sectors"); }

    // Name, frequency and "MSA " with the upper limit as the file wrote it ("MSA FL95"), or as
    // "%1ft" truncated when the file gave a bare number; one per line, empty parts left out. An
    // upper limit that is no minimum safe altitude (a height above ground, "UNL") is shown as
    // written, without "MSA".
    static QString labelText(const QString& name, const QString& frequency, double upper,
                             const QString& upperText = QString(), bool minimumSafe = true);

private:
    QPointer<SectorManager> sectorManager;
    LabelCache labels; // laid out once and drawn again on every repaint
};
