#include "navimport/msfs2024navimporter.h"

#include "navimport/msfs2024navimporter_p.h"
#include "navimport/navdbconnection.h"
#include "platform/simconnectapi.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

// One airport's ground layout on demand: parkings, taxi points, taxi paths and taxiway names,
// fetched through the taxi definition and written over that airport's rows.

using msfs2024::DegToRad;
using msfs2024::logError;
using msfs2024::MetresPerDegree;

namespace {

constexpr quint32 TaxiRequestId = 100;
constexpr int TaxiDefinition = 1008;
constexpr int ParkingNodeBase = 100000;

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

QString parkingTypeName(int code)
{
    static const char* const types[] = {"",           "RAMP",       "RAMP_CARGO", "RAMP_MIL",
                                        "RAMP_GA",    "GATE",       "GATE_HEAVY", "GATE_MEDIUM",
                                        "GATE_SMALL", "FUEL",       "VEHICLES"};
    return QString::fromLatin1(code >= 1 && code <= 10 ? types[code] : "RAMP");
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace

bool Msfs2024NavImporter::requestAirportTaxi(const QString& icao, double lat, double lon,
                                             const QString& dbPath)
{
    if (!simConnect || taxiActive || m_importActive || !connectionAlive() || !claimConnection())
        return false;

    registerDefinitions({TaxiDefinition}, QStringLiteral("Failed to register taxi data definition"));

    taxiParkings.clear();
    taxiPoints.clear();
    taxiPaths.clear();
    taxiNames.clear();
    taxiIcao = icao;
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
        if (answeredCount > answeredBefore)
            idle = qMax(0, idle - 50);
        ++idle;
    }
    m_requests.clear();
    taxiActive = false;
    releaseConnection();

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
    QSqlDatabase& db = connection.database();
    for (const QString& statement : taxiSchemaStatements())
        QSqlQuery(db).exec(statement);
    if (!connection.begin())
        return false;

    {
        // The old rows go in the same transaction, so a failed write keeps them.
        for (const char* table : {"taxiway_nodes", "taxiway_edges", "parkings"}) {
            QSqlQuery remove(db);
            remove.prepare(QStringLiteral("DELETE FROM %1 WHERE airport_icao=?").arg(QLatin1String(table)));
            remove.addBindValue(taxiIcao);
            remove.exec();
        }

        const double metresPerLonDegree = MetresPerDegree * std::cos(taxiLat * DegToRad);
        const auto latitude = [this](float biasZ) { return taxiLat + double(biasZ) / MetresPerDegree; };
        const auto longitude = [this, metresPerLonDegree](float biasX) {
            return taxiLon + double(biasX) / metresPerLonDegree;
        };

        QSqlQuery parking(db);
        parking.prepare(QStringLiteral(
            "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) VALUES (?, ?, ?, ?, ?, ?)"));
        QSqlQuery node(db);
        node.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO taxiway_nodes (airport_icao, node_id, lat, lon, node_type, node_name) "
            "VALUES (?, ?, ?, ?, ?, ?)"));
        const auto insertNode = [&node, this](int id, double nodeLat, double nodeLon, int type,
                                              const QVariant& name) {
            node.bindValue(0, taxiIcao);
            node.bindValue(1, id);
            node.bindValue(2, nodeLat);
            node.bindValue(3, nodeLon);
            node.bindValue(4, type);
            node.bindValue(5, name);
            node.exec();
        };

        for (int k = 0; k < taxiParkings.size(); ++k) {
            const TaxiParkingRecord& p = taxiParkings[k];
            const QString prefix = parkingPrefix(p.name);
            const QString number = QString::number(p.number) + parkingSuffix(p.suffix);
            const QString name = prefix.isEmpty() ? number : prefix + QLatin1Char(' ') + number;
            const double parkingLat = latitude(p.biasZ);
            const double parkingLon = longitude(p.biasX);
            parking.bindValue(0, taxiIcao);
            parking.bindValue(1, name);
            parking.bindValue(2, parkingTypeName(p.type));
            parking.bindValue(3, parkingLat);
            parking.bindValue(4, parkingLon);
            parking.bindValue(5, p.heading);
            parking.exec();
            insertNode(ParkingNodeBase + k, parkingLat, parkingLon, p.type, name);
        }
        for (int i = 0; i < taxiPoints.size(); ++i) {
            const TaxiPointRecord& p = taxiPoints[i];
            insertNode(i, latitude(p.biasZ), longitude(p.biasX), p.type, nullText());
        }

        QSqlQuery edge(db);
        edge.prepare(QStringLiteral(
            "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, direction, "
            "restriction, taxiway_name) VALUES (?, ?, ?, 'twoway', ?, ?)"));
        for (const TaxiPathRecord& path : std::as_const(taxiPaths)) {
            QVariant restriction = nullText();
            if (path.type == 2)
                restriction = QStringLiteral("runway");
            else if (path.type == 3)
                restriction = QStringLiteral("parking");
            QVariant name = nullText();
            if (path.type == 2 && path.runwayNumber > 0) {
                QString letter;
                if (path.runwayDesignator >= 1 && path.runwayDesignator <= 3)
                    letter = runwayDesignatorStr(path.runwayDesignator);
                name = QStringLiteral("%1%2").arg(path.runwayNumber).arg(letter);
            } else if (path.nameIndex >= 0 && path.nameIndex < taxiNames.size()) {
                name = taxiNames[path.nameIndex].name;
            }
            edge.bindValue(0, taxiIcao);
            edge.bindValue(1, path.start);
            edge.bindValue(2, path.type == 3 ? qint64(path.end) + ParkingNodeBase : qint64(path.end));
            edge.bindValue(3, restriction);
            edge.bindValue(4, name);
            edge.exec();
        }
    }
    return connection.commit();
}
