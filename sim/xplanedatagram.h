#pragma once

#include "simtypes/aircraftdata.h"

#include <QByteArray>
#include <QtNumeric>
#include <QString>
#include <QtGlobal>

#include <cstring>

// X-Plane's UDP packets, built and read without any socket so that every byte can be checked on
// its own. All numbers are little-endian; the four-letter tags are ASCII.

constexpr int XPlaneTextBytes = 8;

// What X-Plane 11 and 12 publish under the same name with different meanings, kept as received
// until a reply is complete (the version may come after them in the same reply). NaN: not received.
struct XPlaneVersioned
{
    double internalVersion = qQNaN(); // sim/version/xplane_internal_version: 120105 is 12.01b5
    double engineTypeCode = qQNaN();  // acf_en_type[0], numbered differently by 11 and 12
    double windSpeed = qQNaN();       // knots in 11, m/s in 12
};

// The major version of an internal version number (115501 → 11), or 0 for a value that is none.
int xplaneMajorVersion(double internalVersion);

// Fills the record's version-dependent fields from what arrived, read as `majorVersion` means it.
void applyVersioned(const XPlaneVersioned& versioned, int majorVersion, AircraftData& aircraft);

// Where the subscribed values go: the aircraft record and what the back-end keeps beside it for
// the fuel configuration (capacity, tank ratios and which ratios arrived), the payload stations
// and ground handling.
struct XPlaneReceived
{
    AircraftData& aircraft;
    double (&tankQuantities)[9]; // kilograms per tank, as X-Plane publishes them
    float (&localState)[8];      // local x, y, z, ground speed, heading, velocity x, y, z
    double& fuelCapacity;        // pounds
    double (&tankRatios)[9];
    quint32& ratioMask;          // bit n: the ratio of tank n arrived
    bool& fuelConfigSent;
    char (&icao)[XPlaneTextBytes];       // the type designator's first bytes
    char (&tailNumber)[XPlaneTextBytes]; // the tail number's first bytes
    XPlaneVersioned& versioned;
    double (&stationMaxima)[9]; // kilograms per payload station; 0 where the aircraft has none
    quint32& stationMask;       // bit n: the maximum of station n arrived
    double& payload;            // kilograms on board (m_fixed, the stations' sum); NaN until it arrived
    double (&stationWeights)[9]; // kilograms per payload station (X-Plane 12)
    quint32& stationWeightMask; // bit n: the weight of station n arrived
};

struct XPlaneDataref
{
    qint32 index;      // the number X-Plane echoes in its RREF replies
    const char* path;
    // Puts a received value where it belongs, converted to the record's unit; null for datarefs
    // that are subscribed but carry nothing the program uses.
    void (*store)(XPlaneReceived& into, float value);
};

// The datarefs the back-end subscribes to, in the order they are sent.
constexpr int XPlaneDatarefCount = 126;
extern const XPlaneDataref s_datarefs[XPlaneDatarefCount];
// What only X-Plane 12 publishes, subscribed besides once the simulator has said it is 12: the
// payload stations' maxima and weights.
constexpr int XPlane12DatarefCount = 18;
extern const XPlaneDataref s_xplane12Datarefs[XPlane12DatarefCount];
// The row whose index X-Plane echoed, or null for an index nobody subscribed to.
const XPlaneDataref* xplaneDatarefFor(quint32 index);

constexpr int RrefRequestSize = 413;
constexpr int DrefPacketSize = 509;
constexpr int CmndPacketSize = 255;
constexpr int PrelPacketSize = 69;
constexpr int PosiPacketSize = 45;

// "RREF" subscription: frequency (per second) and index, then the path in a 400-byte field whose
// last byte always stays 0.
QByteArray buildRrefRequest(qint32 index, const char* path, qint32 frequency);
// "DREF" write: value, then the UTF-8 path zero-filled or cut to 500 bytes.
QByteArray buildDrefPacket(const QString& path, float value);
// "CMND": the UTF-8 command path zero-filled or cut to 250 bytes.
QByteArray buildCmndPacket(const QString& command);
// "PREL" with start type 6 (reposition at a position in flight or on the ground).
QByteArray buildPrelPacket(double latitude, double longitude, double altitudeMetres, double heading);
// "POSI": three 64-bit and three 32-bit numbers.
QByteArray buildPosiPacket(double a, double b, double c, double d, double e, double f);

// Length of an RREF reply's header: 5 when byte 4 is a separator (0, 'O' or ','), else 4.
// Returns 0 for a datagram that is not an RREF reply (4 bytes or shorter, or another tag).
int rrefHeaderLength(const char* data, int size);

// Calls apply(index, value) for every whole 8-byte record of an RREF reply, in order; trailing
// bytes are ignored. Returns false (and calls nothing) when the datagram is not an RREF reply.
template<typename Apply>
bool decodeRrefReply(const char* data, int size, Apply&& apply)
{
    const int header = rrefHeaderLength(data, size);
    if (header == 0)
        return false;
    const int records = (size - header) / 8;
    const uchar* p = reinterpret_cast<const uchar*>(data) + header;
    for (int i = 0; i < records; ++i, p += 8) {
        const quint32 index = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16
            | quint32(p[3]) << 24;
        const quint32 bits = quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16
            | quint32(p[7]) << 24;
        float value;
        static_assert(sizeof(value) == sizeof(bits), "IEEE single expected");
        memcpy(&value, &bits, sizeof(value));
        apply(index, value);
    }
    return true;
}
