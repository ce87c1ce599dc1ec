/*
 * Builds the pushback page and ties its buttons and sliders to a controller and a drawing. Presses
 * and slider moves go out to the controller, while the running status comes back only through the
 * controller's signals. Position and heading take another path: a timer polls the dispatcher for
 * them. Controller and dispatcher are both set after construction and may be absent. Set the
 * dispatcher first, because it is passed on to the controller only at the moment the controller is
 * attached.
 */
#include "pages/pushbacktab.h"

#include "pages/pushbackwidget.h"
#include "services/pushbackcontroller.h"
#include "sim/simoperationdispatcher.h"
#include "simtypes/aircraftdata.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString RunningStyle = QStringLiteral("font-size: 14px; font-weight: bold; color: #2ecc71;");
const QString IdleStyle = QStringLiteral("font-size: 14px; font-weight: bold; color: #aaa;");
// Kept outside tr() so that the translated texts do not contain the symbol; the start button and
// the running status both put it in front.
const QString RocketPrefix = QStringLiteral("🚀 ");
} // namespace

PushbackTab::PushbackTab(QWidget* parent)
    : QWidget(parent)
{
    // Must come first, since the connections below dereference the widgets it creates. It also
    // sets the sliders before their handlers exist, so the starting values do not pass through
    // those handlers.
    setupUI();

    connect(m_speedSlider, &QSlider::valueChanged, this, [this](int v) {
        m_speedLabel->setText(QStringLiteral("%1%").arg(v));
        if (m_controller)
            m_controller->setSpeed(v);
    });
    connect(m_radiusSlider, &QSlider::valueChanged, this, [this](int v) {
        m_radiusLabel->setText(QStringLiteral("%1m").arg(v));
        if (m_controller)
            m_controller->setTurnRadius(v);
    });
    // The buttons are bound once, here, so that a page without a controller still moves its
    // drawing and a second controller does not double every press.
    connect(m_startButton, &QPushButton::clicked, this, [this] {
        // A refused start turns the drawing off again, with the reason in the status line.
        m_drawing->setActive(true);
        // The drawing has to be switched on before this call. If start() emits its refusal
        // directly, the handler turns the drawing off at once, and a later setActive(true) would
        // undo that.
        if (m_controller)
            m_controller->start(PushbackController::Straight);
    });
    // The drawing is stopped and straightened here so that it also works without a controller. The
    // status text is left to the pushbackStopped signal.
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stop();
        m_drawing->setActive(false);
        m_drawing->setDirection(0);
    });
    // Pairs each button with the controller's direction and the drawing's own sign: -1 for left, 0
    // for straight, 1 for right. showDirection uses the same signs, so the two must change
    // together.
    const struct { QPushButton* button; PushbackController::Direction direction; int drawn; } steer[] = {
        {m_straightButton, PushbackController::Straight, 0},
        {m_leftButton, PushbackController::Left, -1},
        {m_rightButton, PushbackController::Right, 1},
    };
    for (const auto& s : steer) {
        // Copied into locals so that the lambda captures plain values; the steer array is gone
        // once the constructor returns.
        const PushbackController::Direction direction = s.direction;
        const int drawn = s.drawn;
        connect(s.button, &QPushButton::clicked, this, [this, direction, drawn] {
            if (m_controller)
                m_controller->setDirection(direction);
            m_drawing->setDirection(drawn);
        });
    }

    // Owned by the page, so it ends with it. Ticks that come before a dispatcher is set do
    // nothing.
    auto* timer = new QTimer(this);
    timer->setInterval(PositionIntervalMs);
    connect(timer, &QTimer::timeout, this, &PushbackTab::refreshPosition);
    timer->start();
}

// Stacks the acting-on line above two columns: drawing, status and buttons on the left, sliders on
// the right. Visible texts set here through tr() are set again in retranslateUi, so a new one
// needs a line in both places.
void PushbackTab::setupUI()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 8, 12, 8);
    m_actingOn = new QLabel(this);
    page->addWidget(m_actingOn);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    page->addLayout(layout, 1);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    m_drawing = new PushbackWidget(this);
    m_drawing->setObjectName(QStringLiteral("pushbackDrawing"));
    left->addWidget(m_drawing, 1);

    auto* statusRow = new QHBoxLayout;
    m_statusLabel = new QLabel(tr("待机"), this);
    m_statusLabel->setObjectName(QStringLiteral("pushbackStatus"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setStyleSheet(IdleStyle);
    m_positionLabel = new QLabel(tr("位置: --"), this);
    m_positionLabel->setObjectName(QStringLiteral("pushbackPosition"));
    m_positionLabel->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    statusRow->addWidget(m_statusLabel, 1);
    statusRow->addWidget(m_positionLabel);
    left->addLayout(statusRow);

    m_directionGroup = new QGroupBox(tr("方向控制"), this);
    auto* directionRow = new QHBoxLayout(m_directionGroup);
    m_leftButton = new QPushButton(tr("↖ 左转"), m_directionGroup);
    m_straightButton = new QPushButton(tr("⬆ 直行"), m_directionGroup);
    m_rightButton = new QPushButton(tr("↗ 右转"), m_directionGroup);
    m_leftButton->setObjectName(QStringLiteral("pushbackLeft"));
    m_straightButton->setObjectName(QStringLiteral("pushbackStraight"));
    m_rightButton->setObjectName(QStringLiteral("pushbackRight"));
    for (QPushButton* b : {m_leftButton, m_straightButton, m_rightButton}) {
        b->setMinimumHeight(36);
        directionRow->addWidget(b);
    }
    left->addWidget(m_directionGroup);

    auto* actionRow = new QHBoxLayout;
    m_startButton = new QPushButton(RocketPrefix + tr("开始推机"), this);
    m_startButton->setObjectName(QStringLiteral("pushbackStart"));
    m_startButton->setMinimumHeight(40);
    m_startButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #27ae60; color: white; font-size: 14px; font-weight: bold; }"));
    m_stopButton = new QPushButton(tr("⏹ 停止推机"), this);
    m_stopButton->setObjectName(QStringLiteral("pushbackStop"));
    m_stopButton->setMinimumHeight(40);
    m_stopButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #c0392b; color: white; font-size: 14px; font-weight: bold; }"));
    actionRow->addWidget(m_startButton);
    actionRow->addWidget(m_stopButton);
    left->addLayout(actionRow);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    m_speedGroup = new QGroupBox(tr("速度"), this);
    auto* speedRow = new QHBoxLayout(m_speedGroup);
    m_speedSlider = new QSlider(Qt::Horizontal, m_speedGroup);
    m_speedSlider->setObjectName(QStringLiteral("pushbackSpeed"));
    // The lower bound of 5 means the slider cannot ask for zero speed; halting is left to the stop
    // button.
    m_speedSlider->setRange(5, 100);
    m_speedSlider->setValue(50);
    // Written by hand to match the slider's starting 50, because no handler is connected yet. The
    // radius label repeats its 15 for the same reason.
    m_speedLabel = new QLabel(QStringLiteral("50%"), m_speedGroup);
    m_speedLabel->setObjectName(QStringLiteral("pushbackSpeedValue"));
    m_speedLabel->setFixedWidth(40);
    speedRow->addWidget(m_speedSlider);
    speedRow->addWidget(m_speedLabel);
    right->addWidget(m_speedGroup);

    m_radiusGroup = new QGroupBox(tr("转弯半径"), this);
    auto* radiusRow = new QHBoxLayout(m_radiusGroup);
    m_radiusSlider = new QSlider(Qt::Horizontal, m_radiusGroup);
    m_radiusSlider->setObjectName(QStringLiteral("pushbackRadius"));
    m_radiusSlider->setRange(5, 50);
    m_radiusSlider->setValue(15);
    m_radiusLabel = new QLabel(QStringLiteral("15m"), m_radiusGroup);
    m_radiusLabel->setObjectName(QStringLiteral("pushbackRadiusValue"));
    m_radiusLabel->setFixedWidth(40);
    radiusRow->addWidget(m_radiusSlider);
    radiusRow->addWidget(m_radiusLabel);
    right->addWidget(m_radiusGroup);
    right->addStretch();

    // Spare width is shared two to one, so the drawing's column grows twice as fast as the
    // sliders'.
    layout->addLayout(left, 2);
    layout->addLayout(right, 1);
}

void PushbackTab::setPushbackController(PushbackController* controller)
{
    // Cuts every connection from the old controller to this page. Without it a replaced controller
    // would still change the status, and attaching the same one twice would run each handler
    // twice.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // Null detaches the page: the buttons and sliders then move only the drawing and the labels.
    if (!controller)
        return;
    if (dispatcher)
        controller->dispatcher = dispatcher;
    connect(controller, &PushbackController::pushbackStarted, this, [this] {
        m_statusLabel->setText(RocketPrefix + tr("推机进行中"));
        m_statusLabel->setStyleSheet(RunningStyle);
    });
    connect(controller, &PushbackController::pushbackRefused, this, [this](const QString& reason) {
        m_drawing->setActive(false);
        m_statusLabel->setText(reason);
        m_statusLabel->setStyleSheet(IdleStyle);
    });
    connect(controller, &PushbackController::pushbackStopped, this, [this] {
        m_statusLabel->setText(tr("已停止"));
        m_statusLabel->setStyleSheet(IdleStyle);
        m_drawing->setActive(false);
    });
    connect(controller, &PushbackController::directionChanged, this,
            [this](PushbackController::Direction d) { showDirection(int(d)); });
}

// Shows a direction reported by the controller, whatever caused the change. Only the text is
// replaced; the colour stays as the start or stop handler left it.
void PushbackTab::showDirection(int direction)
{
    switch (direction) {
    case PushbackController::Straight:
        m_statusLabel->setText(tr("⬆ 直行"));
        m_drawing->setDirection(0);
        break;
    case PushbackController::Left:
        m_statusLabel->setText(tr("↖ 左转"));
        m_drawing->setDirection(-1);
        break;
    case PushbackController::Right:
        m_statusLabel->setText(tr("↗ 右转"));
        m_drawing->setDirection(1);
        break;
    // Leaving the label alone keeps a text such as 已停止 from being overwritten by a report that
    // names no push direction.
    default:
        // Idle and anything else is not a push direction.
        break;
    }
}

// The position of the aircraft the page acts on: this simulator's, or the target student's as
// its agent reported it.
void PushbackTab::refreshPosition()
{
    if (!dispatcher)
        return;
    // One copy serves all the reads below, so position and heading come from the same answer.
    const ActedOnAircraft acted = dispatcher->actedOn();
    // With no known aircraft the last position and heading stay on show.
    if (!acted.known)
        return;
    const double lat = acted.isAgent ? acted.agent.lat : acted.local.latitude;
    const double lon = acted.isAgent ? acted.agent.lon : acted.local.longitude;
    const double heading = acted.isAgent ? acted.agent.hdg : acted.local.headingTrue;
    // Four decimals for the coordinates and none for the heading: 31.14347 shows as 31.1435 and
    // 87.6 as 88.
    m_positionLabel->setText(tr("位置: %1 %2 | HDG %3°").arg(lat, 0, 'f', 4).arg(lon, 0, 'f', 4).arg(heading, 0, 'f', 0));
    m_drawing->setHeading(heading);
}

void PushbackTab::setDispatcher(SimOperationDispatcher* value)
{
    dispatcher = value;
    if (value)
        value->showActingOn(m_actingOn);
}

void PushbackTab::retranslateUi()
{
    if (!m_directionGroup)
        return;
    m_directionGroup->setTitle(tr("方向控制"));
    // This line's text comes from the dispatcher, not from tr() here, so it has to be asked for
    // again.
    if (dispatcher)
        m_actingOn->setText(dispatcher->actingOn());
    m_speedGroup->setTitle(tr("速度"));
    m_radiusGroup->setTitle(tr("转弯半径"));
    m_leftButton->setText(tr("↖ 左转"));
    m_straightButton->setText(tr("⬆ 直行"));
    m_rightButton->setText(tr("↗ 右转"));
    m_startButton->setText(RocketPrefix + tr("开始推机"));
    m_stopButton->setText(tr("⏹ 停止推机"));
    m_statusLabel->setText(tr("待机"));
    // The placeholder lasts until the next timer tick that finds a known aircraft.
    m_positionLabel->setText(tr("位置: --"));
}

void PushbackTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base class gets every event, including the language change handled above.
    QWidget::changeEvent(event);
}
