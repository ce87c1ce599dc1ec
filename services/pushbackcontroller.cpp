#include "services/pushbackcontroller.h"

#include "core/applogger.h"
#include "sim/isimbackend.h"
#include "sim/simoperationdispatcher.h"

#include <QTimer>
#include <QtMath>

#include <cmath>

namespace {

const QString LogCategory = QStringLiteral("Pushback");

const char* const XPlaneVelocityRefs[] = {
    "sim/flightmodel/position/local_vx", "sim/flightmodel/position/local_vy",
    "sim/flightmodel/position/local_vz", "sim/flightmodel/position/P",
    "sim/flightmodel/position/Q",        "sim/flightmodel/position/R",
};

// SimConnect's body velocities and rotations, in the order the stop zeroes them.
const char* const BodyVelocityVars[] = {
    "Velocity Body X",          "Velocity Body Y",          "Velocity Body Z",
    "Rotation Velocity Body X", "Rotation Velocity Body Y", "Rotation Velocity Body Z",
};

const QString FeetPerSecond = QStringLiteral("feet per second");
const QString Bool = QStringLiteral("Bool");
const QString PushbackWait = QStringLiteral("Pushback Wait");
const QString TogglePushback = QStringLiteral("TOGGLE_PUSHBACK");
const QString TugHeading = QStringLiteral("KEY_TUG_HEADING");

bool turns(PushbackController::Direction d)
{
    return d == PushbackController::Left || d == PushbackController::Right;
}

// The back-end and the dispatcher offer the same three writes; these helpers serve both.
template<typename Target>
void writeXPlaneVelocity(Target* target, double trueHeading, double groundSpeed, double yawRate)
{
    // The push goes against the nose.
    const double away = qDegreesToRadians(trueHeading) + M_PI;
    const double values[] = {std::sin(away) * groundSpeed, 0.0, -groundSpeed * std::cos(away),
                             0.0, 0.0, yawRate};
    for (int i = 0; i < 6; ++i)
        target->setData(QLatin1String(XPlaneVelocityRefs[i]), values[i]);
}

template<typename Target>
void zeroXPlaneVelocity(Target* target)
{
    for (const char* ref : XPlaneVelocityRefs)
        target->setData(QLatin1String(ref), 0.0);
}

template<typename Target>
void zeroBodyVelocity(Target* target)
{
    for (const char* var : BodyVelocityVars)
        target->setData(QLatin1String(var), 0.0, FeetPerSecond);
}

} // namespace

PushbackController::PushbackController(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(TickIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &PushbackController::onTimerTick);
}

PushbackController::~PushbackController()
{
    if (m_running)
        stop();
}

ISimBackend* PushbackController::backend() const
{
    return m_backend;
}

void PushbackController::setBackend(ISimBackend* backend)
{
    m_backend = backend;
}

void PushbackController::setTickInterval(int ms)
{
    m_timer->setInterval(ms);
}

void PushbackController::setDirection(Direction direction)
{
    m_direction = direction;
    emit directionChanged(direction);
}

void PushbackController::setSpeed(int percent)
{
    m_speed = qBound(0, percent, 100);
    emit speedChanged(m_speed);
}

void PushbackController::setTurnRadius(int metres)
{
    m_turnRadius = qBound(5, metres, 50);
    emit turnRadiusChanged(m_turnRadius);
}

double PushbackController::xplaneGroundSpeed(int speedPercent)
{
    return speedPercent / 100.0 * 3.0 * 0.514444;
}

double PushbackController::simConnectBodyVelocity(int speedPercent)
{
    return speedPercent / 100.0 * 3.0 * 1.68781 * (-0.2);
}

double PushbackController::xplaneYawRate(int speedPercent, int turnRadiusMetres,
                                         Direction direction)
{
    if (!turns(direction) || turnRadiusMetres <= 0)
        return 0.0;
    const double rate = xplaneGroundSpeed(speedPercent) / turnRadiusMetres * 57.29577951308232;
    return direction == Left ? rate : -rate;
}

double PushbackController::simConnectRotation(int speedPercent, Direction direction)
{
    const double magnitude = 0.002 * std::abs(simConnectBodyVelocity(speedPercent));
    if (direction == Right)
        return magnitude;
    if (direction == Left)
        return -magnitude;
    return 0.0;
}

std::optional<quint32> PushbackController::tugHeadingData(double trueHeading, Direction direction)
{
    if (!std::isfinite(trueHeading))
        return std::nullopt;
    const double turn = direction == Left ? 90.0 : direction == Right ? 270.0 : 0.0;
    double degrees = std::fmod(std::trunc(trueHeading) + turn, 360.0);
    // A negative heading still names a direction on the compass.
    if (degrees < 0.0)
        degrees += 360.0;
    return quint32(degrees) * TugHeadingUnitsPerDegree;
}

PushbackController::Route PushbackController::route() const
{
    if (dispatcher && !dispatcher->target().isEmpty())
        return Route::Agent;
    if (m_backend && m_backend->isConnected())
        return Route::Local;
    return Route::None;
}

bool PushbackController::isXPlane(Route r) const
{
    SimType type = NoSim;
    if (r == Route::Agent)
        type = dispatcher->simType();
    else if (r == Route::Local)
        type = m_backend->simType();
    return type == XPlane11 || type == XPlane12;
}

void PushbackController::start(Direction direction)
{
    // A start while pushing only turns: a second toggle would unhook the tug we still think is on.
    if (m_running) {
        setDirection(direction);
        return;
    }
    const Route r = route();
    if (r == Route::None)
        return;
    const bool xplane = isXPlane(r);
    if (r == Route::Agent) {
        if (!xplane)
            dispatcher->transmitEvent(TogglePushback, 1);
        m_direction = direction;
        m_running = true;
    } else {
        m_direction = direction;
        m_running = true;
        m_tugEngaged = false;
        if (xplane) {
            updateXPlaneVelocity();
        } else {
            m_backend->transmitEvent(TogglePushback, 1);
            m_tugEngaged = true;
        }
    }
    m_timer->start();
    emit pushbackStarted();
    emit directionChanged(direction);
    AppLogger::instance()->log(AppLogger::Info, LogCategory,
                               r == Route::Agent ? QStringLiteral("pushback started (agent)")
                                                 : QStringLiteral("pushback started"));
}

void PushbackController::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_direction = Idle;
    m_timer->stop();

    const Route r = route();
    if (r == Route::Agent) {
        // Repeated so that one command lost on the way does not leave the agent's aircraft rolling.
        if (isXPlane(r)) {
            for (int i = 0; i < 3; ++i)
                zeroXPlaneVelocity(dispatcher.data());
        } else {
            dispatcher->transmitEvent(TogglePushback, 1);
            for (int i = 0; i < 3; ++i)
                zeroBodyVelocity(dispatcher.data());
            dispatcher->setData(PushbackWait, 1.0, Bool);
        }
        emit pushbackStopped();
        AppLogger::instance()->log(AppLogger::Info, LogCategory,
                                   QStringLiteral("pushback stopped (agent)"));
        return;
    }
    if (r == Route::Local) {
        if (isXPlane(r)) {
            zeroXPlaneVelocity(m_backend.data());
        } else {
            m_backend->setData(PushbackWait, 0.0, Bool);
            zeroBodyVelocity(m_backend.data());
            if (m_tugEngaged) {
                m_backend->transmitEvent(TogglePushback, 1);
                m_tugEngaged = false;
            }
        }
    }
    emit pushbackStopped();
    AppLogger::instance()->log(AppLogger::Info, LogCategory, QStringLiteral("pushback stopped"));
}

void PushbackController::onTimerTick()
{
    if (!m_running)
        return;
    const Route r = route();
    if (r == Route::Agent)
        updateAgentVelocity();
    else if (r == Route::Local && isXPlane(r))
        updateXPlaneVelocity();
    else if (r == Route::Local)
        updateSimConnectVelocity();
}

void PushbackController::updateXPlaneVelocity()
{
    const double heading = m_backend->aircraftData().headingTrue;
    // A heading that is no number would write NaN velocities; this tick is skipped instead.
    if (!std::isfinite(heading))
        return;
    writeXPlaneVelocity(m_backend.data(), heading, xplaneGroundSpeed(m_speed),
                        xplaneYawRate(m_speed, m_turnRadius, m_direction));
}

void PushbackController::updateSimConnectVelocity()
{
    const double d = simConnectBodyVelocity(m_speed);
    m_backend->setData(PushbackWait, d == 0.0 ? 1.0 : 0.0, Bool);
    m_backend->setData(QStringLiteral("Velocity Body X"), 0.0, FeetPerSecond);
    m_backend->setData(QStringLiteral("Velocity Body Y"), 0.0, FeetPerSecond);
    m_backend->setData(QStringLiteral("Velocity Body Z"), d, FeetPerSecond);
    m_backend->setData(QStringLiteral("Rotation Velocity Body X"), 0.0, FeetPerSecond);
    m_backend->setData(QStringLiteral("Rotation Velocity Body Z"), 0.0, FeetPerSecond);
    if (turns(m_direction)) {
        if (const auto data = tugHeadingData(m_backend->aircraftData().headingTrue, m_direction))
            m_backend->transmitEvent(TugHeading, *data);
    }
    m_backend->setData(QStringLiteral("Rotation Velocity Body Y"),
                       simConnectRotation(m_speed, m_direction), FeetPerSecond);
}

void PushbackController::updateAgentVelocity()
{
    if (isXPlane(Route::Agent)) {
        const double heading = dispatcher->agentHeading();
        if (!std::isfinite(heading))
            return;
        writeXPlaneVelocity(dispatcher.data(), heading, xplaneGroundSpeed(m_speed),
                            xplaneYawRate(m_speed, m_turnRadius, m_direction));
        return;
    }
    // An agent gets no tug heading event.
    dispatcher->setData(QStringLiteral("Velocity Body Z"), simConnectBodyVelocity(m_speed),
                        FeetPerSecond);
    dispatcher->setData(QStringLiteral("Velocity Body X"), 0.0, FeetPerSecond);
    dispatcher->setData(QStringLiteral("Velocity Body Y"), 0.0, FeetPerSecond);
    dispatcher->setData(QStringLiteral("Rotation Velocity Body Y"),
                        simConnectRotation(m_speed, m_direction), FeetPerSecond);
    dispatcher->setData(QStringLiteral("Rotation Velocity Body X"), 0.0, FeetPerSecond);
    dispatcher->setData(QStringLiteral("Rotation Velocity Body Z"), 0.0, FeetPerSecond);
    dispatcher->setData(PushbackWait, 0.0, Bool);
}
