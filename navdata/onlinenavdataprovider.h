#pragma once

#include "navdata/inavdataprovider.h"
#include "navdata/navdatasource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QPair>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class QUrl;

// The navigation data of online mode: everything comes from the maker's navigation service and is
// kept in memory; queries never touch the network. Requests carry the current data source, and an
// answer is taken only for the source switch that sent it (a switch away and back again does not
// revive an older answer). Lives on the GUI thread, no lock.
//
// Every answer is bounded: it ends within the request time-out in total (a body trickled a byte at
// a time included), a body larger than the answer bound is aborted, and a redirect is followed only
// within the service's own origin. Each of these ends the request as a network error.
//
// The stores grow with every answer but never repeat a record: a navaid is recognised by ident,
// type and position, a waypoint by ident and position, an airway leg by name, both idents and both
// positions, and an area runway end by airport and ident; a repeat replaces the stored record.
class OnlineNavDataProvider : public QObject, public INavDataProvider
{
    Q_OBJECT
public:
    OnlineNavDataProvider(const QString& baseUrl, const QString& cacheDir, const QString& token,
                          QObject* parent = nullptr);
    ~OnlineNavDataProvider() override;

    NavDataSource source() const { return m_source; }
    QString sourceName() const;
    void setSource(NavDataSource source);

    // Map movements: only the last of a burst reaches the service, after the debounce interval.
    void requestBbox(double minLat, double minLon, double maxLat, double maxLon, int zoom);
    void fetchBboxFromApi(double minLat, double minLon, double maxLat, double maxLon, int zoom);
    void fetchSearch(const QString& query, const QString& type);
    // At most one details request per airport and source is outstanding, and an airport whose
    // details were answered (with or without a taxi network) is not asked again until the source
    // changes; a network error or the time-out leaves it to be asked again.
    void fetchAirportDetails(const QString& icao);
    void fetchRoute(const QString& origin, const QString& destination, const QString& originRunway,
                     const QString& departureProcedure, const QString& destRunway, const QString& arrivalProcedure);
    void fetchRunways(const QString& icao);
    void fetchProcedures(const QString& icao, const QString& type, const QString& runway);

    // 500 ms in the program; tests shorten them.
    void setDebounceInterval(int ms);
    int debounceInterval() const;
    // Time a request may take in total, from sending to the last byte (30 s in the program). A new
    // value also applies to the requests under way, the connection test included, counted from
    // their start.
    void setRequestTimeout(int ms);
    int requestTimeout() const { return m_requestTimeoutMs; }
    // Largest answer body taken, declared or received (32 MiB in the program).
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }
    qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }
    // Requests sent whose reply has not finished yet.
    int openRequests() const { return m_openRequests; }

    QList<AirportRecord> airports() const override;
    AirportRecord airport(const QString& icao) const override;
    QList<AirportRecord> searchAirports(const QString& query) const override;
    QList<AirportRecord> airportsInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<RunwayRecord> runways(const QString& icao) const override;
    QList<NavaidRecord> navaids() const override;
    QList<NavaidRecord> navaidsInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<NavaidRecord> searchNavaids(const QString& query) const override;
    NavaidRecord findNavaid(const QString& ident, const QString& airportIcao) const override;
    NavaidRecord findNavaidNearest(const QString& ident, double lat, double lon, const QString& type) const override;
    QList<WaypointRecord> waypoints() const override;
    WaypointRecord waypoint(const QString& ident) const override;
    WaypointRecord findWaypoint(const QString& ident) const override;
    WaypointRecord findWaypointNearest(const QString& ident, double lat, double lon) const override;
    QList<WaypointRecord> waypointsInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<WaypointRecord> searchWaypoints(const QString& query) const override;
    QList<Procedure> procedures(const QString& icao, const QString& type) const override;
    QList<ProcedureLeg> procedureLegs(const QString& icao, const QString& procName, const QString& procType,
                                      const QString& runway) const override;
    QList<AirwaySegment> airways() const override;
    QList<AirwaySegment> airwaysInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<AirspaceRecord> airspaces() const override;
    QList<AirspaceRecord> airspacesInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QMap<int, TaxiwayNode> taxiwayNodes(const QString& icao) const override;
    QList<TaxiwayEdge> taxiwayEdges(const QString& icao) const override;
    QList<ParkingRecord> parkings(const QString& icao) const override;
    TowerRecord tower(const QString& icao) const override;
    QList<FrequencyRecord> frequencies(const QString& icao) const override;
    CycleInfo cycleInfo() const override;
    Status status() const override { return m_status; }
    QString statusMessage() const override;

    // The credential goes only to https addresses or to this machine, never in the clear elsewhere.
    static bool mayCarryCredential(const QUrl& url);

Q_SIGNALS:
    void dataChanged();
    void routeReady(const QJsonObject& route);
    void runwaysReady(const QString& icao);
    void proceduresReady(const QString& icao, const QString& type);
    void statusChanged(INavDataProvider::Status status);

private:
    void setStatus(Status status);
    // Base address + path (idents in it already encoded), the query items in order and, where it
    // may go, the credential header.
    QNetworkRequest makeRequest(const QString& path, const QList<QPair<QString, QString>>& query = {}) const;
    // An in-flight key of the current source switch: a request sent after a switch away and back
    // is not held up by the older one still under way.
    QString inFlightKey(const QString& request) const;
    // The reply's handler runs only while the provider lives; for requests whose answer depends
    // on the source, the handler is skipped when the source was switched meanwhile (the key is
    // freed all the same).
    template <typename Handler>
    void onFinished(QNetworkReply* reply, const QString& key, bool sourceBound, Handler handler);
    // Puts the reply under the time, size and redirect bounds (onlinenavdataprovider_bounds.cpp).
    void bound(QNetworkReply* reply);

    void handleVersion(QNetworkReply* reply);
    void handleRoute(QNetworkReply* reply);
    void handleArea(QNetworkReply* reply);
    void handleSearch(QNetworkReply* reply);
    void handleDetails(QNetworkReply* reply, const QString& icao);
    void handleRunways(QNetworkReply* reply, const QString& icao);
    void handleProcedures(QNetworkReply* reply, const QString& icao, const QString& type);

    // The airports, navaids and waypoints an area or search answer carries.
    void parsePointSections(const QJsonObject& answer);
    void parseAirports(const QJsonArray& array);
    void parseNavaids(const QJsonArray& array);
    void parseWaypoints(const QJsonArray& array);
    void parseAirways(const QJsonArray& array);
    void parseAirspaces(const QJsonArray& array);
    void parseRunways(const QJsonArray& array);
    void clearStores();

    QString m_baseUrl;
    QString m_token;
    NavDataSource m_source = NavDataXPlane12;
    Status m_status = Connecting;
    QNetworkAccessManager* m_network = nullptr;
    QMap<QString, AirportRecord> m_airports;
    QList<NavaidRecord> m_navaids;
    QList<WaypointRecord> m_waypoints;
    QList<AirwaySegment> m_airways;
    QList<AirspaceRecord> m_airspaces;
    QMap<QString, QList<RunwayRecord>> m_runways;
    QMap<QString, QList<ParkingRecord>> m_parkings;
    QMap<QString, TowerRecord> m_towers;
    QMap<QString, QList<FrequencyRecord>> m_frequencies;
    QMap<QString, QMap<int, TaxiwayNode>> m_taxiwayNodes;
    QMap<QString, QList<TaxiwayEdge>> m_taxiwayEdges;
    QList<Procedure> m_procedures;
    QList<ProcedureLeg> m_procedureLegs;
    CycleInfo m_cycle;
    QTimer* m_debounce = nullptr;
    double m_pendingMinLat = 0.0;
    double m_pendingMinLon = 0.0;
    double m_pendingMaxLat = 0.0;
    double m_pendingMaxLon = 0.0;
    int m_pendingZoom = 10;
    QSet<QString> m_inFlight;
    // In-flight keys of details requests that were answered: the map asks on every repaint.
    QSet<QString> m_detailsAnswered;
    // Counts source switches; answers are tied to the value at sending time.
    quint64 m_generation = 0;
    int m_requestTimeoutMs = 30000;
    qint64 m_maxAnswerBytes = qint64(32) * 1024 * 1024;
    int m_openRequests = 0;
    // The provider's own clock: request start times for the time-out.
    QElapsedTimer m_clock;
    mutable bool m_warnedCredential = false;
    // Positions of stored records by their identity, so repeated answers replace instead of append.
    QHash<QString, int> m_navaidIndex;
    QHash<QString, int> m_waypointIndex;
    QHash<QString, int> m_airwayIndex;
};
