#pragma once

#include "sim/simnames.h"

#include <QPointer>
#include <QWidget>

class FailureManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The failure catalogue as a filtered table with fail and clear buttons per row, the presets,
// random failures, condition triggers and the history. The manager holds all failure state; the
// page only calls it and redraws itself from its signals and a one-second timer.
class FailuresTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 1000;

    explicit FailuresTab(QWidget* parent = nullptr);

    void setFailureManager(FailureManager* manager);
    void retranslateUi();

public Q_SLOTS:
    void refreshTable();
    void updateElapsedTimes();
    void updateHistory();
    void populateFailures();

protected:
    void changeEvent(QEvent* event) override;

private:
    QString unavailableText(SimNames::Availability availability) const;
    void setupUI();
    void fillCategoryFilter();
    void fillParameterBox();
    void fillConditionFailureBox();
    void fillPresetBox();
    void addConditionTrigger();
    void showActiveCount(int failed);
    QString filterKey() const;

    QPointer<FailureManager> m_manager;
    QGroupBox* m_randomGroup = nullptr;
    QCheckBox* m_randomEnable = nullptr;
    QLabel* m_mtbfLabel = nullptr;
    QSpinBox* m_mtbfBox = nullptr;
    QLabel* m_activeLabel = nullptr;
    QLabel* m_actsLocally = nullptr;
    QLabel* m_filterLabel = nullptr;
    QComboBox* m_categoryFilter = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_presetLabel = nullptr;
    QComboBox* m_presetBox = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_resetAllButton = nullptr;
    QGroupBox* m_conditionGroup = nullptr;
    QLabel* m_whenLabel = nullptr;
    QComboBox* m_parameterBox = nullptr;
    QComboBox* m_comparisonBox = nullptr;
    QDoubleSpinBox* m_thresholdBox = nullptr;
    QLabel* m_thenLabel = nullptr;
    QComboBox* m_conditionFailureBox = nullptr;
    QPushButton* m_addConditionButton = nullptr;
    QPushButton* m_clearConditionsButton = nullptr;
    QLabel* m_historyLabel = nullptr;
    QPushButton* m_clearHistoryButton = nullptr;
    QListWidget* m_historyList = nullptr;
};
