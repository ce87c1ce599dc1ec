#pragma once

#include "platform/tileendpoint.h"
#include "support/localhttpserver.h"

#include <QByteArray>
#include <QColor>

#include <memory>
#include <vector>

// Four loopback stand-ins for the numbered tile servers: server n listens on 127.0.0.n, all on one
// port, so the host template "127.0.0.%1:<port>" reaches server n for server number n.
struct TileServers
{
    static inline const QByteArray tilePath = "/appmaptile";

    std::vector<std::unique_ptr<LocalHttpServer>> servers; // [0] is server number 1

    TileServers();
    bool isListening() const;
    quint16 port() const;
    LocalHttpServer& server(int number) { return *servers.at(size_t(number - 1)); }

    // http on loopback with the given transfer time-out.
    platform::TileEndpoint endpoint(int timeoutMs = 3000) const;
    // Every server answers the tile path with this reply.
    void setReply(const LocalHttpServer::Reply& reply);
    void setTile(const QByteArray& png);
    // Requests of all four servers to the tile path.
    int requestCount() const;
    void clearRequests();

    // A PNG of one colour.
    static QByteArray png(const QColor& colour, int size = 256);
    static QByteArray png(const QColor& colour, int width, int height);
};
