#pragma once

#include <QString>

// A catalogue text (failure name, category or preset name) in the language of the settings file:
// unchanged while "language" is 0, absent or not a number, else its English where there is one.
QString trFail(const QString& text);

// Rows of the English table.
int failureNameCount();
