#pragma once

#include "sim/isimbackend.h"

#include <QList>
#include <QStringList>

// A simulator back-end driven by hand: the test decides when it is up or lost, and every write
// that reaches it is written down as a line of text in `calls`, in order. Only the writes a caller
// can make are recorded; the interface's other defaults are left to the base class.
class SimBackendManager;

class RecordingSimBackend : public ISimBackend
{
    Q_OBJECT
public:
    // One placement with every argument, in the order the interface takes them.
    struct Placement
    {
        double lat = 0;
        double lon = 0;
        double altMetres = 0;
        double pitch = 0;
        double bank = 0;
        double heading = 0;
        bool onGround = false;
        double speed = 0;
    };

    explicit RecordingSimBackend(SimType type = MSFS2020, QObject* parent = nullptr);

    // Counted in `connectCalls`; the link stays down until goUp().
    bool connect() override;
    // Reports `disconnected` when the link was up.
    void disconnect() override;
    bool isConnected() const override { return up; }
    SimType simType() const override { return type; }
    AircraftData aircraftData() const override { return data; }

    // "setData <name> <value>[ <unit>]"
    void setData(const QString& name, double value) override;
    void setData(const QString& name, double value, const QString& unit) override;
    // "event <name> <data>"
    void transmitEvent(const QString& event, quint32 value) override;
    // "position", with the arguments in `placements`
    void setPosition(double lat, double lon, double altMetres, double pitch, double bank,
                     double heading, bool onGround, double speed) override;
    // "camera <dx> <heading>", "smooth camera <dx> <smoothTime>"
    void setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                               float heading) override;
    void setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                     float heading, float smoothTime) override;
    // "weather <text>"
    void setWeatherObservation(const QString& text) override;
    // "zoom in", "zoom out"
    void cameraZoomIn() override;
    void cameraZoomOut() override;

    // The link comes up (emits `connected`) or is lost (emits `disconnected`).
    void goUp();
    void drop();

    // Asks `manager` to connect to `type` and brings up the back-end it created: the usual start
    // of a test that feeds aircraft updates. Null when the manager made no recording back-end
    // (no RecordingBackendScope installed).
    static RecordingSimBackend* connectThrough(SimBackendManager* manager, SimType type = MSFS2020);

    // How values are written into `calls`: six significant digits, and rounding noise next to
    // zero (sin π) as 0, so expected lines can be built from the same formulas.
    static QString number(double value);

    SimType type;
    bool up = false;
    int connectCalls = 0;
    AircraftData data;
    QStringList calls;
    QList<Placement> placements;
    // Every camera call's arguments in order (dx, dy, dz, pitch, bank, heading[, smoothTime]).
    QList<QList<float>> cameraArgs;
};

// While it lives, back-end managers create RecordingSimBackends and see no simulator running, so
// nothing connects unless a test asks for it.
class RecordingBackendScope
{
public:
    RecordingBackendScope();
    ~RecordingBackendScope();

    // The same for a whole test function, from a test class's init() and cleanup().
    static void install();
    static void uninstall();

    RecordingBackendScope(const RecordingBackendScope&) = delete;
    RecordingBackendScope& operator=(const RecordingBackendScope&) = delete;
};
