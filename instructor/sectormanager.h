#pragma once

#include "instructor/sector.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QString>

#include <vector>

// The sector store: polygons loaded from OpenAir, GeoJSON/OpenAIP and EuroScope files, and the
// two questions asked of them (which sectors exist, which minimum safe altitude applies where).
// GUI thread only. Callers receive copies; the point lists are implicitly shared.
//
// Store keys: a sector whose id the file gives (GeoJSON "id", OpenAIP "_id", SCT and ESE names) is
// kept under that id. A generated id ("sector_%1", "geo_%1", "oap_%1") restarts at 0 in every file,
// so it is kept under "<canonical path>#<id>": two files never replace each other's numbered
// sectors, while loading the same file again replaces its own. `Sector::id` stays as generated.
// Listings come in ascending key order (case-sensitive, UTF-16 code units).
class SectorManager : public QObject
{
    Q_OBJECT
public:
    // Larger files are refused like unopenable ones: a load never reads without bound.
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

    explicit SectorManager(QObject* parent = nullptr);

    // Chooses the reader by the file name's ending (any case): ".sct", ".ese", ".json" or
    // ".geojson", anything else OpenAir. False when the file cannot be opened (or, for JSON, parsed);
    // the store is then untouched and nothing is emitted.
    bool load(const QString& path);
    bool loadOpenAir(const QString& path);
    bool loadGeoJson(const QString& path);
    bool loadSct(const QString& path);
    bool loadEse(const QString& path);

    QList<Sector> sectors() const;
    // Sectors whose polygon contains the point (odd-even rule), ascending key order. Latitude first.
    QList<Sector> sectorsAt(double lat, double lon) const;
    // The smallest positive `upper` of the sectors containing the point; 0 when none applies.
    double msaAt(double lat, double lon) const;
    void clear();

    // Latitude of an EuroScope "N050.01.02.000 E008.00.00.000" text; 0 when it does not match.
    static double parseCoord(const QString& text);
    static bool couldBeSct(const QString& path);
    static bool couldBeEse(const QString& path);

Q_SIGNALS:
    void sectorsChanged();

private:
    // The box lets a query pass over far sectors without the polygon test. It is only trusted
    // where it gives the polygon test's own answer (see boxDecides()).
    struct Stored
    {
        Sector sector;
        QRectF box;
        bool boxDecides = true;
    };

    // A grid over the stored sectors' boxes, built again on the first query after a change.
    // Each cell lists, in store order, the sectors whose box reaches into it; sectors that
    // cover very many cells, or whose box may not be trusted, are on a list tested for every
    // point. Queries walk a cell's list and that list together, so results keep store order.
    struct Index
    {
        std::vector<const Stored*> sectors; // store order
        std::vector<int> wide;              // indexes into sectors, ascending
        std::vector<std::vector<int>> cells; // row-major, indexes ascending
        double left = 0.0;
        double top = 0.0;
        double cellSize = 1.0;
        int columns = 0;
        int rows = 0;
    };

    // Calls visit(stored) for every stored sector whose polygon holds the point, in store order.
    template <typename Visit>
    void forEachContaining(double lat, double lon, Visit&& visit) const;
    void buildIndex() const;

    void store(const QString& key, const Sector& sector);
    // Stores each sector under `keyPrefix` + its id. Taken in key order, every key goes in right
    // after the one before it; looked for from the top, each would be compared, long common
    // prefix and all, with a dozen others.
    void storeUnderPrefix(const QString& keyPrefix, std::vector<Stored> sectors);
    // The sector with its box, ready to be stored.
    static Stored stored(Sector sector);
    // Emits sectorsChanged() and writes the "Loaded" debug line.
    void finishLoad(int count, const char* kind, const QString& path);
    static QString generatedKey(const QString& path, const QString& id);

    QMap<QString, Stored> m_store;
    mutable Index m_index;
    mutable bool m_indexStale = true;
};
