#pragma once

#include "sim/flightplandelivery.h"
#include "sim/simoperation.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/simtype.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

struct WeatherInjection;

// What every simulator link offers: SimConnect (MSFS), X-Plane over UDP, and the bridge program
// (Prepar3D, FSX). The back-end manager owns the one current back-end; everyone else borrows it until
// the next backendChanged.
//
// Note for implementers: connect() and disconnect() hide QObject's functions of the same name inside
// derived classes; make signal connections there with QObject::connect(...).
class ISimBackend : public QObject
{
    Q_OBJECT
public:
    explicit ISimBackend(QObject* parent = nullptr);
    ~ISimBackend() override;

    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual SimType simType() const = 0;
    virtual AircraftData aircraftData() const = 0;
    virtual QString simPath() const;
    virtual void setData(const QString& name, double value) = 0;
    virtual void setData(const QString& name, double value, const QString& unit);
    virtual void transmitEvent(const QString& event, quint32 data) = 0;
    virtual void requestSimVarOnce(const QString& var, const QString& unit, int requestId);
    virtual void setPosition(double lat, double lon, double altMetres, double pitch, double bank,
                             double heading, bool onGround, double speed) = 0;
    virtual void setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                       float heading);
    virtual void setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                             float heading, float smoothTime);
    virtual void cameraZoomIn();
    virtual void cameraZoomOut();
    virtual void loadFlightPlan(const QString& path);
    virtual void setWeatherObservation(const QString& text);
    // Does a typed operation through the names this simulator publishes (sim/simnames.h), in its
    // units: X-Plane datarefs and commands go out as setData and transmitEvent, SimConnect
    // variables as setData with their unit, events as transmitEvent. Returns false, sending
    // nothing, when the link is down or the simulator has nothing that does the job.
    virtual bool perform(const SimOperation& op);
    // Writes weather the way this simulator takes it: X-Plane field by field in its version's
    // names, the others as one observation text. False when some of it found no way.
    virtual bool writeWeather(const WeatherInjection& weather);
    // Writes a plan into this simulator's own plan folder, in its own layout, and has it loaded
    // where the simulator can be told to (Prepar3D, FSX).
    virtual FlightPlanSent writeFlightPlan(const FlightPlanDelivery& plan);
    virtual void requestWeatherObservation(double lat, double lon);
    // The fuel configuration this link already announced through fuelConfigChanged, for a listener
    // that connects late; false when none was announced (the default).
    virtual bool announcedFuelConfig(double* totalCapacityLbs, QList<double>* tankRatios) const;
    // The payload stations this link already announced through payloadStationsChanged, for a
    // listener that connects late; false when none were announced (the default).
    virtual bool announcedPayloadStations(QList<double>* stationMaximaKg) const;
    // The payload this link already announced through payloadReceived, for a listener that
    // connects late; false when none was announced (the default).
    virtual bool announcedPayload(double* totalKg, QList<double>* stationKg) const;

private:
    bool writeXPlaneWeather(const WeatherInjection& weather);
    FlightPlanSent writeXPlaneFlightPlan(const FlightPlanDelivery& plan);

Q_SIGNALS:
    void connected();
    void disconnected();
    void connectionFailed(const QString& reason);
    void aircraftDataChanged(const AircraftData& data);
    void aiAircraftUpdated(const QList<AiAircraft>& aircrafts);
    void eventReceived(const QString& eventId, uint32_t data);
    void fuelConfigChanged(double totalCapacityLbs, QList<double> tankRatios);
    // The SimConnect simulators' own fuel and payload configuration, and their tank levels.
    void fuelConfigReceived(QList<double> tankCapacitiesGallons, QList<double> tankLevelsPercent,
                            double emptyWeightLbs, double maxGrossWeightLbs,
                            double fuelWeightPerGallonLbs, int payloadStationCount,
                            QList<double> payloadStationWeightsLbs);
    void tankLevelsReceived(QList<double> tankLevelsPercent);
    // X-Plane 12's payload stations, slot by slot, by the maximum (kg) the aircraft's author gave
    // each; 0 where there is no station, so all 0 for an aircraft without stations.
    void payloadStationsChanged(QList<double> stationMaximaKg);
    // What X-Plane's aircraft carries: the payload on board (kg) and, for X-Plane 12's stations,
    // each station's weight slot by slot (empty where the version publishes none). Sent once
    // read and again whenever it changes, so nothing is written over a payload never read.
    void payloadReceived(double totalKg, QList<double> stationKg);
    void tankQuantitiesReceived(QList<double> quantities);
    void simVarValueReceived(int requestId, double value);
};
