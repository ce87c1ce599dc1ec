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
