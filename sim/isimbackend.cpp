#include "sim/isimbackend.h"

#include "sim/simnames.h"
#include "sim/weatherinjection.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"

#include <QDir>

namespace {
const int registered = [] {
    qRegisterMetaType<SimType>("SimType");
    qRegisterMetaType<AircraftData>("AircraftData");
    qRegisterMetaType<AiAircraft>("AiAircraft");
    qRegisterMetaType<QList<AiAircraft>>("QList<AiAircraft>");
    return 0;
}();
} // namespace

ISimBackend::ISimBackend(QObject* parent)
    : QObject(parent)
{
    Q_UNUSED(registered);
}

ISimBackend::~ISimBackend() = default;

QString ISimBackend::simPath() const
{
    return QString();
}

void ISimBackend::setData(const QString& name, double value, const QString& unit)
{
    Q_UNUSED(unit);
    setData(name, value);
}

void ISimBackend::requestSimVarOnce(const QString& var, const QString& unit, int requestId)
{
    Q_UNUSED(var);
    Q_UNUSED(unit);
    Q_EMIT simVarValueReceived(requestId, 0.0);
}

void ISimBackend::setCameraRelative6DOF(float, float, float, float, float, float) {}
void ISimBackend::setCameraSmoothRelative6DOF(float, float, float, float, float, float, float) {}
void ISimBackend::cameraZoomIn() {}
void ISimBackend::cameraZoomOut() {}
void ISimBackend::loadFlightPlan(const QString&) {}
void ISimBackend::setWeatherObservation(const QString&) {}
void ISimBackend::requestWeatherObservation(double, double) {}

bool ISimBackend::writeWeather(const WeatherInjection& weather)
{
    if (!isConnected())
        return false;
    if (simType() == XPlane11 || simType() == XPlane12)
        return writeXPlaneWeather(weather);
    setWeatherObservation(WeatherInjection::observationText(weather));
    return true;
}

// X-Plane takes the fields one by one, in the names and units of the running version (the
// back-end's table); cover is written in eighths, the gust as its gain over the wind. A known sky
// sets all three layers (those it does not name are cleared); an unknown one is not touched.
// Where the version publishes a way to take the weather at once, it is asked to, after the rest.
// The temperature datarefs of both versions, and X-Plane 11's dew point, hold sea-level values:
// the station's are reduced to sea level (X-Plane 12's dew point is its lowest level's own).
bool ISimBackend::writeXPlaneWeather(const WeatherInjection& weather)
{
    bool all = true;
    const auto write = [this, &all](SimOperation::WeatherFields field, double value, int layer = 0) {
        all = perform(SimOperation::weather(field, value, layer)) && all;
    };
    const auto seaLevel = [&weather](int celsius) {
        return WeatherInjection::seaLevelCelsius(celsius, weather.stationElevationFt);
    };
    write(SimOperation::WindDirection, weather.windDirection);
    write(SimOperation::WindSpeed, weather.windSpeed);
    write(SimOperation::WindGust, weather.windGust > weather.windSpeed ? weather.windGust - weather.windSpeed : 0);
    write(SimOperation::Visibility, weather.visibility);
    write(SimOperation::Temperature, seaLevel(weather.temperature));
    write(SimOperation::DewPoint, simType() == XPlane11 ? seaLevel(weather.dewPoint) : weather.dewPoint);
    write(SimOperation::SeaLevelPressure, weather.qnh);
    constexpr int Layers = 3;
    for (int n = 0; n < Layers && !weather.keepClouds; ++n) {
        if (n >= weather.clouds.size()) {
            write(SimOperation::CloudCover, 0, n);
            continue;
        }
        const WeatherInjection::Cloud& cloud = weather.clouds[n];
        double eighths = 8;
        if (cloud.type == QLatin1String("FEW"))
            eighths = 2;
        else if (cloud.type == QLatin1String("SCT"))
            eighths = 4;
        else if (cloud.type == QLatin1String("BKN"))
            eighths = 6;
        write(SimOperation::CloudCover, eighths, n);
        write(SimOperation::CloudBase, cloud.base, n);
        write(SimOperation::CloudTops, cloud.tops, n);
    }
    write(SimOperation::Precipitation, weather.precipitation > 0 ? 0.7 : 0.0);
    write(SimOperation::Turbulence, weather.turbulence);
    const SimOperation applyNow = SimOperation::weather(SimOperation::ApplyNow, 1);
    if (SimNames::availability(simType(), applyNow) == SimNames::Availability::Available)
        all = perform(applyNow) && all;
    return all;
}


// The SimConnect family loads only its own layout, from its own plan folder: Prepar3D and FSX are
// asked to load the file, MSFS offers no way from outside (the user opens it there).
FlightPlanSent ISimBackend::writeFlightPlan(const FlightPlanDelivery& plan)
{
    if (simType() == XPlane11 || simType() == XPlane12)
        return writeXPlaneFlightPlan(plan);
    FlightPlanSent sent;
    sent.simType = simType();
    const QString folder = FlightPlanDelivery::simulatorPlanFolder(sent.simType);
    if (folder.isEmpty()) {
        sent.outcome = FlightPlanSent::NoFolder;
        return sent;
    }
    QDir().mkpath(folder);
    sent.path = plan.simulatorPlnPath(folder);
    if (!plan.writeSimulatorPln || !plan.writeSimulatorPln(sent.path)) {
        sent.outcome = FlightPlanSent::WriteFailed;
        return sent;
    }
    if (sent.simType == P3D || sent.simType == FSX) {
        loadFlightPlan(sent.path);
        sent.outcome = FlightPlanSent::Loaded;
    } else {
        sent.outcome = FlightPlanSent::Exported;
    }
    return sent;
}

// X-Plane offers no way to load a plan from outside: the FMS file is left in its plan folder for
// the user to open there.
FlightPlanSent ISimBackend::writeXPlaneFlightPlan(const FlightPlanDelivery& plan)
{
    FlightPlanSent sent;
    sent.simType = simType();
    QString directory = simPath();
    if (directory.isEmpty())
        directory = appSettings().value(keys::XPlanePath).toString();
    if (directory.isEmpty()) {
        sent.outcome = FlightPlanSent::NoFolder;
        return sent;
    }
    QDir().mkpath(FlightPlanDelivery::xplanePlanFolder(directory));
    sent.path = plan.xplaneFmsPath(directory);
    sent.outcome = plan.writeFms && plan.writeFms(sent.path) ? FlightPlanSent::Exported : FlightPlanSent::WriteFailed;
    return sent;
}

bool ISimBackend::announcedFuelConfig(double*, QList<double>*) const
{
    return false;
}

bool ISimBackend::announcedPayloadStations(QList<double>*) const
{
    return false;
}

bool ISimBackend::announcedPayload(double*, QList<double>*) const
{
    return false;
}

bool ISimBackend::perform(const SimOperation& op)
{
    if (!isConnected())
        return false;
    const SimNameRow* row = SimNames::find(simType(), op);
    if (!row)
        return false;
    const QString name = SimNames::nameFor(*row, op);
    const double value = SimNames::convert(*row, op);
    switch (row->way) {
    case SimNameRow::Dataref: setData(name, value); return true;
    case SimNameRow::Command: transmitEvent(name, 0); return true;
    case SimNameRow::Variable: setData(name, value, QLatin1String(row->unit)); return true;
    case SimNameRow::Event: transmitEvent(name, quint32(value)); return true;
    case SimNameRow::Camera: {
        const SimOperation::Camera& c = op.camera;
        setCameraRelative6DOF(c[0], c[1], c[2], c[3], c[4], c[5]);
        return true;
    }
    case SimNameRow::SmoothCamera: {
        const SimOperation::Camera& c = op.camera;
        setCameraSmoothRelative6DOF(c[0], c[1], c[2], c[3], c[4], c[5], float(op.level));
        return true;
    }
    case SimNameRow::Missing:
    case SimNameRow::SwitchOnly: return false;
    }
    return false;
}
