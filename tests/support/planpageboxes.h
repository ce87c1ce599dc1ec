#pragma once

#include "flightplan/flightplantab.h"

#include <QComboBox>
#include <QLatin1String>
#include <QStringList>

// The flight plan page's combo boxes by object name, and what a box offers, for the page's tests.
namespace planpageboxes {

inline QComboBox* box(FlightPlanTab& page, const char* name)
{
    auto* b = page.findChild<QComboBox*>(QLatin1String(name));
    Q_ASSERT(b);
    return b;
}

inline QStringList items(const QComboBox* b)
{
    QStringList list;
    for (int i = 0; i < b->count(); ++i)
        list << b->itemText(i);
    return list;
}

} // namespace planpageboxes
