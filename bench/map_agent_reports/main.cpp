// What one agent's report costs the map page, with 50, 500 and 1,000 agents on the map: the
// page handed the one record that changed, beside the baseline of the same run, the page handed
// the agent server's whole list after each report (the map showing the same either way). Each
// report moves one agent, the agents taking turns, as 10 Hz reports from every agent arrive.
//
//   QT_QPA_PLATFORM=offscreen bench_map_agent_reports [reports]   (20000 when not given)

#include "benchfigures.h"
#include "map/maptab.h"
#include "map/mapwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>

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
    MapTab page;
    QMap<QString, RemoteAircraft> server;
    for (int i = 0; i < agents; ++i) {
        const RemoteAircraft r = agent(i, 0);
        server.insert(r.agentId, r);
    }
    page.setRemoteAircraft(server.values());
    std::vector<double> perReport;
    QElapsedTimer timer;
    constexpr int batch = 100;
    for (int done = 0; done < reports; done += batch) {
        timer.start();
        for (int k = done; k < done + batch; ++k) {
            const RemoteAircraft r = agent(k % agents, 1 + k / agents);
            server.insert(r.agentId, r);
            if (wholeList)
                page.setRemoteAircraft(server.values());
            else
                page.updateRemoteAircraft(r);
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
