#include "support/heldthreadpool.h"

#include <QThreadPool>

HeldThreadPool::HeldThreadPool(QThreadPool* pool)
    : m_pool(pool)
    , m_threads(pool->maxThreadCount())
{
    QSemaphore started;
    for (int i = 0; i < m_threads; ++i) {
        m_pool->start([this, &started] {
            started.release();
            m_hold.acquire();
        });
    }
    // Every thread is taken before the caller goes on, so nothing queued afterwards runs there.
    started.acquire(m_threads);
}

HeldThreadPool::~HeldThreadPool()
{
    release();
}

void HeldThreadPool::release()
{
    m_hold.release(m_threads);
    m_threads = 0;
    m_pool->waitForDone();
}
