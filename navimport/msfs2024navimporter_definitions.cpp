/*
 * Builds, for each numbered facility definition, the flat list of field names that tells
 * SimConnect what to deliver, and sends those lists one field at a time. definitionIds gives the
 * numbers, definitionFields turns a number into its list with the help of the block builders, and
 * registerDefinitions sends the list and marks it for the connection. The byte offsets used when
 * elements are read follow from these lists, so a field added, removed or moved here needs the
 * offsets and sizes there changed with it.
 */
#include "navimport/msfs2024navimporter.h"

#include "navimport/msfs2024navimporter_p.h"
#include "platform/simconnectapi.h"

// The facility definitions the importer registers: numbered lists of field names, with OPEN and
// CLOSE markers around the fields of each child object. The simulator packs every element's
// fields in exactly this order, which the element handler relies on.

namespace {

// Fields of one runway end, with PRIMARY or SECONDARY as the name prefix. The first five belong to
// the runway element itself and take 4 + 4 + 8 + 8 + 4 = 28 bytes, so the primary end starts at
// byte 44 and the secondary at 72. The child objects arrive as elements of their own and add
// nothing to those offsets.
QList<QByteArray> runwayEndBlock(const QByteArray& end)
{
    QList<QByteArray> fields = {end + "_NUMBER", end + "_DESIGNATOR", end + "_ILS_ICAO",
                                end + "_ILS_REGION", end + "_ILS_TYPE"};
    // Puts the prefix into both markers, so _THRESHOLD under PRIMARY becomes OPEN
    // PRIMARY_THRESHOLD, LENGTH, CLOSE PRIMARY_THRESHOLD.
    const auto child = [&fields, &end](const char* name, const QList<QByteArray>& inner) {
        fields.append("OPEN " + end + name);
        fields.append(inner);
        fields.append("CLOSE " + end + name);
    };
    child("_THRESHOLD", {"LENGTH"});
    child("_BLASTPAD", {"LENGTH"});
    child("_OVERRUN", {"LENGTH"});
    child("_APPROACH_LIGHTS", {"SYSTEM", "HAS_END_LIGHTS", "HAS_REIL_LIGHTS", "HAS_TOUCHDOWN_LIGHTS"});
    child("_LEFT_VASI", {"TYPE", "ANGLE"});
    child("_RIGHT_VASI", {"TYPE", "ANGLE"});
    return fields;
}

// Every leg kind asks for the same seven fields, 4 + 8 + 8 + 4 + 4 + 4 + 4 = 36 bytes, which lets
// one reading layout serve all three leg elements.
QList<QByteArray> legBlock(const QByteArray& legElement)
{
    return {"OPEN " + legElement, "TYPE", "FIX_ICAO", "FIX_REGION", "FIX_TYPE", "ALTITUDE1",
            "ALTITUDE2", "SPEED_LIMIT", "CLOSE " + legElement};
}

// Runway transitions, enroute transitions and the common route of a departure or arrival.
QList<QByteArray> transitionGroup()
{
    QList<QByteArray> fields = {"OPEN RUNWAY_TRANSITION", "RUNWAY_NUMBER", "RUNWAY_DESIGNATOR"};
    fields += legBlock("APPROACH_LEG");
    fields += QList<QByteArray>{"CLOSE RUNWAY_TRANSITION", "OPEN ENROUTE_TRANSITION", "NAME"};
    fields += legBlock("APPROACH_LEG");
    fields += QList<QByteArray>{"CLOSE ENROUTE_TRANSITION"};
    // These legs stand outside both transitions, directly under the departure or arrival; placed
    // before a CLOSE they would belong to that transition.
    fields += legBlock("APPROACH_LEG");
    return fields;
}

QList<QByteArray> procedureFields()
{
    QList<QByteArray> fields = {"OPEN AIRPORT", "ICAO", "CLOSE AIRPORT",
                                "OPEN APPROACH", "TYPE", "SUFFIX", "RUNWAY_NUMBER",
                                "RUNWAY_DESIGNATOR", "FAF_ICAO", "FAF_REGION", "FAF_ALTITUDE",
                                "FAF_TYPE", "MISSED_ALTITUDE", "IS_RNPAR",
                                "OPEN APPROACH_TRANSITION", "TYPE", "IAF_ICAO", "IAF_REGION",
                                "IAF_TYPE"};
    // Nested in the transition, hence before its CLOSE. The final and missed approach legs that
    // follow hang from the approach itself.
    fields += legBlock("APPROACH_LEG");
    fields += QList<QByteArray>{"CLOSE APPROACH_TRANSITION"};
    fields += legBlock("FINAL_APPROACH_LEG");
    fields += legBlock("MISSED_APPROACH_LEG");
    fields += QList<QByteArray>{"CLOSE APPROACH", "OPEN DEPARTURE", "NAME"};
    fields += transitionGroup();
    fields += QList<QByteArray>{"CLOSE DEPARTURE", "OPEN ARRIVAL", "NAME"};
    fields += transitionGroup();
    fields += QList<QByteArray>{"CLOSE ARRIVAL"};
    return fields;
}

} // namespace

// An id added here also needs a case in definitionFields, or it is marked as registered without a
// single field.
QList<int> Msfs2024NavImporter::definitionIds()
{
    return {1001, 1002, 1003, 1005, 1006, 1007, 1008, 2001, 2002, 2003, 2004};
}

QList<QByteArray> Msfs2024NavImporter::definitionFields(int definition)
{
    switch (definition) {
    case 1001:
        // The counts take four bytes each after the eight-byte code. N_STARTS, N_FREQUENCIES and
        // N_HELIPADS are not stored but hold their place: they put N_APPROACHES at byte 24 instead
        // of 12.
        return {"OPEN AIRPORT", "ICAO", "N_RUNWAYS", "N_STARTS", "N_FREQUENCIES", "N_HELIPADS",
                "N_APPROACHES", "N_DEPARTURES", "N_ARRIVALS", "CLOSE AIRPORT"};
    case 1002:
        return {"OPEN AIRPORT", "ICAO", "REGION", "LATITUDE", "LONGITUDE", "ALTITUDE", "NAME64",
                "CLOSE AIRPORT"};
    case 1003:
        return {"OPEN AIRPORT", "ICAO", "CLOSE AIRPORT", "OPEN FREQUENCY", "TYPE", "FREQUENCY",
                "NAME", "CLOSE FREQUENCY"};
    case 1005: {
        QList<QByteArray> fields = {"OPEN AIRPORT", "ICAO", "CLOSE AIRPORT", "OPEN RUNWAY",
                                    "LATITUDE", "LONGITUDE", "ALTITUDE", "HEADING", "LENGTH",
                                    "WIDTH", "PATTERN_ALTITUDE", "SURFACE"};
        fields += runwayEndBlock("PRIMARY");
        fields += runwayEndBlock("SECONDARY");
        fields += QList<QByteArray>{"CLOSE RUNWAY"};
        return fields;
    }
    case 1006:
        return {"OPEN AIRPORT", "ICAO", "CLOSE AIRPORT", "OPEN START", "LATITUDE", "LONGITUDE",
                "ALTITUDE", "HEADING", "CLOSE START"};
    case 1007:
        return procedureFields();
    case 1008:
        // TAXI_POINT_TYPE and ORIENTATION of a parking are not stored, yet they put its NAME at
        // byte 8 and its HEADING at 24.
        return {"OPEN AIRPORT", "ICAO", "CLOSE AIRPORT",
                "OPEN TAXI_PARKING", "TYPE", "TAXI_POINT_TYPE", "NAME", "SUFFIX", "NUMBER",
                "ORIENTATION", "HEADING", "RADIUS", "BIAS_X", "BIAS_Z", "CLOSE TAXI_PARKING",
                "OPEN TAXI_POINT", "TYPE", "ORIENTATION", "BIAS_X", "BIAS_Z", "CLOSE TAXI_POINT",
                "OPEN TAXI_PATH", "TYPE", "WIDTH", "RUNWAY_NUMBER", "RUNWAY_DESIGNATOR",
                "LEFT_EDGE_LIGHTED", "RIGHT_EDGE_LIGHTED", "CENTER_LINE_LIGHTED", "START", "END",
                "NAME_INDEX", "CLOSE TAXI_PATH", "OPEN TAXI_NAME", "NAME", "CLOSE TAXI_NAME"};
    case 2001:
        // Begins with the same five waypoint fields as 2002, so one layout reads the waypoint of
        // both. ROUTE is a child and arrives as a separate element.
        return {"OPEN WAYPOINT", "LATITUDE", "LONGITUDE", "TYPE", "ICAO", "REGION",
                "OPEN ROUTE", "NAME", "TYPE", "NEXT_ICAO", "NEXT_REGION", "NEXT_TYPE",
                "NEXT_ALTITUDE", "PREV_ICAO", "PREV_REGION", "PREV_TYPE", "PREV_ALTITUDE",
                "CLOSE ROUTE", "CLOSE WAYPOINT"};
    case 2002:
        return {"OPEN WAYPOINT", "LATITUDE", "LONGITUDE", "TYPE", "ICAO", "REGION",
                "CLOSE WAYPOINT"};
    case 2003:
        return {"OPEN NDB", "LATITUDE", "LONGITUDE", "ALTITUDE", "FREQUENCY", "TYPE", "RANGE",
                "ICAO", "REGION", "NAME", "CLOSE NDB"};
    case 2004:
        // Nine 8-byte coordinates fill bytes 0 to 71 and seven 4-byte flags fill 72 to 99, so
        // FREQUENCY starts at 100.
        return {"OPEN VOR", "VOR_LATITUDE", "VOR_LONGITUDE", "VOR_ALTITUDE", "DME_LATITUDE",
                "DME_LONGITUDE", "DME_ALTITUDE", "GS_LATITUDE", "GS_LONGITUDE", "GS_ALTITUDE",
                "IS_NAV", "IS_DME", "IS_TACAN", "HAS_GLIDE_SLOPE", "DME_AT_NAV",
                "DME_AT_GLIDE_SLOPE", "HAS_BACK_COURSE", "FREQUENCY", "TYPE", "NAV_RANGE",
                "MAGVAR", "ICAO", "REGION", "LOCALIZER", "LOCALIZER_WIDTH", "GLIDE_SLOPE", "NAME",
                "LS_CATEGORY", "CLOSE VOR"};
    default:
        return {};
    }
}

// Registers, in order, each of `definitions` that the current connection does not have yet. A
// refused field is logged and skipped; the definition then lacks it, which the simulator side
// decides how to answer.
void Msfs2024NavImporter::registerDefinitions(const QList<int>& definitions,
                                              const QString& failureMessage)
{
    if (!connectionAlive())
        return;
    for (int definition : definitions) {
        // Sending a definition twice would append its fields a second time and change what its
        // elements contain.
        if (isDefinitionRegistered(simConnect, definition))
            continue;
        const QList<QByteArray> fields = definitionFields(definition);
        for (const QByteArray& field : fields) {
            // QString::arg on a text without a place marker inserts nothing and prints a Qt
            // warning, so such a message is logged as it stands.
            if (!platform::SimConnectResult::succeeded(
                    simConnect->addToFacilityDefinition(quint32(definition), field)))
                msfs2024::logError(failureMessage.contains(QLatin1String("%1"))
                                       ? failureMessage.arg(QString::fromLatin1(field))
                                       : failureMessage);
        }
        // Marked even after a refused field, so the accepted ones are not sent again.
        markRegistered(simConnect, definition);
    }
}

bool Msfs2024NavImporter::registerFacilityDefinitions()
{
    registerDefinitions(definitionIds(), QStringLiteral("Failed to register data definition: %1"));
    return true;
}
