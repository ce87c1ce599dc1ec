/*
 * Checks the startup helpers: which mode an argument list selects, the splash text and picture,
 * the application-wide look, and the ends of the screenshot name list. The mode and splash text
 * tests are table driven: Qt Test runs the matching _data slot first, then calls the test once per
 * row. The look test changes the shared QApplication and does not restore it, so slots that run
 * after it see the new style sheet, palette and font.
 */
#include "app/startup.h"
#include "app/tabcapturer.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTest>

class tst_Startup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mode_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("mode");
        const int normal = int(startup::Mode::Normal);
        QTest::newRow("no arguments") << QStringList{"tolmar"} << normal;
        QTest::newRow("screenshot") << QStringList{"tolmar", "--screenshot"} << int(startup::Mode::Screenshot);
        // The program name counts as an element, so the import needs four: name, switch and two
        // values. With three or two, as in the next rows, the mode falls back to Normal.
        QTest::newRow("import with both") << QStringList{"tolmar", "--import-bgl", "a.db", "dir"}
                                          << int(startup::Mode::ImportBgl);
        QTest::newRow("import missing folder") << QStringList{"tolmar", "--import-bgl", "a.db"} << normal;
        QTest::newRow("import alone") << QStringList{"tolmar", "--import-bgl"} << normal;
        QTest::newRow("case sensitive") << QStringList{"tolmar", "--Screenshot"} << normal;
        // The switch is at index 2 here, behind "x", so it is ignored.
        QTest::newRow("only first decides") << QStringList{"tolmar", "x", "--screenshot"} << normal;
    }
    void mode()
    {
        QFETCH(QStringList, args);
        QFETCH(int, mode);
        QCOMPARE(int(startup::modeFor(args)), mode);
    }

    void splashText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        // The version is part of the expected text, so a version change touches all five rows as
        // well as the check in look().
        QTest::newRow("default") << "zh_CN" << QStringLiteral("正在启动 Tolmar... v0.3.0");
        QTest::newRow("0") << "0" << QStringLiteral("正在启动 Tolmar... v0.3.0");
        QTest::newRow("1") << "1" << QStringLiteral("Starting Tolmar... v0.3.0");
        QTest::newRow("en") << "en" << QStringLiteral("Starting Tolmar... v0.3.0");
        QTest::newRow("en_US") << "en_US" << QStringLiteral("Starting Tolmar... v0.3.0");
    }
    void splashText()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(startup::splashText(language), text);
    }

    void splashPixmap()
    {
        const QImage img = startup::drawSplashPixmap(QStringLiteral("1")).toImage();
        QCOMPARE(img.size(), QSize(420, 160));
        // QColor built from a pixel value ignores alpha, so these checks compare red, green and
        // blue only.
        QCOMPARE(QColor(img.pixel(300, 1)), QColor(0x32, 0x32, 0x38));
        QCOMPARE(QColor(img.pixel(0, 0)), QColor(0x4f, 0xc3, 0xf7));
        QCOMPARE(QColor(img.pixel(5, 150)), QColor(0x1e, 0x1e, 0x24));
    }

    void look()
    {
        QApplication* app = qApp;
        startup::applyApplicationLook(*app);
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("0.3.0"));
        QCOMPARE(QApplication::organizationName(), QStringLiteral("Norix"));
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QSplitter::handle { background: #444; }")));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x2d, 0x2d, 0x30));
        QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(0x80, 0x80, 0x80));
        // pointSize() returns -1 for a font sized in pixels, so this also requires a size set in
        // points.
        QCOMPARE(QApplication::font().pointSize(), 9);
        // Placeholder texts stand out from the dark field (a lightness step of at least 100 of 255)
        // and stay dimmer than typed text.
        const QPalette palette = QApplication::palette();
        const int field = palette.color(QPalette::Base).lightness();
        const int placeholder = palette.color(QPalette::PlaceholderText).lightness();
        // A field of 30 with a placeholder of 130 just passes; 129 fails and prints 99.
        QVERIFY2(placeholder - field >= 100, qPrintable(QString::number(placeholder - field)));
        QVERIFY(placeholder < palette.color(QPalette::Text).lightness());
    }

    void screenshotNames()
    {
        const QStringList names = TabCapturer::fileNames();
        // A failed QCOMPARE leaves the function, so first() and last() are never called on an
        // empty list.
        QCOMPARE(names.size(), 9);
        QCOMPARE(names.first(), QStringLiteral("01_Map"));
        QCOMPARE(names.last(), QStringLiteral("09_Settings"));
    }
};

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
