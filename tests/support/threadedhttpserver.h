#pragma once

#include "support/localhttpserver.h"

#include <QByteArray>
#include <QString>
#include <QThread>

// A LocalHttpServer on a thread of its own: it answers while the test's thread is held (waiting
// without turning its event loop), so a test can show that a client needs nothing of that thread.
class ThreadedHttpServer
{
public:
    ThreadedHttpServer();
    ~ThreadedHttpServer();

    ThreadedHttpServer(const ThreadedHttpServer&) = delete;
    ThreadedHttpServer& operator=(const ThreadedHttpServer&) = delete;

    QString baseAddress() const { return m_baseAddress; }
    // Returns once the server has taken the reply.
    void setReply(const QByteArray& path, const LocalHttpServer::Reply& reply);

private:
    QThread m_thread;
    QObject* m_context = nullptr;        // lives on m_thread
    LocalHttpServer* m_server = nullptr; // made and destroyed on m_thread
    QString m_baseAddress;
};
