#include "map/radaroverlay.h"

RadarOverlay::RadarOverlay(QObject* parent)
    : QObject(parent)
{
}

void RadarOverlay::updateAircraft(const QMap<QString, RemoteAircraft>& records)
{
    aircraft = records;
}

void RadarOverlay::updateAircraft(const RemoteAircraft& record)
{
    aircraft.insert(record.agentId, record);
}

void RadarOverlay::clear()
{
    aircraft.clear();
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
