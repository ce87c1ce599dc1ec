#include "sim/isimbackend.h"

#include "sim/simnames.h"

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
