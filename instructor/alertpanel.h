#pragma once

#include "instructor/alert.h"

#include <QList>
#include <QWidget>

class AlertEngine;
class QEvent;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The strip of traffic alerts below the pages: one row per alert of the engine with its mark,
// kind, callsign, text and age, and a line counting critical and other alerts. It hides itself
// while every alert is acknowledged. Ages come from platform::Clock. GUI thread only.
class AlertPanel : public QWidget
{
    Q_OBJECT
public:
    explicit AlertPanel(QWidget* parent = nullptr);

    // Not owned; it must outlive the panel.
    void setAlertEngine(AlertEngine* engine);

public Q_SLOTS:
    void onAlertsUpdated(const QList<Alert>& alerts);

Q_SIGNALS:
    // The double-clicked row's agent id; the pair key "A|B" for a conflict.
    void alertClicked(const QString& agentId);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void retranslateUi();
    void setHeaderTexts();
    void onItemDoubleClicked(QTreeWidgetItem* item);
    QString ageText(qint64 firstSeen) const;

    QTreeWidget* m_list = nullptr;
    QLabel* m_countLabel = nullptr;
    AlertEngine* m_engine = nullptr;
};
