#pragma once

#include <QPointer>
#include <QWidget>

struct AircraftData;
class IGaugeLayout;
class PfdWidget;
class QEvent;
class QVBoxLayout;

// The instruments page: hosts one instrument layout, at first (and unless replaced) its own
// primary flight display, and hands it every aircraft snapshot. GUI thread only.
class PfdTab : public QWidget
{
    Q_OBJECT
public:
    explicit PfdTab(QWidget* parent = nullptr);

    // Passes the snapshot to the current layout.
    void updateData(const AircraftData& data);

    // Replaces the current layout; null or the current one changes nothing. A replaced layout
    // other than the page's own display is deleted (later, once); the own display is kept and
    // may come back.
    void setLayout(IGaugeLayout* layout);

    IGaugeLayout* currentLayout() const;
    PfdWidget* defaultDisplay() const { return m_default; }

    void retranslateUi();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();

    QVBoxLayout* m_layout = nullptr;
    IGaugeLayout* m_current = nullptr;
    // A layout is not a QObject; its widget tells whether it still exists.
    QPointer<QWidget> m_currentWidget;
    PfdWidget* m_default = nullptr;
};
