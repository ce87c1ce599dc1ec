#pragma once

#include "map/onlineaircraft.h"
#include "online/vatsimservice.h"

#include <QList>

// The map's record of each online pilot, in feed order; the flight plan's aircraft is the type.
QList<OnlineAircraft> onlineTrafficFrom(const QList<VatsimPilot>& pilots);
