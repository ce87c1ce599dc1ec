/*
 * Takes the program from its command line to an exit code. run() sets up logging and the settings
 * file, then picks a mode from the arguments: a BGL import without the main window, a screenshot
 * session, or normal use. The last two share runWindow(), which prepares the log file, proxy and
 * language before it shows a splash screen and builds the main window, since the window may depend
 * on all of them. The palette, style sheet and font are applied separately through
 * applyApplicationLook(), which run() does not call.
 */
#include "app/startup.h"

#include "core/applogger.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/headlessimport.h"
#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "app/tabcapturer.h"
#include "platform/processlist.h"
#include "sim/simbackendmanager.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QNetworkProxy>
#include <QPainter>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>

#include <exception>
#include <memory>

namespace startup {

// The option counts only as the first argument. An import needs four entries because run() reads
// entries 2 and 3; "--import-bgl" with a single value gives three entries and so starts the normal
// window.
Mode modeFor(const QStringList& arguments)
{
    // arguments[0] is the program itself.
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("--import-bgl"))
        return Mode::ImportBgl;
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1String("--screenshot"))
        return Mode::Screenshot;
    return Mode::Normal;
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x30));
    p.setColor(QPalette::WindowText, QColor(0xdc, 0xdc, 0xdc));
    p.setColor(QPalette::Base, QColor(0x23, 0x23, 0x26));
    p.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x30));
    p.setColor(QPalette::ToolTipBase, QColor(0x19, 0x19, 0x19));
    p.setColor(QPalette::ToolTipText, QColor(0xdc, 0xdc, 0xdc));
    p.setColor(QPalette::Text, QColor(0xdc, 0xdc, 0xdc));
    p.setColor(QPalette::Button, QColor(0x37, 0x37, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xdc, 0xdc, 0xdc));
    p.setColor(QPalette::BrightText, QColor(0xff, 0x32, 0x32));
    p.setColor(QPalette::Link, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    // Placeholders ("ICAO", the folder hints) must read on the dark fields, dimmer than typed text.
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    // The calls above without a group set the colour for every group, Disabled included. These two
    // must therefore come after them, or the grey would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

QString styleSheet()
{
    // The hover rule follows the selected rule with equal weight, so a selected tab under the
    // mouse takes the hover background. The blue #2a82da is also the palette's Highlight and Link
    // colour, so changing the accent means editing both places.
    return QStringLiteral(
        "QGroupBox { font-weight: bold; border: 1px solid #555; border-radius: 4px;"
        " margin-top: 8px; padding-top: 14px; }\n"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " padding: 2px 8px; color: #ddd; }\n"
        "QTabWidget::pane { border: 1px solid #555; }\n"
        "QTabBar::tab { background: #3a3a3d; color: #ccc; padding: 6px 8px;"
        " border: 1px solid #555; border-bottom: none;"
        " border-top-left-radius: 4px; border-top-right-radius: 4px; }\n"
        "QTabBar::tab:selected { background: #2a82da; color: white; }\n"
        "QTabBar::tab:hover { background: #4a4a4d; }\n"
        "QTableWidget { gridline-color: #444; }\n"
        "QProgressBar { border: 1px solid #555; border-radius: 3px; text-align: center;"
        " color: white; }\n"
        "QProgressBar::chunk { background: #2a82da; }\n"
        "QToolTip { background: #2d2d2d; color: white; border: 1px solid #555; }\n"
        "QScrollBar:vertical { background: #2d2d30; width: 10px; }\n"
        "QScrollBar::handle:vertical { background: #555; border-radius: 4px; min-height: 20px; }\n"
        "QSplitter::handle { background: #444; }\n");
}

void applyApplicationLook(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Tolmar"));
    QApplication::setApplicationVersion(QString::fromLatin1(AppVersion));
    QApplication::setOrganizationName(QStringLiteral("Norix"));
    // The style goes in before the palette so that the dark colours are laid over Fusion.
    // QApplication takes ownership of the style object.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    app.setStyleSheet(styleSheet());
    QFont font(QStringLiteral("Microsoft YaHei"), 9);
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);
}

// The language comes in as a parameter and the text does not go through tr(), so the result does
// not depend on a loaded translation.
QString splashText(const QString& language)
{
    if (LanguageManager::isEnglish(language))
        return QStringLiteral("Starting Tolmar... v") + QString::fromLatin1(AppVersion);
    return QStringLiteral("正在启动 Tolmar... v") + QString::fromLatin1(AppVersion);
}

QPixmap drawSplashPixmap(const QString& language)
{
    QPixmap pixmap(420, 160);
    pixmap.fill(QColor(0x1e, 0x1e, 0x24));
    QPainter painter(&pixmap);
    const int w = pixmap.width();
    painter.fillRect(QRect(0, 0, w, 3), QColor(0x32, 0x32, 0x38));
    // With a width of 420 this is 210, so the coloured strip covers the left half of the 3-pixel
    // bar and the gradient runs exactly across that half.
    const int half = w * 50 / 100;
    QLinearGradient gradient(0, 0, half, 0);
    gradient.setColorAt(0, QColor(0x4f, 0xc3, 0xf7));
    gradient.setColorAt(1, QColor(0x26, 0xc6, 0xda));
    painter.fillRect(QRect(0, 0, half, 3), gradient);
    painter.setPen(QColor(0xb4, 0xb4, 0xb4));
    painter.setFont(QFont(QStringLiteral("Microsoft YaHei"), 12));
    // The adjusted rectangle runs from 20 below the top to 10 above the bottom, which puts the
    // centred text 5 pixels below the middle of the pixmap.
    painter.drawText(pixmap.rect().adjusted(0, 20, 0, -10), Qt::AlignCenter, splashText(language));
    // Painting has to be finished before the pixmap is handed back, while the painter is still in
    // scope.
    painter.end();
    return pixmap;
}

namespace {

int runWindow(QApplication& app, bool screenshot)
{
    // The folder is made first because the log file is placed in it. Both paths depend on the
    // working directory, not on where the program is installed.
    QDir().mkpath(QDir::currentPath() + QStringLiteral("/logs"));
    AppLogger::instance()->setLogToFile(QDir::currentPath() + QStringLiteral("/logs/tolmar.log"));
    // Applies to the whole application: Qt connections without a proxy of their own go out
    // directly.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    AppLogger::instance()->setLevel(AppLogger::Info);
    AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Main"),
                               QStringLiteral("Tolmar v0.3.0 started"));
    warnIfReadableByOthers(appSettingsPath(), QStringLiteral("Settings file"));

    const QString language =
        appSettings().value(keys::Language, QStringLiteral("zh_CN")).toString();
    LanguageManager::initLanguage(language);

    if (screenshot) {
        // The pictures show the window as it starts, whatever runs on this machine: no simulator is
        // looked for or connected, whatever the settings say.
        platform::setProcessListSource([] { return QStringList(); });
        // Like the process list above, this is set before MainWindow is constructed, so that
        // nothing started by its constructor escapes it.
        SimBackendManager::setStartupConnectAllowed(false);
    }

    // Has the same size and background as the drawn splash, so swapping the picture in does not
    // resize the splash or change its background.
    QPixmap blank(420, 160);
    blank.fill(QColor(0x1e, 0x1e, 0x24));
    QSplashScreen splash(blank);
    splash.show();
    splash.setPixmap(drawSplashPixmap(language));
    // The event loop is not running yet, and building the main window blocks this thread. Pending
    // events are handled here so that the splash can be painted before that.
    QCoreApplication::processEvents();

    // The window belongs to this function and is destroyed when it returns. The application object
    // is the caller's, so it outlives the widgets, as Qt requires.
    auto window = std::make_unique<MainWindow>(nullptr);

    if (screenshot) {
        splash.close();
        window->show();
        window->resize(1400, 900);
        QDir().mkpath(QDir::currentPath() + QStringLiteral("/screenshots"));
        auto* tabs = window->findChild<QTabWidget*>();
        auto* capturer = new TabCapturer(&app, tabs, window.get());
        // The timer can fire only once exec() is running, which leaves the window a second to lay
        // itself out at 1400 by 900. This branch returns the code of exec() directly, without the
        // exit message written below.
        QTimer::singleShot(1000, capturer, &TabCapturer::start);
        return app.exec();
    }

    splash.close();
    window->show();
    int code = 0;
    // Covers what escapes from the event loop, not the construction of the window above. Either
    // handler logs the failure and sets code 1, so the exit message is still written and the
    // caller sees an error.
    try {
        code = app.exec();
    } catch (const std::exception& e) {
        AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Main"),
                                   QStringLiteral("EXCEPTION: %1").arg(QString::fromLocal8Bit(e.what())));
        code = 1;
    } catch (...) {
        AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Main"),
                                   QStringLiteral("EXCEPTION: unknown"));
        code = 1;
    }
    AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Main"),
                               QStringLiteral("Tolmar exiting with code %1").arg(code));
    return code;
}

} // namespace

// Messages are captured before anything else so that those from the steps below are logged too.
// The settings file is created before the mode is chosen, so that every mode starts with it in
// place.
int run(QApplication& app)
{
    // One log: what the libraries report through qDebug() and its siblings reaches the log file too.
    AppLogger::captureQtMessages();
    createAppSettingsFile();
    const QStringList args = QCoreApplication::arguments();
    switch (modeFor(args)) {
    case Mode::ImportBgl:
        // modeFor() returns ImportBgl only with at least four entries, so both indexes exist.
        return runHeadlessImport(app, args.at(2), args.at(3));
    case Mode::Screenshot:
        return runWindow(app, true);
    case Mode::Normal:
        break;
    }
    return runWindow(app, false);
}

} // namespace startup
