#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace platform {
class SimConnectConnection;
struct SimConnectMessage;
struct SimConnectFacilityData;
} // namespace platform

// Reads MSFS 2024's facility database through a SimConnect connection it borrows from the
// simulator back-end, and writes the navigation database from it; on demand it fetches one
// airport's ground layout the same way. The caller pauses the back-end's own polling for the
// whole call: the importer pumps the connection itself and lets the event loop run while it waits.
//
// Every answer is read with the layout of the request it answers: answers are told apart by
// their request id, and each request keeps its own procedure and waypoint context, so answers
// that arrive mixed or late are never filed under another request. No element field is read past
// the bytes delivered. Every wait has a bound; a stage whose requests are not all answered within
// it ends the import without touching the database.
//
// Split by concern: msfs2024navimporter.cpp (construction, message routing, pumps, registry of
// registered definitions), _definitions.cpp (facility definitions), _elements.cpp (element
// handler), _import.cpp (import steps), _writer.cpp (navigation database writer), _taxi.cpp
// (airport taxi request and writer).
class Msfs2024NavImporter : public QObject
{
    Q_OBJECT
public:
    struct IcaoId
    {
        QString icao;
    };
    struct AirportRecord
    {
        QString icao;
        QString name;
        double lat = 0;
        double lon = 0;
        double altitude = 0;  // metres
        int runwayCount = 0;
        int departureCount = 0;
        int arrivalCount = 0;
        int approachCount = 0;
    };
    struct RunwayRecord
    {
        QString airportIcao;
        double lat = 0;
        double lon = 0;
        double altitude = 0;
        float heading = 0;    // degrees
        float length = 0;     // metres
        float width = 0;      // metres
        int surface = 0;
        int primaryNumber = 0;
        int primaryDesignator = 0;
        QByteArray primaryIlsIcao;    // 8 bytes as received
        int secondaryNumber = 0;
        int secondaryDesignator = 0;
        QByteArray secondaryIlsIcao;  // 8 bytes as received
    };
    struct FrequencyRecord
    {
        QString airportIcao;
        int type = 0;
        int frequency = 0;    // kHz
        QString name;
    };
    struct ProcedureRecord
    {
        QString airportIcao;
        QString type;         // "APPROACH", "SID" or "STAR"
        QString name;
        int runwayNumber = 0;
        int runwayDesignator = 0;
    };
    struct ProcedureLegRecord
    {
        QString airportIcao;
        QString procName;
        QString procType;
        QString transition;   // "approach_trans", "runway_trans", "enroute_trans" or "main"
        int seq = 0;
        QString fixIdent;
        QString fixRegion;
        int fixType = 0;      // facility type character code
        int legType = 0;
        float altitude1 = 0;
        float altitude2 = 0;
        float speedLimit = 0;
        int transRunwayNumber = 0;
        int transRunwayDesignator = 0;
    };
    struct WaypointRecord
    {
        QString ident;
        QString region;
        double lat = 0;
        double lon = 0;
        int type = 0;
    };
    // One airway segment as seen from one waypoint.
    struct AirwayRecord
    {
        QString name;
        int routeType = 0;
        QString fromIdent;
        QString fromRegion;
        int fromType = 0;
        QString toIdent;
        QString toRegion;
        int toType = 0;
        quint32 nextAltitude = 0;  // copied unchanged
        quint32 prevAltitude = 0;  // copied unchanged
        double lat = 0;
        double lon = 0;
        bool forward = false;
    };
    struct VorRecord
    {
        QString ident;
        QString region;
        double lat = 0;
        double lon = 0;
        double altitude = 0;
        quint32 frequency = 0;
        int type = 0;
        float range = 0;
        float magVar = 0;
        float localizerCourse = 0;
        float localizerWidth = 0;
        bool isIls = false;
    };
    struct NdbRecord
    {
        QString ident;
        QString region;
        double lat = 0;
        double lon = 0;
        double altitude = 0;
        quint32 frequency = 0;
        int type = 0;
        float range = 0;
        QString name;
    };
    struct NavaidRef
    {
        QString ident;
        QString region;
        int type = 0;         // facility type character code
    };
    struct TaxiParkingRecord
    {
        int type = 0;
        int name = 0;
        int suffix = 0;
        quint32 number = 0;
        float heading = 0;
        float radius = 0;
        float biasX = 0;      // metres east of the airport reference point
        float biasZ = 0;      // metres north
    };
    struct TaxiPointRecord
    {
        int type = 0;
        int orientation = 0;
        float biasX = 0;
        float biasZ = 0;
    };
    struct TaxiPathRecord
    {
        int type = 0;
        quint32 width = 0;    // copied unchanged
        int runwayNumber = 0;
        int runwayDesignator = 0;
        int start = 0;
        int end = 0;
        int nameIndex = 0;
    };
    struct TaxiNameRecord
    {
        QString name;
    };

    // Bounds of every wait, in passes over the connection and the sleep after each pass.
    // Tests shorten them so that no suite sleeps through a simulator that never answers.
    struct WaitLimits
    {
        int drainSleepMs = 1;        // between the passes of a drain (500 / 200 passes)
        int listPasses = 6000;       // airport list
        int listSleepMs = 10;
        int batchPasses = 2000;      // one batch of a per-airport stage
        int batchSleepMs = 50;
        int walkIdlePasses = 3000;   // navaid walk batch: passes in a row without an answer
        int taxiIdlePasses = 6000;   // taxi request: idle counter (no sleep between passes)
    };

    explicit Msfs2024NavImporter(QObject* parent = nullptr);
    ~Msfs2024NavImporter() override;

    // The connection the back-end lends; the importer never opens or closes it.
    void setSimConnectHandle(platform::SimConnectConnection* connection);
    bool isFacilityApiAvailable() const;

    // The whole facility import into the database at `dbPath`; true when the database was written.
    // On false the database is as it was and finished(false, stage) names the stage that failed.
    bool importToDatabase(const QString& dbPath);
    // One airport's parkings, taxi points, paths and names, written into the airport's rows of
    // `dbPath`; `lat` and `lon` are the airport reference position the taxi offsets start from.
    // True when some parkings, points or paths arrived and were written.
    bool requestAirportTaxi(const QString& icao, double lat, double lon, const QString& dbPath);

    // The steps of the import, public for the callers that drive them one by one.
    bool registerFacilityDefinitions();
    bool requestAirportList();
    bool requestAirports(int definition, const QString& label, int stage, int total);
    bool requestNavaids(bool withRoutes);
    void handleDispatch(const platform::SimConnectMessage& message);
    bool writeAllToDatabase(const QString& dbPath);
    bool writeTaxiToDatabase(const QString& dbPath);

    void setWaitLimits(const WaitLimits& limits) { m_limits = limits; }
    WaitLimits waitLimits() const { return m_limits; }
    void setBatchSize(int size) { batchSize = qMax(1, size); }
    void setPollIntervalMs(int ms) { pollIntervalMs = qMax(0, ms); }

    // De-duplication key of a navaid reference: "type code:ident:region".
    QString navaidKey(const QString& ident, const QString& region, int type) const;

    // Whether `definition` is registered on `connection` (the registry the import and the taxi
    // request share; one entry per connection ever used).
    static bool isDefinitionRegistered(const platform::SimConnectConnection* connection,
                                       int definition);

    // True while an importer pumps that connection (an import or a taxi request runs on it). A
    // second import or taxi request on the same connection is refused meanwhile, since both would
    // take each other's answers; callers hold their requests until it is free.
    static bool isConnectionInUse(const platform::SimConnectConnection* connection);

Q_SIGNALS:
    void progress(const QString& text, int value, int total);
    // Emitted once at the end of importToDatabase; `stage` names the step that ended it
    // ("write" after a successful import).
    void finished(bool success, const QString& stage);

private:
    // What the importer knows about one request in flight: the definition it asked, the facility
    // it named, and the context its answer's elements build on.
    struct RequestContext
    {
        int definition = 0;
        QString icao;
        QString procName;
        QString procType;
        int legSeq = 0;
        int transRunwayNumber = 0;
        int transRunwayDesignator = 0;
        int procState = 0;
        int transState = 0;
        bool hasWaypoint = false;
        QString waypointIdent;
        double waypointLat = 0;
        double waypointLon = 0;
        QList<QByteArray> earlyRoutes;  // route elements that came before their waypoint
    };

    // Message pumps and waits.
    bool connectionAlive() const;
    bool claimConnection();
    void releaseConnection();
    int getNextDispatchPass();
    void callDispatchPass();
    void drain(int passes);
    void pause(int ms);
    bool waitForRequests(int sent, int maxPasses, int sleepMs, bool idleBound);
    bool sendFacilityRequest(int definition, quint32 requestId, const QString& icao,
                             const QString& region, int type, bool ex1);
    void resetImportState();
    bool fail(const QString& stage);

    // Elements.
    void handleFacilityDataInner(const platform::SimConnectFacilityData& element);
    void handleAirportElement(RequestContext& context, const QByteArray& data);
    void handleProcedureElement(RequestContext& context, quint32 type, const QByteArray& data);
    void handleWalkElement(RequestContext& context, quint32 type, const QByteArray& data);
    void handleTaxiElement(quint32 type, const QByteArray& data);
    void handleRoute(const RequestContext& context, const QByteArray& data);
    void addNavaidRef(const QString& ident, const QString& region, int type);

    // Definitions: the ids in registration order and the field strings of one of them.
    static QList<int> definitionIds();
    static QList<QByteArray> definitionFields(int definition);
    void registerDefinitions(const QList<int>& definitions, const QString& failureMessage);
    static void markRegistered(const platform::SimConnectConnection* connection, int definition);

    // The taxi tables and their airport indexes, as both writers create them when missing.
    static QList<QString> taxiSchemaStatements();

    platform::SimConnectConnection* simConnect = nullptr;
    quint64 m_connectionSerial = 0;
    int batchSize = 500;
    int pollIntervalMs = 10;
    int currentDefinition = 0;
    QList<IcaoId> airportIdents;
    QHash<QString, AirportRecord> airports;
    QList<RunwayRecord> runways;
    QList<FrequencyRecord> frequencies;
    QList<ProcedureRecord> procedures;
    QList<ProcedureLegRecord> procedureLegs;
    QList<NavaidRef> pendingNavaids;
    QSet<QString> visitedNavaids;
    QList<WaypointRecord> waypoints;
    QList<AirwayRecord> airways;
    QList<VorRecord> vors;
    QList<NdbRecord> ndbs;
    QList<TaxiParkingRecord> taxiParkings;
    QList<TaxiPointRecord> taxiPoints;
    QList<TaxiPathRecord> taxiPaths;
    QList<TaxiNameRecord> taxiNames;
    QString taxiIcao;
    double taxiLat = 0;
    double taxiLon = 0;
    bool taxiActive = false;
    bool taxiDone = false;
    int answeredCount = 0;     // facility-data and end messages since the last reset
    int exceptionCount = 0;
    bool listComplete = false;

    bool m_importActive = false;
    quint64 m_claimedSerial = 0;                // connection this importer pumps, 0 for none
    QHash<quint32, RequestContext> m_requests;  // requests in flight, by request id
    int m_completedRequests = 0;                // end messages of requests in flight
    QSet<quint32> m_listParts;                  // airport-list parts received
    int m_basicDataCount = 0;                   // airports that received their basic data
    int m_skippedElements = 0;                  // elements shorter than their layout
    WaitLimits m_limits;
};

// Runway designator letter of a designator code: 1 "L", 2 "R", 3 "C", 4 "W", else empty.
QString runwayDesignatorStr(int designator);
