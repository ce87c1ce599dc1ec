#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "instructor/atcpanel.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instructor/targetpanel.h"
#include "platform/tileendpoint.h"
#include "recording/flightrecorder.h"
#include "services/failuremanager.h"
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
#include <QLayout>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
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

// How much wider (or, wrapped, taller) than the room it has the widget's text is; 0 when it fits.
int overflow(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return 0;
        QString text = label->text();
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich)
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        const int room = label->contentsRect().width() - 2 * label->margin();
        if (label->wordWrap()) {
            // Wrapped, a text is cut by a word wider than the label or by lines below its bottom.
            int widestWord = 0;
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                widestWord = std::max(widestWord, textWidth(label, word));
            return std::max({0, widestWord - room, label->heightForWidth(label->width()) - label->height()});
        }
        return std::max(0, textWidth(label, text) - room);
    }
    if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
        // Each line of a list fits the list's width; one the list wraps, the height of its row.
        const int padding = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        int worst = 0;
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* item = list->item(row);
            const QFontMetrics metrics(item->data(Qt::FontRole).isValid() ? item->font() : list->font());
            const int icon = item->icon().isNull() ? 0 : list->iconSize().width() + 4;
            const QRect shown = list->visualItemRect(item);
            if (list->wordWrap()) {
                // The height the list's own delegate wants for the line at the width it is drawn in.
                QStyleOptionViewItem option;
                option.initFrom(list->viewport());
                option.rect = QRect(shown.topLeft(), QSize(std::min(shown.width(), list->viewport()->width()), shown.height()));
                option.features |= QStyleOptionViewItem::WrapText;
                const QModelIndex index = list->model()->index(row, 0);
                worst = std::max({worst, list->itemDelegateForIndex(index)->sizeHint(option, index).height() - shown.height(),
                                  shown.right() - list->viewport()->rect().right()});
            } else {
                worst = std::max(worst, metrics.horizontalAdvance(item->text()) + padding + icon - list->viewport()->width());
            }
        }
        return std::max(0, worst);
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
    else if (const auto* list = qobject_cast<const QListWidget*>(widget))
        text = list->count() > 0 ? list->item(0)->text() : QString();
    return QStringLiteral("%1 \"%2\" (%3 px, %4 px short)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text.simplified().left(60))
        .arg(widget->width())
        .arg(overflow(widget));
}

// Widgets of one layout drawn over each other: the layout had less room than their minimum sizes.
QStringList overlaps(const QWidget* window)
{
    QStringList found;
    for (const QLayout* layout : window->findChildren<QLayout*>()) {
        QList<const QWidget*> shown;
        for (int i = 0; i < layout->count(); ++i) {
            const QWidget* widget = layout->itemAt(i)->widget();
            if (widget && widget->isVisible() && !widget->geometry().isEmpty())
                shown << widget;
        }
        for (int a = 0; a < shown.size(); ++a) {
            for (int b = a + 1; b < shown.size(); ++b) {
                if (shown[a]->geometry().intersects(shown[b]->geometry()))
                    found << QStringLiteral("%1 overlaps %2").arg(describe(shown[a]), describe(shown[b]));
            }
        }
    }
    return found;
}

// Where each visible control of `area` is, in window coordinates.
QMap<const QWidget*, QRect> placesOf(const QWidget* area)
{
    QMap<const QWidget*, QRect> places;
    for (const QWidget* widget : area->findChildren<QWidget*>()) {
        if (widget->isVisible())
            places.insert(widget, QRect(widget->mapTo(area->window(), QPoint(0, 0)), widget->size()));
    }
    return places;
}

} // namespace

// Every page of the window at 1280 × 800, in Chinese and in English: no label, button, check box,
// drop-down or list line shows a text wider than itself (in its own font), no two widgets of a
// layout lie over each other, and the page tabs fit without scroll arrows. The pages are shown
// with what makes them fullest: the map's remote options on, a failure history, a recorder failure
// with its reason, and the ATC bar open after an instruction, which moves none of its controls.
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

        w.findChild<QCheckBox*>(QStringLiteral("remoteBox"))->setChecked(true);
        // The history's longest lines: the failures with the longest names and ids.
        QList<FailureDef> failures = w.failureManager()->failures();
        std::sort(failures.begin(), failures.end(), [](const FailureDef& a, const FailureDef& b) {
            return a.name.size() + a.id.size() > b.name.size() + b.id.size();
        });
        for (const FailureDef& failure : failures.mid(0, 8))
            w.failureManager()->triggerFailure(failure.id);
        emit w.flightRecorder()->recordingFailed(
            QStringLiteral("无法打开记录文件 %1: unable to open database file").arg(env.workPath(QStringLiteral("flight_records.db"))));

        // The ATC bar, open, with a student chosen; an instruction and its result line move nothing.
        AtcPanel* atc = w.atcPanel();
        atc->togglePanel();
        atc->refreshAgentList({QStringLiteral("A1")}, {{QStringLiteral("A1"), QStringLiteral("CES501")}});
        atc->setTarget(QStringLiteral("A1"), QString());
        QCoreApplication::processEvents();
        const QMap<const QWidget*, QRect> before = placesOf(atc);
        QTest::mouseClick(atc->findChild<QPushButton*>(QStringLiteral("atcHeadingButton")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!atc->lastResult().isEmpty());
        QStringList problems;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (qobject_cast<const QLabel*>(it.key()) == nullptr
                && QRect(it.key()->mapTo(&w, QPoint(0, 0)), it.key()->size()) != it.value())
                problems << QStringLiteral("the ATC bar's %1 moved after an instruction").arg(describe(it.key()));
        }

        const QString shots = qEnvironmentVariable("TOLMAR_LAYOUT_SHOTS");
        QTabWidget* tabs = w.tabWidget();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // A list lays its lines out again a moment after its scroll bar came: that moment now.
            for (QListWidget* list : w.findChildren<QListWidget*>()) {
                if (list->isVisible())
                    list->doItemsLayout();
            }
            const QString where = QStringLiteral("page %1 (%2)").arg(page).arg(tabs->tabText(page));
            for (const QWidget* widget : w.findChildren<QWidget*>()) {
                if (widget->isVisible() && overflow(widget) > 0)
                    problems << where + QStringLiteral(": ") + describe(widget);
            }
            for (const QString& overlap : overlaps(&w))
                problems << where + QStringLiteral(": ") + overlap;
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
