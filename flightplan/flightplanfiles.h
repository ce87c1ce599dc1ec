#pragma once

#include "flightplan/flightplan.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class QXmlStreamReader;

// The context of the readers' messages in the translation file.
class FlightPlanFiles
{
    Q_DECLARE_TR_FUNCTIONS(FlightPlanFiles)
};

// The two plan file formats as text, without any file access. Numbers are always written with a
// "." whatever the locale. The readers fill `plan` (already cleared by the caller) with what they
// find; the first waypoint becomes the origin and the last the destination. A reader that meets
// something it cannot read returns false and, when `error` is given, says why in a sentence for
// the user; what `plan` then holds is not to be used.
//
// Split by format: flightplanfiles.cpp (shared number helpers, FMS), flightplanfiles_pln.cpp (PLN).
namespace flightplanfiles {

// PLN, in two layouts. The program's own small dialect ("FlightPlan" root, "Departure" and
// "Destination" with "AirportIdent", decimal positions) is what the agent reads. The simulators'
// own layout ("SimBase.Document" / "FlightPlan.FlightPlan", "DepartureID" / "DestinationID",
// typed "ATCWaypoint"s with positions in degrees, minutes and seconds) is what FSX, Prepar3D and
// MSFS write and load, and what other planners write.
enum class PlnLayout { Own, Simulator };

// Bounds on what a plan file may hold; a file beyond them is not a plan, and reading stops as soon
// as one is crossed, so a wrong pick never fills the memory or holds the window.
constexpr int maxPlanWaypoints = 5000;
constexpr int maxXmlDepth = 64;

// What a reader learned beyond the plan itself.
struct ReadDetails
{
    // The file gave a cruise altitude (a PLN's "CruisingAlt"), now in the plan.
    bool hasCruiseAltitude = false;
    // Waypoints the file names without a position, as MSFS 2024 writes those its own navigation
    // data places: they stand in the plan at 0, 0 until someone places them, in plan order.
    struct Unplaced
    {
        int index = 0;   // in plan.waypoints
        QString ident;
        QString kind;    // "Airport", "VOR", "NDB", "Intersection", "User" or empty
        QString region;  // the ICAO region, where given
        QString airport; // the airport a terminal fix belongs to, where given
        // A header airport the route did not hold: the route stands without it, so it is left
        // out, not refused, when nobody can place it.
        bool optional = false;
    };
    QList<Unplaced> unplaced;
    // What the user should know of a file that was read all the same, one sentence each.
    QStringList warnings;
};

// Empty when the plan holds text that XML cannot carry (control characters).
QByteArray writePln(const FlightPlan& plan, PlnLayout layout = PlnLayout::Own);
// Reads either layout, and mixtures of them. Refuses a document the XML reader cannot read to its
// end (cut off, malformed, not XML), one nested deeper than maxXmlDepth or holding more than
// maxPlanWaypoints waypoints, and a waypoint whose position is unreadable. A waypoint without any
// position is refused too, unless `details` is given: then it is listed there; one that names a
// header airport ("DepartureID", "DestinationID") with a position takes that position. With
// `details`, header airports without a position also begin and end the route when it does not
// begin and end with them, listed as optional. The runways of the route's airport ends
// ("RunwayNumberFP", "RunwayDesignatorFP"), else of MSFS 2024's "DepartureDetails" and
// "ApproachDetails" or "ArrivalDetails", else a runway given as "DeparturePosition" go into the
// plan; a position that names no runway (a parking spot, a gate) gives none.
bool readPln(const QByteArray& bytes, FlightPlan* plan, QString* error = nullptr, ReadDetails* details = nullptr);

// X-Plane's entry types.
enum class FmsKind { Airport = 1, Ndb = 2, Vor = 3, Fix = 11, Position = 28 };
// What an entry says of its waypoint beyond ident and position.
struct FmsEntry
{
    FmsKind kind = FmsKind::Fix;
    double altitude = 0; // feet
};

// X-Plane's FMS text. Written in version 3 (which every X-Plane since 9 loads); blanks and
// control characters in an ident become "_" and an empty ident is "_", so that every entry reads
// back as one entry; a waypoint named "----" is left out, as a reader skips such entries.
// `entries`, one per waypoint, give each entry's type and altitude; without them the two airport
// ends are airports, every other waypoint a fix, and every altitude 0.
QByteArray writeFms(const FlightPlan& plan, const QList<FmsEntry>& entries = {});
// Reads version 3 and version 1100 (X-Plane 11 and 12: "ADEP"/"DEP"/"ADES"/"DES" lines and a via
// column in every entry); the version line decides the layout. Refuses text without the "I" or
// "A" line and the version line, entries whose positions are not numbers, a file cut off before
// the entries its header announces (a version 3 count line n announces n + 1 entries, a 1100
// "NUMENR" n announces n) and one of more than maxPlanWaypoints entries. A 1100 file's runways and
// procedures ("DEPRWY", "DESRWY", "SID", "STAR", "APP") go into the plan. A 1100 file holding
// fewer entries than NUMENR whose last entry is the destination airport of its "ADES" line is not
// cut off but miscounted: it is read, with a sentence for the user in `warnings`.
bool readFms(const QByteArray& bytes, FlightPlan* plan, QString* error = nullptr, QStringList* warnings = nullptr);

// One axis of a PLN position: "N31.143400" (a hemisphere letter and decimal degrees),
// "N31° 8' 37.20\"" (degrees, minutes and seconds), "N31° 8.62'" (degrees and decimal minutes) or
// "-31.5" (signed decimal degrees, no letter). Nothing when the part is none of these or lies
// beyond `limit` degrees (90 for a latitude, 180 for a longitude). The degree mark may be "°", "*",
// "º" or "Â°" (a UTF-8 "°" that was read as Latin-1 and saved again); seconds or minutes that a
// writer rounded up to 60 carry into the next unit.
std::optional<double> coordinateFromPart(QStringView part, QChar positive, QChar negative, double limit);
// "N31° 8' 37.20\"": the form the simulators write, to a hundredth of a second.
QString degreesMinutesSeconds(double value, QChar positive, QChar negative);

// Leaves out the optional unplaced waypoints; refuses, naming them, when others are still without
// a position. The ends are marked again.
bool settleUnplaced(FlightPlan* plan, const QList<ReadDetails::Unplaced>& unplaced, QString* error = nullptr);

// A decimal number; 0 for text that is not one, "nan" and "inf" included.
double numberOrZero(QStringView text);
// A finite decimal number, or nothing.
std::optional<double> finiteNumber(QStringView text);
// A number truncated toward zero; 0 when it is not a number or no int can hold it.
int wholeNumberOrZero(QStringView text);
int truncatedOrZero(double value);
// Shared by the readers: the first waypoint becomes the origin and the last the destination (a
// single one ends as the destination); `error`, when given, takes the message and the result is
// false; what a message shows of the offending text (at most 60 characters).
void markEnds(FlightPlan* plan);
bool fail(QString* error, const QString& message);
QString excerpt(QStringView text);

// Steps to the token after the current one and gives its text; empty when it is not character data
// (a child element, a comment, the end tag).
QString nextText(QXmlStreamReader& xml);

} // namespace flightplanfiles
