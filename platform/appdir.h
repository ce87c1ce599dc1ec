#pragma once

#include <QString>

namespace platform {

// The folder the program treats as "beside the executable": settings file, section files,
// navigation databases, translations, TLS material and helper programs live here.
// Tests point it at a temporary folder; an empty override restores the real one.
QString applicationDirectory();
void setApplicationDirectoryOverride(const QString& dir);

} // namespace platform
