#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QTimer;
class SimOperationDispatcher;
struct SimOperation;

// Pushes the aircraft backwards, straight or turning, by writing velocities and rotation rates
// every 50 ms while a pushback runs. Who receives them is looked at again at every call and every
// tick: the target agent when the dispatcher has one, else this computer's simulator when it is
// linked; an agent's lost command is made up for by repeating the stop. X-Plane (types 5 and 6) is
// moved in its local frame; every other simulator along the body axes, with its own tug. The
// writes are typed operations: the dispatcher puts them in the receiving simulator's names. GUI
// thread only.
class PushbackController : public QObject
{
    Q_OBJECT
public:
    enum Direction : int { Straight = 0, Left = 1, Right = 2, Idle = 3 };
    Q_ENUM(Direction)

    static constexpr int TickIntervalMs = 50;

    explicit PushbackController(QObject* parent = nullptr);
    ~PushbackController() override;

    static constexpr double MaxStartGroundSpeedKt = 30.0;

    void setDirection(Direction direction);
    void setSpeed(int percent);        // clamped to 0..100
    void setTurnRadius(int metres);    // clamped to 5..50
    // Starts only on the ground and slow (under MaxStartGroundSpeedKt), else pushbackRefused().
    void start(Direction direction);
    void stop();

    bool isRunning() const { return m_running; }
    bool isTugEngaged() const { return m_tugEngaged; }
    Direction direction() const { return m_direction; }
    int speed() const { return m_speed; }
    int turnRadius() const { return m_turnRadius; }

    // Tests drive the ticks themselves; a long interval keeps the timer out of their way.
    void setTickInterval(int ms);

    // The quantities of one tick.
    static double xplaneGroundSpeed(int speedPercent);          // m/s; 100 % is 3 knots
    static double simConnectBodyVelocity(int speedPercent);     // ft/s, negative = backwards
    static double xplaneYawRate(int speedPercent, int turnRadiusMetres, Direction direction);  // °/s
    static double simConnectRotation(int speedPercent, Direction direction);
    // The whole degrees true the tug turns the nose to for a true heading; none for a heading that
    // is not finite.
    static std::optional<int> tugHeadingDegrees(double trueHeading, Direction direction);

    // Written by whoever hands the dispatcher around; not owned.
    QPointer<SimOperationDispatcher> dispatcher;

Q_SIGNALS:
    void pushbackStarted();
    void pushbackStopped();
    // A start that did not happen, with the reason for the user (an aircraft in the air or rolling).
    void pushbackRefused(const QString& reason);
    void directionChanged(PushbackController::Direction direction);
    void speedChanged(int percent);
    void turnRadiusChanged(int metres);

private Q_SLOTS:
    void onTimerTick();

private:
    enum class Route { None, Agent, Local };
    Route route() const;
    bool isXPlane(Route route) const;
    bool send(const SimOperation& op);
    void writeXPlaneVelocity(double trueHeading);
    void zeroVelocity(bool xplane);
    void updateXPlaneVelocity();
    void updateSimConnectVelocity();
    void updateAgentVelocity();

    QTimer* m_timer;
    bool m_running = false;
    bool m_tugEngaged = false;
    Direction m_direction = Idle;
    int m_speed = 50;
    int m_turnRadius = 15;
};
