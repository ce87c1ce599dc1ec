#pragma once

#include <QPointer>
#include <QWidget>

class PushbackController;
class PushbackWidget;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class SimOperationDispatcher;

// Starts and stops a pushback, steers it and sets its speed and turn radius. The controller owns
// every bit of pushback state; the page mirrors its signals in the status line and the drawing,
// and shows the local aircraft's position twice a second.
class PushbackTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PositionIntervalMs = 500;

    explicit PushbackTab(QWidget* parent = nullptr);

    void setPushbackController(PushbackController* controller);
    void retranslateUi();

    // Filled by the main window after the controller; handed to a controller attached later.
    SimOperationDispatcher* dispatcher = nullptr;
    // Sets `dispatcher` and shows beside the controls which aircraft it reaches.
    void setDispatcher(SimOperationDispatcher* value);

    PushbackWidget* drawing() const { return m_drawing; }

public Q_SLOTS:
    void refreshPosition();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void showDirection(int direction);

    QPointer<PushbackController> m_controller;
    PushbackWidget* m_drawing = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_actingOn = nullptr;
    QLabel* m_positionLabel = nullptr;
    QPushButton* m_straightButton = nullptr;
    QPushButton* m_leftButton = nullptr;
    QPushButton* m_rightButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QSlider* m_speedSlider = nullptr;
    QLabel* m_speedLabel = nullptr;
    QSlider* m_radiusSlider = nullptr;
    QLabel* m_radiusLabel = nullptr;
    QGroupBox* m_directionGroup = nullptr;
    QGroupBox* m_speedGroup = nullptr;
    QGroupBox* m_radiusGroup = nullptr;
};
