#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QJsonObject;

// One online pilot of the network data feed; every field stays zero or empty when the feed
// leaves it out or sends it in a form that cannot be read.
struct VatsimPilot
{
    int cid = 0;
    QString callsign;
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double altitude = 0.0;  // feet
    int heading = 0;        // degrees
    int groundspeed = 0;    // knots
    QString departure;
    QString arrival;
    QString aircraft;
    QString route;
    int transponder = 0; // the code as a number: the feed sends it as text ("2000")

    static VatsimPilot fromJson(const QJsonObject& object);
};

// One online air traffic controller of the feed, read as leniently as a pilot.
struct VatsimController
{
    int cid = 0;
    QString callsign;
    QString frequency;
    double latitude = 0.0;
    double longitude = 0.0;
    int visual_range = 0;
    QString facility; // the feed sends a number ("4"), older layouts a text

    static VatsimController fromJson(const QJsonObject& object);
};

// Reading a whole feed document within fixed bounds. The reply may be as large as the download
// bound allows; the document is walked byte by byte, only pilot and controller objects become
// JSON objects, and at most MaxEntries of each are read, so a reply of millions of tiny array
// elements costs a scan, not gigabytes. Pure: runs on any thread.
namespace vatsimfeed {

constexpr int MaxEntries = 50000;
// The service's own error text is cut to this many characters for the page.
constexpr int MaxErrorLength = 200;

struct Feed
{
    QList<VatsimPilot> pilots;
    QList<VatsimController> controllers;
    // Whether the document held each list as an array; the service answers an error without them.
    bool hasPilots = false;
    bool hasControllers = false;
    // An "error" member, and its text when it is one.
    bool hasError = false;
    QString error;

    // The answer is the data feed: both lists there, no error.
    bool isFeed() const { return hasPilots && hasControllers && !hasError; }
};

// False when the bytes are not one well-formed JSON document. A document that is not an object,
// or arrays that are missing or of another type, give empty lists and isFeed() false; elements
// that are not objects are passed over.
bool parse(const QByteArray& bytes, Feed* feed);

} // namespace vatsimfeed
