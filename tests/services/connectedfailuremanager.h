#pragma once

#include "services/failuremanager.h"
#include "support/recordingsimbackend.h"

// A failure manager that has been handed a recording back-end whose link is up.
struct ConnectedFailureManager
{
    explicit ConnectedFailureManager(SimType type = MSFS2020)
        : backend(type)
    {
        backend.up = true;
        manager.setBackend(&backend);
    }

    RecordingSimBackend backend;
    FailureManager manager;
};
