#pragma once

#include "support/fakesimconnect.h"

// Airports for the scripted MSFS 2024 simulator (FakeFacilitySimulator) shared by the import and
// diagram tests.
namespace msfs2024airports {

// An airport with one runway through its reference point and no ground layout.
FakeFacilitySimulator::Airport airport(const QByteArray& ident, double lat, double lon);
// The airport with a small ground layout: two taxi points joined by one path and a parking.
FakeFacilitySimulator::Airport withTaxiLayout(FakeFacilitySimulator::Airport airport);

} // namespace msfs2024airports
