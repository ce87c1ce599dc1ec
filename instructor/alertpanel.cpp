/*
 * Shows the engine's alerts as rows in a small tree and hides the widget when none needs
 * attention. Each alertsUpdated signal carries the full list, from which the rows and the count
 * are built anew, so nothing is patched in place. A double click leads back to the agent through
 * an id stored in the row. On a language change the fixed texts are set again and the rows are
 * refilled from the engine's current list.
 */
#include "instructor/alertpanel.h"

#include "instructor/alertengine.h"
#include "platform/clock.h"

#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// ColumnCount comes last so that it equals the number of columns; the header labels must follow
// this order.
enum Column { LevelColumn, TypeColumn, CallsignColumn, MessageColumn, TimeColumn, ColumnCount };

} // namespace

AlertPanel::AlertPanel(QWidget* parent)
    : QWidget(parent)
{
    setupUI();
}

void AlertPanel::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* row = new QHBoxLayout;
    m_countLabel = new QLabel(tr("告警: 0"), this);
    m_countLabel->setObjectName(QStringLiteral("alertCount"));
    m_countLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: #e74c3c;"));
    row->addWidget(m_countLabel);
    row->addStretch();
    layout->addLayout(row);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("alertList"));
    m_list->setColumnCount(ColumnCount);
    setHeaderTexts();
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setMaximumHeight(150);
    m_list->header()->setSectionResizeMode(MessageColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(LevelColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(TypeColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(CallsignColumn, QHeaderView::ResizeToContents);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { onItemDoubleClicked(item); });
    layout->addWidget(m_list);
}

void AlertPanel::setHeaderTexts()
{
    m_list->setHeaderLabels({tr("级别"), tr("类型"), tr("呼号"), tr("描述"), tr("时间")});
}

void AlertPanel::setAlertEngine(AlertEngine* engine)
{
    m_engine = engine;
    if (engine)
        connect(engine, &AlertEngine::alertsUpdated, this, &AlertPanel::onAlertsUpdated);
}

void AlertPanel::onAlertsUpdated(const QList<Alert>& alerts)
{
    // An empty list has no open alert either, so the panel also hides when the last alert is
    // cleared.
    const bool anyOpen = std::any_of(alerts.cbegin(), alerts.cend(),
                                     [](const Alert& alert) { return !alert.acknowledged; });
    if (!anyOpen) {
        hide();
        return;
    }
    show();
    // Deletes the row items, so a pointer to one, or a selection, does not last beyond an update.
    m_list->clear();

    int critical = 0;
    for (const Alert& alert : alerts) {
        const bool isCritical = alert.severity == 2;
        critical += isCritical ? 1 : 0;
        auto* item = new QTreeWidgetItem(m_list);
        // The id travels with the row, unseen, for onItemDoubleClicked() to read from the same
        // column and role.
        item->setData(LevelColumn, Qt::UserRole, alert.agentId);
        item->setText(LevelColumn, isCritical ? QStringLiteral("🔴") : QStringLiteral("🟡"));
        item->setText(TypeColumn, alert.type == QLatin1String("conflict") ? tr("冲突") : tr("偏航"));
        item->setText(CallsignColumn, alert.callsign);
        item->setText(MessageColumn, alert.message);
        // Acknowledged is tested first, so a critical alert turns grey once acknowledged. Such
        // rows stay listed as long as some other alert is open.
        const char* colour = alert.acknowledged ? "#95a5a6" : isCritical ? "#e74c3c" : "#f1c40f";
        item->setForeground(MessageColumn, QBrush(QColor(QLatin1String(colour))));
        // The age is worked out only when the row is built; the engine's regular updates keep it
        // moving.
        item->setText(TimeColumn, ageText(alert.firstSeen));
    }
    // Whatever is not critical counts as a warning: five alerts with two critical ones show 2 and
    // 3.
    m_countLabel->setText(tr("告警: %1 严重 / %2 警告").arg(critical).arg(alerts.size() - critical));
}

QString AlertPanel::ageText(qint64 firstSeen) const
{
    const qint64 age = platform::currentMSecsSinceEpoch() - firstSeen;
    // Whole units, rounded down: 59999 ms reads as 59 seconds, 60000 ms as 1 minute, and 119999 ms
    // still as 1 minute.
    if (age < 60000)
        return tr("%1秒前").arg(age / 1000);
    return tr("%1分前").arg(age / 60000);
}

void AlertPanel::onItemDoubleClicked(QTreeWidgetItem* item)
{
    const QString agentId = item ? item->data(LevelColumn, Qt::UserRole).toString() : QString();
    if (!agentId.isEmpty())
        emit alertClicked(agentId);
}

void AlertPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void AlertPanel::retranslateUi()
{
    // Stays at zero when there is no engine or no open alert, since onAlertsUpdated() then returns
    // before it writes the count.
    m_countLabel->setText(tr("告警: 0"));
    setHeaderTexts();
    if (m_engine)
        onAlertsUpdated(m_engine->activeAlerts());
}
