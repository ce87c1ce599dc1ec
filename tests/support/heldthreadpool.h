#pragma once

#include <QSemaphore>

class QThreadPool;

// Holds every thread of a thread pool until released (or destroyed), as long paints or another
// part of the program misusing that pool would. Work queued there meanwhile waits; work that
// belongs elsewhere still ends. Holding Qt's global pool blocks the raster engine's large fills,
// so widget tests hold the program's own pool instead and look for what ran on Qt's.
class HeldThreadPool
{
public:
    explicit HeldThreadPool(QThreadPool* pool);
    ~HeldThreadPool();

    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    // Lets the threads go and waits until the pool's queued work has ended.
    void release();

private:
    QThreadPool* m_pool;
    QSemaphore m_hold;
    int m_threads = 0;
};
