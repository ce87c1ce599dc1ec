#include "flightplan/flightplanfiles.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace flightplanfiles {

namespace {

QString hemisphereValue(double value, QChar positive, QChar negative)
{
    return (value >= 0 ? positive : negative) + QString::number(std::fabs(value), 'f', 6);
}

// Reads on to the end tag `name`, or to the end of the document or the reader's first error,
// calling `onStart` at each start element in between.
template <typename OnStart>
void scanTo(QXmlStreamReader& xml, QLatin1String name, OnStart onStart)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == name)
            return;
        if (xml.isStartElement())
            onStart(xml.name());
    }
}

// An entry's fields are split at blanks, so an ident must stay one non-empty token.
QString fmsField(const QString& ident)
{
    QString field = ident;
    for (QChar& c : field) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return field.isEmpty() ? QStringLiteral("_") : field;
}

void markEnds(FlightPlan* plan)
{
    if (plan->waypoints.isEmpty())
        return;
    plan->waypoints.first().type = FlightWaypoint::Origin;
    plan->waypoints.last().type = FlightWaypoint::Destination;
}

} // namespace

QString nextText(QXmlStreamReader& xml)
{
    xml.readNext();
    return xml.isCharacters() ? xml.text().toString() : QString();
}

double numberOrZero(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

int truncatedOrZero(double value)
{
    if (!std::isfinite(value) || value >= double(std::numeric_limits<int>::max()) + 1.0
        || value <= double(std::numeric_limits<int>::min()) - 1.0)
        return 0;
    return int(value);
}

int wholeNumberOrZero(QStringView text)
{
    return truncatedOrZero(numberOrZero(text));
}

double coordinateFromPart(QStringView part, QChar positive, QChar negative)
{
    if (part.startsWith(positive))
        return numberOrZero(part.mid(1));
    if (part.startsWith(negative))
        return -numberOrZero(part.mid(1));
    return numberOrZero(part);
}

QByteArray writePln(const FlightPlan& plan)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("FlightPlan"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeAttribute(QStringLiteral("Title"),
                       plan.name.isEmpty() ? QStringLiteral("%1-%2").arg(plan.origin, plan.destination) : plan.name);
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
    xml.writeEndDocument();
    // The writer drops characters XML cannot hold (control characters) and flags it; such a file
    // would not give back the plan it was written from.
    return xml.hasError() ? QByteArray() : out;
}

bool readPln(const QByteArray& bytes, FlightPlan* plan)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("FlightPlan")) {
            plan->name = xml.attributes().value(QLatin1String("Title")).toString();
        } else if (name == QLatin1String("Departure") || name == QLatin1String("Destination")) {
            QString& airport = name == QLatin1String("Departure") ? plan->origin : plan->destination;
            const QLatin1String end(name == QLatin1String("Departure") ? "Departure" : "Destination");
            scanTo(xml, end, [&](QStringView inner) {
                if (inner == QLatin1String("AirportIdent"))
                    airport = nextText(xml).trimmed();
            });
        } else if (name == QLatin1String("ATCWaypoint")) {
            FlightWaypoint wp;
            wp.ident = xml.attributes().value(QLatin1String("id")).toString();
            scanTo(xml, QLatin1String("ATCWaypoint"), [&](QStringView inner) {
                if (inner == QLatin1String("WorldPosition")) {
                    const QStringList parts = nextText(xml).trimmed().split(QLatin1Char(','));
                    if (parts.size() >= 2) {
                        wp.lat = coordinateFromPart(parts.at(0), QLatin1Char('N'), QLatin1Char('S'));
                        wp.lon = coordinateFromPart(parts.at(1), QLatin1Char('E'), QLatin1Char('W'));
                    }
                } else if (inner == QLatin1String("Altitude")) {
                    wp.altitude = numberOrZero(nextText(xml));
                } else if (inner == QLatin1String("Speed")) {
                    wp.speed = wholeNumberOrZero(nextText(xml));
                }
            });
            plan->waypoints.append(wp);
        }
    }
    markEnds(plan);
    return !xml.hasError();
}

QByteArray writeFms(const FlightPlan& plan)
{
    QString out = QStringLiteral("I\n3 version\n1\n%1\n").arg(plan.waypoints.size());
    for (const FlightWaypoint& wp : plan.waypoints) {
        const bool airport = wp.type == FlightWaypoint::Origin || wp.type == FlightWaypoint::Destination;
        out += QStringLiteral("%1 %2 0.000000 %3 %4\n")
                   .arg(airport ? 1 : 11)
                   .arg(fmsField(wp.ident), QString::number(wp.lat, 'f', 6), QString::number(wp.lon, 'f', 6));
    }
    for (int i = 0; i < 4; ++i)
        out += QStringLiteral("0 ---- 0 0.000000 0.000000\n");
    return out.toUtf8();
}

void readFms(const QByteArray& bytes, FlightPlan* plan)
{
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Only the header line "I" is skipped: idents such as IGOGO begin with the same letter.
        if (line.isEmpty() || line == QLatin1String("I"))
            continue;
        const QList<QStringView> fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        FlightWaypoint wp;
        if (fields.size() <= 4) {
            wp.ident = fields.at(0).toString();
            wp.lat = numberOrZero(fields.at(1));
            wp.lon = numberOrZero(fields.at(2));
        } else {
            if (fields.at(1) == QLatin1String("----"))
                continue;
            wp.ident = fields.at(1).toString();
            wp.altitude = numberOrZero(fields.at(2));
            wp.lat = numberOrZero(fields.at(3));
            wp.lon = numberOrZero(fields.at(4));
        }
        plan->waypoints.append(wp);
    }
    markEnds(plan);
    if (!plan->waypoints.isEmpty()) {
        plan->origin = plan->waypoints.constFirst().ident;
        plan->destination = plan->waypoints.constLast().ident;
    }
}

} // namespace flightplanfiles
