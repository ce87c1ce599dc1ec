/*
 * Runs an HTTP server on a worker thread by sending lambdas to a context object living there. Each
 * call blocks until its lambda has finished, so the address can later be read without a lock.
 * Calling from the worker itself would deadlock.
 */
#include "support/threadedhttpserver.h"

ThreadedHttpServer::ThreadedHttpServer()
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("ThreadedHttpServer"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_server = new LocalHttpServer;
            m_baseAddress = m_server->baseAddress();
        },
        Qt::BlockingQueuedConnection);
}

ThreadedHttpServer::~ThreadedHttpServer()
{
    // The server has to be deleted before quit(): once the event loop has ended, nothing would run
    // this lambda and the blocking call would never return.
    QMetaObject::invokeMethod(m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context; // its thread has ended

}

void ThreadedHttpServer::setReply(const QByteArray& path, const LocalHttpServer::Reply& reply)
{
    QMetaObject::invokeMethod(
        m_context, [this, path, reply] { m_server->setReply(path, reply); }, Qt::BlockingQueuedConnection);
}
