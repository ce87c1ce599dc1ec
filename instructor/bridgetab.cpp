#include "instructor/bridgetab.h"

#include "instructor/agenteditdialog.h"
#include "instructor/agenttext.h"
#include "platform/userprompts.h"
#include "sim/bridgeserver.h"
#include "simtypes/trafficregistry.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Radar ranges of the range box, by index, in nautical miles.
constexpr double ranges[] = {5.0, 10.0, 20.0, 40.0, 80.0, 160.0};
constexpr int rangeCount = int(sizeof(ranges) / sizeof(ranges[0]));
constexpr int initialRangeIndex = 2;

// Mode boxes made in one turn of the event loop: each costs a widget with its own model, and a
// few dozen of them stay well inside a frame.
constexpr int modeBoxesPerTurn = 32;

const QString autoMode = QStringLiteral("auto");
const QString displayMode = QStringLiteral("display");

} // namespace

BridgeTab::BridgeTab(QWidget* parent)
    : QWidget(parent)
{
    setupUI();
}

void BridgeTab::setupUI()
{
    auto* layout = new QVBoxLayout(this);

    auto* serverRow = new QHBoxLayout;
    auto* portCaption = new QLabel(tr("端口:"), this);
    portCaption->setObjectName(QStringLiteral("portCaption"));
    serverRow->addWidget(portCaption);
    m_portSpin = new QSpinBox(this);
    m_portSpin->setObjectName(QStringLiteral("portSpin"));
    m_portSpin->setRange(1024, 65535);
    m_portSpin->setValue(19999);
    serverRow->addWidget(m_portSpin);
    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    serverRow->addWidget(m_startButton);
    m_stopButton = new QPushButton(this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setEnabled(false);
    serverRow->addWidget(m_stopButton);
    m_statusLabel = new QLabel(tr("服务器未启动"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    serverRow->addWidget(m_statusLabel);
    serverRow->addStretch();
    auto* rangeCaption = new QLabel(tr("量程:"), this);
    rangeCaption->setObjectName(QStringLiteral("rangeCaption"));
    serverRow->addWidget(rangeCaption);
    m_rangeCombo = new QComboBox(this);
    m_rangeCombo->setObjectName(QStringLiteral("rangeCombo"));
    for (double nm : ranges)
        m_rangeCombo->addItem(QString::number(nm) + QStringLiteral("nm"));
    m_rangeCombo->setCurrentIndex(initialRangeIndex);
    m_rangeCombo->setToolTip(tr("雷达量程"));
    serverRow->addWidget(m_rangeCombo);
    layout->addLayout(serverRow);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("agentTree"));
    m_tree->setColumnCount(ColumnCount);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSortingEnabled(false);
    m_tree->setRootIsDecorated(false);
    // Every row is one line: the view then sizes them all from one, instead of measuring every
    // row's texts whenever a row comes or goes.
    m_tree->setUniformRowHeights(true);
    layout->addWidget(m_tree);

    auto* buttonRow = new QHBoxLayout;
    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    // Agents join by connecting to the server themselves; the station has no way to add one, so
    // the button is not offered.
    m_addButton->hide();
    buttonRow->addWidget(m_addButton);
    m_removeButton = new QPushButton(this);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_removeButton->setEnabled(false);
    buttonRow->addWidget(m_removeButton);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    setHeaderLabels();

    connect(m_startButton, &QPushButton::clicked, this, &BridgeTab::onStartServer);
    connect(m_stopButton, &QPushButton::clicked, this, &BridgeTab::onStopServer);
    connect(m_addButton, &QPushButton::clicked, this, &BridgeTab::onAddAgent);
    connect(m_removeButton, &QPushButton::clicked, this, &BridgeTab::onRemoveAgent);
    // Connected after the initial item is set, so the page reports no range at start.
    connect(m_rangeCombo, &QComboBox::currentIndexChanged, this, &BridgeTab::onRangeIndexChanged);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &BridgeTab::onSelectionChanged);

    m_boxTimer = new QTimer(this);
    m_boxTimer->setSingleShot(true);
    m_boxTimer->setInterval(0);
    connect(m_boxTimer, &QTimer::timeout, this, &BridgeTab::makeWaitingModeBoxes);
}

void BridgeTab::setHeaderLabels()
{
    m_tree->setHeaderLabels({tr("Agent ID"), tr("呼号"), tr("模拟器"), tr("主机"), tr("状态"), tr("高度(ft)"),
                             tr("地速(kt)"), tr("模式")});
    // Each column at least as wide as its heading, so no heading runs under the next one.
    for (int column = 0; column + 1 < ColumnCount; ++column) {
        const int heading = m_tree->header()->sectionSizeHint(column);
        m_tree->header()->resizeSection(column, std::max(m_tree->header()->sectionSize(column), heading));
    }
    m_startButton->setText(tr("启动服务器"));
    m_stopButton->setText(tr("停止服务器"));
    m_addButton->setText(tr("+ 添加 Agent"));
    m_removeButton->setText(tr("- 移除"));
}

void BridgeTab::setBridgeServer(BridgeServer* server)
{
    m_server = server;
    if (!m_server)
        return;
    connect(m_server, &BridgeServer::agentRegistered, this, &BridgeTab::noteRegistered);
    connect(m_server, &BridgeServer::agentRejected, this, &BridgeTab::onAgentRejected);
    connect(m_server, &BridgeServer::agentDisconnected, this, &BridgeTab::noteDisconnected);
    connect(m_server, &BridgeServer::agentsChanged, this, [this] {
        if (m_treeBehind)
            updateConnectionTree();
    });
    setTrafficRegistry(m_server->traffic());
}

void BridgeTab::setTrafficRegistry(const TrafficRegistry* traffic)
{
    if (m_traffic)
        disconnect(m_traffic, nullptr, this, nullptr);
    m_traffic = traffic;
    if (!traffic)
        return;
    const auto show = [this](const QStringList& agentIds) { showAircraft(agentIds); };
    connect(traffic, &TrafficRegistry::added, this, show);
    connect(traffic, &TrafficRegistry::updated, this, show);
}

void BridgeTab::setServerControls(bool running)
{
    m_running = running;
    m_startButton->setEnabled(!running);
    m_portSpin->setEnabled(!running);
    m_stopButton->setEnabled(running);
}

void BridgeTab::onStartServer()
{
    if (!m_server)
        return;
    const int port = m_portSpin->value();
    if (!m_server->start(port)) {
        // The page says why, not only that it failed: most often the TLS files are not where
        // they were looked for.
        const QString reason = m_server->lastError();
        const QString text = reason.isEmpty() ? tr("无法启动服务器") : tr("无法启动服务器：%1").arg(reason);
        m_statusLabel->setText(text);
        platform::UserPrompts::warning(this, tr("错误"), text);
        return;
    }
    m_runningPort = port;
    setServerControls(true);
    m_statusLabel->setText(tr("服务器运行中 (端口 %1)").arg(port));
}

void BridgeTab::onStopServer()
{
    if (!m_server)
        return;
    m_server->stop();
    setServerControls(false);
    m_statusLabel->setText(tr("服务器已停止"));
    m_agents.clear();
    updateConnectionTree();
}

// The list is filled from the server's signals only; agents are not added by hand.
void BridgeTab::onAddAgent()
{
    AgentEditDialog dialog(this);
    platform::UserPrompts::exec(&dialog);
}

// Lets go of the chosen agent on the server; its row goes with the server's disconnection signal.
void BridgeTab::onRemoveAgent()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (!m_server || selected.isEmpty())
        return;
    m_server->removeAgent(selected.first()->data(IdColumn, Qt::UserRole).toString());
}

void BridgeTab::onAgentRegistered(const AgentConnection& connection)
{
    noteRegistered(connection);
    updateConnectionTree();
}

void BridgeTab::onAgentDisconnected(const QString& agentId)
{
    noteDisconnected(agentId);
    updateConnectionTree();
}

void BridgeTab::noteRegistered(const AgentConnection& connection)
{
    m_agents.insert(connection.agentId, connection);
    m_treeBehind = true;
}

void BridgeTab::noteDisconnected(const QString& agentId)
{
    m_treeBehind = m_agents.remove(agentId) > 0 || m_treeBehind;
}

void BridgeTab::showAircraft(const QStringList& agentIds)
{
    for (const QString& agentId : agentIds) {
        if (QTreeWidgetItem* row = rowOf(agentId))
            showAircraft(row, agentId);
    }
}

void BridgeTab::showAircraft(QTreeWidgetItem* row, const QString& agentId)
{
    const RemoteAircraft* aircraft = m_traffic ? m_traffic->find(agentId) : nullptr;
    if (!aircraft)
        return;
    row->setText(AltitudeColumn, agenttext::truncated(aircraft->alt));
    row->setText(SpeedColumn, agenttext::truncated(aircraft->gs));
}

void BridgeTab::onAgentRejected(const QString& agentId, const QString& reason)
{
    qDebug() << "[BridgeTab] Agent rejected:" << agentId << reason;
    m_statusLabel->setText(tr("Agent 连接被拒绝: %1").arg(tr("机器验证失败")));
}

// A row's mode box, made the first time the row has none. The box reports only the user's
// changes: the rebuild sets its index with its signals blocked.
QComboBox* BridgeTab::modeBoxOf(QTreeWidgetItem* row, const QString& agentId)
{
    if (auto* box = qobject_cast<QComboBox*>(m_tree->itemWidget(row, ModeColumn)))
        return box;
    auto* box = new QComboBox;
    box->addItem(tr("自动"));
    box->addItem(tr("显示"));
    m_tree->setItemWidget(row, ModeColumn, box);
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, agentId](int index) { onModeChosen(agentId, index); });
    return box;
}

void BridgeTab::showMode(QComboBox* box, const QString& instructionMode)
{
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(instructionMode == displayMode ? 1 : 0);
}

void BridgeTab::makeWaitingModeBoxes()
{
    int made = 0;
    while (!m_waitingForBox.isEmpty() && made < modeBoxesPerTurn) {
        const QString agentId = m_waitingForBox.takeFirst();
        // Gone since it was listed, or given its box already.
        QTreeWidgetItem* row = rowOf(agentId);
        if (!row || m_tree->itemWidget(row, ModeColumn))
            continue;
        // A row whose agent left since the last rebuild gets its box too: should the agent be
        // back before the next rebuild, the row stays and has no other turn to get one.
        const auto agent = m_agents.constFind(agentId);
        showMode(modeBoxOf(row, agentId), agent != m_agents.cend() ? agent->instructionMode : autoMode);
        ++made;
    }
    if (!m_waitingForBox.isEmpty())
        m_boxTimer->start();
}

void BridgeTab::updateConnectionTree()
{
    m_treeBehind = false;
    // Every row goes: in one step, not row by row.
    if (m_agents.isEmpty()) {
        if (m_tree->topLevelItemCount() > 0)
            m_tree->clear();
        m_rows.clear();
        m_waitingForBox.clear();
        return;
    }
    m_tree->setUpdatesEnabled(false);
    // New rows go in together, in one insertion: the view lays itself out once for all of them.
    QList<QTreeWidgetItem*> fresh;
    for (auto it = m_agents.cbegin(); it != m_agents.cend(); ++it) {
        const QString& agentId = it.key();
        const AgentConnection& agent = it.value();
        QTreeWidgetItem* row = rowOf(agentId);
        if (!row) {
            row = new QTreeWidgetItem;
            row->setData(IdColumn, Qt::UserRole, agentId);
            m_rows.insert(agentId, row);
            fresh.append(row);
        }
        row->setText(IdColumn, agentId.left(8) + QStringLiteral("..."));
        row->setText(CallsignColumn, agent.callsign);
        row->setText(SimColumn, agent.sim);
        row->setText(HostColumn, agent.host);
        row->setText(StateColumn, QStringLiteral("🟢 ") + tr("已连接"));
        showAircraft(row, agentId);
    }
    m_tree->addTopLevelItems(fresh);
    // Rows with a box show their record's mode now; new rows get their boxes in turns. A row
    // whose box is still to come shows its record's mode when it comes.
    for (auto it = m_agents.cbegin(); it != m_agents.cend(); ++it) {
        if (auto* box = qobject_cast<QComboBox*>(m_tree->itemWidget(rowOf(it.key()), ModeColumn)))
            showMode(box, it->instructionMode);
    }
    for (QTreeWidgetItem* row : std::as_const(fresh))
        m_waitingForBox.append(row->data(IdColumn, Qt::UserRole).toString());
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i) {
        const QString agentId = m_tree->topLevelItem(i)->data(IdColumn, Qt::UserRole).toString();
        if (!m_agents.contains(agentId)) {
            m_rows.remove(agentId);
            delete m_tree->takeTopLevelItem(i);
        }
    }
    // A few new rows get their boxes with the rows; more than a turn's share all wait for the
    // next turns, so that this turn, busy with the rows, makes none.
    if (m_waitingForBox.size() <= modeBoxesPerTurn)
        makeWaitingModeBoxes();
    else
        m_boxTimer->start();
    m_tree->setUpdatesEnabled(true);
}

void BridgeTab::onModeChosen(const QString& agentId, int index)
{
    if (!m_server)
        return;
    const QString mode = index == 1 ? displayMode : autoMode;
    m_server->setInstructionMode(agentId, mode);
    const auto agent = m_agents.find(agentId);
    if (agent != m_agents.end())
        agent->instructionMode = mode;
}

void BridgeTab::onRangeIndexChanged(int index)
{
    if (index >= 0 && index < rangeCount)
        emit rangeChanged(ranges[index]);
}

void BridgeTab::onSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    m_removeButton->setEnabled(!selected.isEmpty());
    if (!selected.isEmpty())
        emit aircraftSelected(selected.first()->data(IdColumn, Qt::UserRole).toString());
}

void BridgeTab::retranslateUi()
{
    setHeaderLabels();
    findChild<QLabel*>(QStringLiteral("portCaption"))->setText(tr("端口:"));
    findChild<QLabel*>(QStringLiteral("rangeCaption"))->setText(tr("量程:"));
    // Only the page's own server texts follow the language; a rejection text stays.
    const QString status = m_statusLabel->text();
    if (status.contains(QStringLiteral("服务器")) || status.contains(QStringLiteral("erver"))
        || status.contains(QStringLiteral("topped"))) {
        m_statusLabel->setText(m_running ? tr("服务器运行中 (端口 %1)").arg(m_runningPort) : tr("服务器未启动"));
    }
}

void BridgeTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
