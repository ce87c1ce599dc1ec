// The pushback steps of each simulator family, behind the road that reaches the aircraft.
#include "sim/simroad.h"
#include "sim/simroads_p.h"

#include <QtMath>

#include <cmath>

namespace {

using Op = SimOperation;

bool turns(PushTurn turn)
{
    return turn != PushTurn::Straight;
}

bool isXPlane(SimType type)
{
    return type == XPlane11 || type == XPlane12;
}

// The heading the road's own record gives, in degrees true where the record has it.
double headingOf(const SimRoad& road)
{
    const ActedOnAircraft acted = road.actedOn();
    return acted.isAgent ? acted.agent.hdg : acted.local.headingTrue;
}

// The push goes against the nose, in X-Plane's local frame (x east, z south). A heading that is
// no number would write NaN velocities; that tick is skipped instead.
void writeXPlaneVelocity(SimRoad& road, int speedPercent, int turnRadiusMetres, PushTurn turn)
{
    const double heading = headingOf(road);
    if (!std::isfinite(heading))
        return;
    const double groundSpeed = PushbackSequence::xplaneGroundSpeed(speedPercent);
    const double away = qDegreesToRadians(heading) + M_PI;
    const double values[] = {std::sin(away) * groundSpeed, 0.0, -groundSpeed * std::cos(away),
                             0.0, 0.0, PushbackSequence::xplaneYawRate(speedPercent, turnRadiusMetres, turn)};
    for (int i = 0; i < 6; ++i)
        road.perform(Op::velocity(Op::Velocities(Op::LocalX + i), values[i]));
}

void zeroVelocity(SimRoad& road, Op::Velocities first)
{
    for (int i = 0; i < 6; ++i)
        road.perform(Op::velocity(Op::Velocities(first + i), 0.0));
}

// X-Plane on this computer: moved by its velocities alone, from the first tick on.
class LocalXPlanePush final : public PushbackSequence
{
public:
    bool start(SimRoad& road, int speed, int radius, PushTurn turn) override
    {
        writeXPlaneVelocity(road, speed, radius, turn);
        return true;
    }
    void tick(SimRoad& road, int speed, int radius, PushTurn turn) override
    {
        writeXPlaneVelocity(road, speed, radius, turn);
    }
    void stop(SimRoad& road) override { zeroVelocity(road, Op::LocalX); }
};

// The SimConnect family on this computer: its own tug, hooked at the start and unhooked at the end
// when it was hooked. The simulators' pushback wait flag is read-only, so the push rolls by its
// velocities alone.
class LocalSimConnectPush final : public PushbackSequence
{
public:
    bool start(SimRoad& road, int, int, PushTurn) override
    {
        m_tugHooked = road.perform(Op::pushbackTug());
        return true;
    }
    void tick(SimRoad& road, int speed, int, PushTurn turn) override
    {
        road.perform(Op::velocity(Op::BodyX, 0.0));
        road.perform(Op::velocity(Op::BodyY, 0.0));
        road.perform(Op::velocity(Op::BodyZ, simConnectBodyVelocity(speed)));
        road.perform(Op::velocity(Op::BodyRotationX, 0.0));
        road.perform(Op::velocity(Op::BodyRotationZ, 0.0));
        if (turns(turn)) {
            if (const auto degrees = tugHeadingDegrees(headingOf(road), turn))
                road.perform(Op::tugHeading(*degrees));
        }
        road.perform(Op::velocity(Op::BodyRotationY, simConnectRotation(speed, turn)));
    }
    void stop(SimRoad& road) override
    {
        zeroVelocity(road, Op::BodyX);
        if (m_tugHooked)
            m_tugHooked = !road.perform(Op::pushbackTug());
    }
    bool tugHooked() const override { return m_tugHooked; }

private:
    bool m_tugHooked = false;
};

// A student's X-Plane: velocities from the agent's heading; the stop is repeated so that one
// command lost on the way does not leave the aircraft rolling.
class AgentXPlanePush final : public PushbackSequence
{
public:
    bool start(SimRoad&, int, int, PushTurn) override { return true; }
    void tick(SimRoad& road, int speed, int radius, PushTurn turn) override
    {
        writeXPlaneVelocity(road, speed, radius, turn);
    }
    void stop(SimRoad& road) override
    {
        for (int i = 0; i < 3; ++i)
            zeroVelocity(road, Op::LocalX);
    }
};

// A student's other simulator: its tug, and no tug heading (its own simulator steers the tug).
class AgentTugPush final : public PushbackSequence
{
public:
    bool start(SimRoad& road, int, int, PushTurn) override
    {
        road.perform(Op::pushbackTug());
        return true;
    }
    void tick(SimRoad& road, int speed, int, PushTurn turn) override
    {
        road.perform(Op::velocity(Op::BodyZ, simConnectBodyVelocity(speed)));
        road.perform(Op::velocity(Op::BodyX, 0.0));
        road.perform(Op::velocity(Op::BodyY, 0.0));
        road.perform(Op::velocity(Op::BodyRotationY, simConnectRotation(speed, turn)));
        road.perform(Op::velocity(Op::BodyRotationX, 0.0));
        road.perform(Op::velocity(Op::BodyRotationZ, 0.0));
        road.perform(Op::pushbackHold(false));
    }
    void stop(SimRoad& road) override
    {
        road.perform(Op::pushbackTug());
        for (int i = 0; i < 3; ++i)
            zeroVelocity(road, Op::BodyX);
        road.perform(Op::pushbackHold(true));
    }
};

} // namespace

PushbackSequence::~PushbackSequence() = default;

double PushbackSequence::xplaneGroundSpeed(int speedPercent)
{
    return speedPercent / 100.0 * 3.0 * 0.514444;
}

double PushbackSequence::simConnectBodyVelocity(int speedPercent)
{
    return speedPercent / 100.0 * 3.0 * 1.68781 * (-0.2);
}

double PushbackSequence::xplaneYawRate(int speedPercent, int turnRadiusMetres, PushTurn turn)
{
    if (!turns(turn) || turnRadiusMetres <= 0)
        return 0.0;
    const double rate = xplaneGroundSpeed(speedPercent) / turnRadiusMetres * 57.29577951308232;
    return turn == PushTurn::Left ? rate : -rate;
}

double PushbackSequence::simConnectRotation(int speedPercent, PushTurn turn)
{
    const double magnitude = 0.002 * std::abs(simConnectBodyVelocity(speedPercent));
    if (turn == PushTurn::Right)
        return magnitude;
    if (turn == PushTurn::Left)
        return -magnitude;
    return 0.0;
}

std::optional<int> PushbackSequence::tugHeadingDegrees(double trueHeading, PushTurn turn)
{
    if (!std::isfinite(trueHeading))
        return std::nullopt;
    const double offset = turn == PushTurn::Left ? 90.0 : turn == PushTurn::Right ? 270.0 : 0.0;
    double degrees = std::fmod(std::trunc(trueHeading) + offset, 360.0);
    // A negative heading still names a direction on the compass.
    if (degrees < 0.0)
        degrees += 360.0;
    return int(degrees);
}

std::unique_ptr<PushbackSequence> simroads::LocalRoad::pushback() const
{
    if (!isConnected())
        return nullptr;
    if (isXPlane(simType()))
        return std::make_unique<LocalXPlanePush>();
    return std::make_unique<LocalSimConnectPush>();
}

std::unique_ptr<PushbackSequence> simroads::AgentRoad::pushback() const
{
    if (isXPlane(simType()))
        return std::make_unique<AgentXPlanePush>();
    return std::make_unique<AgentTugPush>();
}
