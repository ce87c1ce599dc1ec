#pragma once

#include <QWidget>

#include "map/navhittest.h"

class QLabel;
class QVBoxLayout;

// The small card the map shows beside a clicked object: a coloured kind line, the identifier in
// bold and a detail line with the position. A plain translucent child of the map widget, which
// keeps it beside its object while the view moves and closes it once the object leaves the view.
class NavInfoPopup : public QWidget
{
    Q_OBJECT
public:
    explicit NavInfoPopup(QWidget* parent);

    // Fills and shows the card next to `pos` (parent coordinates); an empty hit hides it.
    void showHit(const NavHitResult& hit, const QPoint& pos);
    void dismiss();
    // Moves the shown card next to `pos` (parent coordinates), on the side where it fits.
    void placeNear(const QPoint& pos);
    // The latitude (x) and longitude (y) of the object the card shows.
    QPointF place() const { return QPointF(m_hit.lat, m_hit.lon); }

    // The kind line's fixed text and colour ("" for an unknown kind).
    static QString kindText(int type);
    static QString kindColour(int type);
    // The name (when there is one) and "\n-33.9461°N 151.1772°E".
    static QString detailText(const NavHitResult& hit);

    QLabel* kindLabel() const { return typeLabel; }
    QLabel* identLine() const { return identLabel; }
    QLabel* detailLine() const { return detailLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildUi();

    QVBoxLayout* layout = nullptr;
    QLabel* typeLabel = nullptr;
    QLabel* identLabel = nullptr;
    QLabel* detailLabel = nullptr;
    NavHitResult m_hit;
};
