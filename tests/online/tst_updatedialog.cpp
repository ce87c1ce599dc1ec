/*
 * Drives an UpdateDialog from outside: the tests find its child widgets by object name, move it
 * through setUpdateInfo(), setProgress(), setError(), setComplete() and mouse clicks, then read
 * back texts, visibility, signals and the dialog result. The dialog is a local object in each
 * test, so no state passes from one data row to the next. A test that looks at visibility must
 * show the dialog first, because Qt reports the children of a hidden window as not visible. The
 * last test sets up a local server and an image file to prove that release notes load neither.
 */
#include "online/updatedialog.h"
#include "support/localhttpserver.h"
#include "support/userlocations.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Pointers to the dialog's children, looked up by object name. The dialog keeps owning them, so
// they are valid while it lives, even when the Controls object itself is a temporary as in
// sizeText().
struct Controls
{
    explicit Controls(UpdateDialog& d)
        : version(d.findChild<QLabel*>(QStringLiteral("versionLabel")))
        , notes(d.findChild<QTextEdit*>(QStringLiteral("releaseNotes")))
        , size(d.findChild<QLabel*>(QStringLiteral("sizeLabel")))
        , progress(d.findChild<QProgressBar*>(QStringLiteral("progressBar")))
        , status(d.findChild<QLabel*>(QStringLiteral("statusLabel")))
        , skip(d.findChild<QPushButton*>(QStringLiteral("skipButton")))
        , download(d.findChild<QPushButton*>(QStringLiteral("downloadButton")))
        , install(d.findChild<QPushButton*>(QStringLiteral("installButton")))
        , close(d.findChild<QPushButton*>(QStringLiteral("closeButton")))
    {
    }
    // findChild() gives null when either the object name or the widget class does not match.
    // construction() is the one test that asks this; the others use the pointers unchecked, so a
    // renamed widget should be looked for there first.
    bool complete() const
    {
        return version && notes && size && progress && status && skip && download && install && close;
    }
    // The visible buttons, in layout order, as "skip download install close".
    QString visibleButtons() const
    {
        QStringList names;
        const QList<QPair<QPushButton*, QString>> all{
            {skip, QStringLiteral("skip")}, {download, QStringLiteral("download")},
            {install, QStringLiteral("install")}, {close, QStringLiteral("close")}};
        for (const auto& button : all) {
            // isVisible() also needs the window to be shown, so before dialog.show() the result is
            // an empty string whatever the state of the buttons.
            if (button.first->isVisible())
                names << button.second;
        }
        return names.join(QLatin1Char(' '));
    }

    QLabel* version;
    QTextEdit* notes;
    QLabel* size;
    QProgressBar* progress;
    QLabel* status;
    QPushButton* skip;
    QPushButton* download;
    QPushButton* install;
    QPushButton* close;
};

} // namespace

// QtTest runs a slot that has a _data partner once per row, and the body fetches the columns by
// the names given there.
class tst_UpdateDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void sizeText_data();
    void sizeText();
    void progress_data();
    void progress();
    void states_data();
    void states();
    void retryAfterError();
    void buttonsSignalAndClose_data();
    void buttonsSignalAndClose();
    void releaseNotesFetchNothing();
};

void tst_UpdateDialog::construction()
{
    UpdateDialog dialog;
    Controls c(dialog);
    QVERIFY(c.complete());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("软件更新"));
    QVERIFY(dialog.minimumWidth() >= 420);
    // Qt 5 sets this flag on dialogs by default, so there the dialog has to clear it itself.
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(c.skip->text(), QStringLiteral("跳过此版本"));
    QCOMPARE(c.download->text(), QStringLiteral("下载更新"));
    QCOMPARE(c.install->text(), QStringLiteral("重启并安装"));
    QCOMPARE(c.close->text(), QStringLiteral("关闭"));
    QVERIFY(c.notes->isReadOnly());
    QCOMPARE(c.notes->maximumHeight(), 200);
    // show() reveals every child that was not hidden on its own, so the missing install button and
    // progress bar below prove that the dialog hides them explicitly.
    dialog.show();
    QCOMPARE(c.visibleButtons(), QStringLiteral("skip download close"));
    QVERIFY(!c.progress->isVisible());
}

// The rows pin the unit limit and the rounding. 1535 / 1024 is 1.499 and gives 1 KB, 1536 / 1024
// is 1.5 and gives 2 KB. Exactly 1048576 bytes still counts as KB; one byte more switches to MB
// with one decimal.
void tst_UpdateDialog::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "下载大小: 0 KB";
    QTest::newRow("1023") << qint64(1023) << "下载大小: 1 KB";
    QTest::newRow("1535") << qint64(1535) << "下载大小: 1 KB";
    QTest::newRow("1536") << qint64(1536) << "下载大小: 2 KB";
    QTest::newRow("1 MiB") << qint64(1048576) << "下载大小: 1024 KB";
    QTest::newRow("1 MiB and a byte") << qint64(1048577) << "下载大小: 1.0 MB";
    QTest::newRow("5000000") << qint64(5000000) << "下载大小: 4.8 MB";
    // The value does not fit in 32 bits, so a narrowing on the way to the label would show here:
    // 6000000000 / 1048576 is 5722.05.
    QTest::newRow("6 GB") << qint64(6000000000) << "下载大小: 5722.0 MB";
}

void tst_UpdateDialog::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    UpdateDialog dialog;
    dialog.setUpdateInfo(QStringLiteral("0.4.0"), QStringLiteral("notes"), bytes);
    QCOMPARE(Controls(dialog).size->text(), text);
    QCOMPARE(Controls(dialog).version->text(), QStringLiteral("发现新版本: 0.4.0"));
}

// The bar holds a whole percentage: 1048577 of 3145728 bytes is 33.3 and gives 33. The text rounds
// each size on its own, so 1600 of 3200 bytes reads 2 KB / 3 KB although the bar stands at 50.
void tst_UpdateDialog::progress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("status");
    QTest::newRow("half") << qint64(1600) << qint64(3200) << 50 << "正在下载: 2 KB / 3 KB";
    QTest::newRow("megabytes") << qint64(1048577) << qint64(3145728) << 33 << "正在下载: 1.0 MB / 3.0 MB";
    // QNetworkReply reports -1 as the total when the server sent no length. Like a total of 0, it
    // can't be divided by, so the bar stays at 0 and the text names no sizes.
    QTest::newRow("unknown total") << qint64(1600) << qint64(-1) << 0 << "正在下载...";
    QTest::newRow("zero total") << qint64(1600) << qint64(0) << 0 << "正在下载...";
    // 4000 of 3200 bytes would be 125 percent: the bar stops at its maximum of 100 while the text
    // still tells the real amount received.
    QTest::newRow("more than the total") << qint64(4000) << qint64(3200) << 100 << "正在下载: 4 KB / 3 KB";
}

void tst_UpdateDialog::progress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, bar);
    QFETCH(QString, status);
    UpdateDialog dialog;
    Controls c(dialog);
    dialog.setUpdateInfo(QStringLiteral("0.4.0"), QString(), 3200);
    dialog.show();
    // Puts the dialog into its downloading state first, as in real use. The click already leaves
    // the bar at 0 and the plain downloading text, which is also what the two rows without a
    // usable total expect afterwards.
    QTest::mouseClick(c.download, Qt::LeftButton);
    dialog.setProgress(received, total);
    QCOMPARE(c.progress->value(), bar);
    QCOMPARE(c.progress->maximum(), 100);
    QCOMPARE(c.status->text(), status);
}

// The steps column is a small script of words separated by spaces, replayed by states(); the other
// columns describe the dialog after the last step.
void tst_UpdateDialog::states_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("barVisible");
    QTest::addColumn<int>("bar"); // -1: not looked at while hidden
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("downloadText");
    QTest::addColumn<bool>("downloadEnabled");
    QTest::addColumn<bool>("red");

    QTest::newRow("offer") << "offer" << false << -1 << "" << "skip download close" << "下载更新" << true << false;
    QTest::newRow("downloading") << "offer download" << true << 0 << "正在下载..." << "download close" << "下载中..."
                                 << false << false;
    // An error keeps the bar where progress left it, 1600 of 3200 or 50, and turns the same
    // download button into the retry button.
    QTest::newRow("failed") << "offer download progress error" << true << 50 << "更新失败: Download failed"
                            << "download close" << "重试" << true << true;
    // The download button is hidden by now but keeps the text and the disabled state from the
    // click, so those two columns describe a button the user no longer sees.
    QTest::newRow("complete") << "offer download progress complete" << true << 100
                              << "下载完成，点击「重启并安装」应用更新" << "install close" << "下载中..." << false << false;
    // The style sheet set by the error is not taken back by the retry or by completion, so the
    // final status text is still red.
    QTest::newRow("complete after an error stays red")
        << "offer download error download complete" << true << 100 << "下载完成，点击「重启并安装」应用更新"
        << "install close" << "下载中..." << false << true;
    // Without a click on download the bar was never shown: completion sets its value to 100 but
    // leaves it hidden. The download button likewise keeps its first text and stays enabled behind
    // the scenes.
    QTest::newRow("link: complete without download") << "link complete" << false << 100
                                                     << "下载完成，点击「重启并安装」应用更新" << "install close"
                                                     << "下载更新" << true << false;
}

void tst_UpdateDialog::states()
{
    QFETCH(QString, steps);
    QFETCH(bool, barVisible);
    QFETCH(int, bar);
    QFETCH(QString, status);
    QFETCH(QString, buttons);
    QFETCH(QString, downloadText);
    QFETCH(bool, downloadEnabled);
    QFETCH(bool, red);

    UpdateDialog dialog;
    Controls c(dialog);
    dialog.show();
    const QStringList list = steps.split(QLatin1Char(' '));
    for (const QString& step : list) {
        // A word that matches no branch is passed over without a failure, so a new step in the
        // table needs its branch here.
        if (step == QLatin1String("offer"))
            dialog.setUpdateInfo(QStringLiteral("0.4.0"), QStringLiteral("**notes**"), 3200);
        else if (step == QLatin1String("link"))
            dialog.setUpdateInfo(QStringLiteral("0.4.0"), QString(), 0);
        else if (step == QLatin1String("download"))
            QTest::mouseClick(c.download, Qt::LeftButton);
        else if (step == QLatin1String("progress"))
            dialog.setProgress(1600, 3200);
        else if (step == QLatin1String("error"))
            dialog.setError(QStringLiteral("Download failed"));
        else if (step == QLatin1String("complete"))
            dialog.setComplete();
    }
    QCOMPARE(c.progress->isVisible(), barVisible);
    if (bar >= 0)
        QCOMPARE(c.progress->value(), bar);
    QCOMPARE(c.status->text(), status);
    QCOMPARE(c.visibleButtons(), buttons);
    QCOMPARE(c.download->text(), downloadText);
    QCOMPARE(c.download->isEnabled(), downloadEnabled);
    QCOMPARE(c.status->styleSheet().contains(QLatin1String("red")), red);
}

void tst_UpdateDialog::retryAfterError()
{
    UpdateDialog dialog;
    Controls c(dialog);
    // The spy records from its construction on, so it has to exist before the first click.
    QSignalSpy downloads(&dialog, &UpdateDialog::downloadClicked);
    dialog.setUpdateInfo(QStringLiteral("0.4.0"), QString(), 3200);
    dialog.show();
    QTest::mouseClick(c.download, Qt::LeftButton);
    dialog.setProgress(1600, 3200);
    dialog.setError(QStringLiteral("Operation canceled"));
    QCOMPARE(c.download->text(), QStringLiteral("重试"));
    QTest::mouseClick(c.download, Qt::LeftButton);
    // Both the first start and the retry come from the same button and send the same signal, so a
    // receiver can't tell them apart by the signal alone.
    QCOMPARE(downloads.size(), 2);
    // The retry takes the bar from 50 back to 0 and disables the button again, just as a first
    // start does.
    QCOMPARE(c.progress->value(), 0);
    QCOMPARE(c.status->text(), QStringLiteral("正在下载..."));
    QCOMPARE(c.download->text(), QStringLiteral("下载中..."));
    QVERIFY(!c.download->isEnabled());
    QVERIFY(dialog.isVisible());
}

// The download button has no row because it leaves the dialog open, which retryAfterError()
// checks. An empty signalName means that the button closes the dialog without any of the three
// signals.
void tst_UpdateDialog::buttonsSignalAndClose_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("signalName");
    QTest::newRow("skip") << "skip" << int(QDialog::Rejected) << "skip";
    QTest::newRow("install") << "install" << int(QDialog::Accepted) << "install";
    QTest::newRow("close") << "close" << int(QDialog::Rejected) << "";
}

void tst_UpdateDialog::buttonsSignalAndClose()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QString, signalName);
    UpdateDialog dialog;
    Controls c(dialog);
    dialog.setUpdateInfo(QStringLiteral("0.4.0"), QString(), 3200);
    // The install button is hidden until completion, so this row has to get there before it can
    // click.
    if (button == QLatin1String("install"))
        dialog.setComplete();
    // A new QDialog already has the result 0, which equals Rejected. Starting from -1 makes the
    // skip and close rows prove that the click really set the result.
    dialog.setResult(-1);
    dialog.show();

    // What the receiver of each signal sees: the dialog still open.
    QStringList heard;
    auto record = [&](const QString& name) {
        heard << QStringLiteral("%1:%2").arg(name, dialog.isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
    };
    // The connections are direct, so each lambda runs inside the click and sees the dialog as it
    // is at the moment of the signal. A dialog that closed first would be recorded as
    // "skip:closed".
    connect(&dialog, &UpdateDialog::skipClicked, this, [&] { record(QStringLiteral("skip")); });
    connect(&dialog, &UpdateDialog::installClicked, this, [&] { record(QStringLiteral("install")); });
    connect(&dialog, &UpdateDialog::downloadClicked, this, [&] { record(QStringLiteral("download")); });
    QPushButton* target = button == QLatin1String("skip") ? c.skip : button == QLatin1String("install") ? c.install : c.close;
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(heard, signalName.isEmpty() ? QStringList() : QStringList{signalName + QStringLiteral(":open")});
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

// Markdown images and links from the server are shown as text; nothing is loaded for them,
// neither from a server nor from this machine's files.
void tst_UpdateDialog::releaseNotesFetchNothing()
{
    LocalHttpServer server;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString imagePath = dir.filePath(QStringLiteral("local.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(imagePath));
    const QString remote = server.baseAddress() + QStringLiteral("/tracker.png");
    const QString notes = QStringLiteral("# 0.4.0\n\nSee [the log](%1/log).\n\n![remote](%2)\n\n![local](file://%3)\n\n![relative](local.png)\n")
                              .arg(server.baseAddress(), remote, imagePath);

    UpdateDialog dialog;
    Controls c(dialog);
    // With this base address the relative name local.png in the notes leads to the file just
    // saved, so a document that resolved it would find a real image.
    c.notes->document()->setBaseUrl(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
    dialog.setUpdateInfo(QStringLiteral("0.4.0"), notes, 10);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A text document may ask for its images as late as layout or painting, so the notes have to
    // be painted once before the checks mean anything.
    c.notes->viewport()->repaint();
    QCoreApplication::processEvents();
    QVERIFY(c.notes->toPlainText().contains(QLatin1String("the log")));
    // The image reference is still in the document, so the absence of requests does not come from
    // images having been dropped from the notes.
    QVERIFY(c.notes->document()->toMarkdown().contains(QLatin1String("tracker.png")));
    // Every image is the same blank stand-in, so the painter never loads one by its name either.
    const QStringList names{remote, QUrl::fromLocalFile(imagePath).toString(), QStringLiteral("local.png"), imagePath};
    // resource() falls back to the document's loader for a name it has not stored, so each
    // spelling of the images is tried: remote address, file URL, relative name and bare path.
    for (const QString& name : names) {
        const QImage shown = qvariant_cast<QImage>(c.notes->document()->resource(QTextDocument::ImageResource, QUrl(name)));
        QVERIFY2(!shown.isNull() && shown.size() == QSize(1, 1) && shown.pixelColor(0, 0) != QColor(Qt::red),
                 qPrintable(name));
    }
    // This covers the link as well as the image: showing the log link must not fetch its target.
    QVERIFY(server.requests().isEmpty());
}

// Widgets need a QApplication; a QCoreApplication would not do here.
TOLMAR_TEST_MAIN_WITH_USER_LOCATIONS(QApplication, tst_UpdateDialog)
#include "tst_updatedialog.moc"
