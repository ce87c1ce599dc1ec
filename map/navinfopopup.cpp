/*
 * Shows a hit as a small card whose three labels are built once in the constructor and refilled
 * for each hit. showHit writes the texts, keeps the hit for place(), and then positions, shows and
 * raises the widget. The background is painted by the card itself beneath the labels.
 */
#include "map/navinfopopup.h"

#include "navdata/navtexts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Identifiers and names come from the navigation data: never read as markup.
QLabel* plainLabel(QWidget* parent, const QString& style)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

NavInfoPopup::NavInfoPopup(QWidget* parent)
    : QWidget(parent)
{
    // Leaves the area outside the rounded rectangle of paintEvent see-through instead of filling
    // the corners.
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the card must not take the activation away from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    buildUi();
}

void NavInfoPopup::buildUi()
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(3);
    typeLabel = plainLabel(this, QStringLiteral("font-size: 10px; color: #8899aa;"));
    identLabel = plainLabel(this, QStringLiteral("font-size: 13px; font-weight: bold; color: #e0e8f0;"));
    detailLabel = plainLabel(this, QStringLiteral("font-size: 10px; color: #a0b0c0;"));
    detailLabel->setWordWrap(true);
    detailLabel->setMaximumWidth(250);
    layout->addWidget(typeLabel);
    layout->addWidget(identLabel);
    layout->addWidget(detailLabel);
    // The size stays 200 by 80 whatever the texts hold, and placeNear counts with it.
    setFixedSize(200, 80);
}

QString NavInfoPopup::kindText(int type)
{
    switch (type) {
    case NavHitResult::Airport: return QStringLiteral("✈ AIRPORT");
    case NavHitResult::Navaid: return QStringLiteral("📡 NAVAID");
    case NavHitResult::Waypoint: return QStringLiteral("📍 WAYPOINT");
    case NavHitResult::Airspace: return QStringLiteral("🛫 AIRSPACE");
    default: break;
    }
    return QStringLiteral("UNKNOWN");
}

QString NavInfoPopup::kindColour(int type)
{
    switch (type) {
    case NavHitResult::Airport: return QStringLiteral("#6496C8");
    case NavHitResult::Navaid: return QStringLiteral("#A078FF");
    case NavHitResult::Waypoint: return QStringLiteral("#00C8FF");
    case NavHitResult::Airspace: return QStringLiteral("#FF8000");
    default: break;
    }
    return QString();
}

QString NavInfoPopup::detailText(const NavHitResult& hit)
{
    return hit.name + QLatin1Char('\n') + navtexts::latitudeText(hit.lat) + QLatin1Char(' ')
           + navtexts::longitudeText(hit.lon);
}

void NavInfoPopup::showHit(const NavHitResult& hit, const QPoint& pos)
{
    if (hit.type == NavHitResult::None) {
        // The stored hit is left alone, so place() still gives the object shown last.
        hide();
        return;
    }
    typeLabel->setText(kindText(hit.type));
    // Setting a style sheet replaces the whole previous one, so the font size has to be repeated
    // along with the colour.
    typeLabel->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(kindColour(hit.type)));
    identLabel->setText(hit.ident);
    detailLabel->setText(detailText(hit));
    m_hit = hit;
    adjustSize();
    placeNear(pos);
    show();
    raise();
}

void NavInfoPopup::placeNear(const QPoint& pos)
{
    const int w = width();
    const int h = height();
    int x = pos.x() + 15;
    int y = pos.y() - h - 5;
    if (QWidget* host = parentWidget()) {
        // The card prefers the upper right of the point and changes sides at the host's right and
        // top edges. At (700, 50) in a host 800 wide, 915 is too far right, so x becomes 485; y
        // would be -35, so it becomes 65. Without a parent there is no edge to test.
        if (pos.x() + 15 + w > host->width())
            x = pos.x() - w - 15;
        if (y < 0)
            y = pos.y() + 15;
    }
    move(x, y);
}

void NavInfoPopup::dismiss()
{
    hide();
}

void NavInfoPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(80, 100, 130, 180), 1, Qt::SolidLine));
    painter.setBrush(QColor(30, 40, 55, 230));
    // The rectangle is inset by one pixel so that the outline, centred on its edge, is not cut
    // off.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 6, 6, Qt::AbsoluteSize);
}
