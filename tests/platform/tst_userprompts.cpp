/*
 * Runs the real message boxes behind platform::UserPrompts and checks what they show and return. A
 * test arms a BoxAnswer first and then makes the blocking call; the box's own event loop fires the
 * timer, which records the contents and clicks a button so that the call returns. Arming after the
 * call would be too late, as the call waits for the box to close.
 */
#include "platform/userprompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>


namespace {

// Answers the next modal message box once it is up: records what it shows, then presses the
// given button.
struct BoxAnswer
{
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QString title;
    bool seen = false;

    void arm(QMessageBox::StandardButton press)
    {
        // A zero timeout still waits for an event loop to run. The lambda captures this, so the
        // BoxAnswer must outlive the polling.
        QTimer::singleShot(0, [this, press] { poll(press); });
    }

private:
    void poll(QMessageBox::StandardButton press)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // The loop may turn before the box is the active modal widget, so look again after 10
            // ms.
            QTimer::singleShot(10, [this, press] { poll(press); });
            return;
        }
        seen = true;
        format = box->textFormat();
        text = box->text();
        title = box->windowTitle();
        QAbstractButton* button = box->button(press);
        // If the wanted button is missing, the first one closes the box, so the test reaches its
        // checks instead of hanging.
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
    }
};

} // namespace

// The real dialogs behind the prompts seam, answered by a timer while they run modally.
class tst_UserPrompts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Paths and names from outside may hold markup; a box shows them as typed.
    void messageShowsPlainText_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::newRow("information") << int(platform::UserPrompts::Icon::Information) << QMessageBox::Ok;
        QTest::newRow("question, no") << int(platform::UserPrompts::Icon::Question) << QMessageBox::No;
        QTest::newRow("question, yes") << int(platform::UserPrompts::Icon::Question) << QMessageBox::Yes;
        QTest::newRow("warning") << int(platform::UserPrompts::Icon::Warning) << QMessageBox::Ok;
        QTest::newRow("critical") << int(platform::UserPrompts::Icon::Critical) << QMessageBox::Ok;
    }

    void messageShowsPlainText()
    {
        QFETCH(int, icon);
        QFETCH(QMessageBox::StandardButton, press);
        // Rich text would interpret the tag. Since text() returns the string as set in either
        // format, the format check is what proves plain display.
        const QString text = QStringLiteral("<b>/tmp/a&b</b>\n目录");
        // Only the question offers two buttons; its Yes and No rows show that the result follows
        // the click.
        const auto buttons = icon == int(platform::UserPrompts::Icon::Question) ? QMessageBox::Yes | QMessageBox::No
                                                                               : QMessageBox::StandardButtons(QMessageBox::Ok);
        BoxAnswer answer;
        answer.arm(press);
        const QMessageBox::StandardButton result = platform::UserPrompts::instance()->message(
            platform::UserPrompts::Icon(icon), nullptr, QStringLiteral("t"), text, buttons, QMessageBox::NoButton);
        QVERIFY(answer.seen);
        QCOMPARE(answer.format, Qt::PlainText);
        QCOMPARE(answer.text, text);
        QCOMPARE(result, press);
    }

    void aboutBox()
    {
        BoxAnswer answer;
        answer.arm(QMessageBox::Ok);
        platform::UserPrompts::about(nullptr, QStringLiteral("关于 Tolmar"), QStringLiteral("Tolmar v0.3.0"));
        QVERIFY(answer.seen);
        QCOMPARE(answer.title, QStringLiteral("关于 Tolmar"));
        QCOMPARE(answer.text, QStringLiteral("Tolmar v0.3.0"));
    }
};

QTEST_MAIN(tst_UserPrompts)
#include "tst_userprompts.moc"
