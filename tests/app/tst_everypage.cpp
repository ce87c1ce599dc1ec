#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "core/wheelguard.h"
#include "flightplan/simbriefservice.h"
#include "pages/aircrafttab.h"
#include "platform/tileendpoint.h"
#include "services/positionaircraft.h"
#include "sim/simbackendmanager.h"
#include "support/englishtranslation.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"
#include "support/userlocations.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// What a value control shows: a spin box's text, a drop-down's entry, a slider's position.
QString valueOf(const QWidget* widget)
{
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return spin->text();
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return QString::number(box->currentIndex());
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(widget))
        return QString::number(slider->value());
    return QString();
}

// One wheel notch over the middle of the widget.
void notch(QWidget* widget, int delta)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

// Every text a user can read on the widget: a label's, a button's, a group's title, a drop-down's
// entries, a line edit's text and hint.
QStringList textsOf(const QWidget* widget)
{
    QStringList texts;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        texts << label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        texts << button->text();
    else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        texts << group->title();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        texts << edit->text() << edit->placeholderText();
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    }
    return texts;
}

const QRegularExpression& han()
{
    static const QRegularExpression pattern(QStringLiteral("\\p{Han}"));
    return pattern;
}

// The texts with a Han character on the shown page of the window, each with its widget's class.
QStringList hanTexts(const QWidget* window, const QString& where)
{
    QStringList found;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        for (const QString& text : textsOf(widget)) {
            // The language choice names each language in its own words.
            if (text.contains(han()) && text != QStringLiteral("中文") && text != QStringLiteral("简体中文"))
                found << QStringLiteral("%1: %2 \"%3\"").arg(where, QLatin1String(widget->metaObject()->className()), text);
        }
    }
    return found;
}

// A window of 1280 × 800 as the program starts it, with nothing connected and the map's tiles
// asked for on loopback, where nobody answers.
struct Window
{
    explicit Window(bool english)
    {
        platform::TileEndpoint::install({QStringLiteral("http"), QStringLiteral("127.0.0.%1:9"),
                                         QStringLiteral("127.0.0.%1:9"), 1000});
        ok = installEnglishTranslation(env);
        appSettings().setValue(keys::AutoConnect, false);
        appSettings().setValue(keys::Language, english ? 1 : 0);
        LanguageManager::initLanguage(appSettings().value(keys::Language).toString());
        w = std::make_unique<MainWindow>();
        w->resize(1280, 800);
        w->show();
        ok = ok && QTest::qWaitForWindowExposed(w.get());
    }
    ~Window()
    {
        w.reset();
        platform::TileEndpoint::reset();
        LanguageManager::resetForTesting();
    }

    void showPage(int page)
    {
        w->tabWidget()->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    RecordingBackendScope backends;
    TestEnv env{true};
    std::unique_ptr<MainWindow> w;
    bool ok = false;
};

} // namespace

// Rules every page of the window keeps: the wheel moves only a focused value control, the English
// window shows no Chinese, and the aircraft page fits the screen on a local Prepar3D.
class tst_EveryPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The look the program starts with: its style, style sheet and font.
        startup::applyApplicationLook(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    // A notch up and one down over each spin box, drop-down and slider of each page that nobody
    // clicked change none of them (the wheel was meant for the page).
    void wheelMovesOnlyFocusedControls()
    {
        Window window(false);
        QVERIFY(window.ok);
        QTabWidget* tabs = window.w->tabWidget();
        QStringList moved;
        int tried = 0;
        for (int page = 0; page < tabs->count(); ++page) {
            window.showPage(page);
            for (QWidget* widget : window.w->findChildren<QWidget*>()) {
                if (!widget->isVisible() || !widget->isEnabled() || widget->hasFocus() || !WheelGuard::guards(widget))
                    continue;
                ++tried;
                const QString before = valueOf(widget);
                notch(widget, 120);
                notch(widget, -120);
                notch(widget, -120);
                if (valueOf(widget) != before)
                    moved << QStringLiteral("page %1 (%2): %3 %4 from %5 to %6")
                                 .arg(page)
                                 .arg(tabs->tabText(page), QLatin1String(widget->metaObject()->className()),
                                      widget->objectName(), before, valueOf(widget));
            }
        }
        QVERIFY(tried > 20);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QLatin1Char('\n'))));
    }

    // Switched to English while running, no page shows a Chinese text: also not the aircraft
    // page's positioning results (placed on a runway, or refused) nor the SimBrief errors.
    void englishShowsNoChinese()
    {
        Window window(false);
        QVERIFY(window.ok);
        ScriptedPrompts prompts;
        RecordingSimBackend* p3d = RecordingSimBackend::connectThrough(window.w->backendManager(), P3D);
        QVERIFY(p3d);
        // As the settings page switches: the setting first, then the translation.
        appSettings().setValue(keys::Language, 1);
        LanguageManager::switchLanguage(QStringLiteral("en_US"));
        QTRY_COMPARE_WITH_TIMEOUT(LanguageManager::currentLocale(), QStringLiteral("en_US"), 2000);
        QCoreApplication::processEvents();

        QTabWidget* tabs = window.w->tabWidget();
        auto* aircraft = window.w->findChild<AircraftTab*>();
        QVERIFY(aircraft);
        QStringList found;
        for (int page = 0; page < tabs->count(); ++page) {
            window.showPage(page);
            found << hanTexts(window.w.get(), QStringLiteral("page %1 (%2)").arg(page).arg(tabs->tabText(page)));
            if (tabs->widget(page)->isAncestorOf(aircraft) || tabs->widget(page) == aircraft) {
                PositionAircraft* position = window.w->positionAircraft();
                position->positionAtRunway(QStringLiteral("ZSPD"), 31.14, 121.80, 162, 13);
                found << hanTexts(window.w.get(), QStringLiteral("placed on a runway"));
                position->positionAtGate(QStringLiteral("ZSPD"), QStringLiteral("101"));
                found << hanTexts(window.w.get(), QStringLiteral("gate refused"));
            }
        }
        window.w->simBriefService()->fetchOFP(QString());
        for (const ScriptedPrompts::Prompt& prompt : std::as_const(prompts.asked)) {
            if (prompt.text.contains(han()) || prompt.title.contains(han()))
                found << QStringLiteral("dialog: %1 %2").arg(prompt.title, prompt.text);
        }
        QVERIFY(!prompts.asked.isEmpty());
        found.removeDuplicates();
        for (const QString& text : std::as_const(found))
            qWarning("%s", qPrintable(text));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 Chinese texts in English").arg(found.size())));
    }

    // On a local Prepar3D the autopilot group names what the simulator cannot take (LNAV,
    // VNAV); at 1280 × 800 that line wraps, so the aircraft page needs no horizontal scroll bar
    // and its boxes stay on screen, in both languages.
    void aircraftPageFitsOnPrepar3D_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void aircraftPageFitsOnPrepar3D()
    {
        QFETCH(bool, english);
        Window window(english);
        QVERIFY(window.ok);
        RecordingSimBackend* p3d = RecordingSimBackend::connectThrough(window.w->backendManager(), P3D);
        QVERIFY(p3d);
        auto* aircraft = window.w->findChild<AircraftTab*>();
        QVERIFY(aircraft);
        QTabWidget* tabs = window.w->tabWidget();
        for (int page = 0; page < tabs->count(); ++page) {
            if (tabs->widget(page) == aircraft || tabs->widget(page)->isAncestorOf(aircraft))
                window.showPage(page);
        }
        QVERIFY(aircraft->isVisible());
        auto* note = aircraft->findChild<QLabel*>(QStringLiteral("autopilotUnavailableLabel"));
        QVERIFY(note);
        QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 2000);
        QVERIFY(!note->text().isEmpty());
        auto* scroll = aircraft->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCoreApplication::processEvents();
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("the page needs %1 px, it has %2")
                                .arg(scroll->widget()->minimumSizeHint().width())
                                .arg(scroll->viewport()->width())));
        auto* standby = aircraft->findChild<QAbstractSpinBox*>(QStringLiteral("com1Standby"));
        QVERIFY(standby);
        const QRect shown(standby->mapTo(scroll->viewport(), QPoint(0, 0)), standby->size());
        QVERIFY(scroll->viewport()->rect().contains(QRect(shown.left(), 0, shown.width(), 1)));
        // The payload slider keeps a length a hand can use, and its label room for a full reading.
        auto* slider = aircraft->findChild<QSlider*>(QStringLiteral("payloadSlider"));
        auto* label = aircraft->findChild<QLabel*>(QStringLiteral("payloadLabel"));
        QVERIFY(slider && label);
        QVERIFY2(slider->width() >= 100, qPrintable(QString::number(slider->width())));
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(QStringLiteral("100% (20000 kg)")));
    }
};

TOLMAR_TEST_MAIN_WITH_USER_LOCATIONS(QApplication, tst_EveryPage)
#include "tst_everypage.moc"
