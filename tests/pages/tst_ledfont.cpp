#include "pages/aircrafttab.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

// The display font is looked up once per process and remembered, so the cases run in this order
// in a process of their own: first without the file, then with it.
class tst_LedFont : public QObject
{
    Q_OBJECT

private slots:
    void notFoundKeepsTheDefaultFamily()
    {
        TestEnv env;
        QTest::ignoreMessage(QtDebugMsg, "[AircraftTab] LED font not found in any search path");
        AircraftTab page;
        QVERIFY(page.findChild<QLabel*>(QStringLiteral("com1Display"))->styleSheet().contains(QLatin1String("'Digital-7 Mono'")));
    }

    void loadedFromTheApplicationFolder()
    {
        TestEnv env;
        // Any TrueType file does: a font package the build installs, under the expected name.
        const QString source = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
        QVERIFY2(QFile::exists(source), "fonts-noto-color-emoji is not installed");
        QVERIFY(QDir(env.appDir()).mkpath(QStringLiteral("fonts")));
        const QString target = env.appPath(QStringLiteral("fonts/digital-7-mono-3.ttf"));
        QVERIFY(QFile::copy(source, target));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[AircraftTab\\] LED font loaded: \"Noto Color Emoji\" from \"%1\"$")
                                                    .arg(QRegularExpression::escape(target))));
        AircraftTab page;
        QVERIFY(page.findChild<QLabel*>(QStringLiteral("adfDisplay"))->styleSheet().contains(QLatin1String("'Noto Color Emoji'")));

        // Registered once: a later page asks nothing and keeps the family.
        AircraftTab second;
        QVERIFY(second.findChild<QLabel*>(QStringLiteral("xpdrDisplay"))->styleSheet().contains(QLatin1String("'Noto Color Emoji'")));
    }
};

QTEST_MAIN(tst_LedFont)
#include "tst_ledfont.moc"
