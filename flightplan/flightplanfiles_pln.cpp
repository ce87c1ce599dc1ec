#include "flightplan/flightplanfiles.h"

#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace flightplanfiles {

namespace {

QString hemisphereValue(double value, QChar positive, QChar negative)
{
    return (value >= 0 ? positive : negative) + QString::number(std::fabs(value), 'f', 6);
}

QString planTitle(const FlightPlan& plan)
{
    return plan.name.isEmpty() ? QStringLiteral("%1-%2").arg(plan.origin, plan.destination) : plan.name;
}

// "+000433.00": feet above sea level, as the simulators write the third part of a position.
QString simulatorAltitude(double feet)
{
    // Whole feet, as the program's own dialect keeps them.
    const double value = std::isfinite(feet) && std::fabs(feet) < 1e9 ? std::trunc(feet) : 0.0;
    return (value < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QStringLiteral("%1").arg(std::fabs(value), 9, 'f', 2, QLatin1Char('0'));
}

QString simulatorPosition(double lat, double lon, double altitude)
{
    return QStringLiteral("%1,%2,%3")
        .arg(degreesMinutesSeconds(lat, QLatin1Char('N'), QLatin1Char('S')),
             degreesMinutesSeconds(lon, QLatin1Char('E'), QLatin1Char('W')), simulatorAltitude(altitude));
}

void writeOwn(QXmlStreamWriter& xml, const FlightPlan& plan)
{
    xml.writeStartElement(QStringLiteral("FlightPlan"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeAttribute(QStringLiteral("Title"), planTitle(plan));
    xml.writeStartElement(QStringLiteral("Departure"));
    xml.writeTextElement(QStringLiteral("AirportIdent"), plan.origin);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Destination"));
    xml.writeTextElement(QStringLiteral("AirportIdent"), plan.destination);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Route"));
    for (const FlightWaypoint& wp : plan.waypoints) {
        xml.writeStartElement(QStringLiteral("ATCWaypoint"));
        xml.writeAttribute(QStringLiteral("id"), wp.ident);
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("User"));
        xml.writeTextElement(QStringLiteral("WorldPosition"),
                             QStringLiteral("%1,%2,+0000")
                                 .arg(hemisphereValue(wp.lat, QLatin1Char('N'), QLatin1Char('S')),
                                      hemisphereValue(wp.lon, QLatin1Char('E'), QLatin1Char('W'))));
        // Whole feet, truncated toward zero; written with 'f' so that no altitude turns into an
        // exponent or overflows an integer on the way.
        if (std::isfinite(wp.altitude) && wp.altitude > 0)
            xml.writeTextElement(QStringLiteral("Altitude"), QString::number(std::trunc(wp.altitude), 'f', 0));
        if (wp.speed > 0)
            xml.writeTextElement(QStringLiteral("Speed"), QString::number(wp.speed));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

// Text that XML 1.0 can carry: no control characters but tab and line ends, no lone surrogates,
// no U+FFFE or U+FFFF.
bool xmlCanCarry(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xfffe || c == 0xffff)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString escaped(QString text, bool attribute)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    if (attribute)
        text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return text;
}

// The simulators' documents, written line by line as they write them: positions keep their
// second signs as plain '"' in the text, where an XML writer would put entities.
class SimulatorDocument
{
public:
    void open(const QString& name, const QString& attributes = QString())
    {
        line(QLatin1Char('<') + name + attributes + QLatin1Char('>'));
        m_open.append(name);
    }
    void close() { line(QStringLiteral("</%1>").arg(m_open.takeLast())); }
    void text(const QString& name, const QString& value)
    {
        m_ok = m_ok && xmlCanCarry(value);
        line(QStringLiteral("<%1>%2</%1>").arg(name, escaped(value, false)));
    }
    QString attribute(const QString& name, const QString& value)
    {
        m_ok = m_ok && xmlCanCarry(value);
        return QStringLiteral(" %1=\"%2\"").arg(name, escaped(value, true));
    }
    // Empty when some text could not be carried.
    QByteArray bytes() const { return m_ok ? m_text.toUtf8() : QByteArray(); }

private:
    void line(const QString& content) { m_text += QString(m_open.size() * 4, QLatin1Char(' ')) + content + QLatin1Char('\n'); }

    QString m_text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    QStringList m_open;
    bool m_ok = true;
};

// The layout FSX, Prepar3D and MSFS save from their planners and load from their folders. Every
// waypoint is a user waypoint placed by its position (the plan knows no navaid kinds or regions),
// except the two airports. Every waypoint also carries its ident under "ICAO": MSFS places a user
// waypoint without one at the pole when add-on navigation data is installed.
QByteArray writeSimulator(const FlightPlan& plan)
{
    SimulatorDocument doc;
    doc.open(QStringLiteral("SimBase.Document"), QStringLiteral(" Type=\"AceXML\" version=\"1,0\""));
    doc.text(QStringLiteral("Descr"), QStringLiteral("AceXML Document"));
    doc.open(QStringLiteral("FlightPlan.FlightPlan"));
    doc.text(QStringLiteral("Title"), planTitle(plan));
    doc.text(QStringLiteral("FPType"), QStringLiteral("IFR"));
    doc.text(QStringLiteral("CruisingAlt"), QString::number(plan.cruiseAltitude));
    if (!plan.waypoints.isEmpty()) {
        const FlightWaypoint& first = plan.waypoints.constFirst();
        const FlightWaypoint& last = plan.waypoints.constLast();
        doc.text(QStringLiteral("DepartureID"), plan.origin);
        doc.text(QStringLiteral("DepartureLLA"), simulatorPosition(first.lat, first.lon, first.altitude));
        doc.text(QStringLiteral("DestinationID"), plan.destination);
        doc.text(QStringLiteral("DestinationLLA"), simulatorPosition(last.lat, last.lon, last.altitude));
    }
    doc.text(QStringLiteral("Descr"), QStringLiteral("%1, %2").arg(plan.origin, plan.destination));
    doc.open(QStringLiteral("AppVersion"));
    doc.text(QStringLiteral("AppVersionMajor"), QStringLiteral("10"));
    doc.text(QStringLiteral("AppVersionBuild"), QStringLiteral("61472"));
    doc.close();
    for (const FlightWaypoint& wp : plan.waypoints) {
        const bool airport = wp.type == FlightWaypoint::Origin || wp.type == FlightWaypoint::Destination;
        doc.open(QStringLiteral("ATCWaypoint"), doc.attribute(QStringLiteral("id"), wp.ident));
        doc.text(QStringLiteral("ATCWaypointType"), airport ? QStringLiteral("Airport") : QStringLiteral("User"));
        doc.text(QStringLiteral("WorldPosition"), simulatorPosition(wp.lat, wp.lon, wp.altitude));
        doc.open(QStringLiteral("ICAO"));
        doc.text(QStringLiteral("ICAOIdent"), wp.ident);
        doc.close();
        doc.close();
    }
    doc.close();
    doc.close();
    return doc.bytes();
}

struct Position
{
    double lat = 0;
    double lon = 0;
    double altitude = 0;
};

// "lat,lon[,altitude]" in any form coordinateFromPart reads; the altitude, in feet, is 0 when
// absent or unreadable.
std::optional<Position> positionFrom(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(','));
    if (parts.size() < 2)
        return std::nullopt;
    const std::optional<double> lat = coordinateFromPart(parts.at(0).trimmed(), QLatin1Char('N'), QLatin1Char('S'), 90);
    const std::optional<double> lon = coordinateFromPart(parts.at(1).trimmed(), QLatin1Char('E'), QLatin1Char('W'), 180);
    if (!lat || !lon)
        return std::nullopt;
    Position position{*lat, *lon, 0};
    if (parts.size() >= 3)
        position.altitude = numberOrZero(parts.at(2).trimmed());
    return position;
}

QString badPosition(const QString& ident, const QString& text)
{
    if (text.trimmed().isEmpty())
        return FlightPlanFiles::tr("航路点 %1 没有位置。").arg(ident);
    return FlightPlanFiles::tr("航路点 %1 的位置无法读取：%2").arg(ident, excerpt(text.trimmed()));
}

// One ATCWaypoint as read: its ident comes from the "id" attribute or, where newer simulators
// leave that out, from ICAO/ICAOIdent.
struct PendingWaypoint
{
    QString id;
    QString icaoIdent;
    bool hasPosition = false;
    QString position;
    std::optional<double> altitude;
    int speed = 0;
    int number = 0; // 1 for the first waypoint of the file
    QString kind;   // ATCWaypointType
    QString region; // ICAO/ICAORegion
    QString airport; // ICAO/ICAOAirport
    QString runwayNumber;     // RunwayNumberFP
    QString runwayDesignator; // RunwayDesignatorFP

    QString ident() const { return id.isEmpty() ? icaoIdent : id; }
    QString shownIdent() const { return ident().isEmpty() ? QStringLiteral("#%1").arg(number) : ident(); }
};

// An airport of the simulators' header: "DepartureID" with "DepartureLLA", or the destination's.
struct HeaderAirport
{
    QString ident;
    QString position;
};

// The first or the last waypoint of the route as the file gives it, with the runway it names.
struct RouteEnd
{
    QString id;
    QString icaoIdent;
    QString kind;
    QString runway;

    bool isAirport(const QString& headerIdent) const
    {
        return kind.compare(QLatin1String("Airport"), Qt::CaseInsensitive) == 0
            || (!headerIdent.isEmpty() && (id == headerIdent || icaoIdent == headerIdent));
    }
};

// A runway ident as the navigation data writes it ("05", "26L") from a number of 1 to 36 and an
// optional side; empty for anything else (a parking spot, a gate, a side that is no letter of an
// ident), so that no runway is made up.
QString runwayIdentOf(const QString& number, const QString& side)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})([LRC]?)$"));
    const QRegularExpressionMatch match = form.match(number.trimmed().toUpper());
    if (!match.hasMatch())
        return QString();
    const int value = match.capturedView(1).toInt();
    if (value < 1 || value > 36)
        return QString();
    QString letter = match.captured(2);
    const QString named = side.trimmed().toUpper();
    static const struct {
        const char* name;
        const char* letter;
    } sides[] = {{"", ""}, {"NONE", ""}, {"LEFT", "L"}, {"RIGHT", "R"}, {"CENTER", "C"}, {"CENTRE", "C"}};
    bool known = false;
    for (const auto& row : sides) {
        if (named == QLatin1String(row.name)) {
            if (letter.isEmpty())
                letter = QLatin1String(row.letter);
            known = true;
            break;
        }
    }
    if (!known)
        return QString();
    return QStringLiteral("%1%2").arg(value, 2, 10, QLatin1Char('0')).arg(letter);
}

} // namespace

std::optional<double> coordinateFromPart(QStringView part, QChar positive, QChar negative, double limit)
{
    // Degrees, then optionally minutes with "'" and seconds with '"'; the degree mark may be absent
    // or written as planners and editors have left it: "*", "º" (the ordinal sign) or "Â°".
    static const QRegularExpression sexagesimal(QStringLiteral(
        "^(\\d+(?:\\.\\d+)?)\\s*(?:°|\\*|º|Â°)?\\s*(?:(\\d+(?:\\.\\d+)?)\\s*'\\s*(?:(\\d+(?:\\.\\d+)?)\\s*\"\\s*)?)?$"));
    static const QRegularExpression signedDecimal(QStringLiteral("^[+-]?\\d+(?:\\.\\d+)?$"));
    double value = 0;
    if (part.startsWith(positive) || part.startsWith(negative)) {
        const QRegularExpressionMatch match = sexagesimal.match(part.mid(1).trimmed());
        if (!match.hasMatch())
            return std::nullopt;
        const double degrees = match.capturedView(1).toDouble();
        const bool hasMinutes = match.hasCaptured(2);
        const bool hasSeconds = match.hasCaptured(3);
        const double minutes = hasMinutes ? match.capturedView(2).toDouble() : 0.0;
        const double seconds = hasSeconds ? match.capturedView(3).toDouble() : 0.0;
        // A fraction belongs only to the last unit given. Minutes and seconds stay below 60, except
        // that writers round 59.996 up to 60.00 without carrying: that 60 is one whole next unit,
        // which the sum below carries. Minutes of 60 and seconds besides are no rounding.
        if ((hasMinutes && match.capturedView(1).contains(QLatin1Char('.')))
            || (hasSeconds && match.capturedView(2).contains(QLatin1Char('.'))) || minutes > 60 || seconds > 60
            || (minutes == 60 && seconds > 0))
            return std::nullopt;
        value = degrees + minutes / 60.0 + seconds / 3600.0;
        if (part.startsWith(negative))
            value = -value;
    } else if (signedDecimal.match(part).hasMatch()) {
        value = part.toDouble();
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

QString degreesMinutesSeconds(double value, QChar positive, QChar negative)
{
    // Whole hundredths of a second first, so that rounding carries into the seconds and minutes.
    const qint64 hundredths = std::llround(std::fabs(value) * 360000.0);
    const qint64 degrees = hundredths / 360000;
    const qint64 minutes = hundredths / 6000 % 60;
    const double seconds = double(hundredths % 6000) / 100.0;
    return QStringLiteral("%1%2° %3' %4\"")
        .arg(value < 0 && hundredths > 0 ? negative : positive)
        .arg(degrees)
        .arg(minutes)
        .arg(seconds, 0, 'f', 2);
}

QByteArray writePln(const FlightPlan& plan, PlnLayout layout)
{
    if (layout == PlnLayout::Simulator)
        return writeSimulator(plan);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    writeOwn(xml, plan);
    xml.writeEndDocument();
    // The writer drops characters XML cannot hold (control characters) and flags it; such a file
    // would not give back the plan it was written from.
    return xml.hasError() ? QByteArray() : out;
}

bool readPln(const QByteArray& bytes, FlightPlan* plan, QString* error, ReadDetails* details)
{
    QXmlStreamReader xml(bytes);
    QStringList path; // the names of the open elements, outermost first
    std::optional<PendingWaypoint> pending;
    int waypointCount = 0;
    HeaderAirport departure;
    HeaderAirport destination;
    QString departurePosition; // where the flight starts: a runway number, a parking spot or a gate
    // MSFS 2024's "DepartureDetails", "ArrivalDetails" and "ApproachDetails": number and side.
    QHash<QString, QPair<QString, QString>> procedureRunways;
    std::optional<RouteEnd> firstInRoute;
    std::optional<RouteEnd> lastInRoute;
    QList<ReadDetails::Unplaced> unplaced;

    auto inside = [&](const char* name) { return path.contains(QLatin1String(name)); };
    // The element's whole text; its end tag is consumed with it.
    auto elementText = [&] {
        path.removeLast();
        return xml.readElementText(QXmlStreamReader::SkipChildElements);
    };

    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
            if (xml.name() != QLatin1String("ATCWaypoint") || !pending)
                continue;
            const PendingWaypoint done = *pending;
            pending.reset();
            lastInRoute = RouteEnd{done.id, done.icaoIdent, done.kind,
                                   runwayIdentOf(done.runwayNumber, done.runwayDesignator)};
            if (done.number == 1)
                firstInRoute = lastInRoute;
            FlightWaypoint wp;
            wp.ident = done.ident();
            wp.speed = done.speed;
            if (!done.hasPosition || done.position.trimmed().isEmpty()) {
                // Placed below from the header when it is one of its airports, else left for the
                // navigation data to place when the caller can; never kept at 0, 0.
                unplaced.append(
                    {int(plan->waypoints.size()), done.shownIdent(), done.kind, done.region, done.airport, false});
                wp.altitude = done.altitude.value_or(0.0);
                plan->waypoints.append(wp);
                continue;
            }
            const std::optional<Position> position = positionFrom(done.position);
            if (!position)
                return fail(error, badPosition(done.shownIdent(), done.position));
            wp.lat = position->lat;
            wp.lon = position->lon;
            wp.altitude = done.altitude.value_or(position->altitude);
            plan->waypoints.append(wp);
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        const QString parent = path.isEmpty() ? QString() : path.constLast();
        path.append(name);
        // Checked before anything of the element is kept: a plan is a few levels deep.
        if (path.size() > maxXmlDepth)
            return fail(error, FlightPlanFiles::tr("PLN 文件的元素嵌套超过 %1 层，不是飞行计划。").arg(maxXmlDepth));

        if (name == QLatin1String("ATCWaypoint")) {
            if (waypointCount >= maxPlanWaypoints)
                return fail(error,
                            FlightPlanFiles::tr("PLN 文件的航路点超过 %1 个，不是飞行计划。").arg(maxPlanWaypoints));
            pending = PendingWaypoint();
            pending->id = xml.attributes().value(QLatin1String("id")).toString();
            pending->number = ++waypointCount;
        } else if (pending) {
            if (name == QLatin1String("WorldPosition")) {
                pending->hasPosition = true;
                pending->position = elementText();
            } else if (name == QLatin1String("Altitude")) {
                pending->altitude = numberOrZero(elementText().trimmed());
            } else if (name == QLatin1String("Speed")) {
                pending->speed = wholeNumberOrZero(elementText().trimmed());
            } else if (name == QLatin1String("ATCWaypointType")) {
                pending->kind = elementText().trimmed();
            } else if (name == QLatin1String("ICAOIdent") && parent == QLatin1String("ICAO")) {
                pending->icaoIdent = elementText().trimmed();
            } else if (name == QLatin1String("ICAORegion") && parent == QLatin1String("ICAO")) {
                pending->region = elementText().trimmed();
            } else if (name == QLatin1String("ICAOAirport") && parent == QLatin1String("ICAO")) {
                pending->airport = elementText().trimmed();
            } else if (name == QLatin1String("RunwayNumberFP")) {
                pending->runwayNumber = elementText().trimmed();
            } else if (name == QLatin1String("RunwayDesignatorFP")) {
                pending->runwayDesignator = elementText().trimmed();
            }
        } else if (name == QLatin1String("FlightPlan")) {
            plan->name = xml.attributes().value(QLatin1String("Title")).toString();
        } else if (name == QLatin1String("Title") && parent == QLatin1String("FlightPlan.FlightPlan")) {
            plan->name = elementText().trimmed();
        } else if (name == QLatin1String("CruisingAlt") && parent == QLatin1String("FlightPlan.FlightPlan")) {
            // "2500.000" or "43000"; feet. Nothing a plan could fly at is left as no altitude.
            const std::optional<double> feet = finiteNumber(elementText().trimmed());
            if (feet && *feet >= 1 && *feet <= 100000) {
                plan->cruiseAltitude = int(std::lround(*feet));
                if (details)
                    details->hasCruiseAltitude = true;
            }
        } else if (name == QLatin1String("AirportIdent") && inside("Departure")) {
            plan->origin = elementText().trimmed();
        } else if (name == QLatin1String("AirportIdent") && inside("Destination")) {
            plan->destination = elementText().trimmed();
        } else if (name == QLatin1String("DepartureID")) {
            departure.ident = elementText().trimmed();
            plan->origin = departure.ident;
        } else if (name == QLatin1String("DestinationID")) {
            destination.ident = elementText().trimmed();
            plan->destination = destination.ident;
        } else if ((name == QLatin1String("RunwayNumberFP") || name == QLatin1String("RunwayDesignatorFP"))
                   && (parent == QLatin1String("DepartureDetails") || parent == QLatin1String("ArrivalDetails")
                       || parent == QLatin1String("ApproachDetails"))) {
            QPair<QString, QString>& runway = procedureRunways[parent];
            (name == QLatin1String("RunwayNumberFP") ? runway.first : runway.second) = elementText().trimmed();
        } else if (name == QLatin1String("DeparturePosition") && parent == QLatin1String("FlightPlan.FlightPlan")) {
            departurePosition = elementText().trimmed();
        } else if (name == QLatin1String("DepartureLLA")) {
            departure.position = elementText();
        } else if (name == QLatin1String("DestinationLLA")) {
            destination.position = elementText();
        }
    }
    if (xml.hasError()) {
        return fail(error, FlightPlanFiles::tr("PLN 文件无法读取（第 %1 行）：%2")
                               .arg(xml.lineNumber())
                               .arg(xml.errorString()));
    }

    // The header's airports are checked even where the route repeats them: a position there that
    // cannot be read is as wrong as one in the route. Where the route does not begin or end with
    // them and the header gives them no position (MSFS 2024 and the planners writing for it list
    // the fixes only), they become its ends for the navigation data to place; a plan of the two
    // airports alone is a direct flight as some planners save it.
    std::optional<FlightWaypoint> ends[2];
    const HeaderAirport* airports[2] = {&departure, &destination};
    for (int i = 0; i < 2; ++i) {
        const HeaderAirport* airport = airports[i];
        if (airport->ident.isEmpty())
            continue;
        FlightWaypoint wp;
        wp.ident = airport->ident;
        if (!airport->position.trimmed().isEmpty()) {
            const std::optional<Position> position = positionFrom(airport->position);
            if (!position)
                return fail(error, badPosition(airport->ident, airport->position));
            wp.lat = position->lat;
            wp.lon = position->lon;
            wp.altitude = position->altitude;
        } else if (!details) {
            // Without a position nobody here can place it; a route that already holds it is fine.
            wp.ident.clear();
        }
        if (!wp.ident.isEmpty())
            ends[i] = wp;
    }
    auto addEnd = [&](int i, bool atFront) {
        if (!ends[i])
            return;
        const bool placed = !airports[i]->position.trimmed().isEmpty();
        const int index = atFront ? 0 : int(plan->waypoints.size());
        if (atFront) {
            for (ReadDetails::Unplaced& u : unplaced)
                ++u.index;
        }
        plan->waypoints.insert(index, *ends[i]);
        if (!placed)
            unplaced.insert(atFront ? 0 : unplaced.size(),
                            {index, ends[i]->ident, QStringLiteral("Airport"), QString(), QString(), true});
    };
    if (plan->waypoints.isEmpty()) {
        if (ends[0] && ends[1]) {
            addEnd(0, true);
            addEnd(1, false);
        }
    } else {
        // Only an airport the header names without a position: files that give one (FSX,
        // Prepar3D, MSFS 2020, soaring tasks) list their route as it is to be flown, often
        // starting at the same field under another name.
        if (plan->waypoints.constFirst().ident != departure.ident && departure.position.trimmed().isEmpty())
            addEnd(0, true);
        if (plan->waypoints.constLast().ident != destination.ident && destination.position.trimmed().isEmpty())
            addEnd(1, false);
    }
    // Route airports written without a position (as some converters write them) stand where the
    // header puts them.
    for (qsizetype i = unplaced.size() - 1; i >= 0; --i) {
        const ReadDetails::Unplaced& u = unplaced.at(i);
        for (int end = 0; end < 2; ++end) {
            if (!ends[end] || airports[end]->position.trimmed().isEmpty() || u.ident != airports[end]->ident)
                continue;
            FlightWaypoint& wp = plan->waypoints[u.index];
            wp.lat = ends[end]->lat;
            wp.lon = ends[end]->lon;
            if (wp.altitude == 0)
                wp.altitude = ends[end]->altitude;
            unplaced.removeAt(i);
            break;
        }
    }
    if (!details) {
        for (const ReadDetails::Unplaced& u : unplaced) {
            if (!u.optional)
                return fail(error, badPosition(u.ident, QString()));
        }
    }
    if (plan->waypoints.size() > maxPlanWaypoints)
        return fail(error, FlightPlanFiles::tr("PLN 文件的航路点超过 %1 个，不是飞行计划。").arg(maxPlanWaypoints));

    // The runways, as the simulators write them: on the route's airport ends ("RunwayNumberFP" with
    // "RunwayDesignatorFP"), in MSFS 2024's procedure details (the approach's runway is the one
    // landed on), and for the departure also as the start position ("DeparturePosition"), which
    // names a runway by its number or else a parking spot or gate.
    auto detailsRunway = [&](const char* element) {
        const QPair<QString, QString> runway = procedureRunways.value(QLatin1String(element));
        return runwayIdentOf(runway.first, runway.second);
    };
    if (firstInRoute && firstInRoute->isAirport(departure.ident))
        plan->runwayOrigin = firstInRoute->runway;
    if (plan->runwayOrigin.isEmpty())
        plan->runwayOrigin = detailsRunway("DepartureDetails");
    if (plan->runwayOrigin.isEmpty())
        plan->runwayOrigin = runwayIdentOf(departurePosition, QString());
    if (waypointCount >= 2 && lastInRoute && lastInRoute->isAirport(destination.ident))
        plan->runwayDest = lastInRoute->runway;
    if (plan->runwayDest.isEmpty())
        plan->runwayDest = detailsRunway("ApproachDetails");
    if (plan->runwayDest.isEmpty())
        plan->runwayDest = detailsRunway("ArrivalDetails");

    markEnds(plan);
    if (details)
        details->unplaced = unplaced;
    return true;
}

} // namespace flightplanfiles
