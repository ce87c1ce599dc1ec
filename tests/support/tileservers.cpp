/*
 * Runs four local HTTP servers that share a port number but not an address, and treats them as one
 * when setting replies and counting requests. The constructor either gets all four listening or
 * gives up after five tries, so a test checks isListening() first. After that, endpoint() supplies
 * the addresses for the code under test.
 */
#include "support/tileservers.h"

#include <QBuffer>
#include <QImage>

TileServers::TileServers()
{
    // The first server picks a free port; the others take the same one on their own address.
    // Another program may hold that port on one of the other addresses, so a few ports are tried.
    for (int attempt = 0; attempt < 5 && !isListening(); ++attempt) {
        // Drops the servers of a failed attempt, which frees their ports and keeps the list at
        // four entries.
        servers.clear();
        servers.push_back(std::make_unique<LocalHttpServer>(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const quint16 port = servers.front()->port();
        for (int n = 2; n <= 4; ++n)
            servers.push_back(std::make_unique<LocalHttpServer>(QHostAddress(QStringLiteral("127.0.0.%1").arg(n)), port));
    }
}

bool TileServers::isListening() const
{
    // An empty list counts as not listening, which is what lets the constructor's loop start.
    if (servers.size() != 4)
        return false;
    for (const auto& s : servers) {
        if (!s->isListening())
            return false;
    }
    return true;
}

quint16 TileServers::port() const
{
    return servers.empty() ? 0 : servers.front()->port();
}

platform::TileEndpoint TileServers::endpoint(int timeoutMs) const
{
    platform::TileEndpoint e;
    e.scheme = QStringLiteral("http");
    // The %1 stays in the text for the server number to be filled in later. With port 8080 the
    // result is "127.0.0.%1:8080"; adding the port with arg() would use up the %1 instead.
    e.streetHost = QStringLiteral("127.0.0.%1:") + QString::number(port());
    e.satelliteHost = e.streetHost;
    e.transferTimeoutMs = timeoutMs;
    return e;
}

void TileServers::setReply(const LocalHttpServer::Reply& reply)
{
    for (const auto& s : servers)
        s->setReply(tilePath, reply);
}

void TileServers::setTile(const QByteArray& png)
{
    LocalHttpServer::Reply reply;
    reply.body = png;
    reply.contentType = "image/png";
    setReply(reply);
}

int TileServers::requestCount() const
{
    int count = 0;
    for (const auto& s : servers)
        count += int(s->requestsTo(tilePath).size());
    return count;
}

void TileServers::clearRequests()
{
    for (const auto& s : servers)
        s->clearRequests();
}

QByteArray TileServers::png(const QColor& colour, int size)
{
    return png(colour, size, size);
}

QByteArray TileServers::png(const QColor& colour, int width, int height)
{
    // This format has no alpha channel, so the PNG comes out opaque whatever alpha the colour has.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
