/*
 * Builds the failures page once and keeps it in step with a FailureManager. Clicks are passed to
 * the manager, whose signals then make the page rebuild the table and the history from the
 * manager's own lists, so the page holds no failure state itself. A timer rewrites the status and
 * time cells in between. Both table passes walk the failures in the same order under the same
 * category filter, which is what ties a row to its failure. A language change refills texts and
 * boxes, while the choices sent to the manager stay untranslated keys.
 */
#include "pages/failurestab.h"

#include "pages/failurestab_names.h"
#include "pages/unavailablecontrols.h"
#include "services/failuremanager.h"
#include "sim/simoperationdispatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Indexed like the category filter's items; the texts are the catalogue's own.
const QStringList& categoryKeys()
{
    // The first key is empty and stands for no filter. The order has to match fillCategoryFilter's
    // entries, because filterKey turns the box's index into a key; the keys are compared with
    // FailureDef::category and so stay untranslated.
    static const QStringList keys = {QString(),
                                     QStringLiteral("引擎"),
                                     QStringLiteral("液压"),
                                     QStringLiteral("电气"),
                                     QStringLiteral("仪表"),
                                     QStringLiteral("飞控"),
                                     QStringLiteral("导航"),
                                     QStringLiteral("其他")};
    return keys;
}

const QString ActiveStyle = QStringLiteral("font-weight: bold; font-size: 14px; padding: 4px;");
// These two are compared with the action stored in a history entry, so they must stay the
// manager's own words and are not translated.
const QString TriggerAction = QStringLiteral("触发");
const QString ResetAction = QStringLiteral("重置");

// Empty while the failure is not active or its count of seconds is still zero. 45 gives "45s" and
// 125 gives "2m 5s"; there is no hour part, so 3725 gives "62m 5s".
QString elapsedText(const FailureDef& f)
{
    if (f.state != FailureManager::Failed || f.elapsedSeconds <= 0)
        return QString();
    const int s = f.elapsedSeconds;
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
}

// Rebuilds a box's items with its signals held, keeping the chosen index where it still exists.
template <typename Fill>
void refill(QComboBox* box, Fill fill)
{
    // Kept as an index, since the texts may come back in another language. It is -1 for an empty
    // box, which leaves the choice to the combo box: the first item added.
    const int previous = box->currentIndex();
    // Without this, refilling the category box would look like a new choice and clear the table's
    // selection and scroll position.
    const QSignalBlocker blocker(box);
    box->clear();
    fill();
    if (previous >= 0 && previous < box->count())
        box->setCurrentIndex(previous);
}

} // namespace

FailuresTab::FailuresTab(QWidget* parent)
    : QWidget(parent)
{
    setupUI();
}

// Controls come first, then their texts through retranslateUi, then the connections, so the first
// filling reaches no handler. No manager is set at this point: the table has no rows and the
// preset box stays empty until setFailureManager.
void FailuresTab::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);

    auto* topRow = new QHBoxLayout;
    m_randomGroup = new QGroupBox(this);
    auto* randomRow = new QHBoxLayout(m_randomGroup);
    randomRow->setContentsMargins(8, 4, 8, 4);
    m_randomEnable = new QCheckBox(m_randomGroup);
    m_randomEnable->setObjectName(QStringLiteral("randomEnable"));
    m_mtbfLabel = new QLabel(m_randomGroup);
    m_mtbfBox = new QSpinBox(m_randomGroup);
    m_mtbfBox->setObjectName(QStringLiteral("mtbfBox"));
    m_mtbfBox->setRange(1, 9999);
    m_mtbfBox->setValue(FailureManager::DefaultMtbfHours);
    m_mtbfBox->setSuffix(QStringLiteral(" h"));
    m_mtbfBox->setFixedWidth(100);
    randomRow->addWidget(m_randomEnable);
    randomRow->addWidget(m_mtbfLabel);
    randomRow->addWidget(m_mtbfBox);
    randomRow->addStretch();
    m_activeLabel = new QLabel(this);
    m_activeLabel->setObjectName(QStringLiteral("activeFailures"));
    m_activeLabel->setStyleSheet(ActiveStyle);
    // Failures act on this simulator whatever the target; the page says so beside its controls.
    m_actsLocally = new QLabel(this);
    m_actsLocally->setObjectName(QStringLiteral("actsLocallyLabel"));
    topRow->addWidget(m_randomGroup);
    topRow->addWidget(m_activeLabel);
    topRow->addWidget(m_actsLocally);
    topRow->addStretch();
    layout->addLayout(topRow);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* leftPane = new QWidget(splitter);
    auto* left = new QVBoxLayout(leftPane);
    left->setContentsMargins(0, 0, 0, 0);

    auto* filterRow = new QHBoxLayout;
    m_filterLabel = new QLabel(leftPane);
    m_categoryFilter = new QComboBox(leftPane);
    m_categoryFilter->setObjectName(QStringLiteral("categoryFilter"));
    m_categoryFilter->setMinimumWidth(100);
    m_categoryFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    filterRow->addWidget(m_filterLabel);
    filterRow->addWidget(m_categoryFilter);
    filterRow->addStretch();
    left->addLayout(filterRow);

    m_table = new QTableWidget(0, 5, leftPane);
    m_table->setObjectName(QStringLiteral("failureTable"));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= 3; ++column)
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    left->addWidget(m_table);

    auto* presetRow = new QHBoxLayout;
    m_presetLabel = new QLabel(leftPane);
    m_presetBox = new QComboBox(leftPane);
    m_presetBox->setObjectName(QStringLiteral("presetBox"));
    m_loadButton = new QPushButton(leftPane);
    m_loadButton->setObjectName(QStringLiteral("loadPreset"));
    m_resetAllButton = new QPushButton(leftPane);
    m_resetAllButton->setObjectName(QStringLiteral("resetAll"));
    m_resetAllButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #c0392b; color: white; padding: 4px 12px; }"));
    presetRow->addWidget(m_presetLabel);
    presetRow->addWidget(m_presetBox);
    presetRow->addWidget(m_loadButton);
    presetRow->addWidget(m_resetAllButton);
    presetRow->addStretch();
    left->addLayout(presetRow);

    m_conditionGroup = new QGroupBox(leftPane);
    auto* conditionRow = new QHBoxLayout(m_conditionGroup);
    conditionRow->setContentsMargins(8, 4, 8, 4);
    m_whenLabel = new QLabel(m_conditionGroup);
    m_parameterBox = new QComboBox(m_conditionGroup);
    m_parameterBox->setObjectName(QStringLiteral("parameterBox"));
    m_parameterBox->setMinimumWidth(120);
    m_parameterBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_comparisonBox = new QComboBox(m_conditionGroup);
    m_comparisonBox->setObjectName(QStringLiteral("comparisonBox"));
    // addConditionTrigger reads these signs back as text, so a changed or added one needs a
    // matching change there.
    m_comparisonBox->addItems({QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("=")});
    m_comparisonBox->setFixedWidth(40);
    m_thresholdBox = new QDoubleSpinBox(m_conditionGroup);
    m_thresholdBox->setObjectName(QStringLiteral("thresholdBox"));
    // Set before the value: the default maximum is 99.99, and 5000 would be cut down to it.
    m_thresholdBox->setRange(-99999, 99999);
    m_thresholdBox->setValue(5000);
    m_thresholdBox->setFixedWidth(100);
    m_thenLabel = new QLabel(m_conditionGroup);
    m_conditionFailureBox = new QComboBox(m_conditionGroup);
    m_conditionFailureBox->setObjectName(QStringLiteral("conditionFailureBox"));
    m_conditionFailureBox->setMinimumWidth(120);
    m_conditionFailureBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_addConditionButton = new QPushButton(m_conditionGroup);
    m_addConditionButton->setObjectName(QStringLiteral("addCondition"));
    m_clearConditionsButton = new QPushButton(m_conditionGroup);
    m_clearConditionsButton->setObjectName(QStringLiteral("clearConditions"));
    conditionRow->addWidget(m_whenLabel);
    conditionRow->addWidget(m_parameterBox);
    conditionRow->addWidget(m_comparisonBox);
    conditionRow->addWidget(m_thresholdBox);
    conditionRow->addWidget(m_thenLabel);
    conditionRow->addWidget(m_conditionFailureBox);
    conditionRow->addWidget(m_addConditionButton);
    conditionRow->addWidget(m_clearConditionsButton);
    conditionRow->addStretch();
    left->addWidget(m_conditionGroup);

    auto* rightPane = new QWidget(splitter);
    auto* right = new QVBoxLayout(rightPane);
    right->setContentsMargins(0, 0, 0, 0);
    auto* historyRow = new QHBoxLayout;
    m_historyLabel = new QLabel(rightPane);
    m_clearHistoryButton = new QPushButton(rightPane);
    m_clearHistoryButton->setObjectName(QStringLiteral("clearHistory"));
    m_clearHistoryButton->setFixedWidth(50);
    historyRow->addWidget(m_historyLabel);
    historyRow->addWidget(m_clearHistoryButton);
    historyRow->addStretch();
    right->addLayout(historyRow);
    m_historyList = new QListWidget(rightPane);
    m_historyList->setObjectName(QStringLiteral("historyList"));
    m_historyList->setMaximumWidth(300);
    m_historyList->setAlternatingRowColors(true);
    // A line longer than the narrow list (an English name, the id) wraps instead of being cut; the
    // scroll bar stays, so the lines are wrapped to the width they are drawn in.
    m_historyList->setWordWrap(true);
    m_historyList->setResizeMode(QListView::Adjust);
    m_historyList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(m_historyList);

    splitter->addWidget(leftPane);
    splitter->addWidget(rightPane);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    retranslateUi();
    populateFailures();

    // Another category is another list: it starts at its top, with nothing chosen.
    connect(m_categoryFilter, &QComboBox::currentTextChanged, this, [this] {
        m_table->clearSelection();
        refreshTable();
        m_table->scrollToTop();
    });
    connect(m_loadButton, &QPushButton::clicked, this, [this] {
        // m_manager is looked up at the click, so this connection survives a change of manager and
        // does nothing while there is none.
        if (m_manager)
            m_manager->loadPreset(m_presetBox->currentData().toString());
    });
    connect(m_resetAllButton, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->resetAll();
    });
    connect(m_clearHistoryButton, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->clearHistory();
    });
    connect(m_addConditionButton, &QPushButton::clicked, this, &FailuresTab::addConditionTrigger);
    connect(m_clearConditionsButton, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->clearConditionTriggers();
    });

    // Keeps elapsed times moving between the manager's signals. It runs from the start, and
    // updateElapsedTimes returns at once while no manager is set.
    auto* timer = new QTimer(this);
    timer->setInterval(RefreshIntervalMs);
    connect(timer, &QTimer::timeout, this, &FailuresTab::updateElapsedTimes);
    timer->start();
}

// Entry n must stand for the key at index n in categoryKeys; a category added to one list has to
// be added to the other at the same place.
void FailuresTab::fillCategoryFilter()
{
    refill(m_categoryFilter, [this] {
        m_categoryFilter->addItems({tr("全部"), tr("引擎"), tr("液压"), tr("电气"), tr("仪表"), tr("飞控"),
                                    tr("导航"), tr("其他")});
    });
}

// The texts are for the reader; the attached keys are what addConditionTrigger stores, so
// translating or rewording an entry does not change a condition.
void FailuresTab::fillParameterBox()
{
    refill(m_parameterBox, [this] {
        m_parameterBox->addItem(tr("高度"), QStringLiteral("altitude"));
        m_parameterBox->addItem(tr("速度"), QStringLiteral("speed"));
        m_parameterBox->addItem(tr("垂直速度"), QStringLiteral("vs"));
        m_parameterBox->addItem(tr("地面"), QStringLiteral("onGround"));
        m_parameterBox->addItem(tr("引擎1 N1"), QStringLiteral("engine1_n1"));
        m_parameterBox->addItem(tr("引擎2 N1"), QStringLiteral("engine2_n1"));
    });
}

void FailuresTab::fillConditionFailureBox()
{
    // "全机断电" and "起落架故障" arm the catalogue failures behind those names; "液压" and "ADI"
    // name no catalogue failure, so a condition on them disarms without failing anything.
    refill(m_conditionFailureBox, [this] {
        m_conditionFailureBox->addItem(trFail(QStringLiteral("引擎 1 故障")), QStringLiteral("engine1"));
        m_conditionFailureBox->addItem(trFail(QStringLiteral("引擎 2 故障")), QStringLiteral("engine2"));
        m_conditionFailureBox->addItem(trFail(QStringLiteral("引擎 1 着火")), QStringLiteral("engine_fire1"));
        m_conditionFailureBox->addItem(trFail(QStringLiteral("全机断电")), QStringLiteral("gen_elec"));
        m_conditionFailureBox->addItem(trFail(QStringLiteral("液压")), QStringLiteral("hydraulic_a"));
        m_conditionFailureBox->addItem(trFail(QStringLiteral("起落架故障")), QStringLiteral("gear_act"));
        m_conditionFailureBox->addItem(trFail(QStringLiteral("自动驾驶失效")), QStringLiteral("autopilot"));
        m_conditionFailureBox->addItem(QStringLiteral("ADI"), QStringLiteral("adi"));
    });
}

// Needs m_manager to be set, which both callers check first. The preset's untranslated name goes
// along as data, because loadPreset is called with it.
void FailuresTab::fillPresetBox()
{
    refill(m_presetBox, [this] {
        for (const FailurePreset& preset : m_manager->presets())
            m_presetBox->addItem(trFail(preset.name), preset.name);
    });
}

// Detaches the old manager, then attaches the new one and draws its failures. With null it stops
// after detaching, and the button handlers find no manager to call.
void FailuresTab::setFailureManager(FailureManager* manager)
{
    if (m_manager) {
        disconnect(m_manager, nullptr, this, nullptr);
        // The random controls are connected straight to the manager rather than through m_manager,
        // so the first disconnect does not cover them; left in place, the old manager would still
        // receive changes of the check box and the hours.
        disconnect(m_randomEnable, nullptr, m_manager, nullptr);
        disconnect(m_mtbfBox, nullptr, m_manager, nullptr);
    }
    m_manager = manager;
    if (!manager)
        return;
    connect(m_randomEnable, &QCheckBox::toggled, manager, &FailureManager::setRandomFailuresEnabled);
    connect(m_mtbfBox, &QSpinBox::valueChanged, manager, &FailureManager::setMtbf);
    // The history's lines wrap, but not inside an id: the list is at least as wide as the longest.
    int widestId = 0;
    for (const FailureDef& f : manager->failures())
        widestId = std::max(widestId, m_historyList->fontMetrics().horizontalAdvance(f.id));
    // Adds what surrounds the text: both frame edges, the scroll bar and 8 pixels of slack. With a
    // 120 pixel id, a 1 pixel frame and a 16 pixel bar that is 120 + 2 + 16 + 8 = 146.
    m_historyList->setMinimumWidth(widestId + 2 * m_historyList->frameWidth()
                                   + m_historyList->verticalScrollBar()->sizeHint().width() + 8);
    // Emptied first so that refill finds no index to keep: the new manager's presets start at the
    // first one.
    m_presetBox->clear();
    fillPresetBox();
    refreshTable();
    const auto rebuild = [this] {
        refreshTable();
        updateHistory();
    };
    connect(manager, &FailureManager::failureTriggered, this, rebuild);
    connect(manager, &FailureManager::failureReset, this, rebuild);
    connect(manager, &FailureManager::allReset, this, rebuild);
    connect(manager, &FailureManager::randomFailureTriggered, this, rebuild);
    connect(manager, &FailureManager::historyChanged, this, &FailuresTab::updateHistory);
    // Later, not inside the back-end's own signal: the link also goes while the window closes.
    connect(manager, &FailureManager::availabilityChanged, this, rebuild, Qt::QueuedConnection);
}

// Index 2 gives "液压". Index 0, the entry for everything, and -1, an empty box, both give the empty
// key, which refreshTable and updateElapsedTimes take as no filter.
QString FailuresTab::filterKey() const
{
    const int index = m_categoryFilter->currentIndex();
    return index > 0 && index < categoryKeys().size() ? categoryKeys().at(index) : QString();
}

void FailuresTab::showActiveCount(int failed)
{
    m_activeLabel->setText(tr("活跃故障: %1").arg(failed));
    m_activeLabel->setStyleSheet(ActiveStyle
                                 + (failed >= 1 ? QStringLiteral(" color: #e74c3c;")
                                                : QStringLiteral(" color: #2ecc71;")));
}

namespace {

// Shared by refreshTable and updateElapsedTimes so both draw the same status. Items are created
// where a row is new and reused otherwise, so the timer changes texts in place and leaves
// selection and buttons alone.
void writeStatusCells(QTableWidget* table, int row, const FailureDef& f, const QString& failedText,
                      const QString& normalText, const QString& unavailable)
{
    QTableWidgetItem* status = table->item(row, 2);
    if (!status) {
        status = new QTableWidgetItem;
        status->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, 2, status);
    }
    const bool failed = f.state == FailureManager::Failed;
    // A failure that is active shows as failed even if the simulator does not offer it; the reason
    // comes next, and normal is left for the rest.
    status->setText(failed                   ? QStringLiteral("🔴 ") + failedText
                    : unavailable.isEmpty() ? QStringLiteral("🟢 ") + normalText
                                            : QStringLiteral("⚪ ") + unavailable);
    status->setForeground(failed ? QColor(0xe7, 0x4c, 0x3c) : QColor(0x95, 0xa5, 0xa6));
    QTableWidgetItem* elapsed = table->item(row, 3);
    if (!elapsed) {
        elapsed = new QTableWidgetItem;
        table->setItem(row, 3, elapsed);
    }
    elapsed->setText(elapsedText(f));
}

} // namespace

// Gives the reason a failure cannot be triggered, or an empty text, which the callers read as
// nothing to report. NoSimulator is among the empty cases, so the failures stay offered while no
// simulator is connected.
QString FailuresTab::unavailableText(SimNames::Availability availability) const
{
    switch (availability) {
    case SimNames::Availability::NotPublished: return tr("此模拟器没有这种故障");
    case SimNames::Availability::SwitchOnly: return tr("此模拟器只能切换开关，不能使其故障");
    case SimNames::Availability::Available:
    case SimNames::Availability::NoSimulator: break;
    }
    return QString();
}

void FailuresTab::refreshTable()
{
    if (!m_manager)
        return;
    const QList<FailureDef> failures = m_manager->failures();
    const QString key = filterKey();
    // The rows are written over in place: emptied and refilled, the table would scroll back to the
    // top and lose its selection at every trigger, and the next click would land on another row.
    int shown = 0;
    // A match counts as 1. With three of twenty failures in the chosen category, the table gets
    // three rows.
    for (const FailureDef& f : failures)
        shown += key.isEmpty() || f.category == key;
    // Has to be exact before writing: setItem needs an existing row, and surplus rows of a longer
    // list are dropped from the end with their buttons.
    m_table->setRowCount(shown);
    int failed = 0;
    int row = -1;
    for (const FailureDef& f : failures) {
        if (!key.isEmpty() && f.category != key)
            continue;
        ++row;
        // The table owns its items and deletes the one replaced here. The fresh item has no
        // tooltip, so a reason from an earlier simulator does not linger.
        m_table->setItem(row, 0, new QTableWidgetItem(trFail(f.name)));
        m_table->setItem(row, 1, new QTableWidgetItem(trFail(f.category)));
        const QString reason = unavailableText(m_manager->availability(f.id));
        writeStatusCells(m_table, row, f, tr("故障"), tr("正常"), reason);
        if (f.state == FailureManager::Failed)
            ++failed;

        auto* cell = new QWidget(m_table);
        auto* buttons = new QHBoxLayout(cell);
        buttons->setContentsMargins(2, 2, 2, 2);
        buttons->setSpacing(4);
        auto* trigger = new QPushButton(tr("触发"), cell);
        auto* reset = new QPushButton(tr("重置"), cell);
        trigger->setObjectName(QStringLiteral("trigger_") + f.id);
        reset->setObjectName(QStringLiteral("reset_") + f.id);
        // A failure the connected simulator cannot take is offered disabled, with the reason.
        UnavailableControls().show(trigger, reason);
        if (!reason.isEmpty())
            m_table->item(row, 0)->setToolTip(reason);
        buttons->addWidget(trigger);
        buttons->addWidget(reset);
        // Copied for the two handlers: f refers into a list that is gone when the button is
        // clicked, and a row number would mean another failure under another filter.
        const QString id = f.id;
        connect(trigger, &QPushButton::clicked, this, [this, id] {
            if (m_manager)
                m_manager->triggerFailure(id);
        });
        connect(reset, &QPushButton::clicked, this, [this, id] {
            if (m_manager)
                m_manager->resetFailure(id);
        });
        m_table->setCellWidget(row, 4, cell);
    }
    showActiveCount(failed);
}

// The light pass for the timer: it rewrites status and time but leaves names, tooltips and buttons
// as they are. The row is counted over matching failures exactly as in refreshTable, which holds
// as long as the manager's list keeps its order.
void FailuresTab::updateElapsedTimes()
{
    if (!m_manager)
        return;
    const QString key = filterKey();
    const QString failedText = tr("故障");
    const QString normalText = tr("正常");
    int row = 0;
    int failed = 0;
    for (const FailureDef& f : m_manager->failures()) {
        // Stops where the table ends: with more matches than rows, the next cell would not exist.
        // refreshTable is what adds rows.
        if (row >= m_table->rowCount())
            break;
        if (!key.isEmpty() && f.category != key)
            continue;
        writeStatusCells(m_table, row, f, failedText, normalText,
                         unavailableText(m_manager->availability(f.id)));
        if (f.state == FailureManager::Failed)
            ++failed;
        ++row;
    }
    showActiveCount(failed);
}

// Rewrites the list in the order the manager gives. An entry's timestamp is in milliseconds since
// the epoch and is shown as local time of day without the date.
void FailuresTab::updateHistory()
{
    if (!m_manager)
        return;
    m_historyList->clear();
    for (const FailureLogEntry& entry : m_manager->history()) {
        const QString time = QDateTime::fromMSecsSinceEpoch(entry.timestamp).toLocalTime().toString(
            QStringLiteral("HH:mm:ss"));
        // The manager logs its own Chinese words and catalogue names; each part is shown in the
        // page's language, so an English window keeps no Chinese in its history.
        const QString action = entry.action == TriggerAction ? tr("触发")
                               : entry.action == ResetAction ? tr("重置")
                                                             : entry.action;
        auto* item = new QListWidgetItem(
            QStringLiteral("[%1] %2 %3 — %4").arg(time, action, trFail(entry.name), entry.id));
        // Judged by the stored word, not the translated one, so the colour does not depend on the
        // language. An action other than a trigger is green, unknown ones included.
        item->setForeground(entry.action == TriggerAction ? QColor(0xe7, 0x4c, 0x3c) : QColor(0x2e, 0xcc, 0x71));
        m_historyList->addItem(item);
    }
}

void FailuresTab::populateFailures()
{
    m_table->setRowCount(0);
}

// Takes the keys from the boxes' item data. Altitude above 5000 failing engine 1 is handed over as
// parameter "altitude", threshold 5000, failureId "engine1" and comparison 0.
void FailuresTab::addConditionTrigger()
{
    if (!m_manager)
        return;
    FailureManager::ConditionTrigger trigger;
    trigger.parameter = m_parameterBox->currentData().toString();
    trigger.threshold = m_thresholdBox->value();
    trigger.failureId = m_conditionFailureBox->currentData().toString();
    const QString comparison = m_comparisonBox->currentText();
    // The signs become 0 for ">", 1 for "<" and 2 for the rest, which is "=" with the present
    // entries.
    trigger.comparison = comparison == QLatin1String(">") ? 0 : comparison == QLatin1String("<") ? 1 : 2;
    trigger.armed = true;
    m_manager->addConditionTrigger(trigger);
}

// Gives texts at construction and again after a language change. The boxes are refilled through
// refill, which keeps the chosen index and blocks signals, and the table and history are redrawn
// last, when the filter is back in place.
void FailuresTab::retranslateUi()
{
    // A language event that comes before setupUI has made the controls finds nothing to name.
    if (!m_randomGroup)
        return;
    m_randomGroup->setTitle(tr("随机故障"));
    m_actsLocally->setText(SimOperationDispatcher::actingLocally());
    m_conditionGroup->setTitle(tr("条件触发"));
    m_randomEnable->setText(tr("启用"));
    m_mtbfLabel->setText(tr("MTBF:"));
    m_mtbfBox->setToolTip(tr("平均故障间隔时间"));
    m_filterLabel->setText(tr("分类:"));
    m_presetLabel->setText(tr("预设:"));
    m_whenLabel->setText(tr("当"));
    m_thenLabel->setText(tr("触发"));
    m_loadButton->setText(tr("▶ 加载"));
    m_resetAllButton->setText(QStringLiteral("⚠ ") + tr("全部重置"));
    m_addConditionButton->setText(tr("+ 添加条件"));
    m_clearConditionsButton->setText(tr("清除全部"));
    m_clearHistoryButton->setText(tr("清空"));
    m_historyLabel->setText(QStringLiteral("📋 ") + tr("故障历史"));
    m_table->setHorizontalHeaderLabels({tr("系统"), tr("分类"), tr("状态"), tr("持续时间"), tr("操作")});
    m_activeLabel->setText(tr("活跃故障: 0"));
    fillCategoryFilter();
    fillParameterBox();
    fillConditionFailureBox();
    if (m_manager)
        fillPresetBox();
    refreshTable();
    updateHistory();
}

// Qt sends LanguageChange when a translator is installed or removed. The event goes on to QWidget
// afterwards, which handles the other changes as well.
void FailuresTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
