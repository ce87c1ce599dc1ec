#pragma once

#include "instructor/sectormanager.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QStringList>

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
