#pragma once

#include "navimport/textlines.h"
#include "navimport/xplaneformat.h"

#include <QByteArray>
#include <QByteArrayView>

// Reads the rows of an X-Plane airport file (apt.dat) one line at a time and hands what they
// describe to a sink. Rows belong to the airport of the last header line; the airport itself is
// handed over when the next header arrives or the file ends, because its position, runway count
// and name are only known by then. Text fields of the row records are views into the line and
// valid only during the sink's call; the airport's own texts are copies.
namespace xplane {

struct AptAirport
{
    QByteArray ident;
    QByteArray name;
    double lat = 0.0;
    double lon = 0.0;
    int elevation = 0;
    bool hasTower = false;
    int runwayCount = 0;
};

struct AptRunwayEnd
{
    QByteArrayView ident;
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0;
};

struct AptRunway
{
    AptRunwayEnd end1;
    AptRunwayEnd end2;
    int lengthFt = 0;
    int width = 0;
    QByteArrayView surface;
};

struct AptTaxiNode
{
    int nodeId = 0;
    double lat = 0.0;
    double lon = 0.0;
    QByteArrayView usage;
    QByteArrayView name;
};

struct AptTaxiEdge
{
    int fromNode = 0;
    int toNode = 0;
    QByteArrayView direction;
    QByteArrayView restriction;
    QByteArrayView name;
};

struct AptParking
{
    QByteArray name;
    QByteArrayView type;
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0;
};

struct AptFrequency
{
    int kindCode = 0;
    QByteArrayView type;
    double frequency = 0.0;
    QByteArray name;
};

class AptDatSink
{
public:
    virtual ~AptDatSink() = default;
    virtual void airport(const AptAirport& airport) = 0;
    virtual void runway(const AptAirport& airport, const AptRunway& runway) = 0;
    virtual void taxiNode(const AptAirport& airport, const AptTaxiNode& node) = 0;
    virtual void taxiEdge(const AptAirport& airport, const AptTaxiEdge& edge) = 0;
    virtual void parking(const AptAirport& airport, const AptParking& parking) = 0;
    // Called for every frequency row; the airport carries the position known at that row.
    virtual void frequency(const AptAirport& airport, const AptFrequency& frequency) = 0;
};

class AptDatReader
{
public:
    explicit AptDatReader(AptDatSink& sink);

    void readLine(QByteArrayView line);
    // Hands over the airport still being read.
    void finish();

    int airportsWritten() const { return m_airportsWritten; }

private:
    void header(const textlines::Fields& f);
    void landRunway(const textlines::Fields& f);
    void frequency(const textlines::Fields& f);
    void frequencyByRowCode(int code, const textlines::Fields& f);
    bool hasPosition() const;
    void setPosition(double lat, double lon);
    void setPadPosition(double lat, double lon);
    void rampStart(const textlines::Fields& f);
    void flushAirport();

    AptDatSink& m_sink;
    textlines::Fields m_fields;
    AptAirport m_airport;
    RampStartNamer m_rampNames;
    bool m_inAirport = false;
    // The position came from a helipad or water runway and gives way to any row that places the
    // airport itself.
    bool m_positionFromPad = false;
    int m_airportsWritten = 0;
};

} // namespace xplane
