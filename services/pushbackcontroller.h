#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class PushbackSequence;
enum class PushTurn;
struct ActedOnAircraft;
class QTimer;
class SimOperationDispatcher;
class SimRoad;

// Pushes the aircraft backwards, straight or turning, by writing velocities and rotation rates
// every 50 ms while a pushback runs. A push takes the road to the aircraft chosen when it starts,
// and that aircraft alone receives its ticks and its stop, whatever is chosen meanwhile. What each
// simulator takes (X-Plane's local frame, the SimConnect family's tug and body axes, an agent's
// repeated stop) is the road's pushback sequence. GUI thread only.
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
    // Starts only on the ground and slow (under MaxStartGroundSpeedKt), else pushbackRefused(); a
    // student whose agent has not reported either is refused as well.
    void start(Direction direction);
    void stop();

    bool isRunning() const { return m_running; }
    bool isTugEngaged() const;
    Direction direction() const { return m_direction; }
    int speed() const { return m_speed; }
    int turnRadius() const { return m_turnRadius; }

    // Tests drive the ticks themselves; a long interval keeps the timer out of their way.
    void setTickInterval(int ms);
    // The road of the push that runs or ran last; null before the first start.
    std::shared_ptr<SimRoad> road() const { return m_road; }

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
    static PushTurn turnOf(Direction direction);
    static QString refusal(const ActedOnAircraft& acted);

    QTimer* m_timer;
    bool m_running = false;
    Direction m_direction = Idle;
    int m_speed = 50;
    int m_turnRadius = 15;
    // The push's aircraft and its steps, kept after a stop until the next start: a tug a stop
    // could not unhook is still owed to that aircraft.
    std::shared_ptr<SimRoad> m_road;
    std::unique_ptr<PushbackSequence> m_sequence;
};
