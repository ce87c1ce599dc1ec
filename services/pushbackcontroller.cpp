#include "services/pushbackcontroller.h"

#include "core/applogger.h"
#include "sim/simoperationdispatcher.h"

#include <QTimer>
#include <QtMath>

#include <cmath>

namespace {

const QString LogCategory = QStringLiteral("Pushback");

using Op = SimOperation;

bool turns(PushbackController::Direction d)
{
    return d == PushbackController::Left || d == PushbackController::Right;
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

std::optional<int> PushbackController::tugHeadingDegrees(double trueHeading, Direction direction)
{
    if (!std::isfinite(trueHeading))
        return std::nullopt;
    const double turn = direction == Left ? 90.0 : direction == Right ? 270.0 : 0.0;
    double degrees = std::fmod(std::trunc(trueHeading) + turn, 360.0);
    // A negative heading still names a direction on the compass.
    if (degrees < 0.0)
        degrees += 360.0;
    return int(degrees);
}

// The dispatcher sends an operation to the target agent when there is one, else to this
// computer's simulator, in the receiving simulator's names.
bool PushbackController::send(const SimOperation& op)
{
    return dispatcher && dispatcher->perform(op);
}

void PushbackController::writeXPlaneVelocity(double trueHeading)
{
    // The push goes against the nose, in X-Plane's local frame (x east, z south).
    const double groundSpeed = xplaneGroundSpeed(m_speed);
    const double away = qDegreesToRadians(trueHeading) + M_PI;
    const double values[] = {std::sin(away) * groundSpeed, 0.0, -groundSpeed * std::cos(away),
                             0.0, 0.0, xplaneYawRate(m_speed, m_turnRadius, m_direction)};
    for (int i = 0; i < 6; ++i)
        send(Op::velocity(Op::Velocities(Op::LocalX + i), values[i]));
}

void PushbackController::zeroVelocity(bool xplane)
{
    const int first = xplane ? Op::LocalX : Op::BodyX;
    for (int i = 0; i < 6; ++i)
        send(Op::velocity(Op::Velocities(first + i), 0.0));
}

PushbackController::Route PushbackController::route() const
{
    if (!dispatcher)
        return Route::None;
    const ActedOnAircraft acted = dispatcher->actedOn();
    if (acted.isAgent)
        return Route::Agent;
    return acted.known ? Route::Local : Route::None;
}

bool PushbackController::isXPlane(Route r) const
{
    const SimType type = r == Route::None ? NoSim : dispatcher->simType();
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
    // A tug pushes a parked aircraft: started in the air or at speed it would set a velocity on an
    // aircraft in flight.
    const ActedOnAircraft acted = dispatcher->actedOn();
    const bool onGround = acted.isAgent ? acted.agent.on_ground : acted.local.onGround;
    const double groundSpeed = acted.isAgent ? acted.agent.gs : acted.local.groundSpeed;
    if (!onGround || groundSpeed >= MaxStartGroundSpeedKt) {
        const QString reason = !onGround ? tr("飞机不在地面，无法推出")
                                         : tr("地速 %1 kt，需低于 %2 kt 才能推出")
                                               .arg(qRound(groundSpeed))
                                               .arg(qRound(MaxStartGroundSpeedKt));
        AppLogger::instance()->log(AppLogger::Info, LogCategory, QStringLiteral("pushback refused: ") + reason);
        emit pushbackRefused(reason);
        return;
    }
    const bool xplane = isXPlane(r);
    if (r == Route::Agent) {
        if (!xplane)
            send(Op::pushbackTug());
        m_direction = direction;
        m_running = true;
    } else {
        m_direction = direction;
        m_running = true;
        m_tugEngaged = false;
        if (xplane)
            updateXPlaneVelocity();
        else
            m_tugEngaged = send(Op::pushbackTug());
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
        const bool xplane = isXPlane(r);
        if (!xplane)
            send(Op::pushbackTug());
        for (int i = 0; i < 3; ++i)
            zeroVelocity(xplane);
        if (!xplane)
            send(Op::pushbackHold(true));
        emit pushbackStopped();
        AppLogger::instance()->log(AppLogger::Info, LogCategory,
                                   QStringLiteral("pushback stopped (agent)"));
        return;
    }
    if (r == Route::Local) {
        const bool xplane = isXPlane(r);
        zeroVelocity(xplane);
        if (!xplane && m_tugEngaged) {
            send(Op::pushbackTug());
            m_tugEngaged = false;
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
    const double heading = dispatcher->actedOn().local.headingTrue;
    // A heading that is no number would write NaN velocities; this tick is skipped instead.
    if (std::isfinite(heading))
        writeXPlaneVelocity(heading);
}

// The simulators' pushback wait flag is read-only, so a local push rolls by its velocities alone.
void PushbackController::updateSimConnectVelocity()
{
    send(Op::velocity(Op::BodyX, 0.0));
    send(Op::velocity(Op::BodyY, 0.0));
    send(Op::velocity(Op::BodyZ, simConnectBodyVelocity(m_speed)));
    send(Op::velocity(Op::BodyRotationX, 0.0));
    send(Op::velocity(Op::BodyRotationZ, 0.0));
    if (turns(m_direction)) {
        if (const auto degrees = tugHeadingDegrees(dispatcher->actedOn().local.headingTrue, m_direction))
            send(Op::tugHeading(*degrees));
    }
    send(Op::velocity(Op::BodyRotationY, simConnectRotation(m_speed, m_direction)));
}

void PushbackController::updateAgentVelocity()
{
    if (isXPlane(Route::Agent)) {
        const double heading = dispatcher->actedOn().agent.hdg;
        if (std::isfinite(heading))
            writeXPlaneVelocity(heading);
        return;
    }
    // An agent gets no tug heading; its own simulator steers the tug.
    send(Op::velocity(Op::BodyZ, simConnectBodyVelocity(m_speed)));
    send(Op::velocity(Op::BodyX, 0.0));
    send(Op::velocity(Op::BodyY, 0.0));
    send(Op::velocity(Op::BodyRotationY, simConnectRotation(m_speed, m_direction)));
    send(Op::velocity(Op::BodyRotationX, 0.0));
    send(Op::velocity(Op::BodyRotationZ, 0.0));
    send(Op::pushbackHold(false));
}
