/*
 * Keeps one optional process-wide tile endpoint and hands out a copy of it, or of the built-in one
 * when none is installed.
 */
#include "platform/tileendpoint.h"

#include <optional>

namespace platform {

namespace {

std::optional<TileEndpoint>& installed()
{
    static std::optional<TileEndpoint> endpoint;
    return endpoint;
}

} // namespace

TileEndpoint TileEndpoint::standard()
{
    // requestDeadlineMs is not set here and keeps the 30000 of its declaration.
    TileEndpoint e;
    e.scheme = QStringLiteral("https");
    e.streetHost = QStringLiteral("webrd0%1.is.autonavi.com");
    e.satelliteHost = QStringLiteral("webst0%1.is.autonavi.com");
    e.transferTimeoutMs = 15000;
    return e;
}

TileEndpoint TileEndpoint::current()
{
    return installed() ? *installed() : standard();
}

void TileEndpoint::install(const TileEndpoint& endpoint)
{
    installed() = endpoint;
}

void TileEndpoint::reset()
{
    installed().reset();
}

} // namespace platform
