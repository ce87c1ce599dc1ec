#pragma once

#include "simtypes/remoteaircraft.h"

#include <QMap>
#include <QObject>
#include <QString>

// The map page's holder of the agents' latest full records and of the radar range the window
// chose. Nothing reads these back for drawing: the map widget draws the targets from its own
// copies. GUI thread only.
class RadarOverlay : public QObject
{
    Q_OBJECT
public:
    explicit RadarOverlay(QObject* parent = nullptr);

    void updateAircraft(const QMap<QString, RemoteAircraft>& aircraft);
    // One agent's record in place of the one held for it.
    void updateAircraft(const RemoteAircraft& record);
    void clear();
    QMap<QString, RemoteAircraft> aircraftMap() const { return aircraft; }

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
    QMap<QString, RemoteAircraft> aircraft;
    bool visible = true;
    double range = 20.0;
};
