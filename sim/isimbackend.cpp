#include "sim/isimbackend.h"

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
