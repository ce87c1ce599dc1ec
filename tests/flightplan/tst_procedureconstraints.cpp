// Procedures read from an X-Plane CIFP folder, as a pilot meets them on the flight-plan page: the
// published altitude and speed constraints on the plan's rows and in the FMS file, and a STAR that
// serves every runway offered for each of them.
#include "flightplan/flightplanfiles.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/flightplantab.h"
#include "flightplan/identresolver.h"
#include "navdata/navdataprovider.h"
#include "navimport/databasebuilder.h"
#include "support/navfixturedb.h"
#include "support/planpageboxes.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int altitudeColumn = 5;

// SID and STAR lines in X-Plane's CIFP layout, every field written and blank-padded in ARINC 424's
// order. OBVER1A from runway 16L: at 4,000 ft without a speed limit; a VOR fix referenced to itself
// at or above 4,000 ft (theta 198.5, rho 16.0, course 182.0, distance 15.8); between FL100 and
// FL140 at 250 kt at most; a fix without any constraint. LOWW's STAR is written for "ALL" runways.
const QByteArray othh =
    "SID:010,5,OBVER1A,RW16L,OBVER,OT,E,A,E   , ,   ,CF, ,DOH,OT,D, ,      ,0010,0010,1710,0160, ,04000,     ,18000, "
    ",   ,    ,   , , , , , , , , ;\r\n"
    "SID:020,5,OBVER1A,RW16L,RID,OT,D, ,V  Y, ,   ,CF, ,RID,OT,D, ,      ,1985,0160,1820,0158,+,04000,     ,18000, "
    ",   ,    ,   , , , , , , , , ;\r\n"
    "SID:030,5,OBVER1A,RW16L,DAVOR,OT,E,A,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    ,B,FL140,FL100,18000,-,"
    "250,    ,   , , , , , , , , ;\r\n"
    "SID:040,5,OBVER1A,RW16L,PEKOS,OT,E,A,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    , ,     ,     ,18000, "
    ",   ,    ,   , , , , , , , , ;\r\n";
const QByteArray loww =
    "STAR:010,5,BALAD1W,ALL,BALAD,LO,E,A,E   , ,   ,IF, , , , , ,      ,    ,    ,    ,    ,-,FL150,     ,     ,-,"
    "250,    ,   , , , , , , , , ;\r\n"
    "STAR:020,5,BALAD1W,ALL,MASUR,LO,E,A,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    , ,08000,     ,     , ,"
    "   ,    ,   , , , , , , , , ;\r\n"
    "STAR:010,5,RUDUS1W,RW34,RUDUS,LO,E,A,E   , ,   ,IF, , , , , ,      ,    ,    ,    ,    , ,     ,     ,     , ,"
    "   ,    ,   , , , , , , , , ;\r\n";

QString row(const char* sql) { return QString::fromLatin1(sql); }

QStringList places()
{
    return {
        row("INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('OTHH','',25.27,51.61,13)"),
        row("INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('LOWW','',48.11,16.57,600)"),
        row("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
            "VALUES ('OTHH','16L',15912,60,164,25.3,51.6,'ASP')"),
        row("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
            "VALUES ('LOWW','11',11483,45,115,48.1,16.5,'ASP')"),
        row("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
            "VALUES ('LOWW','16',11811,45,165,48.1,16.5,'ASP')"),
        row("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
            "VALUES ('LOWW','29',11483,45,295,48.1,16.6,'ASP')"),
        row("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
            "VALUES ('LOWW','34',11811,45,345,48.1,16.6,'ASP')"),
        row("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('OBVER',25.05,51.65,'WPT')"),
        row("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DAVOR',24.8,51.5,'WPT')"),
        row("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('PEKOS',24.5,51.2,'WPT')"),
        row("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('BALAD',47.6,17.2,'WPT')"),
        row("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('MASUR',47.9,16.9,'WPT')"),
        row("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('RUDUS',48.5,16.7,'WPT')"),
        row("INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) VALUES ('RID','VOR',25.02,51.45,"
            "112.4,'OT')"),
    };
}

using planpageboxes::box;
using planpageboxes::items;

void type(FlightPlanTab& page, const char* name, const QString& text)
{
    box(page, name)->lineEdit()->clear();
    box(page, name)->lineEdit()->setText(text);
}

void pick(QComboBox* b, const QString& first)
{
    for (int i = 0; i < b->count(); ++i) {
        if (b->itemText(i).section(QLatin1Char(' '), 0, 0) == first) {
            b->setCurrentIndex(i);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item %1 in %2").arg(first, b->objectName())));
}

// The page over a database that the CIFP import filled from the two files above.
struct Page
{
    TestEnv env{true};
    QTemporaryDir dir;
    FlightPlanService service;
    NavDataProvider nav;
    FlightPlanTab page;

    Page()
    {
        const QString db = NavFixtureDb::create(dir.filePath(QStringLiteral("nav.db")), places());
        const QString cifp = dir.filePath(QStringLiteral("CIFP"));
        TestEnv::writeFile(cifp + QStringLiteral("/OTHH.dat"), othh);
        TestEnv::writeFile(cifp + QStringLiteral("/LOWW.dat"), loww);
        if (db.isEmpty() || !DatabaseBuilder().importXPlaneCifp(db, cifp) || !nav.loadFromDatabase(db))
            qFatal("fixture database");
        page.setFlightPlanService(&service);
        page.setNavData(&nav);
        page.show();
        service.newPlan(QStringLiteral("OTHH"), QStringLiteral("LOWW"));
    }

    // The altitude cell of each SID or STAR row, as "IDENT text".
    QStringList procedureCells() const
    {
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("waypointTable"));
        const FlightPlan plan = service.currentPlan();
        QStringList cells;
        for (int i = 0; i < plan.waypoints.size(); ++i) {
            const int kind = plan.waypoints.at(i).type;
            if (kind == FlightWaypoint::Sid || kind == FlightWaypoint::Star)
                cells << plan.waypoints.at(i).ident + QLatin1Char(' ') + table->item(i, altitudeColumn)->text();
        }
        return cells;
    }
};

} // namespace

class tst_ProcedureConstraints : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Choosing the SID puts its legs with their published constraints on the page.
    void sidRowsShowConstraints()
    {
        Page f;
        type(f.page, "originCombo", QStringLiteral("OTHH"));
        pick(box(f.page, "originRunwayCombo"), QStringLiteral("16L"));
        QCOMPARE(items(box(f.page, "sidCombo")), QStringList{"OBVER1A"});
        box(f.page, "sidCombo")->setCurrentIndex(-1);
        box(f.page, "sidCombo")->setCurrentIndex(0);
        QCOMPARE(f.procedureCells(), QStringList({"OBVER 4000 ft", "RID ≥4000 ft", "DAVOR 10000–14000 ft 250 kt",
                                                  "PEKOS --"}));
    }

    // The FMS file gets each leg's constraint altitude (4,000 ft at RID, never theta's 198.5), the
    // ceiling of a window, and 0, X-Plane's "no altitude", for a leg without one.
    void fmsFileCarriesConstraints()
    {
        Page f;
        type(f.page, "originCombo", QStringLiteral("OTHH"));
        pick(box(f.page, "originRunwayCombo"), QStringLiteral("16L"));
        box(f.page, "sidCombo")->setCurrentIndex(-1);
        box(f.page, "sidCombo")->setCurrentIndex(0);
        const FlightPlan plan = f.service.currentPlan();
        const QString path = f.dir.filePath(QStringLiteral("plan.fms"));
        QVERIFY(f.service.exportFms(path, identresolver::fmsEntries(&f.nav, plan)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList entries;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 5 && fields.at(1) != "----")
                entries << QString::fromLatin1(fields.at(1) + ' ' + fields.at(2));
        }
        QCOMPARE(entries.mid(1, 4), QStringList({"OBVER 4000.000000", "RID 4000.000000", "DAVOR 14000.000000",
                                                 "PEKOS 0.000000"}));
    }

    // X-Plane writes a STAR for every runway with the transition "ALL": each runway offers it,
    // beside the STARs of that runway alone.
    void starForAllRunways_data()
    {
        QTest::addColumn<QString>("runway");
        QTest::addColumn<QStringList>("stars");
        QTest::newRow("11") << "11" << QStringList{"BALAD1W"};
        QTest::newRow("16") << "16" << QStringList{"BALAD1W"};
        QTest::newRow("29") << "29" << QStringList{"BALAD1W"};
        QTest::newRow("34") << "34" << QStringList{"BALAD1W", "RUDUS1W"};
    }
    void starForAllRunways()
    {
        QFETCH(QString, runway);
        QFETCH(QStringList, stars);
        Page f;
        type(f.page, "destCombo", QStringLiteral("LOWW"));
        pick(box(f.page, "destRunwayCombo"), runway);
        QCOMPARE(items(box(f.page, "starCombo")), stars);
        // Chosen, its legs come with their constraints.
        box(f.page, "starCombo")->setCurrentIndex(-1);
        pick(box(f.page, "starCombo"), QStringLiteral("BALAD1W"));
        QCOMPARE(f.procedureCells(), QStringList({"BALAD ≤15000 ft 250 kt", "MASUR 8000 ft"}));
    }
};

QTEST_MAIN(tst_ProcedureConstraints)
#include "tst_procedureconstraints.moc"
