// Importing an MSFS 2024 plan whose 5,000 waypoints (the most a plan file may hold) carry no
// position, on a global database, through the flight-plan page's import button: the longest gap
// between two turns of the GUI thread's event loop from the click until the plan is taken, and the
// time until then. Beside it, in the same run and on the same waypoints, the placement as the page
// did it before, on the GUI thread: a prefix search of the navaids and a scan for the nearest
// waypoint of the ident, per waypoint.
//
//   bench_plan_import [--db <file>] [--runs N]
//     --db:   the database (generated there with procedures when missing; a temporary one
//             otherwise, about 1.8 million rows)
//     --runs: imports through the page (3)

#include "flightplan/flightplanfiles.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/flightplantab.h"
#include "navdata/navdataprovider.h"
#include "support/scriptedprompts.h"
#include "benchfigures.h"
#include "globaldbarguments.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int planWaypoints = 5000;

struct Pick
{
    const char* kind;
    QString ident;
};

// Every fourth waypoint a VOR, the others fixes, drawn from the database so that all are placed.
std::vector<Pick> picks(const NavDataProvider& nav)
{
    const QList<WaypointRecord> fixes = nav.waypoints();
    QList<NavaidRecord> vors;
    for (const NavaidRecord& n : nav.navaids()) {
        if (n.type.startsWith(QLatin1String("VOR")))
            vors.append(n);
    }
    std::mt19937 random(7);
    std::vector<Pick> list;
    for (int i = 0; i < planWaypoints && !fixes.isEmpty() && !vors.isEmpty(); ++i) {
        if (i % 4 == 3)
            list.push_back({"VOR", vors.at(int(random() % vors.size())).ident});
        else
            list.push_back({"Intersection", fixes.at(int(random() % fixes.size())).ident});
    }
    return list;
}

QByteArray planFile(const std::vector<Pick>& list)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimBase.Document>\n<FlightPlan.FlightPlan>\n"
                     "<Title>bench</Title>\n<CruisingAlt>35000</CruisingAlt>\n";
    for (const Pick& p : list) {
        doc += QByteArray("<ATCWaypoint><ATCWaypointType>") + p.kind + "</ATCWaypointType><ICAO><ICAOIdent>"
            + p.ident.toUtf8() + "</ICAOIdent></ICAO></ATCWaypoint>\n";
    }
    return doc + "</FlightPlan.FlightPlan>\n</SimBase.Document>\n";
}

// The placement before: each waypoint by a search of the whole data, near the one before it.
double searchedPerWaypointMs(const NavDataProvider& nav, const std::vector<Pick>& list)
{
    QElapsedTimer clock;
    clock.start();
    double lat = 0;
    double lon = 0;
    int placed = 0;
    for (const Pick& p : list) {
        bool found = false;
        for (const NavaidRecord& n : nav.searchNavaids(p.ident)) {
            if (n.ident == p.ident && qstrcmp(p.kind, "VOR") == 0) {
                lat = n.lat;
                lon = n.lon;
                found = true;
                break;
            }
        }
        if (!found) {
            const WaypointRecord w = nav.findWaypointNearest(p.ident, lat, lon);
            found = !w.ident.isEmpty();
            lat = w.lat;
            lon = w.lon;
        }
        placed += found ? 1 : 0;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return placed == int(list.size()) ? ms : -ms;
}

struct Stall
{
    double longestGapMs = 0;
    double untilDoneMs = 0;
};

// Turns the event loop with a 1 ms beat from `act` until `done`, keeping the widest gap between
// two beats (the first beat counts from `act`).
Stall stall(const std::function<void()>& act, const std::function<bool()>& done)
{
    Stall s;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        s.longestGapMs = std::max(s.longestGapMs, double(now - last) / 1e6);
        last = now;
    });
    beat.start();
    clock.start();
    act();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    s.untilDoneMs = double(clock.nsecsElapsed()) / 1e6;
    const qint64 now = clock.nsecsElapsed();
    s.longestGapMs = std::max(s.longestGapMs, double(now - last) / 1e6);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    int runs = 3;
    const QString db = globalDatabaseFromArguments(app.arguments(), dir, out, &runs);
    if (db.isEmpty())
        return 1;
    NavDataProvider nav;
    if (!nav.loadFromDatabase(db)) {
        out << "cannot load " << db << Qt::endl;
        return 1;
    }
    const std::vector<Pick> list = picks(nav);
    const QString path = dir.filePath(QStringLiteral("plan.pln"));
    QFile file(path);
    if (list.empty() || !file.open(QIODevice::WriteOnly) || file.write(planFile(list)) < 0)
        return 1;
    file.close();
    out << "plan of " << list.size() << " waypoints without positions, " << file.size() / 1024 << " KiB; "
        << nav.waypoints().size() << " waypoints and " << nav.navaids().size() << " navaids in the data"
        << Qt::endl;

    FlightPlanService service;
    FlightPlanTab page;
    page.setFlightPlanService(&service);
    page.setNavData(&nav);
    page.show();
    ScriptedPrompts prompts;
    std::vector<double> gaps;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        service.newPlan(QString(), QString());
        prompts.asked.clear();
        prompts.textAnswers = {path};
        const Stall s = stall([&] { page.findChild<QPushButton*>(QStringLiteral("importButton"))->click(); },
                              [&] { return service.hasPlan() || prompts.asked.size() > 1; });
        if (!service.hasPlan()) {
            out << "import refused: " << (prompts.asked.isEmpty() ? QString() : prompts.asked.last().text) << Qt::endl;
            return 1;
        }
        gaps.push_back(s.longestGapMs);
        times.push_back(s.untilDoneMs);
    }
    const Figures gap = figures(gaps);
    const Figures time = figures(times);
    out << "through the page (" << runs << " runs): longest GUI-thread gap median " << gap.median << " ms, worst "
        << gap.worst << " ms; plan taken after median " << time.median << " ms" << Qt::endl;
    const double before = searchedPerWaypointMs(nav, list);
    out << "baseline, one search per waypoint on the GUI thread: " << std::abs(before) << " ms"
        << (before < 0 ? " (some not placed)" : "") << Qt::endl;
    return 0;
}
