/*
 * Switches the interface between Chinese, the language of the source texts, and English by
 * installing and removing Qt translators. State is static, so one language holds for the whole
 * process. A later change is queued to the event loop and goes through performSwitch(), which
 * keeps two translators in step: one for the program's texts and one for Qt's own.
 */
#include "app/languagemanager.h"

#include "platform/appdir.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include <utility>

QString LanguageManager::s_currentLocale;
QTranslator* LanguageManager::s_translator = nullptr;
QTranslator* LanguageManager::s_qtTranslator = nullptr;
// The locale last asked for, kept even when no Qt file was found for it, so that a failed search
// is not repeated.
QString LanguageManager::s_qtLocale;
bool LanguageManager::s_switchPending = false;

// Anything but the three English spellings becomes Chinese: "1" gives en_US, but "en_GB" gives
// zh_CN.
QString LanguageManager::normalize(const QString& language)
{
    if (language == QLatin1String("1") || language == QLatin1String("en")
        || language == QLatin1String("en_US"))
        return QStringLiteral("en_US");
    return QStringLiteral("zh_CN");
}

bool LanguageManager::isEnglish(const QString& language)
{
    return normalize(language) == QLatin1String("en_US");
}

QString LanguageManager::currentLocale()
{
    return s_currentLocale;
}

QStringList LanguageManager::translationDirectories()
{
    const QString appDir = platform::applicationDirectory();
    return {appDir + QStringLiteral("/translations"), appDir + QStringLiteral("/../translations")};
}

void LanguageManager::initLanguage(const QString& locale)
{
    s_currentLocale = locale;
    performSwitch(locale);
}

void LanguageManager::switchLanguage(const QString& locale)
{
    // Compares the text as given: "en" while "en_US" is current passes here and is stopped in
    // performSwitch() after normalizing.
    if (!locale.isEmpty() && locale == s_currentLocale)
        return;
    // While a switch is queued or running, further requests are dropped, so the first one wins.
    if (s_switchPending)
        return;
    s_switchPending = true;
    // The lambda runs after this call has returned, when the caller's string may be gone, so it
    // holds its own copy.
    const QString requested = locale;
    QTimer::singleShot(0, [requested]() {
        performSwitch(requested);
        s_switchPending = false;
    });
}

void LanguageManager::installQtTranslation(const QString& normalized)
{
    if (normalized == s_qtLocale)
        return;
    s_qtLocale = normalized;
    if (s_qtTranslator) {
        QCoreApplication::removeTranslator(s_qtTranslator);
        delete s_qtTranslator;
        s_qtTranslator = nullptr;
    }
    // Qt's built-in texts are English, so only Chinese needs a file.
    if (normalized != QLatin1String("zh_CN"))
        return;
    auto* translator = new QTranslator;
    QStringList directories = translationDirectories();
    // Searched last, so a copy in the program's own folders wins over the one in Qt's.
    directories << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& dir : std::as_const(directories)) {
        if (translator->load(QStringLiteral("qtbase_zh_CN.qm"), dir)) {
            s_qtTranslator = translator;
            QCoreApplication::installTranslator(s_qtTranslator);
            return;
        }
    }
    delete translator;
}

void LanguageManager::performSwitch(const QString& locale)
{
    const QString normalized = normalize(locale);
    if (normalized == s_currentLocale) {
        installQtTranslation(normalized);
        return;
    }

    auto* translator = new QTranslator;
    const QString fileName = QStringLiteral("tolmar_%1.qm").arg(normalized);
    bool loaded = false;
    for (const QString& dir : translationDirectories()) {
        if (translator->load(fileName, dir)) {
            loaded = true;
            break;
        }
    }

    // When the English file is missing, the installed translator and the current locale both stay
    // as they were.
    if (!loaded) {
        delete translator;
        // The source texts are Chinese: asking for Chinese without a Chinese file means
        // dropping whatever translation is installed.
        if (normalized == QLatin1String("zh_CN")) {
            if (s_translator) {
                QCoreApplication::removeTranslator(s_translator);
                delete s_translator;
                s_translator = nullptr;
            }
            s_currentLocale = normalized;
            installQtTranslation(normalized);
        }
        return;
    }

    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator);
        delete s_translator;
    }
    // Set before installTranslator(), which sends a LanguageChange event, so that its handlers
    // already read the new locale.
    s_currentLocale = normalized;
    s_translator = translator;
    QCoreApplication::installTranslator(s_translator);
    installQtTranslation(normalized);
}

void LanguageManager::resetForTesting()
{
    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator);
        delete s_translator;
        s_translator = nullptr;
    }
    if (s_qtTranslator) {
        QCoreApplication::removeTranslator(s_qtTranslator);
        delete s_qtTranslator;
        s_qtTranslator = nullptr;
    }
    // Without this, installQtTranslation() would take the same locale as done and install nothing.
    s_qtLocale.clear();
    s_currentLocale.clear();
    s_switchPending = false;
}
