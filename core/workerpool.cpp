#include "core/workerpool.h"

#include "platform/freedmemory.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

QThreadPool* makePool()
{
    auto* pool = new QThreadPool;
    pool->setObjectName(QStringLiteral("worker pool"));
    pool->setMaxThreadCount(2);
    pool->setExpiryTimeout(-1);
    // What is still running when the application object goes is waited for then, as Qt does for
    // its own pool.
    qAddPostRoutine([] { workerPool()->waitForDone(); });
    // Qt's own pool takes the raster engine's split fills, which the GUI thread waits for. Its
    // threads stay as well: left to expire, they are made again in the middle of a paint, and
    // making one maps a stack while the loads here map and unmap far larger blocks.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    return pool;
}

} // namespace

// Made on first use and never destroyed: a pool destroyed with the other statics would wait for
// its work after Qt has gone.
QThreadPool* workerPool()
{
    static QThreadPool* pool = makePool();
    return pool;
}

void releaseOnWorkerPool(std::function<void()> release)
{
    workerPool()->start([release = std::move(release)]() mutable {
        release();
        release = nullptr;
        platform::returnFreedMemory();
    });
}
