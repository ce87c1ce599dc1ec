#pragma once

#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QApplication;

namespace startup {

inline const char* const AppVersion = "0.3.0";

enum class Mode { Normal, Screenshot, ImportBgl };

// Only the first argument decides; "--import-bgl" needs the database path and the scenery folder
// after it, otherwise the program starts normally.
Mode modeFor(const QStringList& arguments);

QPalette darkPalette();
QString styleSheet();
// Name, version, organisation, Fusion style, palette, style sheet and font.
void applyApplicationLook(QApplication& app);

QString splashText(const QString& language);
QPixmap drawSplashPixmap(const QString& language);

// The whole program after the look is applied: the three modes. Returns the exit code.
int run(QApplication& app);

} // namespace startup
