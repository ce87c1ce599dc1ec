/*
 * Fills a SQLite navigation database with synthetic worldwide data in two steps. The first creates
 * the base schema and inserts airports with runways, navaids, waypoints and airways; the second
 * adds procedures, legs, parkings and frequencies to every third airport, and expects its tables
 * to exist. Idents computed from loop counters tie rows together across tables, so no lookups are
 * needed. In each step a running success flag ends the loops at the first failed insert and then
 * selects commit or rollback.
 */
#include "support/globalnavdb.h"

#include "support/navfixturedb.h"

#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <random>

namespace {

// Both steps use this count to rebuild the same airport idents, so a file must get its procedures
// under the count it was generated with.
constexpr int airportCount = 35000;
constexpr int navaidCount = 26000;
constexpr int waypointCount = 120000;
constexpr int airwayCount = 70000;

// Half the records crowd into North America and Europe, the rest spread over the inhabited
// latitudes, so a box of a few degrees holds a realistic couple of thousand airports.
struct PositionGenerator
{
    // The fixed seed repeats the same random sequence on each run. Airports, navaids and waypoints
    // draw from one generator in turn, so changing an earlier count also moves all later
    // positions.
    std::mt19937 rng{20240101u};
    std::uniform_real_distribution<double> unit{0.0, 1.0};

    // Returns latitude first, then longitude. Each call takes three draws: one picks the region,
    // two place the point. Braced initialisation evaluates left to right, which fixes the latitude
    // draw before the longitude draw.
    QPair<double, double> next()
    {
        const double pick = unit(rng);
        if (pick < 0.30)
            return {25.0 + unit(rng) * 25.0, -125.0 + unit(rng) * 60.0};
        // Picks from 0.30 up to 0.50 land here, so this region gets 20% of the points and the one
        // above 30%.
        if (pick < 0.50)
            return {35.0 + unit(rng) * 25.0, -10.0 + unit(rng) * 40.0};
        return {-55.0 + unit(rng) * 125.0, -180.0 + unit(rng) * 360.0};
    }
};

// Base 36 keeps idents short while distinct numbers stay distinct: 35 gives Z, 36 gives 10, and
// airport 34999 becomes AR07.
QString ident(const char* prefix, int i)
{
    return QString::fromLatin1(prefix) + QString::number(i, 36).toUpper();
}

} // namespace

bool GlobalNavDb::generate(const QString& path)
{
    if (!NavFixtureDb::createBaseSchema(path))
        return false;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("generate"));
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        // One transaction spans several hundred thousand inserts; without it SQLite would commit
        // each row separately, which is far slower.
        db.transaction();
        PositionGenerator gen;
        QSqlQuery airport(db);
        airport.prepare(QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation, city, country, "
                                       "has_tower, runway_count) VALUES (?,?,?,?,?,?,?,?,?)"));
        QSqlQuery runway(db);
        runway.prepare(QStringLiteral("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, "
                                      "surface) VALUES (?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < airportCount && ok; ++i) {
            const auto pos = gen.next();
            const QString icao = ident("A", i);
            // Cycles through 1, 2 and 3. Airport 4 has two runways and thus four rows in the
            // runways table, one per runway end.
            const int runways = 1 + i % 3;
            airport.addBindValue(icao);
            airport.addBindValue(QStringLiteral("Airport %1").arg(i));
            airport.addBindValue(pos.first);
            airport.addBindValue(pos.second);
            airport.addBindValue(i % 5000);
            airport.addBindValue(QStringLiteral("City %1").arg(i % 997));
            airport.addBindValue(QStringLiteral("CC"));
            airport.addBindValue(i % 4 == 0);
            airport.addBindValue(runways);
            ok = airport.exec();
            for (int r = 0; r < runways && ok; ++r) {
                // Kept below 180 so that the second end, 180 degrees further, stays below 360. For
                // airport 95 and r = 1 this gives 155, hence ends 15 and 33.
                const int heading = (r * 60 + i) % 180;
                for (int end = 0; end < 2 && ok; ++end) {
                    const int h = heading + end * 180;
                    runway.addBindValue(icao);
                    // Headings below 10 would give 00, so the number is raised to at least 01.
                    runway.addBindValue(QStringLiteral("%1").arg(qMax(1, h / 10), 2, 10, QLatin1Char('0')));
                    runway.addBindValue(6000 + (i % 7) * 1000);
                    runway.addBindValue(150);
                    runway.addBindValue(double(h));
                    runway.addBindValue(pos.first + end * 0.01);
                    runway.addBindValue(pos.second);
                    runway.addBindValue(QStringLiteral("ASP"));
                    ok = runway.exec();
                }
            }
        }
        QSqlQuery navaid(db);
        navaid.prepare(QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq, range_nm, airport_icao) "
                                      "VALUES (?,?,?,?,?,?,?)"));
        static const char* const kinds[] = {"VOR", "NDB", "DME", "ILS"};
        for (int i = 0; i < navaidCount && ok; ++i) {
            const auto pos = gen.next();
            // Idents repeat every 9000 navaids, as real ones do across the world. Since 9000 is a
            // multiple of 4, navaids sharing an ident also share a type: 0, 9000 and 18000 are all
            // VORs named N0.
            navaid.addBindValue(ident("N", i % 9000));
            navaid.addBindValue(QString::fromLatin1(kinds[i % 4]));
            navaid.addBindValue(pos.first);
            navaid.addBindValue(pos.second);
            navaid.addBindValue(108.0 + (i % 200) * 0.05);
            navaid.addBindValue(40.0 + i % 100);
            // Every fourth navaid is an ILS and names an airport generated above; navaid 3 belongs
            // to A3.
            navaid.addBindValue(i % 4 == 3 ? ident("A", i % airportCount) : QStringLiteral("K1"));
            ok = navaid.exec();
        }
        // Keeps each waypoint's position in insertion order, so airways can start at a stored fix
        // without querying the table.
        QList<QPair<double, double>> fixes;
        QSqlQuery waypoint(db);
        waypoint.prepare(QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES (?,?,?,?)"));
        for (int i = 0; i < waypointCount && ok; ++i) {
            const auto pos = gen.next();
            fixes.append(pos);
            // Each ident is used twice, by waypoints i and i + 60000, so an ident alone does not
            // select one waypoint.
            waypoint.addBindValue(ident("W", i % 60000));
            waypoint.addBindValue(pos.first);
            waypoint.addBindValue(pos.second);
            waypoint.addBindValue(QStringLiteral("FIX"));
            ok = waypoint.exec();
        }
        QSqlQuery airway(db);
        airway.prepare(QStringLiteral("INSERT INTO airways (name, level, from_waypoint_id, to_waypoint_id, from_lat, "
                                      "from_lon, to_lat, to_lon, from_ident, to_ident, distance, direction) "
                                      "VALUES (?,?,0,0,?,?,?,?,?,?,?,'B')"));
        for (int i = 0; i < airwayCount && ok; ++i) {
            // The stride of 7 spreads the starting fixes and wraps at the end of the list. Segment
            // 2 starts at fix 14, whose ident is WE.
            const int from = (i * 7) % fixes.size();
            auto to = fixes.at(from);
            // Offsets run from +0.5 down to -0.4 degrees of latitude and from +0.4 to -0.4 of
            // longitude, which keeps segments short.
            to.first += 0.5 - (i % 10) * 0.1;
            to.second += 0.4 - (i % 9) * 0.1;
            // Twenty consecutive segments share a name, giving 3500 airways in all.
            airway.addBindValue(ident("R", i / 20));
            airway.addBindValue(i % 2 ? QStringLiteral("H") : QStringLiteral("L"));
            airway.addBindValue(fixes.at(from).first);
            airway.addBindValue(fixes.at(from).second);
            airway.addBindValue(to.first);
            airway.addBindValue(to.second);
            airway.addBindValue(ident("W", from % 60000));
            airway.addBindValue(ident("W", (from + 1) % 60000));
            airway.addBindValue(42.0);
            ok = airway.exec();
        }
        QSqlQuery meta(db);
        ok = ok && meta.exec(QStringLiteral("INSERT INTO navdata_meta VALUES ('cycle_major','2501')"));
        if (ok)
            db.commit();
        else
            db.rollback();
        db.close();
    }
    // Must follow the inner block, which destroys the queries and the handle that still refer to
    // this connection.
    QSqlDatabase::removeDatabase(QStringLiteral("generate"));
    return ok;
}


bool GlobalNavDb::addProcedures(const QString& path)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("procedures"));
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        db.transaction();
        // A generator separate from the one for positions, so this step gives the same values
        // however many draws the first step made.
        std::mt19937 rng(20240202u);
        std::uniform_real_distribution<double> unit(-0.5, 0.5);
        QSqlQuery procedure(db);
        procedure.prepare(QStringLiteral("INSERT INTO procedures (airport_icao, type, runway_ident, name) "
                                         "VALUES (?,?,?,?)"));
        QSqlQuery leg(db);
        leg.prepare(QStringLiteral("INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, "
                                   "fix_ident, fix_region, fix_type1, fix_type2, fix_type3, leg_type, lat, lon, "
                                   "altitude, speed_limit) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QSqlQuery parking(db);
        parking.prepare(QStringLiteral("INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) "
                                       "VALUES (?,?,?,?,?,?)"));
        QSqlQuery frequency(db);
        frequency.prepare(QStringLiteral("INSERT INTO frequencies (airport_icao, type, frequency, name) "
                                         "VALUES (?,?,?,?)"));
        static const char* const kinds[] = {"SID", "SID", "STAR", "STAR", "APPROACH", "APPROACH", "APPROACH",
                                            "APPROACH"};
        static const char* const legTypes[] = {"IF", "TF", "TF", "CF", "DF", "TF", "RF", "HM"};
        // Visits airports 0, 3, 6 and so on, 11667 in all. With 8 procedures of 14 legs each, that
        // makes about 1.3 million leg rows, the bulk of the file.
        for (int i = 0; i < airportCount && ok; i += 3) {
            const QString icao = ident("A", i);
            for (int p = 0; p < 8 && ok; ++p) {
                const QString type = QString::fromLatin1(kinds[p]);
                // Multiplying by 8 leaves room for p from 0 to 7, so no two procedures share a
                // name, even at different airports.
                const QString name = ident("P", i * 8 + p);
                // Cycles through 01 to 36 from the counters alone; it does not consult the runways
                // table.
                const QString runway = QStringLiteral("%1").arg(1 + (i + p) % 36, 2, 10, QLatin1Char('0'));
                procedure.addBindValue(icao);
                procedure.addBindValue(type);
                procedure.addBindValue(runway);
                procedure.addBindValue(name);
                ok = procedure.exec();
                for (int s = 0; s < 14 && ok; ++s) {
                    leg.addBindValue(icao);
                    leg.addBindValue(name);
                    leg.addBindValue(type);
                    // The first four legs carry the procedure's runway and the other ten carry
                    // none, so one procedure holds both kinds of leg.
                    leg.addBindValue(s < 4 ? runway : QString());
                    leg.addBindValue(s);
                    leg.addBindValue(ident("W", (i * 13 + p * 7 + s) % 60000));
                    leg.addBindValue(QStringLiteral("K%1").arg(i % 9));
                    leg.addBindValue(QStringLiteral("E"));
                    leg.addBindValue(QStringLiteral("A"));
                    leg.addBindValue(QStringLiteral("N"));
                    leg.addBindValue(QString::fromLatin1(legTypes[s % 8]));
                    // Scales the draw to latitudes from -50 to 50, and the next line to longitudes
                    // from -150 to 150. Legs are therefore scattered over the globe, not placed
                    // around their airport.
                    leg.addBindValue(unit(rng) * 100.0);
                    leg.addBindValue(unit(rng) * 300.0);
                    leg.addBindValue(double(2000 + s * 1000));
                    // Legs 0, 3, 6, 9 and 12 get a limit of 210; the rest store 0.
                    leg.addBindValue(s % 3 == 0 ? 210 : 0);
                    ok = leg.exec();
                }
            }
            for (int k = 0; k < 6 && ok; ++k) {
                parking.addBindValue(icao);
                parking.addBindValue(QStringLiteral("G%1").arg(k + 1));
                parking.addBindValue(QStringLiteral("GATE"));
                parking.addBindValue(unit(rng) * 100.0);
                parking.addBindValue(unit(rng) * 300.0);
                parking.addBindValue(double(k * 60));
                ok = parking.exec();
            }
            for (int k = 0; k < 3 && ok; ++k) {
                frequency.addBindValue(icao);
                frequency.addBindValue(QString::fromLatin1(k == 0 ? "TWR" : k == 1 ? "GND" : "ATIS"));
                // The service adds 0.5 per step and the airport up to 39 * 0.025 = 0.975, so
                // values stay between 118.0 and 119.975.
                frequency.addBindValue(118.0 + k * 0.5 + (i % 40) * 0.025);
                frequency.addBindValue(QStringLiteral("Airport %1").arg(i));
                ok = frequency.exec();
            }
        }
        if (ok)
            db.commit();
        else
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("procedures"));
    return ok;
}
