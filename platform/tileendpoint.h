#pragma once

#include <QString>

namespace platform {

// Where the map tiles come from: the scheme, the street and satellite host templates (each with
// "%1" for the server number 1 to 4) and how long one transfer may take. The program talks to
// the public tile service; tests install an endpoint on loopback with a short time-out.
struct TileEndpoint
{
    QString scheme;
    QString streetHost;
    QString satelliteHost;
    int transferTimeoutMs = 0;
    // The whole of one request, however slowly its bytes come: each byte restarts the transfer
    // time-out, so a server that trickles would otherwise hold a request open for ever.
    int requestDeadlineMs = 30000;

    // https, the public hosts, 15 s without data, 30 s in all.
    static TileEndpoint standard();
    // The installed endpoint, else the standard one. Read by each tile downloader when it is made.
    static TileEndpoint current();
    // Replaces the endpoint for downloaders made afterwards; reset() brings back the standard one.
    static void install(const TileEndpoint& endpoint);
    static void reset();
};

} // namespace platform
