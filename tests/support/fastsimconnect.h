#pragma once

#include "simtypes/simtype.h"

class ISimBackend;
class QObject;

// A back-end factory for SimBackendManager::setBackendFactory: the program's own back-ends, with
// SimConnect polling every 5 ms so that tests wait for its messages only briefly.
ISimBackend* fastSimConnectBackend(SimType type, QObject* parent);
