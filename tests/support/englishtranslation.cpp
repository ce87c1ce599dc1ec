/*
 * Stages one built translation file in a test environment, making its folder first.
 */
#include "support/englishtranslation.h"

#include "support/testenv.h"

#include <QDir>
#include <QFile>

bool installEnglishTranslation(const TestEnv& env)
{
    QDir().mkpath(env.appPath(QStringLiteral("translations")));
    // QFile::copy never overwrites, so an existing target gives false.
    return QFile::copy(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm"),
                       env.appPath(QStringLiteral("translations/tolmar_en_US.qm")));
}
