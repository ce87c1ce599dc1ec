#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 standing in for a web service. It records every request and
// answers with the reply scripted for its path (404 otherwise). Replies can be held back and
// released later, or stalled for good, to test what a client does with late or missing answers;
// they can redirect, declare a length they do not send, trickle their body or leave the
// connection open, to test how a client bounds what it accepts.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray path;   // target without the query, still encoded
        QByteArray query;  // encoded, without "?"
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        // Decoded query items in the order sent.
        QList<QPair<QString, QString>> queryItems() const;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool stall = false; // never answered
        QList<QPair<QByteArray, QByteArray>> headers; // further header lines, e.g. "Location"
        qint64 declaredLength = -1; // the Content-Length sent, when not the body's size
        bool omitLength = false;    // no Content-Length: the body runs until the connection ends
        bool keepOpen = false;      // the connection stays open after the body
        int trickleMs = 0;          // the body goes one byte per interval instead of at once

        // A redirect with the given status (301, 302, 303, 307, 308) to `location`.
        static Reply redirect(int status, const QByteArray& location);
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    // Listens on the given loopback address and port (0 for a free one), so several servers can
    // stand for several hosts of one service; isListening() tells whether the address was free.
    LocalHttpServer(const QHostAddress& address, quint16 port, QObject* parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    QUrl baseUrl() const;
    quint16 port() const { return m_server.serverPort(); }
    QString baseAddress() const { return baseUrl().toString(); }

    // The reply for requests whose decoded path equals `path`.
    void setReply(const QByteArray& path, const Reply& reply);
    void setReply(const QByteArray& path, const QByteArray& body, int status = 200);
    void setDefaultReply(const Reply& reply) { m_default = reply; }
    // While holding, requests are recorded but not answered until releaseHeld().
    void setHolding(bool hold) { m_holding = hold; }
    void releaseHeld();
    int heldCount() const;

    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived();

private:
    struct Pending
    {
        QPointer<QTcpSocket> socket;
        Reply reply;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Reply& reply);
    void trickle(QTcpSocket* socket, const Reply& reply);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QMap<QByteArray, Reply> m_replies;
    Reply m_default;
    bool m_holding = false;
    QList<Pending> m_held;
    QList<Request> m_requests;
};
