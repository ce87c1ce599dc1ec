#pragma once

#include "simtypes/remoteaircraft.h"
#include "simtypes/trafficregistry.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>


// The map page's view of the agents' records (those of the traffic registry, not a copy) and of
// the radar range the window chose. GUI thread only.
class RadarOverlay : public QObject
{
    Q_OBJECT
public:
    explicit RadarOverlay(QObject* parent = nullptr);

    // Not owned; null shows no aircraft.
    void setTrafficRegistry(const TrafficRegistry* traffic) { m_traffic = traffic; }
    // Every agent's record by agent id.
    QMap<QString, RemoteAircraft> aircraftMap() const;

    void setVisible(bool visible);
    bool isVisible() const { return visible; }
    void setRangeNm(double nm);
    double rangeNm() const { return range; }

    // Kept for callers that drive an overlay of their own; the map widget's flags decide instead.
    void attach(void* target);
    void setShowLabels(bool on);
    void setShowTrackHistory(bool on);
    void setShowSpeedVector(bool on);

private:
    QPointer<const TrafficRegistry> m_traffic;
    bool visible = true;
    double range = 20.0;
};
