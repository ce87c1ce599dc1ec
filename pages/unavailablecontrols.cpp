/*
 * Sets a control's enabled state and tooltip from one reason text; both show() overloads end in
 * the first, which is where m_reasons grows.
 */
#include "pages/unavailablecontrols.h"

#include <QWidget>

bool UnavailableControls::lacking(SimNames::Availability availability)
{
    return availability == SimNames::Availability::NotPublished
        || availability == SimNames::Availability::SwitchOnly;
}

void UnavailableControls::show(QWidget* control, const QString& reason)
{
    if (!control)
        return;
    control->setEnabled(reason.isEmpty());
    control->setToolTip(reason);
    // Two controls with the same reason add it once, so note() does not repeat it.
    if (!reason.isEmpty() && !m_reasons.contains(reason))
        m_reasons.append(reason);
}

bool UnavailableControls::show(QWidget* control, SimNames::Availability availability, const QString& name)
{
    const bool lacks = lacking(availability);
    // The empty string enables the control again and clears its tooltip.
    show(control, lacks ? reasonFor(name) : QString());
    return lacks;
}

QString UnavailableControls::reasonFor(const QString& name)
{
    return tr("%1：此模拟器不提供").arg(name);
}

QString UnavailableControls::note() const
{
    return m_reasons.join(tr("；"));
}
