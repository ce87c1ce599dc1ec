#pragma once

#include "core/geo.h"
#include "airspace/sector.h"
#include "airspace/sectorfile.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The sector store: polygons loaded from OpenAir, GeoJSON/OpenAIP and EuroScope files, and the
// two questions asked of them (which sectors exist, which minimum safe altitude applies where).
// GUI thread only; loadInBackground() reads the file on a worker and stores on the GUI thread.
// Callers receive copies; the point lists are implicitly shared.
//
// A file that stores nothing (another format, an image, an empty or cut-off file) fails its load
// with the reason in lastError(); the store is then untouched and nothing is emitted.
//
// Store keys: a sector whose id the file gives (GeoJSON "id", OpenAIP "_id", SCT and ESE names) is
// kept under that id; a later sector of the same file under an id already given (a GeoJSON id used
// again, a further volume of an ESE sector name) under "<id>#2", "#3", …. A generated id ("sector_%1", "geo_%1", "oap_%1") restarts at 0 in every file,
// so it is kept under "<canonical path>#<id>": two files never replace each other's numbered
// sectors, while loading the same file again replaces its own. `Sector::id` stays as generated.
// Listings come in ascending key order (case-sensitive, UTF-16 code units).
class SectorManager : public QObject
{
    Q_OBJECT
public:
    // Larger files are refused like unopenable ones: a load never reads without bound.
    static constexpr qint64 MaxFileBytes = sectorfile::MaxFileBytes;

    explicit SectorManager(QObject* parent = nullptr);

    // Chooses the reader by the file name's ending (any case): ".sct", ".ese", ".json" or
    // ".geojson", anything else OpenAir. False when the file cannot be opened (or, for JSON,
    // parsed) or holds no sector it could read; the store is then untouched, nothing is emitted
    // and lastError() tells why.
    bool load(const QString& path);
    bool loadOpenAir(const QString& path);
    bool loadGeoJson(const QString& path);
    bool loadSct(const QString& path);
    bool loadEse(const QString& path);
    // load() with the reading on a worker thread, so a large file never freezes the window; the
    // sectors are stored on this object's thread and loadFinished() follows. Files asked for
    // while one is read are read after it, in the order asked.
    void loadInBackground(const QString& path);
    // Why the last load that failed failed, for the user; empty after a load that stored sectors.
    QString lastError() const { return m_lastError; }
    // The airspaces the last load left out (each also a warning line), whether it stored others
    // or not; and the same for the user in one text: how many, and the first few with their
    // reasons. Empty when nothing was left out.
    QList<SectorLeftOut> lastLeftOut() const { return m_lastLeftOut; }
    static QString leftOutSummary(const QList<SectorLeftOut>& leftOut);

    QList<Sector> sectors() const;
    // Sectors whose polygon contains the position (odd-even rule), ascending key order.
    QList<Sector> sectorsAt(geo::LatLon position) const;
    // The smallest positive upper limit above mean sea level (or a flight level) of the sectors
    // containing the position, in feet; 0 when none applies. Heights above ground never count.
    double msaAt(geo::LatLon position) const;
    void clear();

    // Latitude of an EuroScope "N050.01.02.000 E008.00.00.000" text; 0 when it does not match.
    static double parseCoord(const QString& text);
    static bool couldBeSct(const QString& path);
    static bool couldBeEse(const QString& path);

Q_SIGNALS:
    void sectorsChanged();
    // The end of a loadInBackground(): how many sectors of `path` were stored, or the reason
    // nothing was.
    void loadFinished(const QString& path, bool ok, int stored, const QString& error);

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

    // Call visit(stored), in store order, for every stored sector whose box may hold the point
    // (the first) or whose polygon holds it (the second).
    template <typename Visit>
    void forEachCandidate(geo::LatLon position, Visit&& visit) const;
    template <typename Visit>
    void forEachContaining(geo::LatLon position, Visit&& visit) const;
    void buildIndex() const;

    // What one file gave: read on any thread, stored on the manager's thread by apply().
    struct Batch
    {
        QString path;
        const char* kind = "sectors"; // for the "Loaded" line
        QString error;                // why nothing can be stored; empty when the file was read
        // Key and sector, in the order they go in (a later one replaces an earlier of its key).
        std::vector<std::pair<QString, Stored>> keyed;
        QList<SectorLeftOut> leftOut; // airspaces of the file not stored, and why
        size_t count() const { return keyed.size(); }
    };
    // The readers: pure, they touch no member and run on any thread.
    static Batch read(const QString& path);
    static Batch readOpenAir(const QString& path);
    static Batch readGeoJson(const QString& path);
    static Batch readSct(const QString& path);
    static Batch readEse(const QString& path);
    // Stores the batch (true), or keeps the store as it is and sets lastError() (false).
    bool apply(Batch batch);
    void startNextLoad();

    // Each sector under `keyPrefix` + its id, in key order: stored in that order, every key goes
    // in right after the one before it; looked for from the top, each would be compared, long
    // common prefix and all, with a dozen others.
    static std::vector<std::pair<QString, Stored>> underPrefix(const QString& keyPrefix, std::vector<Stored> sectors);
    // The sector with its box, ready to be stored.
    static Stored stored(Sector sector);
    // Emits sectorsChanged() and writes the "Loaded" debug line.
    void finishLoad(int count, int leftOut, const char* kind, const QString& path);
    static QString generatedKey(const QString& path, const QString& id);

    QMap<QString, Stored> m_store;
    QString m_lastError;
    QList<SectorLeftOut> m_lastLeftOut;
    QStringList m_queuedLoads; // the first is being read

    mutable Index m_index;
    mutable bool m_indexStale = true;
    // msaAt()'s sectors to test with their limits, kept between calls so a query allocates nothing.
    mutable std::vector<std::pair<double, const Stored*>> m_msaCandidates;
};
