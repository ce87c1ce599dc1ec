/*
 * Decodes the packed little-endian elements that answer facility requests and appends them to the
 * importer's record lists. handleFacilityDataInner finds the request, then picks a handler from
 * the element's type code and the request's definition. Child elements do not name their parent,
 * so the request's context carries it: airport code, current procedure, leg sequence, transition
 * and waypoint. Arrival order therefore matters, except for routes, which may come before their
 * waypoint and are held back until it is there. Navaids named on the way are queued through
 * addNavaidRef.
 */
#include "navimport/msfs2024navimporter.h"

#include "platform/simconnectmessage.h"

#include <QtEndian>

#include <cstring>

// Turns facility-data elements into the importer's records. Each element is read with the layout
// of its type code under the definition of the request it answers; an element shorter than that
// layout is skipped whole, so no field is ever taken from beyond the delivered bytes.

namespace {

// Field access into one element's delivered bytes.
class ElementReader
{
public:
    // Keeps a reference, not a copy: the byte array must outlive the reader, so never pass a
    // temporary.
    explicit ElementReader(const QByteArray& data)
        : m_data(data)
    {
    }

    bool holds(int bytes) const { return m_data.size() >= bytes; }

    // Reads one little-endian number; the offset needs no alignment. A read that does not fit
    // yields zero: a double at offset 32 of a 36-byte element would end at 40, so it comes back as
    // 0. Such a zero looks like a real one, which is why the handlers check holds() first.
    template<typename T>
    T value(int offset) const
    {
        if (offset < 0 || offset + int(sizeof(T)) > m_data.size())
            return T(0);
        return qFromLittleEndian<T>(m_data.constData() + offset);
    }
    qint32 i32(int offset) const { return value<qint32>(offset); }
    quint32 u32(int offset) const { return value<quint32>(offset); }
    float f32(int offset) const { return value<float>(offset); }
    double f64(int offset) const { return value<double>(offset); }

    // The block of `width` bytes at `offset` (to the element's end when width < 0), cut at the
    // delivered bytes.
    QByteArray raw(int offset, int width) const
    {
        // A start exactly at the end counts as empty: an 8-byte frequency element read from offset
        // 8 gives an empty name.
        if (offset < 0 || offset >= m_data.size())
            return QByteArray();
        const int available = int(m_data.size()) - offset;
        return m_data.mid(offset, width < 0 ? available : qMin(width, available));
    }
    // UTF-8 text up to its first zero byte, never beyond its block, trimmed.
    QString text(int offset, int width) const
    {
        const QByteArray block = raw(offset, width);
        // A text that fills its block has no terminator, so the search stops at the block's end
        // and the whole block is taken.
        const void* zero = std::memchr(block.constData(), 0, size_t(block.size()));
        const int length = zero ? int(static_cast<const char*>(zero) - block.constData())
                                : int(block.size());
        return QString::fromUtf8(block.constData(), length).trimmed();
    }

private:
    const QByteArray& m_data;
};

// Width of an ICAO or region field; text() cuts its zero padding, raw() keeps it.
constexpr int IdentBytes = 8;

// Bytes each element layout needs, up to the last field the importer reads.
constexpr int AirportCountsBytes = 36;
// The name closes the layout: offset 40 plus 64 bytes.
constexpr int AirportBasicBytes = 104;
constexpr int AirportIdentBytes = 8;
// 44 bytes of fields for the runway as a whole, then 28 for each of its two ends.
constexpr int RunwayBytes = 100;
// Type and frequency only; the name behind them runs to the element's end and may be empty.
constexpr int FrequencyBytes = 8;
constexpr int ApproachBytes = 48;
constexpr int LegBytes = 36;
constexpr int RunwayTransitionBytes = 8;
constexpr int TaxiParkingBytes = 40;
constexpr int TaxiPointBytes = 16;
constexpr int TaxiPathBytes = 40;
constexpr int WaypointBytes = 36;
constexpr int RouteBytes = 84;
// Ends where the NAME text begins, so an NDB without a name is still accepted.
constexpr int NdbBytes = 52;
// Ends behind LOCALIZER_WIDTH, 136 + 4. The glide slope, name and category that follow are not
// read.
constexpr int VorBytes = 140;

bool isAirportDefinition(int definition)
{
    return definition >= 1001 && definition <= 1008;
}

} // namespace

void Msfs2024NavImporter::handleFacilityDataInner(const platform::SimConnectFacilityData& element)
{
    // An answer to a request that is not in flight (late, repeated, or never asked) is dropped.
    const auto it = m_requests.find(element.requestId);
    if (it == m_requests.end())
        return;
    // A reference into m_requests, so what one element stores here is seen by the next element of
    // the same request.
    RequestContext& context = it.value();
    const quint32 type = element.type;
    const int definition = context.definition;

    // Type and definition are matched as a pair because the type alone does not fix the layout: an
    // airport element needs 36 bytes under 1001 but 104 under 1002.
    if (type == 0 && isAirportDefinition(definition)) {
        handleAirportElement(context, element.data);
    } else if (type == 1 && definition == 1005) {
        const ElementReader r(element.data);
        if (!r.holds(RunwayBytes)) {
            ++m_skippedElements;
            return;
        }
        RunwayRecord runway;
        runway.airportIcao = context.icao;
        runway.lat = r.f64(0);
        runway.lon = r.f64(8);
        runway.altitude = r.f64(16);
        runway.heading = r.f32(24);
        runway.length = r.f32(28);
        runway.width = r.f32(32);
        runway.surface = r.i32(40);
        runway.primaryNumber = r.i32(44);
        runway.primaryDesignator = r.i32(48);
        // Stored as eight raw bytes with their padding. The region and type of the ILS, at 60 and
        // 68, are passed over, which puts the secondary end at 72.
        runway.primaryIlsIcao = r.raw(52, IdentBytes);
        runway.secondaryNumber = r.i32(72);
        runway.secondaryDesignator = r.i32(76);
        runway.secondaryIlsIcao = r.raw(80, IdentBytes);
        runways.append(runway);
    } else if (type == 3 && definition == 1003) {
        const ElementReader r(element.data);
        if (!r.holds(FrequencyBytes)) {
            ++m_skippedElements;
            return;
        }
        frequencies.append({context.icao, r.i32(0), r.i32(4), r.text(8, -1)});
    } else if (type >= 5 && type <= 13 && definition == 1007) {
        handleProcedureElement(context, type, element.data);
    } else if (type >= 14 && type <= 17 && definition == 1008) {
        handleTaxiElement(type, element.data);
    } else if ((type == 21 && (definition == 2001 || definition == 2002))
               || (type == 22 && definition == 2001) || (type == 20 && definition == 2003)
               || (type == 19 && definition == 2004)) {
        handleWalkElement(context, type, element.data);
    }
    // Every other element (thresholds, lights, anything the definition does not ask) is ignored.
}

// Under 1001 this creates the airport's record, under 1002 it completes that record, and under the
// other airport definitions it only supplies the code for the elements that follow. Counts must be
// answered before basic data: a 1002 answer for an airport not yet in the map is dropped and not
// counted in m_basicDataCount.
void Msfs2024NavImporter::handleAirportElement(RequestContext& context, const QByteArray& data)
{
    const ElementReader r(data);
    const int needed = context.definition == 1001   ? AirportCountsBytes
                       : context.definition == 1002 ? AirportBasicBytes
                                                    : AirportIdentBytes;
    if (!r.holds(needed)) {
        ++m_skippedElements;
        return;
    }
    const QString ident = r.text(0, IdentBytes);
    if (context.definition == 1001) {
        AirportRecord airport;
        airport.icao = ident;
        airport.runwayCount = r.i32(8);
        airport.approachCount = r.i32(24);
        airport.departureCount = r.i32(28);
        airport.arrivalCount = r.i32(32);
        airports.insert(ident, airport);
    } else if (context.definition == 1002) {
        const auto it = airports.find(ident);
        if (it != airports.end()) {
            it->name = r.text(40, 64);
            it->lat = r.f64(16);
            it->lon = r.f64(24);
            it->altitude = r.f64(32);
            ++m_basicDataCount;
        }
    }
    // An empty code leaves the earlier one in the context, and basic data never changes it.
    if (context.definition != 1002 && !ident.isEmpty())
        context.icao = ident;
    // Each airport starts outside any procedure; a procState of 6 left over from an earlier one
    // would label legs as approach_trans.
    context.procState = 0;
    context.transState = 0;
}

// Works as a small state machine. An approach, departure or arrival sets the procedure's name and
// type and resets the rest, a transition changes procState or transState, and each leg is filed
// under whatever the context holds at that moment. A header therefore has to be handled before its
// legs. An element that is too short is counted and leaves the context unchanged.
void Msfs2024NavImporter::handleProcedureElement(RequestContext& context, quint32 type,
                                                 const QByteArray& data)
{
    const ElementReader r(data);
    const auto skip = [this]() { ++m_skippedElements; };
    switch (type) {
    case 5: {  // approach
        if (!r.holds(ApproachBytes))
            return skip();
        const int runwayNumber = r.i32(8);
        const int designator = r.i32(12);
        // The number is written without a leading zero, so runway 9 begins with "9"; the
        // designator's text follows directly.
        const QString name = QString::number(runwayNumber) + runwayDesignatorStr(designator);
        procedures.append({context.icao, QStringLiteral("APPROACH"), name, runwayNumber, designator});
        context.procName = name;
        context.procType = QStringLiteral("APPROACH");
        context.legSeq = 0;
        context.procState = 5;
        context.transState = 0;
        context.transRunwayNumber = 0;
        context.transRunwayDesignator = 0;
        // Queues the final approach fix. Its type sits at 36 because FAF_ALTITUDE takes the four
        // bytes at 32.
        addNavaidRef(r.text(16, IdentBytes), r.text(24, IdentBytes), r.i32(36));
        break;
    }
    case 6:  // approach transition: only its arrival matters
        context.procState = 6;
        context.transState = 0;
        break;
    case 7:
    case 8:
    case 9: {  // legs, all alike
        if (!r.holds(LegBytes))
            return skip();
        ProcedureLegRecord leg;
        leg.airportIcao = context.icao;
        leg.procName = context.procName;
        leg.procType = context.procType;
        // procState is tested first, so inside an approach transition the value of transState
        // makes no difference.
        leg.transition = context.procState == 6      ? QStringLiteral("approach_trans")
                         : context.transState == 12 ? QStringLiteral("runway_trans")
                         : context.transState == 13 ? QStringLiteral("enroute_trans")
                                                    : QStringLiteral("main");
        // Numbering restarts at 0 with each procedure and each runway transition, but not with an
        // approach or enroute transition. If a runway transition's legs got 0, 1 and 2, the first
        // leg of an enroute transition right after it gets 3.
        leg.seq = context.legSeq++;
        leg.fixIdent = r.text(4, IdentBytes);
        leg.fixRegion = r.text(12, IdentBytes);
        leg.fixType = r.i32(20);
        leg.legType = r.i32(0);
        leg.altitude1 = r.f32(24);
        leg.altitude2 = r.f32(28);
        leg.speedLimit = r.f32(32);
        leg.transRunwayNumber = context.transRunwayNumber;
        leg.transRunwayDesignator = context.transRunwayDesignator;
        procedureLegs.append(leg);
        addNavaidRef(leg.fixIdent, leg.fixRegion, leg.fixType);
        break;
    }
    case 10:
    case 11: {  // departure, arrival
        const QString procType = type == 10 ? QStringLiteral("SID") : QStringLiteral("STAR");
        const QString name = r.text(0, -1);
        // The zeros stand where an approach has its runway: a departure or arrival gets its
        // runways from its runway transitions, leg by leg.
        procedures.append({context.icao, procType, name, 0, 0});
        context.procName = name;
        context.procType = procType;
        context.legSeq = 0;
        // Overwrites a 6 left by an approach transition, which would otherwise win the label test
        // for these legs.
        context.procState = int(type);
        context.transState = 0;
        context.transRunwayNumber = 0;
        context.transRunwayDesignator = 0;
        break;
    }
    case 12:  // runway transition
        if (!r.holds(RunwayTransitionBytes))
            return skip();
        context.transState = 12;
        context.transRunwayNumber = r.i32(0);
        context.transRunwayDesignator = r.i32(4);
        context.legSeq = 0;
        break;
    case 13:  // enroute transition: sequence and runway go on
        context.transState = 13;
        break;
    default:
        break;
    }
}

// A stored element returns from its case, while one that is too short breaks out of the switch and
// reaches the counter at the end. A new case has to keep to this, or good elements would be
// counted as skipped.
void Msfs2024NavImporter::handleTaxiElement(quint32 type, const QByteArray& data)
{
    const ElementReader r(data);
    switch (type) {
    case 14:
        if (!r.holds(TaxiPointBytes))
            break;
        taxiPoints.append({r.i32(0), r.i32(4), r.f32(8), r.f32(12)});
        return;
    case 15:
        if (!r.holds(TaxiParkingBytes))
            break;
        taxiParkings.append({r.i32(0), r.i32(8), r.i32(12), r.u32(16), r.f32(24), r.f32(28),
                             r.f32(32), r.f32(36)});
        return;
    case 16:
        if (!r.holds(TaxiPathBytes))
            break;
        // Bytes 16 to 27 hold the three edge and centre line light flags, which are not stored;
        // START, END and NAME_INDEX follow from 28.
        taxiPaths.append({r.i32(0), r.u32(4), r.i32(8), r.i32(12), r.i32(28), r.i32(32), r.i32(36)});
        return;
    case 17:
        // Has no minimum size: an empty name is appended too and takes its place in the list.
        taxiNames.append({r.text(0, -1)});
        return;
    default:
        return;
    }
    ++m_skippedElements;
}

// As in handleTaxiElement, break means too short and return means done.
void Msfs2024NavImporter::handleWalkElement(RequestContext& context, quint32 type,
                                            const QByteArray& data)
{
    const ElementReader r(data);
    switch (type) {
    case 19: {  // VOR or localizer
        if (!r.holds(VorBytes))
            break;
        VorRecord vor;
        vor.ident = r.text(116, IdentBytes);
        vor.region = r.text(124, IdentBytes);
        vor.lat = r.f64(0);
        vor.lon = r.f64(8);
        vor.altitude = r.f64(16);
        vor.frequency = r.u32(100);
        vor.type = r.i32(104);
        vor.range = r.f32(108);
        vor.magVar = r.f32(112);
        vor.localizerCourse = r.f32(132);
        vor.localizerWidth = r.f32(136);
        // The localizer width alone decides: a width of 5 makes the record an ILS, a width of 0 an
        // ordinary VOR.
        vor.isIls = vor.localizerWidth > 0;
        vors.append(vor);
        // Routes are asked for only as children of a waypoint, in definition 2001, so a VOR is
        // queued under type 'W' as well. An ILS is left out.
        if (!vor.isIls)
            addNavaidRef(vor.ident, vor.region, 'W');
        return;
    }
    case 20: {  // NDB
        if (!r.holds(NdbBytes))
            break;
        NdbRecord ndb;
        ndb.ident = r.text(36, IdentBytes);
        ndb.region = r.text(44, IdentBytes);
        ndb.lat = r.f64(0);
        ndb.lon = r.f64(8);
        ndb.altitude = r.f64(16);
        ndb.frequency = r.u32(24);
        ndb.type = r.i32(28);
        ndb.range = r.f32(32);
        ndb.name = r.text(52, -1);
        ndbs.append(ndb);
        // Queued as a waypoint for the same reason as a VOR; an NDB's own element carries no
        // routes.
        addNavaidRef(ndb.ident, ndb.region, 'W');
        return;
    }
    case 21: {  // waypoint
        if (!r.holds(WaypointBytes))
            break;
        WaypointRecord waypoint;
        waypoint.ident = r.text(20, IdentBytes);
        waypoint.region = r.text(28, IdentBytes);
        waypoint.lat = r.f64(0);
        waypoint.lon = r.f64(8);
        waypoint.type = r.i32(16);
        waypoints.append(waypoint);
        // From here on routes of this request are handled at once instead of being held back.
        context.hasWaypoint = true;
        context.waypointIdent = waypoint.ident;
        context.waypointLat = waypoint.lat;
        context.waypointLon = waypoint.lon;
        // Routes of this waypoint that overtook it.
        const QList<QByteArray> early = context.earlyRoutes;
        // The held routes are moved to a local list and cleared first, so a further waypoint
        // element in this request cannot replay them. If two routes came early, both are handled
        // now with this waypoint's ident and position.
        context.earlyRoutes.clear();
        for (const QByteArray& route : early)
            handleRoute(context, route);
        return;
    }
    case 22:  // airway route of the waypoint this request asked for
        // Checked before a route is held back too, so the replay needs no length check of its own.
        if (!r.holds(RouteBytes))
            break;
        if (context.hasWaypoint)
            handleRoute(context, data);
        else
            context.earlyRoutes.append(data);
        return;
    default:
        return;
    }
    ++m_skippedElements;
}

// Turns one route element into up to two directed segments and queues both neighbours. For
// waypoint B with previous A and next C it appends B to C and A to B, each with B's position. When
// A is visited as well, its own route element gives A to B again, this time with A's position. The
// context must already hold the waypoint, and the data at least RouteBytes.
void Msfs2024NavImporter::handleRoute(const RequestContext& context, const QByteArray& data)
{
    const ElementReader r(data);
    const QString name = r.text(0, 32);
    const int routeType = r.i32(32);
    const QString nextIdent = r.text(36, IdentBytes);
    const QString nextRegion = r.text(44, IdentBytes);
    const int nextType = r.i32(52);
    const QString prevIdent = r.text(60, IdentBytes);
    const QString prevRegion = r.text(68, IdentBytes);
    const int prevType = r.i32(76);

    AirwayRecord seen;
    seen.name = name;
    seen.routeType = routeType;
    seen.lat = context.waypointLat;
    seen.lon = context.waypointLon;
    // An empty neighbour marks an end of the airway, where no segment is made.
    if (!nextIdent.isEmpty()) {
        AirwayRecord forward = seen;
        forward.fromIdent = context.waypointIdent;
        forward.toIdent = nextIdent;
        forward.toRegion = nextRegion;
        forward.toType = nextType;
        forward.nextAltitude = r.u32(56);
        // Set on the segment to the next fix only; the one from the previous fix keeps the
        // record's default.
        forward.forward = true;
        airways.append(forward);
    }
    if (!prevIdent.isEmpty()) {
        AirwayRecord backward = seen;
        backward.fromIdent = prevIdent;
        backward.fromRegion = prevRegion;
        backward.fromType = prevType;
        backward.toIdent = context.waypointIdent;
        backward.prevAltitude = r.u32(80);
        airways.append(backward);
    }
    addNavaidRef(prevIdent, prevRegion, prevType);
    addNavaidRef(nextIdent, nextRegion, nextType);
    // A neighbour of another type is queued twice, once under its own type and once as 'W', since
    // only the waypoint answer brings the routes that carry the walk further along the airway.
    // Empty idents are dropped inside addNavaidRef.
    if (prevType != 'W')
        addNavaidRef(prevIdent, prevRegion, 'W');
    if (nextType != 'W')
        addNavaidRef(nextIdent, nextRegion, 'W');
}

// Queues a navaid for lookup unless it has been queued before. Types 'A' and 'R' are refused at
// the start, as are blank idents, and neither leaves a trace in visitedNavaids.
void Msfs2024NavImporter::addNavaidRef(const QString& ident, const QString& region, int type)
{
    if (type == 'A' || type == 'R')
        return;
    const QString trimmedIdent = ident.trimmed();
    if (trimmedIdent.isEmpty())
        return;
    const QString trimmedRegion = region.trimmed();
    // Built from the trimmed texts, so the same ident with and without padding counts as one. The
    // type goes into the key call too.
    const QString key = navaidKey(trimmedIdent, trimmedRegion, type);
    if (visitedNavaids.contains(key))
        return;
    // Entered when queued, not when answered, so a fix shared by many legs and routes is pending
    // only once.
    visitedNavaids.insert(key);
    pendingNavaids.append({trimmedIdent, trimmedRegion, type});
}
