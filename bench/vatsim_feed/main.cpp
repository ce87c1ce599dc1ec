// Times one VATSIM refresh for generated feeds of 1,000, 3,500 and 6,000 pilots and an 8 MB feed:
//  - the GUI thread's longest stall while the feed is parsed on the service's worker and then
//    taken, shown on the network page and turned into the map's records (a 0 ms timer beats on
//    the GUI thread; the stall is the longest gap between two beats);
//  - the time from handing the feed over to the worker until its signal has been handled;
// beside, in the same run, the same refresh parsed on the GUI thread (the whole of it is a stall)
// and a bare QJsonDocument::fromJson of the same bytes.
//
//   QT_QPA_PLATFORM=offscreen bench_vatsim_feed [rounds]   (20 when not given)

#include "benchtimer.h"
#include "gapmeter.h"

#include "online/vatsimservice.h"
#include "online/networktab.h"
#include "online/onlinetraffic.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

// One pilot shaped like the published feed's, about 1.5 KB with its filed plan.
QJsonObject pilot(int i)
{
    const QString n = QString::number(i);
    QJsonObject plan{{QStringLiteral("flight_rules"), QStringLiteral("I")},
                     {QStringLiteral("aircraft"), QStringLiteral("A320/M-SDE2E3FGHIJ1RWXY/LB1")},
                     {QStringLiteral("aircraft_faa"), QStringLiteral("A320/L")},
                     {QStringLiteral("aircraft_short"), QStringLiteral("A320")},
                     {QStringLiteral("departure"), QStringLiteral("ZBAA")},
                     {QStringLiteral("arrival"), QStringLiteral("ZSPD")},
                     {QStringLiteral("alternate"), QStringLiteral("ZSHC")},
                     {QStringLiteral("cruise_tas"), QStringLiteral("450")},
                     {QStringLiteral("altitude"), QStringLiteral("35000")},
                     {QStringLiteral("deptime"), QStringLiteral("0830")},
                     {QStringLiteral("enroute_time"), QStringLiteral("0200")},
                     {QStringLiteral("fuel_time"), QStringLiteral("0400")},
                     {QStringLiteral("remarks"),
                      QStringLiteral("PBN/A1B1C1D1L1O1S1 NAV/RNVD1E2A1 DOF/261217 REG/B%1 EET/ZSHA0105 ZSPD0152 "
                                     "SEL/ABCD CODE/780A1B OPR/TEST AIRLINES ORGN/ZBAAZPZX PER/C TALT/ZBTJ "
                                     "RMK/TCAS EQUIPPED SIMBRIEF FLIGHT PLAN FILED WITH ONLINE SERVICE "
                                     "CALLSIGN SAY AGAIN IN FULL NEW PILOT PLEASE BE PATIENT STUDENT ON "
                                     "TRAINING FLIGHT WITH INSTRUCTOR ON BOARD CHARTS ON BOARD VOICE "
                                     "RECEIVE AND TRANSMIT ACARS EQUIPPED CPDLC LOGON CODE AVAILABLE "
                                     "PREFERRED RUNWAY IN USE AS PUBLISHED STANDARD INSTRUMENT DEPARTURE "
                                     "AS CLEARED THANK YOU FOR THE SERVICE /V/").arg(n)},
                     {QStringLiteral("route"),
                      QStringLiteral("N0450F350 RENOB A461 YQG W142 DALIM A593 ELNEX W157 BAGOP B221 PIKAS "
                                     "A326 DOXAB W45 SUNEV A470 NIXEB G204 SASAN W159 OKTUR B208 ESBAG "
                                     "A599 UNTAN DCT PUD")},
                     {QStringLiteral("revision_id"), 1},
                     {QStringLiteral("assigned_transponder"), QStringLiteral("4521")}};
    return {{QStringLiteral("cid"), 1000000 + i},
            {QStringLiteral("name"), QStringLiteral("Pilot Number %1").arg(n)},
            {QStringLiteral("callsign"), QStringLiteral("CCA%1").arg(n)},
            {QStringLiteral("server"), QStringLiteral("CANADA")},
            {QStringLiteral("pilot_rating"), 1},
            {QStringLiteral("military_rating"), 0},
            {QStringLiteral("latitude"), -60.0 + (i % 1200) * 0.1},
            {QStringLiteral("longitude"), -170.0 + (i % 3400) * 0.1},
            {QStringLiteral("altitude"), 1000 + (i * 37) % 40000},
            {QStringLiteral("groundspeed"), 120 + i % 400},
            {QStringLiteral("transponder"), QStringLiteral("2000")},
            {QStringLiteral("heading"), i % 360},
            {QStringLiteral("qnh_i_hg"), 29.92},
            {QStringLiteral("qnh_mb"), 1013},
            {QStringLiteral("flight_plan"), plan},
            {QStringLiteral("logon_time"), QStringLiteral("2026-12-17T07:58:30.1234567Z")},
            {QStringLiteral("last_updated"), QStringLiteral("2026-12-17T08:45:10.7654321Z")}};
}

QByteArray feed(int pilots)
{
    QJsonArray list;
    for (int i = 0; i < pilots; ++i)
        list.append(pilot(i));
    QJsonArray controllers;
    for (int i = 0; i < pilots / 20; ++i)
        controllers.append(QJsonObject{{QStringLiteral("cid"), 2000000 + i},
                                       {QStringLiteral("callsign"), QStringLiteral("ZBAA_%1_TWR").arg(i)},
                                       {QStringLiteral("frequency"), QStringLiteral("118.500")},
                                       {QStringLiteral("facility"), 4},
                                       {QStringLiteral("visual_range"), 50}});
    return QJsonDocument(QJsonObject{{QStringLiteral("general"), QJsonObject{{QStringLiteral("version"), 3}}},
                                     {QStringLiteral("pilots"), list},
                                     {QStringLiteral("controllers"), controllers}})
        .toJson(QJsonDocument::Compact);
}

// Hands the feed to the worker and runs the event loop until the refresh has been handled;
// returns the longest gap between two beats of a 0 ms timer on the GUI thread and the time
// until the refresh was handled.
std::pair<double, double> backgroundRefresh(VatsimService& service, const QByteArray& bytes, bool* handled)
{
    GapMeter gaps(0);
    *handled = false;
    qint64 done = 0;
    const QMetaObject::Connection once
        = QObject::connect(&service, &VatsimService::dataReceived, [&] { done = gaps.elapsedNs(); });
    gaps.start();
    service.parseInBackground(bytes);
    while (done == 0)
        QCoreApplication::processEvents();
    gaps.waitForBeat();
    QObject::disconnect(once);
    *handled = true;
    return {gaps.worstMs(), done / 1e6};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    VatsimService service;
    NetworkTab page;
    page.setVatsimService(&service);
    page.updateAircraftPosition(40.08, 116.58);

    // Pilots of about 1.5 KB each: 5,400 of them make an 8 MB feed.
    for (int pilots : {1000, 3500, 6000, 5400}) {
        const QByteArray bytes = feed(pilots);
        qsizetype mapped = 0;
        // The main window's hand-over: every refresh turns the pilots into the map's records.
        const QMetaObject::Connection map = QObject::connect(
            &service, &VatsimService::dataReceived, [&] { mapped += onlineTrafficFrom(service.pilots()).size(); });
        const MinMedian onGui = timeMs(rounds, [&] { service.parseVatsimJson(bytes); });
        std::vector<double> stalls;
        std::vector<double> handovers;
        bool handled = false;
        backgroundRefresh(service, bytes, &handled); // warm-up
        for (int i = 0; i < rounds; ++i) {
            const auto [stall, handover] = backgroundRefresh(service, bytes, &handled);
            stalls.push_back(stall);
            handovers.push_back(handover);
        }
        QObject::disconnect(map);
        const MinMedian stall = minMedian(stalls);
        const MinMedian handover = minMedian(handovers);
        const MinMedian bare = timeMs(rounds, [&] { QJsonDocument::fromJson(bytes); });
        std::printf("%5d pilots %5.2f MB  GUI stall, parsed on the worker: min %6.2f median %6.2f ms"
                    "  (refresh handled after min %6.1f median %6.1f ms)\n"
                    "                         parsed on the GUI thread:       min %6.2f median %6.2f ms"
                    "  | bare fromJson median %6.1f ms\n",
                    pilots, bytes.size() / 1e6, stall.min, stall.median, handover.min, handover.median, onGui.min,
                    onGui.median, bare.median);
        if (mapped == 0 || !handled)
            return 1;
    }
    return 0;
}
