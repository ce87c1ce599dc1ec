/*
 * Turns each write into a text line in `calls`, with the full arguments of placements and camera
 * moves kept in lists beside it. The link changes state only through goUp() and drop(), which
 * disconnect() uses too. RecordingBackendScope makes the managers create this back-end, so it has
 * to be installed before connectThrough() is called.
 */
#include "support/recordingsimbackend.h"

#include "sim/simbackendmanager.h"
#include "support/processliststandin.h"

#include <cmath>

RecordingSimBackend::RecordingSimBackend(SimType type, QObject* parent)
    : ISimBackend(parent)
    , type(type)
{
}

bool RecordingSimBackend::connect()
{
    // Success here only means that the attempt was accepted: isConnected() stays false and no
    // signal is sent.
    ++connectCalls;
    return true;
}

void RecordingSimBackend::disconnect()
{
    // A second disconnect, or one before goUp(), emits nothing.
    if (up)
        drop();
}

void RecordingSimBackend::setData(const QString& name, double value)
{
    calls.append(QStringLiteral("setData %1 %2").arg(name, number(value)));
}

void RecordingSimBackend::setData(const QString& name, double value, const QString& unit)
{
    calls.append(QStringLiteral("setData %1 %2 %3").arg(name, number(value), unit));
}

void RecordingSimBackend::setWeatherObservation(const QString& text)
{
    calls.append(QStringLiteral("weather %1").arg(text));
}

void RecordingSimBackend::transmitEvent(const QString& event, quint32 value)
{
    calls.append(QStringLiteral("event %1 %2").arg(event).arg(value));
}

void RecordingSimBackend::setPosition(double lat, double lon, double altMetres, double pitch, double bank,
                                      double heading, bool onGround, double speed)
{
    calls.append(QStringLiteral("position"));
    placements.append({lat, lon, altMetres, pitch, bank, heading, onGround, speed});
}

void RecordingSimBackend::setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                                float heading)
{
    // The line carries only dx and heading; cameraArgs holds all six values, or seven for a smooth
    // move.
    calls.append(QStringLiteral("camera %1 %2").arg(dx).arg(heading));
    cameraArgs.append({dx, dy, dz, pitch, bank, heading});
}

void RecordingSimBackend::setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                                      float heading, float smoothTime)
{
    calls.append(QStringLiteral("smooth camera %1 %2").arg(dx).arg(smoothTime));
    cameraArgs.append({dx, dy, dz, pitch, bank, heading, smoothTime});
}

void RecordingSimBackend::cameraZoomIn()
{
    calls.append(QStringLiteral("zoom in"));
}

void RecordingSimBackend::cameraZoomOut()
{
    calls.append(QStringLiteral("zoom out"));
}

void RecordingSimBackend::goUp()
{
    // Set before the signal, so slots that ask isConnected() already see the new state; drop()
    // keeps the same order.
    up = true;
    Q_EMIT connected();
}

void RecordingSimBackend::drop()
{
    up = false;
    Q_EMIT disconnected();
}

RecordingSimBackend* RecordingSimBackend::connectThrough(SimBackendManager* manager, SimType type)
{
    manager->connectTo(type);
    // The back-end exists only after connectTo(). The cast gives null for any other kind, and then
    // nothing is brought up.
    auto* backend = qobject_cast<RecordingSimBackend*>(manager->backend());
    if (backend)
        backend->goUp();
    return backend;
}

QString RecordingSimBackend::number(double value)
{
    // sin π comes out near 1.2e-16 and is written "0"; 1234567 becomes "1.23457e+06". A tiny
    // negative value also loses its sign.
    return QString::number(std::abs(value) < 1e-9 ? 0.0 : value);
}

RecordingBackendScope::RecordingBackendScope()
{
    install();
}

RecordingBackendScope::~RecordingBackendScope()
{
    uninstall();
}

void RecordingBackendScope::install()
{
    ProcessListStandIn::none();
    SimBackendManager::setBackendFactory(
        [](SimType type, QObject* parent) -> ISimBackend* { return new RecordingSimBackend(type, parent); });
}

void RecordingBackendScope::uninstall()
{
    // The empty factory removes the recording one, while the process list stays empty, so the
    // machine's own processes remain hidden after the scope ends.
    SimBackendManager::setBackendFactory({});
    ProcessListStandIn::none();
}
