#include "app/languagemanager.h"

#include "platform/appdir.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

QString LanguageManager::s_currentLocale;
QTranslator* LanguageManager::s_translator = nullptr;
bool LanguageManager::s_switchPending = false;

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
    if (!locale.isEmpty() && locale == s_currentLocale)
        return;
    if (s_switchPending)
        return;
    s_switchPending = true;
    const QString requested = locale;
    QTimer::singleShot(0, [requested]() {
        performSwitch(requested);
        s_switchPending = false;
    });
}

void LanguageManager::performSwitch(const QString& locale)
{
    const QString normalized = normalize(locale);
    if (normalized == s_currentLocale)
        return;

    auto* translator = new QTranslator;
    const QString fileName = QStringLiteral("tolmar_%1.qm").arg(normalized);
    bool loaded = false;
    for (const QString& dir : translationDirectories()) {
        if (translator->load(fileName, dir)) {
            loaded = true;
            break;
        }
    }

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
        }
        return;
    }

    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator);
        delete s_translator;
    }
    s_currentLocale = normalized;
    s_translator = translator;
    QCoreApplication::installTranslator(s_translator);
}

void LanguageManager::resetForTesting()
{
    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator);
        delete s_translator;
        s_translator = nullptr;
    }
    s_currentLocale.clear();
    s_switchPending = false;
}
