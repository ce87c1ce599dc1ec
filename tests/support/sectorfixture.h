#pragma once

#include "instructor/sectormanager.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QStringList>

#include <cmath>

// A sector store with its own folder: each test writes the small files it loads.
class SectorFixture
{
public:
    SectorFixture()
        : changed(&manager, &SectorManager::sectorsChanged)
    {
    }

    QString write(const QString& name, const QByteArray& content) const
    {
        return TestEnv::writeFile(env.workPath(name), content);
    }

    // Writes and loads through load(), which picks the reader by the name's ending.
    bool load(const QString& name, const QByteArray& content) { return manager.load(write(name, content)); }

    QStringList ids() const { return ids(manager.sectors()); }

    static QStringList ids(const QList<Sector>& sectors)
    {
        QStringList out;
        for (const Sector& sector : sectors)
            out << sector.id;
        return out;
    }

    // "x y" per point with six decimals, points separated by "; ".
    static QString ring(const QPolygonF& polygon)
    {
        QStringList out;
        for (const QPointF& point : polygon)
            out << QStringLiteral("%1 %2").arg(point.x(), 0, 'f', 6).arg(point.y(), 0, 'f', 6);
        return out.join(QStringLiteral("; "));
    }

    // The area a ring encloses, in square nautical miles, on a flat projection about `centre`
    // (60 nm to a degree of latitude): plain geometry to hold curves made of points against.
    static double areaNm2(const QPolygonF& ring, const QPointF& centre)
    {
        const double xScale = 60.0 * std::cos(centre.y() * M_PI / 180.0);
        double twice = 0;
        for (qsizetype i = 0; i + 1 < ring.size(); ++i) {
            const QPointF a((ring[i].x() - centre.x()) * xScale, (ring[i].y() - centre.y()) * 60.0);
            const QPointF b((ring[i + 1].x() - centre.x()) * xScale, (ring[i + 1].y() - centre.y()) * 60.0);
            twice += a.x() * b.y() - b.x() * a.y();
        }
        return std::abs(twice) / 2;
    }

    // The one stored sector with the given id; a default record when there is none.
    Sector sector(const QString& id) const
    {
        for (const Sector& sector : manager.sectors()) {
            if (sector.id == id)
                return sector;
        }
        return Sector();
    }

    TestEnv env;
    SectorManager manager;
    QSignalSpy changed;
};
