// The map's right-click menu: centre on the object under the pointer, add it to the flight plan,
// or add a user waypoint where the click fell. The menu changes only the view itself; additions
// leave the widget as addToFlightPlan.
#include "map/mapwidget.h"

#include "map/navhittest.h"
#include "map/navoverlaymanager.h"
#include "navdata/navdataprovider.h"
#include "platform/userprompts.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace {

constexpr double kPickRadius = 20.0;
// Locating an object brings the map at least this close.
constexpr int kLocateMinZoom = 10;
constexpr int kLocateMaxZoom = 18;

QString kindName(int type)
{
    switch (type) {
    case NavHitResult::Airport: return MapWidget::tr("机场");
    case NavHitResult::Navaid: return MapWidget::tr("导航设施");
    case NavHitResult::Waypoint: return MapWidget::tr("航路点");
    case NavHitResult::Airspace: return MapWidget::tr("空域");
    default: break;
    }
    return MapWidget::tr("标识");
}

QString planKind(int type)
{
    if (type == NavHitResult::Airport)
        return QStringLiteral("APT");
    if (type == NavHitResult::Navaid)
        return QStringLiteral("NAV");
    return QStringLiteral("WPT");
}

// An ident is data, not a mnemonic: "&" in it shows as itself.
QString entryText(const QString& pattern, const QString& ident)
{
    return pattern.arg(QString(ident).replace(QLatin1Char('&'), QLatin1String("&&")));
}

} // namespace

QString MapWidget::userWaypointName(double lat, double lon)
{
    return QStringLiteral("%1N%2E").arg(lat, 0, 'f', 2).arg(lon, 0, 'f', 2);
}

void MapWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!navData || !overlayManager) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // Without margin: only what is really in view is offered.
    const NavHitResult hit = NavHitTest::hitTest(QPointF(event->pos()), buildPaintContext(true, 0.0), kPickRadius);
    QMenu menu(this);
    if (hit.type != NavHitResult::None) {
        menu.setTitle(QStringLiteral("%1: %2").arg(kindName(hit.type), hit.ident));
        QAction* locate = menu.addAction(entryText(tr("定位到 %1"), hit.ident));
        connect(locate, &QAction::triggered, this, [this, hit] {
            setCenter(QPointF(hit.lat, hit.lon));
            setZoom(qBound(kLocateMinZoom, zoom, kLocateMaxZoom));
            Q_EMIT locateOnMap(hit.lat, hit.lon);
        });
        if (hit.type != NavHitResult::Airspace) {
            const QString kind = planKind(hit.type);
            QAction* add = menu.addAction(entryText(tr("添加 %1 到飞行计划"), hit.ident));
            connect(add, &QAction::triggered, this,
                    [this, hit, kind] { Q_EMIT addToFlightPlan(hit.ident, hit.lat, hit.lon, kind); });
        }
        menu.addSeparator();
    }
    const QPointF geo = screenToGeo(QPointF(event->pos()));
    QAction* here = menu.addAction(tr("在此位置添加航路点"));
    connect(here, &QAction::triggered, this, [this, geo] {
        Q_EMIT addToFlightPlan(userWaypointName(geo.x(), geo.y()), geo.x(), geo.y(), QStringLiteral("WPT"));
    });
    platform::UserPrompts::execMenu(&menu, event->globalPos());
}
