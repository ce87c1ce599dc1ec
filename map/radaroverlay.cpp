/*
 * Passes on the traffic registry's records and stores visibility and range; attach and the setShow
 * methods do nothing.
 */
#include "map/radaroverlay.h"

#include "simtypes/trafficregistry.h"

RadarOverlay::RadarOverlay(QObject* parent)
    : QObject(parent)
{
}

QMap<QString, RemoteAircraft> RadarOverlay::aircraftMap() const
{
    // The QPointer turns null when the registry is destroyed, which then yields an empty map.
    return m_traffic ? m_traffic->byAgent() : QMap<QString, RemoteAircraft>();
}

void RadarOverlay::setVisible(bool on)
{
    visible = on;
}

void RadarOverlay::setRangeNm(double nm)
{
    range = nm;
}

void RadarOverlay::attach(void*)
{
}

void RadarOverlay::setShowLabels(bool)
{
}

void RadarOverlay::setShowTrackHistory(bool)
{
}

void RadarOverlay::setShowSpeedVector(bool)
{
}
