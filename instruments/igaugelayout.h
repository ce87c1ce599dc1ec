#pragma once

#include <QString>

struct AircraftData;
class QWidget;

// One instrument layout the flight-display page can host. Not a QObject, so a layout can be any
// widget class; the page only talks to it through these calls, all on the GUI thread.
class IGaugeLayout
{
public:
    virtual ~IGaugeLayout() = default;
    // Takes one aircraft snapshot and repaints from it; the layout keeps no history.
    virtual void updateData(const AircraftData& data) = 0;
    // The widget that paints the layout; it lives as long as the layout.
    virtual QWidget* widget() = 0;
    // Display name, translated.
    virtual QString name() const = 0;
    // Stable identifier, never translated.
    virtual QString id() const = 0;
};
