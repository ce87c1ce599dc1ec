#pragma once

#include "platform/simconnectapi.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QQueue>
#include <QSet>
#include <QVariant>

#include <functional>

// A scripted SimConnect for tests. While it lives it is the process's SimConnect layer (it
// installs itself on construction and removes itself on destruction, so declare it before the
// back-ends that use it). It records every call on every connection it opened, and tests queue
// the messages the latest connection hands out.
class FakeSimConnect : public platform::ISimConnectApi
{
public:
    struct Call
    {
        int connection = -1;        // index of the connection, in open order
        QByteArray function;        // "AddToDataDefinition", "SetDataOnSimObject", …
        QVariantList args;          // numbers as quint32/float, texts as QByteArray
        QByteArray data;            // the bytes of SetDataOnSimObject
    };

    FakeSimConnect();
    ~FakeSimConnect() override;

    qint32 open(const QByteArray& clientName, quint32 configIndex,
                std::unique_ptr<platform::SimConnectConnection>* connection) override;

    // Behaviour.
    bool openSucceeds = true;
    qint32 flightPlanLoadResult = platform::SimConnectResult::Ok;
    // When set, every successful open queues this open message on its new connection.
    void setAutoOpenMessage(const QByteArray& applicationName, quint32 versionMajor);
    void clearAutoOpenMessage();

    // What happened.
    int openAttempts() const { return m_openAttempts; }
    QList<QByteArray> openedClientNames() const { return m_clientNames; }
    int connectionCount() const { return int(m_connections.size()); }
    int latestConnection() const { return connectionCount() - 1; }
    bool isOpen(int connection) const;
    QList<Call> calls() const { return m_calls; }
    QList<Call> callsOf(const QByteArray& function, int connection = -1) const;
    void clearCalls() { m_calls.clear(); }
    // The variables (name, unit) of each data definition of a connection as the calls left it
    // (a ClearDataDefinition empties one).
    using Variable = QPair<QByteArray, QByteArray>;
    QMap<quint32, QList<Variable>> dataDefinitions(int connection) const;

    // Messages for the latest connection.
    void queueMessage(const QByteArray& raw);
    void queueOpen(const QByteArray& applicationName, quint32 versionMajor);
    void queueQuit();
    void queueException(quint32 exception);
    void queueEvent(quint32 groupId, quint32 eventId, quint32 data);
    void queueData(quint32 requestId, quint32 defineId, const QList<double>& values);
    void queueWeatherObservation(quint32 requestId, const QByteArray& metar);
    int queuedMessages(int connection = -1) const;

    // Message builders, in the layout the library delivers.
    static QByteArray header(quint32 id, int totalSize);
    static QByteArray openMessage(const QByteArray& applicationName, quint32 versionMajor);
    static QByteArray quitMessage();
    static QByteArray exceptionMessage(quint32 exception);
    static QByteArray eventMessage(quint32 groupId, quint32 eventId, quint32 data);
    // `defineCount` < 0 means values.size().
    static QByteArray dataMessage(quint32 requestId, quint32 defineId, const QList<double>& values,
                                  int defineCount = -1);
    static QByteArray weatherObservationMessage(quint32 requestId, const QByteArray& metar);

    // Facility calls. Their results are Ok unless a test sets another for the function name
    // ("AddToFacilityDefinition", "RequestFacilitiesList", "RequestFacilityData",
    // "RequestFacilityData_EX1").
    void setCallResult(const QByteArray& function, qint32 result);
    qint32 callResult(const QByteArray& function) const;
    // Runs after every recorded call; a scripted simulator answers from here.
    std::function<void(const Call&)> onCall;
    // Runs when a fetch finds a connection's queue empty, before it reports so; lets a scripted
    // simulator hand out what it held back.
    std::function<void(int connection)> onQueueEmpty;
    void queueMessageOn(int connection, const QByteArray& raw);

    // One part of the airport list; `claimedEntries` < 0 means idents.size().
    static QByteArray airportListMessage(quint32 requestId, const QList<QByteArray>& idents,
                                         quint32 partNumber, quint32 partCount,
                                         int claimedEntries = -1);
    static QByteArray facilityDataMessage(quint32 requestId, quint32 elementType,
                                          const QByteArray& element);
    static QByteArray facilityDataEndMessage(quint32 requestId);

private:
    friend class FakeSimConnectConnection;
    struct ConnectionState
    {
        bool open = true;
        QQueue<QByteArray> messages;
    };

    void record(int connection, const QByteArray& function, const QVariantList& args,
                const QByteArray& data = QByteArray());

    int m_openAttempts = 0;
    QList<QByteArray> m_clientNames;
    QList<ConnectionState> m_connections;
    QList<Call> m_calls;
    QHash<QByteArray, qint32> m_callResults;
    bool m_autoOpen = false;
    QByteArray m_autoOpenName;
    quint32 m_autoOpenVersion = 0;
};

// A simulator's facility database behind a FakeSimConnect: it answers the airport-list request
// and the facility-data requests of the definitions it was given on the asking connection, with
// the messages and element layouts the simulator delivers, built from plain records. A request
// for a definition that was not registered on that connection gets an exception, as does one for
// a facility it does not hold. Tests can make it answer badly (see the behaviour members).
class FakeFacilitySimulator
{
public:
    struct Leg
    {
        qint32 type = 0;                // leg (path terminator) code
        QByteArray fixIcao;
        QByteArray fixRegion;
        char fixType = 'W';
        float altitude1 = 0;
        float altitude2 = 0;
        float speedLimit = 0;
    };
    struct RunwayTransition
    {
        qint32 runwayNumber = 0;
        qint32 runwayDesignator = 0;
        QList<Leg> legs;
    };
    struct EnrouteTransition
    {
        QByteArray name;
        QList<Leg> legs;
    };
    // A departure or an arrival: its common legs come right after it, then its transitions.
    struct Procedure
    {
        QByteArray name;
        QList<Leg> legs;
        QList<RunwayTransition> runwayTransitions;
        QList<EnrouteTransition> enrouteTransitions;
    };
    struct Approach
    {
        qint32 type = 0;
        qint32 runwayNumber = 0;
        qint32 runwayDesignator = 0;
        QByteArray fafIcao;
        QByteArray fafRegion;
        char fafType = 'W';
        QList<QList<Leg>> transitions;
        QList<Leg> finalLegs;
        QList<Leg> missedLegs;
    };
    struct Runway
    {
        double lat = 0, lon = 0, altitude = 0;
        float heading = 0, length = 0, width = 0;
        qint32 surface = 0;
        qint32 primaryNumber = 0, primaryDesignator = 0;
        QByteArray primaryIls;
        qint32 secondaryNumber = 0, secondaryDesignator = 0;
        QByteArray secondaryIls;
    };
    struct Frequency
    {
        qint32 type = 0;
        qint32 frequency = 0;           // kHz
        QByteArray name;
    };
    struct TaxiParking
    {
        qint32 type = 0, name = 0, suffix = 0;
        quint32 number = 0;
        float heading = 0, radius = 0, biasX = 0, biasZ = 0;
    };
    struct TaxiPoint
    {
        qint32 type = 0, orientation = 0;
        float biasX = 0, biasZ = 0;
    };
    struct TaxiPath
    {
        qint32 type = 0;
        quint32 width = 0;
        qint32 runwayNumber = 0, runwayDesignator = 0;
        qint32 start = 0, end = 0, nameIndex = 0;
    };
    struct Airport
    {
        QByteArray ident, region, name;
        double lat = 0, lon = 0, altitude = 0;  // degrees, metres
        QList<Runway> runways;
        QList<Frequency> frequencies;
        QList<Approach> approaches;
        QList<Procedure> departures;
        QList<Procedure> arrivals;
        QList<TaxiParking> parkings;
        QList<TaxiPoint> taxiPoints;
        QList<TaxiPath> taxiPaths;
        QList<QByteArray> taxiNames;
    };
    struct Route
    {
        QByteArray name;
        qint32 type = 1;
        QByteArray nextIcao, nextRegion;
        char nextType = 'W';
        quint32 nextAltitude = 0;
        QByteArray prevIcao, prevRegion;
        char prevType = 'W';
        quint32 prevAltitude = 0;
    };
    struct Waypoint
    {
        QByteArray ident, region;
        double lat = 0, lon = 0;
        qint32 type = 1;
        QList<Route> routes;
    };
    struct Vor
    {
        QByteArray ident, region;
        double lat = 0, lon = 0, altitude = 0;
        quint32 frequency = 0;
        qint32 type = 0;
        float range = 0, magVar = 0, localizer = 0, localizerWidth = 0;
    };
    struct Ndb
    {
        QByteArray ident, region, name;
        double lat = 0, lon = 0, altitude = 0;
        quint32 frequency = 0;
        qint32 type = 0;
        float range = 0;
    };

    // How facility-data requests are answered.
    enum class Answer {
        Elements,        // every element, then the end message
        ExceptionsOnly,  // an exception for every request
        Never            // nothing at all
    };
    // How the messages of answers are ordered.
    enum class Order {
        AsDefined,       // the facility first, its children after it, the end last
        ChildrenFirst,   // children before the facility they belong to
        Interleaved      // the messages of two requests in a row are mixed, held back until fetched
    };

    explicit FakeFacilitySimulator(FakeSimConnect* fake);
    ~FakeFacilitySimulator();

    QList<Airport> airports;
    // Idents the airport list names after those of `airports` without holding their facilities.
    QList<QByteArray> listedOnly;
    QList<Waypoint> waypoints;
    QList<Vor> vors;
    QList<Ndb> ndbs;

    Answer listAnswer = Answer::Elements;
    Answer facilityAnswer = Answer::Elements;
    Order order = Order::AsDefined;
    int listPartSize = 2;                  // airport idents per list part
    bool listPartsReversed = false;        // the last part first
    // Elements of these type codes are cut to `truncatedBytes` bytes.
    QSet<quint32> truncatedTypes;
    int truncatedBytes = 4;

    // Facility-data requests answered so far (definition id per request, in call order).
    QList<quint32> answeredDefinitions() const { return m_answered; }

    // The element layouts the simulator delivers, one builder per element kind.
    static QByteArray airportCountsElement(const Airport& airport);
    static QByteArray airportBasicElement(const Airport& airport);
    static QByteArray airportIdentElement(const Airport& airport);
    static QByteArray runwayElement(const Runway& runway);
    static QByteArray frequencyElement(const Frequency& frequency);
    static QByteArray approachElement(const Approach& approach);
    static QByteArray legElement(const Leg& leg);
    static QByteArray nameElement(const QByteArray& name);
    static QByteArray runwayTransitionElement(const RunwayTransition& transition);
    static QByteArray taxiParkingElement(const TaxiParking& parking);
    static QByteArray taxiPointElement(const TaxiPoint& point);
    static QByteArray taxiPathElement(const TaxiPath& path);
    static QByteArray waypointElement(const Waypoint& waypoint);
    static QByteArray routeElement(const Route& route);
    static QByteArray vorElement(const Vor& vor);
    static QByteArray ndbElement(const Ndb& ndb);

private:
    using Element = QPair<quint32, QByteArray>;  // type code, element bytes

    void onCall(const FakeSimConnect::Call& call);
    void answerList(int connection, quint32 requestId);
    void answerFacility(int connection, quint32 definition, quint32 requestId,
                        const QByteArray& icao, const QByteArray& region, char type);
    QList<Element> elementsFor(quint32 definition, const QByteArray& icao, const QByteArray& region,
                               char type, bool* found) const;
    void send(int connection, const QList<QByteArray>& messages);
    void flushHeld(int connection);

    FakeSimConnect* m_fake;
    QHash<int, QSet<quint32>> m_registered;
    QList<quint32> m_answered;
    QList<QByteArray> m_held;
    int m_heldConnection = -1;
};
