#pragma once

#include <QString>

class QTranslator;

// Installs the translation that matches the chosen language. Source texts are Chinese, so
// "zh_CN" needs no file: when none loads, the installed translator is simply removed.
class LanguageManager
{
public:
    static void initLanguage(const QString& locale);
    static void switchLanguage(const QString& locale);

    static QString currentLocale();
    static bool isEnglish(const QString& language);
    static QString normalize(const QString& language);

    // Where tolmar_<locale>.qm is looked for, in order.
    static QStringList translationDirectories();

    // Test support: forget the installed translator and the current locale.
    static void resetForTesting();

private:
    static void performSwitch(const QString& locale);

    static QString s_currentLocale;
    static QTranslator* s_translator;
    static bool s_switchPending;
};
