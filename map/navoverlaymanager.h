#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class NavOverlayPainter;
class QPainter;
struct PaintContext;

// Owns the navigation painters of one map widget and the visibility of their layers. A layer
// that was never set counts as visible; hiding one never touches a painter's own `enabled`.
class NavOverlayManager
{
public:
    NavOverlayManager() = default;
    ~NavOverlayManager();
    NavOverlayManager(const NavOverlayManager&) = delete;
    NavOverlayManager& operator=(const NavOverlayManager&) = delete;

    // Appends the painter and takes it over.
    void addPainter(NavOverlayPainter* painter);
    void setLayerVisible(const QString& name, bool visible);
    bool isLayerVisible(const QString& name) const { return layerVisibility.value(name, true); }
    // The names set to hidden, in name order.
    QStringList hiddenLayers() const;
    // Every enabled painter of a visible layer in insertion order, each between save and restore
    // so nothing one leaves on the painter reaches the next.
    void paint(QPainter& painter, const PaintContext& ctx) { paint(painter, ctx, 0, int(painters.size())); }
    // The same for the painters from index `first` up to (not including) `end`.
    void paint(QPainter& painter, const PaintContext& ctx, int first, int end);
    // How many painters from the first on draw still for the context (see drawsStill); painters
    // that draw nothing (disabled, hidden) count as still.
    int stillPainters(const PaintContext& ctx) const;
    // True when a painter from `first` up to `end` is enabled and its layer visible.
    bool drawsAny(int first, int end) const;
    // The painters' own switches, in list order, so a drawing kept from an earlier repaint can
    // tell it was made with the same ones.
    QList<bool> enabledFlags() const;

    const QList<NavOverlayPainter*>& painterList() const { return painters; }

private:
    QList<NavOverlayPainter*> painters;
    QMap<QString, bool> layerVisibility;
};
