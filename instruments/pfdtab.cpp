/*
 * Shows one layout at a time, filling the page without margins, and forwards snapshots to it. The
 * other methods reach the layout through currentLayout, which returns the raw interface pointer
 * only while the tracked widget exists. Once that widget is destroyed, snapshots are dropped until
 * setLayout installs another.
 */
#include "instruments/pfdtab.h"

#include "instruments/pfdwidget.h"

#include <QVBoxLayout>

PfdTab::PfdTab(QWidget* parent)
    : QWidget(parent)
{
    setupUI();
}

void PfdTab::setupUI()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_default = new PfdWidget(this);
    m_layout->addWidget(m_default, 1);
    m_current = m_default;
    m_currentWidget = m_default;
}

IGaugeLayout* PfdTab::currentLayout() const
{
    return m_currentWidget ? m_current : nullptr;
}

void PfdTab::updateData(const AircraftData& data)
{
    if (IGaugeLayout* current = currentLayout())
        current->updateData(data);
}

void PfdTab::setLayout(IGaugeLayout* layout)
{
    IGaugeLayout* current = currentLayout();
    if (!layout || layout == current)
        return;
    if (current) {
        QWidget* old = current->widget();
        m_layout->removeWidget(old);
        // Out of the layout it would still paint at its old place over the new one.
        old->hide();
        // The page's own display is only hidden, since defaultDisplay keeps handing it out.
        if (current != m_default)
            old->deleteLater();
    }
    m_current = layout;
    QWidget* shown = layout->widget();
    m_currentWidget = shown;
    m_layout->addWidget(shown, 1);
    shown->show();
}

void PfdTab::retranslateUi()
{
}

void PfdTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}
