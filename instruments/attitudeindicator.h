#pragma once

#include <QWidget>

class QPainter;

// A stand-alone 180 × 180 attitude indicator fed through setters: sky and ground with a fixed
// pitch scale, aircraft symbol, optional flight-director bars, bank scale and slip ball.
class AttitudeIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit AttitudeIndicator(QWidget* parent = nullptr);

    void setPitch(double pitch);
    void setBank(double bank);
    // Held to −1 … +1, a full ball's travel either way.
    void setSlipSkid(double slipSkid);
    void setFlightDirectorPitch(double pitch);
    void setFlightDirectorBank(double bank);
    void setFlightDirectorActive(bool active);

    double pitch() const { return m_pitch; }
    double bank() const { return m_bank; }
    double slipSkid() const { return m_slipSkid; }

protected:
    void paintEvent(QPaintEvent* event) override;

    virtual void drawSkyGround(QPainter& painter, int radius, double pitchOffset);
    virtual void drawHorizonLine(QPainter& painter);
    virtual void drawPitchLadder(QPainter& painter);
    virtual void drawAircraftSymbol(QPainter& painter);
    virtual void drawFlightDirector(QPainter& painter);
    virtual void drawBankIndicator(QPainter& painter, const QPointF& centre, int radius);
    virtual void drawSlipSkidBall(QPainter& painter, const QPointF& centre, int radius);

private:
    double m_pitch = 0;
    double m_bank = 0;
    double m_slipSkid = 0;
    bool m_fdActive = false;
    double m_fdPitch = 0;
    double m_fdBank = 0;
};
