#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instructor/targetpanel.h"
#include "platform/tileendpoint.h"
#include "support/englishtranslation.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/userlocations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {

// The widest line of `text` in the widget's own font.
int textWidth(const QWidget* widget, const QString& text)
{
    const QFontMetrics metrics(widget->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// How much wider than the room it has the widget's text is; 0 when it fits.
int overflow(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        QString text = label->text();
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich)
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        const int room = label->contentsRect().width() - 2 * label->margin();
        return std::max(0, textWidth(label, text) - room);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        if (text.isEmpty())
            return 0;
        int needed = textWidth(button, text);
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
            needed += button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                      + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else
            needed += 4; // the frame
        return std::max(0, needed - button->width());
    }
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        // The shown entry beside the drop-down arrow; a typed-in box scrolls its text.
        if (box->isEditable() || box->currentText().isEmpty())
            return 0;
        const int arrow = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
        int needed = textWidth(box, box->currentText()) + arrow + 8;
        if (!box->itemIcon(box->currentIndex()).isNull())
            needed += box->iconSize().width() + 4;
        return std::max(0, needed - box->width());
    }
    return 0;
}

QString describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* box = qobject_cast<const QComboBox*>(widget))
        text = box->currentText();
    return QStringLiteral("%1 \"%2\" (%3 px, %4 px short)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text.simplified().left(60))
        .arg(widget->width())
        .arg(overflow(widget));
}

} // namespace

// Every page of the window at 1280 × 800, in Chinese and in English: no label, button, check box or
// drop-down list shows a text wider than itself (in its own font), and the page tabs fit without
// scroll arrows.
// With TOLMAR_LAYOUT_SHOTS naming a folder, each page is also saved there as a picture.
class tst_PageLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The look the program starts with: its style, style sheet and font.
        startup::applyApplicationLook(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void everyPageFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("targetPanelOpen");
        QTest::newRow("Chinese") << "zh_CN" << false;
        QTest::newRow("English") << "en_US" << false;
        QTest::newRow("Chinese, target panel open") << "zh_CN" << true;
        QTest::newRow("English, target panel open") << "en_US" << true;
    }
    void everyPageFits()
    {
        QFETCH(QString, language);
        QFETCH(bool, targetPanelOpen);
        // No simulator of this machine; the map's tiles are asked for on loopback, where nobody answers.
        const RecordingBackendScope backends;
        platform::TileEndpoint::install({QStringLiteral("http"), QStringLiteral("127.0.0.%1:9"),
                                         QStringLiteral("127.0.0.%1:9"), 1000});
        const auto restore = qScopeGuard([] {
            platform::TileEndpoint::reset();
            LanguageManager::resetForTesting();
        });
        TestEnv env(true);
        QVERIFY(installEnglishTranslation(env));
        appSettings().setValue(keys::AutoConnect, false);
        appSettings().setValue(keys::Language, language == QLatin1String("en_US") ? 1 : 0);
        LanguageManager::initLanguage(appSettings().value(keys::Language).toString());

        MainWindow w;
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(1280, 800));
        if (targetPanelOpen)
            w.findChild<TargetPanel*>()->togglePanel();

        const QString shots = qEnvironmentVariable("TOLMAR_LAYOUT_SHOTS");
        QStringList problems;
        QTabWidget* tabs = w.tabWidget();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("page %1 (%2)").arg(page).arg(tabs->tabText(page));
            for (const QWidget* widget : w.findChildren<QWidget*>()) {
                if (widget->isVisible() && overflow(widget) > 0)
                    problems << where + QStringLiteral(": ") + describe(widget);
            }
            if (!shots.isEmpty() && !targetPanelOpen) {
                QDir().mkpath(shots);
                w.grab().save(QStringLiteral("%1/%2_%3.png").arg(shots, language).arg(page + 1, 2, 10, QLatin1Char('0')));
            }
        }
        // The bar's size hint is the width of all its tabs side by side.
        QTabBar* bar = tabs->tabBar();
        const int tabsWidth = bar->sizeHint().width();
        if (tabsWidth > bar->width())
            problems << QStringLiteral("the tabs need %1 px, the bar has %2").arg(tabsWidth).arg(bar->width());
        problems.removeDuplicates();
        for (const QString& problem : std::as_const(problems))
            qWarning("%s", qPrintable(problem));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 texts do not fit").arg(problems.size())));
    }
};

TOLMAR_TEST_MAIN_WITH_USER_LOCATIONS(QApplication, tst_PageLayout)
#include "tst_pagelayout.moc"
