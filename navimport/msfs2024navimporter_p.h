#pragma once

#include <QString>

// Shared by the files of Msfs2024NavImporter only.
namespace msfs2024 {

constexpr double MetresPerDegree = 111320.0;
constexpr double DegToRad = 0.017453292519943295;

// Every diagnostic of the importer: level ERROR, category "Msfs2024".
void logError(const QString& message);

} // namespace msfs2024
