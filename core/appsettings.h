#pragma once

#include <QSettings>
#include <QString>

// Tolmar.ini beside the executable, INI format, every key at the top level. Opened for each use
// and never cached, so a value written by one handler is what the next one reads.
QSettings appSettings();
QString appSettingsPath();
// The file can hold the online navigation token: at start, before anything writes a setting, a
// missing Tolmar.ini is created empty and readable by its owner only (true then), and QSettings
// keeps an existing file's permissions when it rewrites it. Whatever is at the path is left alone.
bool createAppSettingsFile();

// A separate INI file beside the executable named after the section ("FuelPresets" → FuelPresets.ini).
QSettings sectionSettings(const QString& section);

// The settings file can hold the online navigation token: warn when other users can read it.
// Returns true when a warning was logged.
bool warnIfReadableByOthers(const QString& path, const QString& what);
