#pragma once

#include "instruments/igaugelayout.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

class QPainter;

// The painted primary flight display: speed, altitude, vertical-speed and heading tapes around
// an attitude indicator, with autopilot bugs, flight-director bars and Mach, g and FD readouts.
// It keeps only the last values it was given and repaints from them; no timer, no history.
// GUI thread only.
class PfdWidget : public QWidget, public IGaugeLayout
{
    Q_OBJECT
public:
    explicit PfdWidget(QWidget* parent = nullptr);

    void updateData(const AircraftData& data) override;
    QWidget* widget() override { return this; }
    QString name() const override;
    QString id() const override;

    // Geometry at the current size.
    int tapeWidth() const;
    QPointF aiCenter() const;
    int aiRadius() const;
    // The tapes' centre line.
    int tapeCentreY() const;
    // Left edge of the vertical-speed tape, right of the altitude tape.
    int vsTapeLeft() const;
    // The speed and altitude readouts on their tapes; the target bugs run in the tick column
    // beside them, BugWidth pixels wide, and never cover them.
    QRect speedReadout() const;
    QRect altitudeReadout() const;
    static constexpr int BugWidth = 8;

    // The attitude sphere (sky, ground, horizon and pitch ladder inside the circle): with caching
    // on, an attitude that held since the last frame is kept in a layer of its own and drawn from
    // there, so a steady attitude costs one image draw; while the pitch, the bank or the geometry
    // changes it is painted straight onto the widget. Off paints it afresh every frame (the
    // benchmark's baseline); the picture is the same either way.
    void setLayerCaching(bool on);
    bool layerCaching() const { return m_layerCaching; }

    // Flight-director commands derived from a snapshot (the record carries none): pitch is the
    // flight-path angle of the autopilot's target vertical speed at the ground speed, bank the
    // heading error to the autopilot's heading target.
    static double flightDirectorPitch(const AircraftData& data);
    static double flightDirectorBank(const AircraftData& data);

    // Display values; updateData fills them, a test or the benchmark may set them and repaint.
    double ias = 0;
    double altitude = 0;
    double verticalSpeed = 0;
    double heading = 0;
    double pitch = 0;
    double bank = 0;
    double mach = 0;
    double gForce = 1.0;
    bool fdActive = false;
    double fdPitch = 0;
    double fdBank = 0;
    double slipSkid = 0;
    double speedBug = 0;
    double altitudeBug = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawSpeedTape(QPainter& painter);
    void drawAltTape(QPainter& painter);
    void drawVsTape(QPainter& painter);
    void drawAiBackground(QPainter& painter);
    void drawAiSphere(QPainter& painter, const QPointF& c, int r, double turned);
    // Clips to the circle and paints the sphere in the painter's own coordinates.
    void paintSphere(QPainter& painter, const QPointF& c, int r, double turned);
    // Top left of the sphere's square, on a whole pixel.
    static QPoint sphereOrigin(const QPointF& c, int r);
    void drawAiHorizonLine(QPainter& painter);
    void drawAiPitchLadder(QPainter& painter);
    void drawAiAircraftSymbol(QPainter& painter);
    void drawAiFlightDirector(QPainter& painter);
    void drawAiBankIndicator(QPainter& painter, const QPointF& c, int r);
    void drawAiSlipSkidBall(QPainter& painter, const QPointF& c, int r);
    void drawHeadingTape(QPainter& painter);
    void drawReadouts(QPainter& painter);
    void drawSeparators(QPainter& painter);
    void drawTapeValueBox(QPainter& painter, const QRect& rect, const QString& text);
    // Clips to a tape's face and fills it.
    void beginTape(QPainter& painter, const QRect& face);
    // A target bug on a vertical tape, when the target is set and its place lies on the tape.
    void drawBug(QPainter& painter, double target, double current, double scale, int x);

    // What the sphere layer was painted for.
    struct SphereKey
    {
        double pitch = 0;
        double turned = 0;
        QPointF centre;
        int radius = 0;
        qreal ratio = 0;
        int dpi = 0;
        bool operator==(const SphereKey& o) const
        {
            return pitch == o.pitch && turned == o.turned && centre == o.centre && radius == o.radius &&
                   ratio == o.ratio && dpi == o.dpi;
        }
    };

    static const QColor FrameColour;

    bool m_layerCaching = true;
    QImage m_skyGround;             // the sky and ground of the last sphere painted
    QImage m_sphere;
    bool m_sphereLayered = false;   // m_sphere holds the sphere of m_sphereKey
    SphereKey m_sphereKey;          // the sphere of the last frame
};
