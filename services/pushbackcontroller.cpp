/*
 * Drives a timed push: start() checks the aircraft and obtains a sequence for it, the timer passes
 * the current speed, radius and direction to that sequence, and stop() ends it. The setters only
 * store and signal values, so a change made during a push takes effect with the next tick. While
 * m_running is true, m_road and m_sequence are both set. The static calculations convert Direction
 * and leave the arithmetic to PushbackSequence.
 */
#include "services/pushbackcontroller.h"

#include "core/applogger.h"
#include "sim/simoperationdispatcher.h"
#include "sim/simroad.h"

#include <QTimer>
#include <QtMath>

#include <cmath>

namespace {

const QString LogCategory = QStringLiteral("Pushback");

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
    // The sequence gets its stop here because m_road and m_sequence still exist; members are
    // destroyed only after this body.
    if (m_running)
        stop();
}

void PushbackController::setTickInterval(int ms)
{
    m_timer->setInterval(ms);
}

bool PushbackController::isTugEngaged() const
{
    // The sequence outlives a stop, so this can stay true after isRunning() turns false. Before
    // the first start there is none and the answer is false.
    return m_sequence && m_sequence->tugHooked();
}

void PushbackController::setDirection(Direction direction)
{
    m_direction = direction;
    emit directionChanged(direction);
}

void PushbackController::setSpeed(int percent)
{
    // A request of 130 is stored and signalled as 100, so listeners get the value in force.
    m_speed = qBound(0, percent, 100);
    emit speedChanged(m_speed);
}

void PushbackController::setTurnRadius(int metres)
{
    m_turnRadius = qBound(5, metres, 50);
    emit turnRadiusChanged(m_turnRadius);
}

PushTurn PushbackController::turnOf(Direction direction)
{
    // Idle has no counterpart in PushTurn and ends up as Straight.
    return direction == Left ? PushTurn::Left : direction == Right ? PushTurn::Right : PushTurn::Straight;
}

double PushbackController::xplaneGroundSpeed(int speedPercent)
{
    return PushbackSequence::xplaneGroundSpeed(speedPercent);
}

double PushbackController::simConnectBodyVelocity(int speedPercent)
{
    return PushbackSequence::simConnectBodyVelocity(speedPercent);
}

double PushbackController::xplaneYawRate(int speedPercent, int turnRadiusMetres, Direction direction)
{
    return PushbackSequence::xplaneYawRate(speedPercent, turnRadiusMetres, turnOf(direction));
}

double PushbackController::simConnectRotation(int speedPercent, Direction direction)
{
    return PushbackSequence::simConnectRotation(speedPercent, turnOf(direction));
}

std::optional<int> PushbackController::tugHeadingDegrees(double trueHeading, Direction direction)
{
    return PushbackSequence::tugHeadingDegrees(trueHeading, turnOf(direction));
}

// Why a tug cannot push the aircraft a road reaches, or empty: it must be parked (on the ground,
// under MaxStartGroundSpeedKt), and a student's agent must have said so.
QString PushbackController::refusal(const ActedOnAircraft& acted)
{
    // A field the agent has not reported still holds some value, so has() is asked before
    // on_ground or gs is relied on.
    const RemoteAircraft& agent = acted.agent;
    if (acted.isAgent && !agent.has(RemoteAircraft::OnGround))
        return tr("学员飞机未报告是否在地面，无法推出");
    if (!(acted.isAgent ? agent.on_ground : acted.local.onGround))
        return tr("飞机不在地面，无法推出");
    if (acted.isAgent && !agent.has(RemoteAircraft::GroundSpeed))
        return tr("学员飞机未报告地速，无法推出");
    const double groundSpeed = acted.isAgent ? agent.gs : acted.local.groundSpeed;
    // The limit itself is refused: 29.9 kt passes, 30.0 kt does not.
    if (groundSpeed >= MaxStartGroundSpeedKt)
        return tr("地速 %1 kt，需低于 %2 kt 才能推出").arg(qRound(groundSpeed)).arg(qRound(MaxStartGroundSpeedKt));
    return QString();
}

void PushbackController::start(Direction direction)
{
    // A start while pushing only turns: a second toggle would unhook the tug we still think is on.
    if (m_running) {
        setDirection(direction);
        return;
    }
    if (!dispatcher)
        return;
    std::shared_ptr<SimRoad> road = dispatcher->road();
    const ActedOnAircraft acted = road->actedOn();
    // A local aircraft whose state is not known gets no sequence, and the start then ends
    // silently, without pushbackRefused().
    std::unique_ptr<PushbackSequence> sequence = acted.isAgent || acted.known ? road->pushback() : nullptr;
    if (!sequence)
        return;
    // A tug pushes a parked aircraft: started in the air or at speed it would set a velocity on an
    // aircraft in flight.
    const QString reason = refusal(acted);
    if (!reason.isEmpty()) {
        AppLogger::instance()->log(AppLogger::Info, LogCategory, QStringLiteral("pushback refused: ") + reason);
        emit pushbackRefused(reason);
        return;
    }
    // Members change only after all checks, so a refused start leaves the previous road and
    // sequence in place.
    m_road = std::move(road);
    m_sequence = std::move(sequence);
    m_direction = direction;
    m_running = true;
    // The sequence starts before the timer, so no tick of this push can reach it ahead of its
    // start.
    m_sequence->start(*m_road, m_speed, m_turnRadius, turnOf(direction));
    m_timer->start();
    emit pushbackStarted();
    emit directionChanged(direction);
    AppLogger::instance()->log(AppLogger::Info, LogCategory,
                               m_road->isAgent() ? QStringLiteral("pushback started (agent)")
                                                 : QStringLiteral("pushback started"));
}

// The stop goes to the aircraft pushed, never to the one chosen now.
void PushbackController::stop()
{
    if (!m_running)
        return;
    // Cleared first, so a slot on pushbackStopped that calls stop() again returns at once and the
    // sequence is not stopped twice.
    m_running = false;
    m_direction = Idle;
    m_timer->stop();
    m_sequence->stop(*m_road);
    emit pushbackStopped();
    AppLogger::instance()->log(AppLogger::Info, LogCategory,
                               m_road->isAgent() ? QStringLiteral("pushback stopped (agent)")
                                                 : QStringLiteral("pushback stopped"));
}

void PushbackController::onTimerTick()
{
    if (m_running)
        m_sequence->tick(*m_road, m_speed, m_turnRadius, turnOf(m_direction));
}
