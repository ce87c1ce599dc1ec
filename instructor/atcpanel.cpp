/*
 * Builds a bar of input controls and turns each click on a send button into a signal that carries
 * the chosen agent's id. A send method reads its box, refuses an unusable value, and passes
 * instruct a description and a callback; instruct checks the target, runs the callback, which
 * emits, and shows the outcome. The current entry of the target box is the one record of who is
 * addressed. Code that changes it with signals blocked must therefore call
 * showWhetherATargetIsChosen itself, as the connected handler does not run.
 */
#include "instructor/atcpanel.h"

#include "platform/clock.h"
#include "sim/bridgeserver.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The box's value is the code read as octal, so octal 7777 is its top.
constexpr int SquawkMax = 07777;
constexpr int ButtonWidth = 45;
constexpr int SquawkButtonWidth = 50;

// Zero is the lowest value and, with no decimals, the box holds whole numbers, so the text shown
// and the value emitted agree.
QDoubleSpinBox* numberBox(QWidget* parent, const char* name, double maximum, const QString& suffix, int width)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    box->setDecimals(0);
    box->setSuffix(suffix);
    box->setFixedWidth(width);
    return box;
}

// Made without a caption; retranslateUi supplies it, at construction and after a language change.
QPushButton* sendButton(QWidget* parent, const char* name, int width)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedWidth(width);
    return button;
}

} // namespace

AtcPanel::AtcPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_headerButton = new QPushButton(this);
    m_headerButton->setObjectName(QStringLiteral("atcHeader"));
    m_headerButton->setFixedHeight(26);
    outer->addWidget(m_headerButton);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("atcContent"));
    outer->addWidget(m_content);
    // The controls on one line, the hint and the result of the last instruction on the next: a
    // text that comes and goes beside the controls would move them under the pointer, and cut
    // itself where the row is full.
    auto* lines = new QVBoxLayout(m_content);
    lines->setContentsMargins(4, 2, 4, 2);
    lines->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    lines->addLayout(row);
    auto* message = new QHBoxLayout;
    message->setSpacing(6);
    lines->addLayout(message);

    row->addWidget(new QLabel(tr("目标:"), m_content));
    m_targetBox = new QComboBox(m_content);
    m_targetBox->setObjectName(QStringLiteral("atcTarget"));
    m_targetBox->setMinimumWidth(120);
    row->addWidget(m_targetBox);
    m_targetHint = new QLabel(m_content);
    m_targetHint->setObjectName(QStringLiteral("atcTargetHint"));
    m_targetHint->setStyleSheet(QStringLiteral("color: #f0a030;"));
    message->addWidget(m_targetHint);
    row->addSpacing(10);

    row->addWidget(new QLabel(tr("航向:"), m_content));
    m_headingBox = numberBox(m_content, "atcHeading", 360, QStringLiteral("°"), 75);
    row->addWidget(m_headingBox);
    m_headingButton = sendButton(m_content, "atcHeadingButton", ButtonWidth);
    row->addWidget(m_headingButton);
    row->addSpacing(8);

    row->addWidget(new QLabel(tr("高度:"), m_content));
    m_altitudeBox = numberBox(m_content, "atcAltitude", 60000, QStringLiteral("ft"), 85);
    row->addWidget(m_altitudeBox);
    m_modeBox = new QComboBox(m_content);
    m_modeBox->setObjectName(QStringLiteral("atcMode"));
    m_modeBox->setFixedWidth(55);
    row->addWidget(m_modeBox);
    m_altitudeButton = sendButton(m_content, "atcAltitudeButton", ButtonWidth);
    row->addWidget(m_altitudeButton);
    row->addSpacing(8);

    row->addWidget(new QLabel(tr("速度:"), m_content));
    m_speedBox = numberBox(m_content, "atcSpeed", 999, QStringLiteral("kt"), 75);
    row->addWidget(m_speedBox);
    m_speedButton = sendButton(m_content, "atcSpeedButton", ButtonWidth);
    row->addWidget(m_speedButton);
    row->addSpacing(8);

    row->addWidget(new QLabel(tr("直飞:"), m_content));
    m_waypointEdit = new QLineEdit(m_content);
    m_waypointEdit->setObjectName(QStringLiteral("atcWaypoint"));
    m_waypointEdit->setFixedWidth(70);
    row->addWidget(m_waypointEdit);
    m_directButton = sendButton(m_content, "atcDirectButton", ButtonWidth);
    row->addWidget(m_directButton);
    row->addSpacing(8);

    row->addWidget(new QLabel(tr("应答机:"), m_content));
    m_squawkBox = new QSpinBox(m_content);
    m_squawkBox->setObjectName(QStringLiteral("atcSquawk"));
    // Codes are typed and shown in base 8, which leaves no room for the digits 8 and 9, while
    // value() is the plain number: a displayed 1200 is 640.
    m_squawkBox->setDisplayIntegerBase(8);
    m_squawkBox->setPrefix(QStringLiteral("0"));
    m_squawkBox->setRange(0, SquawkMax);
    m_squawkBox->setFixedWidth(70);
    row->addWidget(m_squawkBox);
    m_squawkButton = sendButton(m_content, "atcSquawkButton", SquawkButtonWidth);
    row->addWidget(m_squawkButton);
    row->addStretch();
    m_resultLabel = new QLabel(m_content);
    m_resultLabel->setObjectName(QStringLiteral("atcResult"));
    // The text includes callsigns that come from outside the panel; as plain text, any markup in
    // them is shown literally.
    m_resultLabel->setTextFormat(Qt::PlainText);
    // The line keeps its height while it is empty, so the bar does not grow at the first result.
    m_resultLabel->setMinimumHeight(m_resultLabel->fontMetrics().height());
    message->addWidget(m_resultLabel);
    message->addStretch();

    // The first filling comes before the connections below, so construction emits nothing. The
    // target box is still empty here, which counts as no target: the buttons start disabled and
    // the hint is shown.
    fillModes();
    retranslateUi();
    showWhetherATargetIsChosen();
    m_content->setVisible(m_expanded);

    connect(m_headerButton, &QPushButton::clicked, this, &AtcPanel::togglePanel);
    connect(m_headingButton, &QPushButton::clicked, this, &AtcPanel::sendHeading);
    connect(m_altitudeButton, &QPushButton::clicked, this, &AtcPanel::sendAltitude);
    connect(m_speedButton, &QPushButton::clicked, this, &AtcPanel::sendSpeed);
    connect(m_directButton, &QPushButton::clicked, this, &AtcPanel::sendDirect);
    connect(m_squawkButton, &QPushButton::clicked, this, &AtcPanel::sendSquawk);
    connect(m_targetBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The buttons and the hint are brought up to date before listeners hear of the new target.
        // Entry 0 reports an empty id.
        showWhetherATargetIsChosen();
        emit targetChanged(m_targetBox->itemData(index).toString());
    });
}

// Instructions go to an agent only: without one chosen the buttons are off and the bar says why.
void AtcPanel::showWhetherATargetIsChosen()
{
    const bool chosen = !chosenAgent().isEmpty();
    for (QPushButton* button : {m_headingButton, m_altitudeButton, m_speedButton, m_directButton, m_squawkButton})
        button->setEnabled(chosen);
    m_targetHint->setVisible(!chosen);
}

void AtcPanel::setBridgeServer(BridgeServer* server)
{
    // The pointer is used at each instruction, so it must be replaced, or set to null, before the
    // server is destroyed.
    m_server = server;
}

void AtcPanel::refreshAgentList(const QStringList& agentIds, const QMap<QString, QString>& callsigns)
{
    // Read before clear(), which would lose it.
    const QString remembered = chosenAgent();
    m_callsigns = callsigns;
    // Clearing, adding the first entry and restoring the choice each change the current index;
    // blocked, none of them is reported as a new target.
    const QSignalBlocker blocker(m_targetBox);
    m_targetBox->clear();
    m_targetBox->addItem(QStringLiteral("🖥 ") + tr("本机"), QString());
    for (const QString& agentId : agentIds) {
        const auto known = callsigns.constFind(agentId);
        // An agent without a known callsign is listed by the first eight characters of its id; the
        // data keeps the full id, which is what gets compared and sent.
        m_targetBox->addItem(known != callsigns.constEnd() ? known.value() : agentId.left(8), agentId);
    }
    // The null id of this machine never matches, so an empty memory keeps the first entry.
    for (int i = 1; i < m_targetBox->count(); ++i) {
        if (!remembered.isEmpty() && m_targetBox->itemData(i).toString() == remembered) {
            m_targetBox->setCurrentIndex(i);
            break;
        }
    }
    // An agent that has left the list leaves entry 0 chosen, and this call then turns the buttons
    // off.
    showWhetherATargetIsChosen();
}

// Signals stay on here, unlike in showTarget, so a real change emits targetChanged. Choosing the
// current entry again emits nothing, and an unknown id leaves the choice as it was. An empty id
// finds this machine's entry, whose null id also reads as an empty text.
void AtcPanel::setTarget(const QString& agentId, const QString& text)
{
    Q_UNUSED(text)
    for (int i = 0; i < m_targetBox->count(); ++i) {
        if (m_targetBox->itemData(i).toString() == agentId) {
            m_targetBox->setCurrentIndex(i);
            return;
        }
    }
}

void AtcPanel::showTarget(const QString& agentId)
{
    // The choice was made elsewhere; reporting it back as targetChanged could send it round in a
    // circle.
    const QSignalBlocker blocker(m_targetBox);
    for (int i = 0; i < m_targetBox->count(); ++i) {
        if (m_targetBox->itemData(i).toString() == agentId) {
            m_targetBox->setCurrentIndex(i);
            break;
        }
    }
    showWhetherATargetIsChosen();
}

QString AtcPanel::chosenAgent() const
{
    // With no entry chosen the data is invalid and also reads as an empty text, so callers need
    // one test for both cases.
    return m_targetBox->currentData().toString();
}

// The callback runs before this method returns, which is why the callers may capture their local
// variables by reference.
template <typename Send>
void AtcPanel::instruct(const QString& instruction, Send&& send)
{
    const QString agentId = chosenAgent();
    if (agentId.isEmpty())
        return; // the buttons are off and the hint says why
    // A callsign that is missing or empty is replaced by the full id, so the result line always
    // names someone.
    const QString name = m_callsigns.value(agentId).isEmpty() ? agentId : m_callsigns.value(agentId);
    // The list may lag behind the server by a moment: an agent it no longer holds gets nothing,
    // and the panel says so rather than look as if it sent.
    bool connected = !m_server;
    if (m_server && m_server->isRunning()) {
        for (const AgentConnection& agent : m_server->connections())
            connected = connected || agent.agentId == agentId;
    }
    if (!connected) {
        showResult(tr("%1 未发送：%2 未连接").arg(instruction, name), false);
        return;
    }
    // The signal goes out first, then the time is taken. The line below confirms that the
    // instruction was emitted; the receivers give no answer here.
    send(agentId);
    const QString time =
        QDateTime::fromMSecsSinceEpoch(platform::currentMSecsSinceEpoch()).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    // Passing all texts in one arg() call fills the places in a single pass, so a "%1" inside a
    // callsign is not replaced by the next text.
    showResult(tr("%1 已发送 %2 → %3").arg(time, instruction, name), true);
}

void AtcPanel::showResult(const QString& text, bool sent)
{
    m_resultLabel->setText(text);
    m_resultLabel->setStyleSheet(sent ? QStringLiteral("color: #2ecc71;") : QStringLiteral("color: #e74c3c;"));
}

QString AtcPanel::lastResult() const
{
    return m_resultLabel->text();
}

void AtcPanel::sendHeading()
{
    // No refuseUnset here: 0 is a usable heading, unlike a zero altitude or speed. Both 0 and 360
    // can be entered and go out as entered.
    const double heading = m_headingBox->value();
    instruct(m_headingButton->text() + QLatin1Char(' ') + QString::number(heading, 'f', 0),
             [&](const QString& agentId) { emit atcHeadingSent(agentId, heading); });
}

// A box left at nothing or at zero holds no instruction: an aircraft in the air is never cleared to
// 0 ft or 0 kt, and 0000 is no code a controller gives. Refused here, with the reason, rather than
// sent to a flying student.
bool AtcPanel::refuseUnset(const QAbstractSpinBox* box, double value, const QPushButton* button)
{
    // An emptied field can leave value() at the last valid number, so the text is tested as well.
    if (!box->text().trimmed().isEmpty() && value > 0)
        return false;
    // Without a target the hint already gives the reason, so the refusal is silent; the caller
    // stops in either case.
    if (!chosenAgent().isEmpty())
        showResult(tr("%1 未发送：未填写有效数值").arg(button->text()), false);
    return true;
}

void AtcPanel::sendAltitude()
{
    const double altitude = m_altitudeBox->value();
    if (refuseUnset(m_altitudeBox, altitude, m_altitudeButton))
        return;
    const QString mode = m_modeBox->currentText();
    instruct(m_altitudeButton->text() + QLatin1Char(' ') + QString::number(altitude, 'f', 0) + QLatin1Char(' ') + mode,
             [&](const QString& agentId) { emit atcAltitudeSent(agentId, altitude, mode); });
}

void AtcPanel::sendSpeed()
{
    const double speed = m_speedBox->value();
    if (refuseUnset(m_speedBox, speed, m_speedButton))
        return;
    instruct(m_speedButton->text() + QLatin1Char(' ') + QString::number(speed, 'f', 0),
             [&](const QString& agentId) { emit atcSpeedSent(agentId, speed); });
}

void AtcPanel::sendDirect()
{
    // Spaces around the name are dropped and letters raised, so " abc " goes out as ABC. The name
    // is not checked against any list of waypoints.
    const QString waypoint = m_waypointEdit->text().trimmed().toUpper();
    if (waypoint.isEmpty()) {
        if (!chosenAgent().isEmpty())
            showResult(tr("%1 未发送：未填写航路点").arg(m_directButton->text()), false);
        return;
    }
    instruct(m_directButton->text() + QLatin1Char(' ') + waypoint,
             [&](const QString& agentId) { emit atcDirectSent(agentId, waypoint); });
}

void AtcPanel::sendSquawk()
{
    const int code = m_squawkBox->value();
    if (refuseUnset(m_squawkBox, code, m_squawkButton))
        return;
    // The code travels as its four digits read as a decimal number (7700), as from the aircraft
    // page: one encoding for every receiver.
    const QString digits = QStringLiteral("%1").arg(code, 4, 8, QLatin1Char('0'));
    // Read in base 10, "1200" becomes 1200 and "0012" becomes 12: leading zeros are lost, so a
    // receiver must pad to four digits again to show the code.
    const int decimal = digits.toInt();
    instruct(m_squawkButton->text() + QLatin1Char(' ') + digits,
             [&](const QString& agentId) { emit atcSquawkSent(agentId, decimal); });
}

void AtcPanel::togglePanel()
{
    m_expanded = !m_expanded;
    // Hiding the content keeps its values and the chosen target for the next opening.
    m_content->setVisible(m_expanded);
    m_headerButton->setText(headerText());
}

QString AtcPanel::headerText() const
{
    return QStringLiteral("📡 ") + (m_expanded ? tr("空管指令 ▲") : tr("空管指令"));
}

void AtcPanel::fillModes()
{
    // The choice is kept by position, since the texts may differ after a language change. On the
    // first call the box is empty, the index is -1, and the first mode stays chosen.
    const int previous = m_modeBox->currentIndex();
    const QSignalBlocker blocker(m_modeBox);
    m_modeBox->clear();
    m_modeBox->addItems({tr("CLB"), tr("DES"), tr("LVL")});
    if (previous >= 0 && previous < m_modeBox->count())
        m_modeBox->setCurrentIndex(previous);
}

// Covers the captions and hints set here; a result already on the panel keeps the language it was
// written in.
void AtcPanel::retranslateUi()
{
    m_headerButton->setText(headerText());
    m_headingButton->setText(tr("HDG"));
    m_altitudeButton->setText(tr("ALT"));
    m_speedButton->setText(tr("SPD"));
    m_directButton->setText(tr("DIR"));
    m_squawkButton->setText(tr("XPDR"));
    m_waypointEdit->setPlaceholderText(tr("航路点"));
    m_targetBox->setToolTip(tr("选择目标飞机"));
    m_targetHint->setText(tr("← 先选择一架 Agent 飞机"));
}

void AtcPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // The modes are entries rather than captions, so a new language needs the box refilled.
        fillModes();
    }
    QWidget::changeEvent(event);
}
