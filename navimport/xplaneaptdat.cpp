#include "navimport/xplaneaptdat.h"

#include <limits>

using namespace textlines;

namespace xplane {

namespace {
enum RowCode {
    AirportHeader = 1,
    TowerViewpoint = 14,
    StartupLocation = 15,
    SeaplaneHeader = 16,
    HeliportHeader = 17,
    LandRunway = 100,
    WaterRunway = 101,
    Helipad = 102,
    Frequency = 1055,
    TaxiNode = 1201,
    TaxiEdge = 1202,
    RampStart = 1300,
};
} // namespace

AptDatReader::AptDatReader(AptDatSink& sink)
    : m_sink(sink)
{
}

void AptDatReader::readLine(QByteArrayView line)
{
    line = trimmed(line);
    if (line.isEmpty() || line.front() == 'A' || line.front() == 'I')
        return;
    splitRuns(line, ' ', m_fields);
    const Fields& f = m_fields;
    const int code = toInt(f[0]);

    if (code == AirportHeader || code == SeaplaneHeader || code == HeliportHeader) {
        header(f);
        return;
    }
    // Rows before the first header, or after a header too short to name its airport, belong to
    // no airport and are not written.
    if (!m_inAirport || m_airport.ident.isEmpty())
        return;

    switch (code) {
    case TowerViewpoint:
        if (f.size() >= 3)
            setPosition(toDouble(f[1]), toDouble(f[2]));
        break;
    case StartupLocation:
        if (f.size() >= 3 && (m_airport.lat == 0.0 || m_positionFromPad))
            setPosition(toDouble(f[1]), toDouble(f[2]));
        break;
    case LandRunway:
        landRunway(f);
        break;
    case WaterRunway:
        // Seaplane bases often have nothing else to place them: the midpoint of the first one.
        if (f.size() >= 9 && !hasPosition())
            setPadPosition((toDouble(f[4]) + toDouble(f[7])) / 2.0, (toDouble(f[5]) + toDouble(f[8])) / 2.0);
        break;
    case Helipad:
        // Heliports likewise: the first helipad.
        if (f.size() >= 4 && !hasPosition())
            setPadPosition(toDouble(f[2]), toDouble(f[3]));
        break;
    case Frequency:
        if (f.size() >= 3)
            frequency(f);
        break;
    case TaxiNode:
        if (f.size() >= 5) {
            AptTaxiNode node;
            node.nodeId = toInt(f[4]);
            node.lat = toDouble(f[1]);
            node.lon = toDouble(f[2]);
            node.usage = f[3];
            node.name = f.size() > 5 ? f[5] : QByteArrayView();
            m_sink.taxiNode(m_airport, node);
        }
        break;
    case TaxiEdge:
        // Published files often leave the taxiway name out: the edge is still part of the network.
        if (f.size() >= 5) {
            AptTaxiEdge edge;
            edge.fromNode = toInt(f[1]);
            edge.toNode = toInt(f[2]);
            edge.direction = f[3];
            edge.restriction = f[4];
            edge.name = f.size() > 5 ? f[5] : QByteArrayView();
            m_sink.taxiEdge(m_airport, edge);
        }
        break;
    case RampStart:
        if (f.size() >= 4)
            rampStart(f);
        break;
    default:
        if (f.size() >= 2 && frequencyRowKind(code).kindCode != 0) {
            frequencyByRowCode(code, f);
            break;
        }
        // Pavement, lights, signs, metadata, ramp-start details (1301) and the end mark carry
        // nothing the database keeps.
        break;
    }
}

void AptDatReader::header(const Fields& f)
{
    flushAirport();
    m_inAirport = true;
    if (f.size() < 5)
        return;
    m_airport = AptAirport();
    m_airport.ident = f[4].toByteArray();
    m_airport.name = f.size() > 5 ? joined(f, 5) : m_airport.ident;
    m_airport.elevation = toInt(f[1]);
    bool ok = false;
    m_airport.hasTower = f[2].toInt(&ok, 10) == 1 && ok;
    m_positionFromPad = false;
    m_rampNames.reset();
}

void AptDatReader::landRunway(const Fields& f)
{
    if (f.size() >= 20) {
        AptRunway rwy;
        rwy.end1.ident = f[8];
        rwy.end1.lat = toDouble(f[9]);
        rwy.end1.lon = toDouble(f[10]);
        rwy.end2.ident = f[17];
        rwy.end2.lat = toDouble(f[18]);
        rwy.end2.lon = toDouble(f[19]);
        // An end that is no number gives the runway no length or heading, never one measured
        // from the 0 stored in its place.
        const auto measured = [](QByteArrayView field) {
            double value = 0.0;
            return readDouble(field, &value) ? value : std::numeric_limits<double>::quiet_NaN();
        };
        const RunwayGeometry g = runwayGeometry(measured(f[9]), measured(f[10]), measured(f[18]), measured(f[19]));
        rwy.end1.heading = g.heading1;
        rwy.end2.heading = g.heading2;
        rwy.lengthFt = g.lengthFt;
        rwy.width = truncatedInt(toDouble(f[1]));
        rwy.surface = f[2];
        m_sink.runway(m_airport, rwy);
        if (!hasPosition())
            setPosition((rwy.end1.lat + rwy.end2.lat) / 2.0, (rwy.end1.lon + rwy.end2.lon) / 2.0);
    }
    ++m_airport.runwayCount;
}

void AptDatReader::frequency(const Fields& f)
{
    // The published layout of 1055 is an approach frequency in kHz followed by its name; the
    // older form this reader also takes gives the frequency in MHz and an integer kind code.
    bool kindCodeGiven = false;
    const int kindCode = f[2].toInt(&kindCodeGiven, 10);
    if (!kindCodeGiven) {
        frequencyByRowCode(Frequency, f);
        return;
    }
    AptFrequency freq;
    freq.frequency = toDouble(f[1]);
    freq.kindCode = kindCode;
    freq.type = frequencyType(freq.kindCode);
    freq.name = joined(f, 3);
    m_sink.frequency(m_airport, freq);
}

void AptDatReader::frequencyByRowCode(int code, const Fields& f)
{
    const FrequencyRowKind kind = frequencyRowKind(code);
    AptFrequency freq;
    freq.frequency = toDouble(f[1]) / kind.unitsPerMHz;
    freq.kindCode = kind.kindCode;
    freq.type = frequencyType(freq.kindCode);
    freq.name = joined(f, 2);
    m_sink.frequency(m_airport, freq);
}

void AptDatReader::rampStart(const Fields& f)
{
    AptParking parking;
    parking.lat = toDouble(f[1]);
    parking.lon = toDouble(f[2]);
    parking.heading = toDouble(f[3]);
    const RampStartNamer::Result named = m_rampNames.name(f);
    parking.name = named.name;
    parking.type = named.type;
    m_sink.parking(m_airport, parking);
}

bool AptDatReader::hasPosition() const
{
    return !m_positionFromPad && (m_airport.lat != 0.0 || m_airport.lon != 0.0);
}

void AptDatReader::setPosition(double lat, double lon)
{
    m_airport.lat = lat;
    m_airport.lon = lon;
    m_positionFromPad = false;
}

void AptDatReader::setPadPosition(double lat, double lon)
{
    // Only the first pad or water runway places the airport; a tower, start-up location or land
    // runway read later still takes precedence.
    if (m_positionFromPad)
        return;
    m_airport.lat = lat;
    m_airport.lon = lon;
    m_positionFromPad = true;
}

void AptDatReader::flushAirport()
{
    if (m_inAirport && !m_airport.ident.isEmpty()) {
        m_sink.airport(m_airport);
        ++m_airportsWritten;
    }
}

void AptDatReader::finish()
{
    flushAirport();
    m_inAirport = false;
    m_positionFromPad = false;
    m_airport = AptAirport();
}

} // namespace xplane
