#pragma once

#include <QString>

class QTranslator;

// Installs the translation that matches the chosen language. Source texts are Chinese, so
// "zh_CN" needs no file of the program's own: when none loads, the installed translator is simply
// removed. Qt's own texts (standard buttons, file dialogs) are English at the source, so Chinese
// installs Qt's Chinese file ("qtbase_zh_CN.qm", shipped beside the program's) and English none.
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
    static void installQtTranslation(const QString& normalized);

    static QString s_currentLocale;
    static QTranslator* s_translator;
    static QTranslator* s_qtTranslator;
    static QString s_qtLocale;
    static bool s_switchPending;
};
