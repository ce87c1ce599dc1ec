/*
 * Lists this machine and the connected agents, and turns a click into a targetChanged signal. An
 * agent joining or leaving only marks the list as behind; the next agentsChanged signal does the
 * rebuild. The rebuild and showTarget find rows by the id in Qt::UserRole, while aircraft updates
 * go through m_rows, a hash of item pointers that holds good only until the list is cleared. The
 * target is kept as an id, not as a row number, so a rebuild can select it again wherever its
 * agent has moved.
 */
#include "instructor/targetpanel.h"

#include "instructor/agenttext.h"
#include "sim/bridgeserver.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Together with the 28-pixel toggle button this makes up ExpandedWidth (200 + 28 = 228), so the
// three widths change together.
constexpr int ContentWidth = 200;

// Used both when the row is built and when the language changes. A free function has no tr() of
// its own, so it borrows the class's translation context.
QString localRowText()
{
    return QStringLiteral("✈ ") + TargetPanel::tr("本机");
}

} // namespace

TargetPanel::TargetPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("targetContent"));
    m_content->setStyleSheet(QStringLiteral("background: #1e1e2e;"));
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(6, 6, 6, 6);
    contentLayout->setSpacing(4);

    m_headerLabel = new QLabel(tr("目标选择"), m_content);
    m_headerLabel->setObjectName(QStringLiteral("targetHeader"));
    m_headerLabel->setStyleSheet(QStringLiteral("QLabel { color: #aaa; font-weight: bold; font-size: 12px; }"));
    contentLayout->addWidget(m_headerLabel);

    m_list = new QListWidget(m_content);
    m_list->setObjectName(QStringLiteral("targetList"));
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget { background: #1e1e2e; border: none; color: #ccc; font-size: 12px; }"
        "QListWidget::item { padding: 6px 4px; border-bottom: 1px solid #333; }"
        "QListWidget::item:selected { background: #2980b9; color: white; }"
        "QListWidget::item:hover { background: #2c3e50; }"));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row is one line of the same font: the view then sizes them all from one, instead of
    // measuring every row's text again each time agents come or go.
    m_list->setUniformItemSizes(true);
    contentLayout->addWidget(m_list, 1);

    // The list needs its first row before it can be selected. From here on row 0 exists whenever
    // control is outside refreshList, which retranslateUi relies on.
    addLocalRow();
    m_list->setCurrentRow(0);

    // A child of the panel and not of m_content, so it stays visible and clickable when the
    // content is hidden.
    m_toggleButton = new QPushButton(this);
    m_toggleButton->setObjectName(QStringLiteral("targetToggle"));
    m_toggleButton->setFixedSize(28, 60);
    m_toggleButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #2c3e50; color: #aaa; border: none; font-size: 14px; "
        "border-top-left-radius: 4px; border-bottom-left-radius: 4px; }"
        "QPushButton:hover { background: #34495e; color: white; }"));

    layout->addWidget(m_content);
    layout->addWidget(m_toggleButton);

    applyExpandedState();

    // itemClicked comes from the mouse and not from setCurrentRow, so a rebuild or showTarget can
    // move the selection without reporting a new target.
    connect(m_list, &QListWidget::itemClicked, this, &TargetPanel::onItemClicked);
    connect(m_toggleButton, &QPushButton::clicked, this, &TargetPanel::togglePanel);
}

void TargetPanel::setBridgeServer(BridgeServer* server)
{
    m_server = server;
    if (!m_server)
        return;
    connect(m_server, &BridgeServer::agentRegistered, this, [this] { m_listBehind = true; });
    // The target is dropped straight away, so operations stop pointing at the departed agent even
    // though its row stays until the rebuild.
    connect(m_server, &BridgeServer::agentDisconnected, this, [this](const QString& agentId) {
        forgetTarget(agentId);
        m_listBehind = true;
    });
    // The flag skips the rebuild when the signal comes without an arrival or departure since the
    // last one.
    connect(m_server, &BridgeServer::agentsChanged, this, [this] {
        if (m_listBehind)
            refreshList();
    });
    connect(m_server, &BridgeServer::aircraftUpdated, this, &TargetPanel::onAircraftUpdated);
}

// Giving the item its list as parent appends it, so this must run on an empty list for the row to
// become row 0.
void TargetPanel::addLocalRow()
{
    auto* local = new QListWidgetItem(localRowText(), m_list);
    // The empty id equals an empty m_currentTarget, which lets the search in refreshList find this
    // row like any other.
    local->setData(Qt::UserRole, QString());
}

void TargetPanel::applyExpandedState()
{
    if (m_expanded) {
        m_content->setFixedWidth(ContentWidth);
        m_content->show();
        setFixedWidth(ExpandedWidth);
        m_toggleButton->setText(QStringLiteral("▶"));
        m_toggleButton->setToolTip(tr("收起目标选择"));
    } else {
        m_content->setFixedWidth(0);
        m_content->hide();
        setFixedWidth(CollapsedWidth);
        m_toggleButton->setText(QStringLiteral("◀"));
        m_toggleButton->setToolTip(tr("展开目标选择"));
    }
}

// Opening rebuilds the list even when it is not marked as behind.
void TargetPanel::togglePanel()
{
    m_expanded = !m_expanded;
    applyExpandedState();
    if (m_expanded)
        refreshList();
}

// Rebuilds every row from the server's connections and selects the current target again. New rows
// carry only the name; level and speed return with each agent's next aircraft update. Without a
// server the local row stays as it is.
void TargetPanel::refreshList()
{
    if (!m_server)
        return;
    m_listBehind = false;
    // The whole list in one step, not row by row; row 0 comes back as it was.
    m_rows.clear();
    // This deletes the items that m_rows pointed to, hence the hash is emptied first and filled
    // again below.
    m_list->clear();
    addLocalRow();
    // One snapshot serves both loops, so index i means the same agent in the texts and in the
    // rows.
    const QList<AgentConnection> agents = m_server->connections();
    // The agents' rows go in together, in one insertion, and are then given their ids.
    QStringList texts;
    texts.reserve(agents.size());
    for (const AgentConnection& agent : agents)
        texts.append(QStringLiteral("🟢 %1").arg(agenttext::agentName(agent.callsign, agent.agentId)));
    m_list->addItems(texts);
    m_rows.reserve(agents.size());
    for (int i = 0; i < agents.size(); ++i) {
        const AgentConnection& agent = agents.at(i);
        // Row 0 is this machine, so agent 0 sits in row 1.
        QListWidgetItem* row = m_list->item(i + 1);
        row->setData(Qt::UserRole, agent.agentId);
        row->setToolTip(agenttext::toolTip(QStringLiteral("Agent: %1\nSim: %2").arg(agent.agentId, agent.sim),
                                           agent.agentId, agent.sim));
        m_rows.insert(agent.agentId, row);
    }
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(Qt::UserRole).toString() == m_currentTarget) {
            m_list->setCurrentRow(i);
            return;
        }
    }
    // No row carries the target's id, so the choice falls back to this machine. The signal for a
    // lost target comes from forgetTarget, not from here.
    m_list->setCurrentRow(0);
    m_currentTarget.clear();
}

void TargetPanel::onItemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString agentId = item->data(Qt::UserRole).toString();
    if (agentId == m_currentTarget)
        return;
    m_currentTarget = agentId;
    emit targetChanged(agentId);
}

// The id is kept even when no row has it yet; the selection then stays put until a rebuild finds
// the agent.
void TargetPanel::showTarget(const QString& agentId)
{
    m_currentTarget = agentId;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(Qt::UserRole).toString() == agentId) {
            m_list->setCurrentRow(i);
            return;
        }
    }
}

void TargetPanel::onAgentRegistered(const AgentConnection&)
{
    refreshList();
}

void TargetPanel::onAgentDisconnected(const QString& agentId)
{
    // Forgetting comes before the rebuild: otherwise refreshList would clear the missing target
    // itself and forgetTarget would find nothing left to report.
    forgetTarget(agentId);
    refreshList();
}

// The empty check keeps an empty id from matching the local choice and reporting a change that did
// not happen. The target is cleared before the signal, so a slot that calls currentTarget()
// already sees this machine.
void TargetPanel::forgetTarget(const QString& agentId)
{
    if (!m_currentTarget.isEmpty() && agentId == m_currentTarget) {
        m_currentTarget.clear();
        m_list->setCurrentRow(0);
        emit targetChanged(QString());
    }
}

// Row 0 stands for this machine and never takes an agent's aircraft text, also for a record
// without an id.
void TargetPanel::onAircraftUpdated(const RemoteAircraft& aircraft)
{
    // An id without a row gives null and is ignored; the row appears with a rebuild, not here.
    QListWidgetItem* row = aircraft.agentId.isEmpty() ? nullptr : m_rows.value(aircraft.agentId);
    if (!row)
        return;
    // Altitude over 100 is the flight level: 35000 gives FL350. Passing all the texts to one arg()
    // call keeps a "%2" inside a callsign from being taken as a placeholder.
    row->setText(QStringLiteral("🟢 %1  FL%2 %3kt")
                     .arg(agenttext::agentName(aircraft.callsign, aircraft.agentId),
                          agenttext::truncated(aircraft.alt / 100.0), agenttext::truncated(aircraft.gs)));
}

// Agent rows hold no translated text, so only the header, row 0 and the tooltip are renewed.
void TargetPanel::retranslateUi()
{
    m_headerLabel->setText(tr("目标选择"));
    m_list->item(0)->setText(localRowText());
    m_toggleButton->setToolTip(m_expanded ? tr("收起目标选择") : tr("展开目标选择"));
}

void TargetPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
