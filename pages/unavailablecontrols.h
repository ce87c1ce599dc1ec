#pragma once

#include "sim/simnames.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

// How the pages show what the aircraft they act on cannot take: the control greyed out with the
// reason as its tooltip, and the reasons gathered for a line beside the controls. Without a
// simulator nothing is known to be lacking, so nothing is greyed out for that. One instance per
// refresh of a group of controls.
class UnavailableControls
{
    Q_DECLARE_TR_FUNCTIONS(UnavailableControls)
public:
    // Whether the simulator cannot take it: it publishes nothing for the job, or only a switch.
    static bool lacking(SimNames::Availability availability);

    // Enables `control` without a tooltip when `reason` is empty; otherwise greys it out with the
    // reason as its tooltip and keeps the reason for note().
    void show(QWidget* control, const QString& reason);
    // The same for what the dispatcher answered, the reason naming the control by `name`. True
    // when the control is greyed out.
    bool show(QWidget* control, SimNames::Availability availability, const QString& name);
    // The reason shown for a control named `name` the simulator cannot take.
    static QString reasonFor(const QString& name);
    // The distinct reasons kept so far, in order, as one line; empty when nothing is lacking.
    QString note() const;

private:
    QStringList m_reasons;
};
