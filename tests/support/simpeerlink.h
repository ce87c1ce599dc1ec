#pragma once

#include "sim/simoperationdispatcher.h"
#include "simtypes/simtype.h"

#include <QStringList>

#include <functional>
#include <memory>

class ISimBackend;

// One of the program's own back-ends connected to the loopback stand-in of its simulator: the
// X-Plane back-end to an XPlanePeer, the bridge client to a BridgePeer announcing Prepar3D, the
// SimConnect back-end to a FakeSimConnect opened as MSFS 2020. A page test hands `backend()` to
// the page and compares what the stand-in received, written as one line per operation in the
// simulator's own terms, with a table:
//   X-Plane:    "CMND <command>", "DREF <dataref> <value>"
//   bridge:     "event <name> <data>", "set <variable> <value> <units>",
//               "camera <dx> <dy> <dz> <pitch> <bank> <heading>", "weather <observation>",
//               any other line as it came
//   SimConnect: "event <name> <data>", "set <variable> <value> <unit>",
//               "camera <dx> <dy> <dz> <pitch> <bank> <heading>", "weather <observation>"
// Lines of the link itself (X-Plane subscriptions, SimConnect reads) are left out.
class SimPeerLink
{
public:
    enum Family { XPlane, Bridge, SimConnect };

    // Brings the link up; `isUp()` tells whether that happened in time.
    explicit SimPeerLink(Family family);
    ~SimPeerLink();
    SimPeerLink(const SimPeerLink&) = delete;
    SimPeerLink& operator=(const SimPeerLink&) = delete;

    bool isUp() const;
    ISimBackend* backend() const;
    // The simulator type the back-end reports once up.
    static SimType simTypeOf(Family family);

    // The lines received since the previous call. A marker operation sent through the back-end
    // after everything else proves that all earlier ones have arrived; false when it did not
    // arrive in time (the lines are then what came so far).
    bool takeReceived(QStringList* lines);

    // The whole round for one table row: brings a link of the family up, lets `work` drive a page
    // on its back-end and hands back what the stand-in received. False when the link did not come
    // up as the family's simulator, `work` failed or the received lines did not all arrive.
    static bool receivedFrom(Family family, const std::function<bool(ISimBackend*)>& work, QStringList* lines);
    // The same with a page of its own: a fresh Page is handed a dispatcher whose local back-end
    // is the link's (`setDispatcher`) and `drive(page)` works it.
    template<typename Page, typename Drive>
    static bool receivedFromPage(Family family, Drive drive, QStringList* lines)
    {
        const auto work = [&drive](ISimBackend* backend) {
            SimOperationDispatcher dispatcher;
            dispatcher.setLocalBackend(backend);
            Page page;
            page.setDispatcher(&dispatcher);
            return drive(page);
        };
        return receivedFrom(family, work, lines);
    }

private:
    struct Private;
    std::unique_ptr<Private> d;
};
