/*
 * Each new connection gets its own byte buffer; once a whole request has gathered there it is
 * parsed, recorded and matched to a scripted reply by path. The reply is then written at once, or
 * parked in m_held until releaseHeld() writes it. Everything is driven by socket and timer
 * signals, so the event loop of the server's thread must run for a client to get an answer. The
 * reply is picked when the request is complete, so setReply() has to come before that.
 */
#include "support/localhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

QList<QPair<QString, QString>> LocalHttpServer::Request::queryItems() const
{
    // Percent codes are resolved: "a=b%20c" gives the pair "a", "b c". A "+" stays a plus sign.
    QUrlQuery q;
    q.setQuery(QString::fromLatin1(query));
    return q.queryItems(QUrl::FullyDecoded);
}

LocalHttpServer::Reply LocalHttpServer::Reply::redirect(int status, const QByteArray& location)
{
    Reply r;
    r.status = status;
    r.body.clear();
    r.headers.append({"Location", location});
    return r;
}

LocalHttpServer::LocalHttpServer(QObject* parent)
    : LocalHttpServer(QHostAddress(QHostAddress::LocalHost), 0, parent)
{
}

LocalHttpServer::LocalHttpServer(const QHostAddress& address, quint16 port, QObject* parent)
    : QObject(parent)
{
    m_default.status = 404;
    m_default.body = "{}";
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
    m_server.listen(address, port);
}

LocalHttpServer::~LocalHttpServer()
{
    m_server.close();
}

QUrl LocalHttpServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_server.serverAddress().toString());
    // The port actually bound, so a server created with port 0 still yields a usable address.
    url.setPort(m_server.serverPort());
    return url;
}

void LocalHttpServer::setReply(const QByteArray& path, const Reply& reply)
{
    m_replies.insert(path, reply);
}

void LocalHttpServer::setReply(const QByteArray& path, const QByteArray& body, int status)
{
    Reply r;
    r.body = body;
    r.status = status;
    m_replies.insert(path, r);
}

void LocalHttpServer::releaseHeld()
{
    // The list is copied and emptied first, so each entry is handled once. Stalled replies leave
    // the list unanswered, and a client that has gone shows as a null socket. Holding stays
    // switched on: later requests are parked again until setHolding(false).
    const QList<Pending> held = m_held;
    m_held.clear();
    for (const Pending& p : held) {
        if (p.socket && !p.reply.stall)
            answer(p.socket, p.reply);
    }
}

int LocalHttpServer::heldCount() const
{
    return int(m_held.size());
}

QList<LocalHttpServer::Request> LocalHttpServer::requestsTo(const QByteArray& path) const
{
    QList<Request> result;
    for (const Request& r : m_requests) {
        // A request for "/a%20b" is found under both "/a b" and "/a%20b".
        if (QUrl::fromPercentEncoding(r.path).toUtf8() == path || r.path == path)
            result.append(r);
    }
    return result;
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The socket starts as a child of m_server; from here this object owns it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffers are keyed by pointer, so an entry left behind could be taken up by a
            // later socket at the same address.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// One request per connection is enough: every answer closes the connection.
void LocalHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = int(buffer.indexOf("\r\n\r\n"));
    // A request may arrive in pieces. Returning keeps the bytes, and the next readyRead parses
    // again from the start.
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = int(lines.at(i).indexOf(':'));
        // The split at line feeds leaves a carriage return that trimmed() removes. Of repeated
        // headers the last one counts.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // With the header end at 50 and a body of 10, 64 bytes are needed: the blank line's 4 count
    // too.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    const int question = int(request.target.indexOf('?'));
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    m_requests.append(request);

    const QByteArray decodedPath = QUrl::fromPercentEncoding(request.path).toUtf8();
    // The decoded path is tried first, then the path as sent, then the default reply.
    const Reply reply = m_replies.value(decodedPath, m_replies.value(request.path, m_default));
    if (m_holding || reply.stall)
        m_held.append({QPointer<QTcpSocket>(socket), reply});
    else
        answer(socket, reply);
    // Emitted after the request was recorded, so a slot already finds it in requests().
    Q_EMIT requestReceived();
}

void LocalHttpServer::answer(QTcpSocket* socket, const Reply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    if (!reply.omitLength) {
        // A declared length of 0 counts as set. With 100 declared and a 5-byte body, the client is
        // left waiting for 95 bytes that do not come.
        const qint64 length = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    for (const auto& header : reply.headers)
        out += header.first + ": " + header.second + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (reply.trickleMs > 0) {
        socket->write(out);
        trickle(socket, reply);
        return;
    }
    out += reply.body;
    socket->write(out);
    // disconnectFromHost() still sends what is waiting to be written before it closes.
    if (!reply.keepOpen)
        socket->disconnectFromHost();
}

// One byte per interval; the timer goes with the socket when the client gives up.
void LocalHttpServer::trickle(QTcpSocket* socket, const Reply& reply)
{
    auto* timer = new QTimer(socket);
    // Shared because the lambda is not mutable: it could not advance a plain counter it had
    // captured.
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, reply, sent] {
        if (*sent < reply.body.size()) {
            socket->write(reply.body.mid(*sent, 1));
            ++*sent;
            return;
        }
        // The end is noticed one tick after the last byte: 3 bytes at 10 ms go out at 10, 20 and
        // 30 ms, and the connection closes at 40 ms.
        timer->stop();
        if (!reply.keepOpen)
            socket->disconnectFromHost();
    });
    timer->start(reply.trickleMs);
}
