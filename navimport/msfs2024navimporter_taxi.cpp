/*
 * Fetches the ground layout of a single airport from the simulator and stores it in the database.
 * requestAirportTaxi() claims the connection, sends one request and pumps the dispatch queue; the
 * taxi member lists it clears beforehand are filled during those passes. Once the connection is
 * released, writeTaxiToDatabase() turns the lists into parking, node and edge rows, using taxiLat
 * and taxiLon as the origin of the metre offsets. taxiActive and m_importActive exclude each
 * other, so a full import and a taxi request never share the connection.
 */
#include "navimport/msfs2024navimporter.h"

#include "navimport/msfs2024navimporter_p.h"
#include "navimport/navdbconnection.h"
#include "navimport/navtablewriters.h"
#include "platform/simconnectapi.h"

#include <QCoreApplication>

#include <cmath>

// One airport's ground layout on demand: parkings, taxi points, taxi paths and taxiway names,
// fetched through the taxi definition and written over that airport's rows.

using msfs2024::DegToRad;
using msfs2024::logError;
using msfs2024::MetresPerDegree;

namespace {

// The same number as the import's airport list request; the two cannot meet because neither
// operation starts while the other is active.
constexpr quint32 TaxiRequestId = 100;
constexpr int TaxiDefinition = 1008;
// Parkings and taxi points share one range of node ids: taxi point 5 is node 5, parking 5 is node
// 100005. The ranges stay apart as long as an airport has no more than 100000 taxi points.
constexpr int ParkingNodeBase = 100000;

// The code is the index into the table, so 9 gives GATE. The upper bound must follow the table's
// length; 0 and codes outside it give an empty prefix.
QString parkingPrefix(int code)
{
    static const char* const prefixes[] = {"",    "N",    "NE",   "E",     "SE",  "S",
                                           "SW",  "W",    "NW",   "GATE",  "RAMP",
                                           "CARGO", "MIL", "GA",   "PARKING"};
    return code >= 1 && code <= 14 ? QString::fromLatin1(prefixes[code]) : QString();
}

QString parkingSuffix(int code)
{
    static const char* const suffixes[] = {"", "A", "B", "C", "D"};
    return code >= 1 && code <= 4 ? QString::fromLatin1(suffixes[code]) : QString();
}

// Unlike the prefix and suffix, an unknown type does not become empty but falls back to RAMP.
QString parkingTypeName(int code)
{
    static const char* const types[] = {"",           "RAMP",       "RAMP_CARGO", "RAMP_MIL",
                                        "RAMP_GA",    "GATE",       "GATE_HEAVY", "GATE_MEDIUM",
                                        "GATE_SMALL", "FUEL",       "VEHICLES"};
    return QString::fromLatin1(code >= 1 && code <= 10 ? types[code] : "RAMP");
}

} // namespace

bool Msfs2024NavImporter::requestAirportTaxi(const QString& icao, double lat, double lon,
                                             const QString& dbPath)
{
    // claimConnection() stands last so that a call refused for another reason claims nothing it
    // would have to release.
    if (!simConnect || taxiActive || m_importActive || !connectionAlive() || !claimConnection())
        return false;

    registerDefinitions({TaxiDefinition}, QStringLiteral("Failed to register taxi data definition"));

    taxiParkings.clear();
    taxiPoints.clear();
    taxiPaths.clear();
    taxiNames.clear();
    taxiIcao = icao;
    // Must be set before the first processEvents() below, through which a second call could
    // otherwise get in and clear the lists.
    taxiActive = true;
    taxiDone = false;
    taxiLat = lat;
    taxiLon = lon;
    answeredCount = 0;
    exceptionCount = 0;
    m_requests.clear();
    m_completedRequests = 0;

    if (!sendFacilityRequest(TaxiDefinition, TaxiRequestId, icao, QString(), 0, false)) {
        logError(QStringLiteral("Failed to request airport taxi data: %1").arg(icao));
        taxiActive = false;
        releaseConnection();
        return false;
    }

    // Passes without a pause; the budget is a number of passes that bring no answer.
    int idle = 0;
    while (!taxiDone && idle < m_limits.taxiIdlePasses && connectionAlive()) {
        const int answeredBefore = answeredCount;
        getNextDispatchPass();
        QCoreApplication::processEvents();
        // A pass with an answer gives back 50 passes, however many answers it brought: idle 120
        // becomes 70 and then 71, while idle 30 stops at 0 and becomes 1.
        if (answeredCount > answeredBefore)
            idle = qMax(0, idle - 50);
        ++idle;
    }
    m_requests.clear();
    taxiActive = false;
    releaseConnection();

    // Taxiway names alone are not worth a write, so the stored rows of the airport stay in that
    // case.
    if (taxiParkings.isEmpty() && taxiPoints.isEmpty() && taxiPaths.isEmpty())
        return false;
    return writeTaxiToDatabase(dbPath);
}

bool Msfs2024NavImporter::writeTaxiToDatabase(const QString& dbPath)
{
    NavDbConnection connection(QStringLiteral("taxi_write"), dbPath);
    if (!connection.open()) {
        logError(QStringLiteral("Cannot open database for taxi data: %1").arg(taxiIcao));
        return false;
    }
    // Run outside the transaction and tolerantly: a statement that fails here does not mark the
    // connection as failed, so the commit below can still succeed.
    for (const QString& statement : taxiSchemaStatements())
        connection.execTolerant(statement);
    if (!connection.begin())
        return false;

    {
        // The old rows go in the same transaction, so a failed write keeps them.
        navdb::removeAirportGround(connection, taxiIcao);

        // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is 55660
        // m, so a biasX of 55.66 moves a point by 0.001 degrees. In latitude the same step takes
        // 111.32 m.
        const double metresPerLonDegree = MetresPerDegree * std::cos(taxiLat * DegToRad);
        const auto latitude = [this](float biasZ) { return taxiLat + double(biasZ) / MetresPerDegree; };
        const auto longitude = [this, metresPerLonDegree](float biasX) {
            return taxiLon + double(biasX) / metresPerLonDegree;
        };

        const navdb::Text airport(taxiIcao);
        // The writers live in the enclosing block, so they are gone before commit() runs.
        navdb::ParkingWriter parkings(connection);
        navdb::TaxiNodeWriter nodes(connection);
        for (int k = 0; k < taxiParkings.size(); ++k) {
            const TaxiParkingRecord& p = taxiParkings[k];
            const QString prefix = parkingPrefix(p.name);
            // Prefix code 9, number 12 and suffix code 1 give "GATE 12A"; without a prefix the
            // name is just "12A".
            const QString number = QString::number(p.number) + parkingSuffix(p.suffix);
            const QString name = prefix.isEmpty() ? number : prefix + QLatin1Char(' ') + number;
            const double parkingLat = latitude(p.biasZ);
            const double parkingLon = longitude(p.biasX);
            parkings.write({airport, name, parkingTypeName(p.type), parkingLat, parkingLon, double(p.heading)});
            nodes.write({airport, ParkingNodeBase + k, parkingLat, parkingLon, {}, qint64(p.type), name});
        }
        // The list index becomes the node id, because paths refer to taxi points by their index.
        for (int i = 0; i < taxiPoints.size(); ++i) {
            const TaxiPointRecord& p = taxiPoints[i];
            nodes.write({airport, i, latitude(p.biasZ), longitude(p.biasX), {}, qint64(p.type), {}});
        }

        navdb::TaxiEdgeWriter edges(connection);
        // The start is always written as a taxi point. The end of a type 3 path is an index into
        // the parkings, so end 7 becomes node 100007.
        for (const TaxiPathRecord& path : std::as_const(taxiPaths)) {
            navdb::Text restriction;
            if (path.type == 2)
                restriction = navdb::Text("runway");
            else if (path.type == 3)
                restriction = navdb::Text("parking");
            navdb::Text name;
            // A runway path takes its name from the runway; one without a runway number falls
            // through to the taxiway names, like the other types.
            if (path.type == 2 && path.runwayNumber > 0) {
                QString letter;
                if (path.runwayDesignator >= 1 && path.runwayDesignator <= 3)
                    letter = runwayDesignatorStr(path.runwayDesignator);
                name = QStringLiteral("%1%2").arg(path.runwayNumber).arg(letter);
            } else if (path.nameIndex >= 0 && path.nameIndex < taxiNames.size()) {
                name = navdb::Text::orNull(taxiNames[path.nameIndex].name);
            }
            edges.write({airport, path.start, path.type == 3 ? qint64(path.end) + ParkingNodeBase : qint64(path.end),
                         "twoway", restriction, name});
        }
    }
    return connection.commit();
}
