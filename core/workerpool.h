#pragma once

#include <functional>

class QThreadPool;

// The program's own thread pool for long work in the background: navigation-database loads, the
// release of data they replace and the route graph's preparation and release. Qt's global pool is
// left to Qt: the raster paint engine splits large fills over it and waits for the parts on the
// GUI thread, so a load queued there would stall every such paint until the load ends.
//
// Two threads, kept for the program's life: work here is long and rare, and the same few threads
// keep the C library's per-thread memory arenas few (each thread that frees large data keeps it in
// its own arena).
QThreadPool* workerPool();

// Runs `release` (which frees a large structure) on the worker pool and then gives the freed
// memory back to the system (platform::returnFreedMemory), so the process shrinks back after a
// reload instead of keeping the old data's pages.
void releaseOnWorkerPool(std::function<void()> release);
