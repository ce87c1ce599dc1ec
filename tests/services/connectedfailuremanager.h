#pragma once

#include "services/failuremanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/recordingsimbackend.h"

// A failure manager whose dispatcher holds a recording back-end whose link is up.
struct ConnectedFailureManager
{
    explicit ConnectedFailureManager(SimType type = MSFS2020)
        : backend(type)
    {
        backend.up = true;
        dispatcher.setLocalBackend(&backend);
        manager.setDispatcher(&dispatcher);
    }

    RecordingSimBackend backend;
    SimOperationDispatcher dispatcher;
    FailureManager manager;
};
