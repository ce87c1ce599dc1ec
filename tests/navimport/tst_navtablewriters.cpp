/*
 * Checks what the navdb writers put into an SQLite file, one data row per case. Each case pairs a
 * function that writes through a NavDbConnection with a query and the single result row it must
 * give. storedRow builds a new schema for the case, runs the function inside a transaction,
 * commits, and only then reads the file back. As the functions return nothing, write errors are
 * picked up from the connection's failed().
 */
#include "navimport/databasebuilder.h"
#include "navimport/navdbconnection.h"
#include "navimport/navtablewriters.h"

#include "navdbtestutil.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Write = std::function<void(NavDbConnection&)>;
// Makes the function type known to Qt's metatype system, through which addColumn and QFETCH pass
// it.
Q_DECLARE_METATYPE(Write)

// The table writers store what the importers hand over exactly: a text as given, NULL only where
// the row says so, numbers in the storage class of their field, and only the columns of the
// writer's variant (the others keep their defaults).
class tst_NavTableWriters : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Counts up over the cases, since they share m_dir and must not find each other's rows.
    int m_serial = 0;

private Q_SLOTS:
    void storedRow_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantList>("expected");

        // quote() gives '' for an empty text and the word NULL for NULL, so the comparison cannot
        // mix them up.
        QTest::newRow("null QString is an empty text")
            << Write([](NavDbConnection& c) { navdb::WaypointWriter(c).write({QString(), 1.5, 2.5, "FIX"}); })
            << "SELECT quote(ident), lat, lon, type FROM waypoints" << QVariantList({"''", 1.5, 2.5, "FIX"});
        QTest::newRow("orNull keeps a null QString NULL")
            << Write([](NavDbConnection& c) {
                   navdb::WaypointWriter(c).write({navdb::Text::orNull(QString()), 0.0, 0.0, {}});
               })
            << "SELECT quote(ident), quote(type) FROM waypoints" << QVariantList({"NULL", "NULL"});
        QTest::newRow("temporary bytes are kept until written")
            << Write([](NavDbConnection& c) {
                   // The joined bytes die at the end of the assignment, before write() runs, so
                   // the row has to hold them itself. range_nm is not set here and must still come
                   // out as a real.
                   navdb::NavaidWriter::Row row;
                   row.ident = QByteArray("F") + QByteArray("FM");
                   row.type = QStringLiteral("VOR");
                   navdb::NavaidWriter(c).write(row);
               })
            << "SELECT ident, type, quote(airport_icao), typeof(range_nm) FROM navaids"
            << QVariantList({"FFM", "VOR", "NULL", "real"});
        // The distance of 99.0 must not arrive: this variant gives 0 for both ids and leaves
        // distance at 0.0. The next case is the reverse, with NULL ids and 99.0 stored.
        QTest::newRow("airway with waypoint ids")
            << Write([](NavDbConnection& c) {
                   navdb::AirwayWriter(c, navdb::AirwayWriter::WaypointIds)
                       .write({"UL1", "HIGH", "ABC", 1.0, 2.0, "DEF", 3.0, 4.0, {}, {}, 99.0, "F"});
               })
            << "SELECT from_waypoint_id, to_waypoint_id, distance, direction FROM airways"
            << QVariantList({0, 0, 0.0, "F"});
        QTest::newRow("airway with distance, no waypoint ids")
            << Write([](NavDbConnection& c) {
                   navdb::AirwayWriter(c, navdb::AirwayWriter::Distance)
                       .write({"UL1", "HIGH", "ABC", 1.0, 2.0, "DEF", 3.0, 4.0, {}, {}, 99.0, "B"});
               })
            << "SELECT quote(from_waypoint_id), distance, from_ident, to_lon FROM airways"
            << QVariantList({"NULL", 99.0, "ABC", 4.0});
        // The integer 3 has to land in node_type as the text "3", which typeof confirms.
        QTest::newRow("taxi node with a usage code")
            << Write([](NavDbConnection& c) {
                   navdb::TaxiNodeWriter::Row row;
                   row.airport = "EDDF";
                   row.nodeId = 7;
                   row.usageCode = 3;
                   navdb::TaxiNodeWriter(c).write(row);
               })
            << "SELECT node_id, typeof(node_type), node_type, quote(node_name) FROM taxiway_nodes"
            << QVariantList({7, "text", "3", "NULL"});
        QTest::newRow("leg without position")
            << Write([](NavDbConnection& c) {
                   // fixType2 and lat have values here, yet this shape must leave both columns
                   // NULL while still writing altitude and speed limit.
                   navdb::ProcedureLegWriter::Row row;
                   row.airport = "EDDF";
                   row.procName = "SID1";
                   row.fixType1 = "WAYPOINT";
                   row.fixType2 = "ignored";
                   row.lat = 5.0;
                   row.altitude = 3000.0;
                   row.speedLimit = 210;
                   navdb::ProcedureLegWriter(c, navdb::ProcedureLegWriter::Shape::BaseWithoutPosition).write(row);
               })
            << "SELECT fix_type1, quote(fix_type2), quote(lat), altitude, speed_limit FROM procedure_legs"
            << QVariantList({"WAYPOINT", "NULL", "NULL", 3000.0, 210});
        // Both writes share the ident EDDF. COUNT(*) folds the result into one row, so a surviving
        // older airport would show up as a count of 2.
        QTest::newRow("a later airport replaces an earlier one")
            << Write([](NavDbConnection& c) {
                   navdb::AirportWriter writer(c);
                   writer.write({"EDDF", "Old", 1.0, 2.0, 100, false, 1});
                   writer.write({"EDDF", "New", 1.0, 2.0, 364, true, 4});
               })
            << "SELECT COUNT(*), name, elevation, has_tower, runway_count FROM airports"
            << QVariantList({1, "New", 364, 1, 4});
    }
    void storedRow()
    {
        QFETCH(Write, write);
        QFETCH(QString, query);
        QFETCH(QVariantList, expected);
        const QString path = m_dir.filePath(QStringLiteral("writers%1.db").arg(++m_serial));
        QVERIFY(DatabaseBuilder().createSchema(path));
        {
            NavDbConnection conn(QStringLiteral("writer_test"), path);
            QVERIFY(conn.open());
            QVERIFY(conn.begin());
            write(conn);
            QVERIFY(!conn.failed());
            QVERIFY(conn.commit());
        }
        const QList<QVariantList> rows = navdbtest::rows(path, query);
        // Checked before first(), which needs a non-empty list; a failed QCOMPARE leaves the
        // function.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_NavTableWriters)
#include "tst_navtablewriters.moc"
