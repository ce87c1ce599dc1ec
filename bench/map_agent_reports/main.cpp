// What one agent's report costs the map page, with 50, 500 and 1,000 agents on the map: the
// traffic registry naming the one agent that changed, beside the baseline of the same run, every
// agent's record shown again after each report (what handing the map the whole list cost). Each
// report moves one agent, the agents taking turns, as 10 Hz reports from every agent arrive.
//
//   QT_QPA_PLATFORM=offscreen bench_map_agent_reports [reports]   (20000 when not given)

#include "benchfigures.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "simtypes/trafficregistry.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

RemoteAircraft agent(int i, int report)
{
    RemoteAircraft r;
    r.agentId = QStringLiteral("agent%1").arg(i, 4, 10, QLatin1Char('0'));
    r.callsign = QStringLiteral("CSN%1").arg(i);
    r.lat = 30.0 + (i % 40) * 0.1 + report * 1e-4;
    r.lon = 120.0 + (i / 40) * 0.1;
    r.alt = 8000 + i * 10;
    r.hdg = i % 360;
    r.gs = 250;
    return r;
}

// Microseconds per report, in batches of 100 reports.
Figures run(int agents, int reports, bool wholeList)
{
    TrafficRegistry traffic;
    MapTab page;
    page.setTrafficRegistry(&traffic);
    QList<RemoteAircraft> all;
    for (int i = 0; i < agents; ++i)
        all.append(agent(i, 0));
    traffic.apply(all);
    std::vector<double> perReport;
    QElapsedTimer timer;
    constexpr int batch = 100;
    for (int done = 0; done < reports; done += batch) {
        timer.start();
        for (int k = done; k < done + batch; ++k) {
            const RemoteAircraft r = agent(k % agents, 1 + k / agents);
            traffic.apply({r});
            if (wholeList)
                traffic.apply(traffic.records());
        }
        perReport.push_back(timer.nsecsElapsed() / 1e3 / batch);
    }
    if (page.mapWidget()->remoteAircraftList().size() != agents)
        std::fprintf(stderr, "the map shows %d targets, not %d\n", int(page.mapWidget()->remoteAircraftList().size()),
                     agents);
    return figures(perReport);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int reports = argc > 1 ? std::max(100, QByteArray(argv[1]).toInt()) : 20000;
    std::printf("%d reports each; microseconds per report, batches of 100\n", reports);
    for (int agents : {50, 500, 1000}) {
        const Figures single = run(agents, reports, false);
        const Figures whole = run(agents, reports, true);
        std::printf("%5d agents: one record  median %8.2f us  p99 %8.2f us   | whole list (baseline)  median %8.2f us  "
                    "p99 %8.2f us\n",
                    agents, single.median, single.p99, whole.median, whole.p99);
    }
    return 0;
}
