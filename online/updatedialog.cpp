/*
 * Builds the update window and switches its widgets between the states of an update. The
 * constructor creates all widgets once; afterwards the setters only change texts, values and
 * visibility. A click on the download button enters the downloading state by itself and then emits
 * its signal, while progress, completion and errors come from outside through setProgress(),
 * setComplete() and setError(). Release notes are rendered by a document class that answers image
 * requests itself, and the size texts share one conversion in sizeParts().
 */
#include "online/updatedialog.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace {

const qint64 bytesPerKb = 1024;
const qint64 bytesPerMb = 1024 * 1024;

// Release notes come from the update server. Their Markdown may name images or other resources;
// none is loaded, neither from the network nor from this machine's files: every image is a blank
// stand-in (an empty answer would make the painter load the image by its name itself).
class ReleaseNotesDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl&) override
    {
        if (type != ImageResource)
            return {};
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
};

} // namespace

UpdateDialog::UpdateDialog(QWidget* parent)
    : QDialog(parent)
    , m_versionLabel(new QLabel(this))
    , m_notes(new QTextEdit(this))
    , m_sizeLabel(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_statusLabel(new QLabel(this))
    , m_skipButton(new QPushButton(tr("跳过此版本"), this))
    , m_downloadButton(new QPushButton(tr("下载更新"), this))
    , m_installButton(new QPushButton(tr("重启并安装"), this))
    , m_closeButton(new QPushButton(tr("关闭"), this))
{
    setWindowTitle(tr("软件更新"));
    setMinimumWidth(420);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Object names are lookup keys for findChild() and for "#name" style sheet selectors; renaming
    // one breaks such a lookup.
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold;"));
    m_notes->setObjectName(QStringLiteral("releaseNotes"));
    // The notes widget owns the document as its parent. It has to be in place before setMarkdown()
    // runs, since the text is parsed into the document current at that time.
    m_notes->setDocument(new ReleaseNotesDocument(m_notes));
    m_notes->setReadOnly(true);
    m_notes->setMaximumHeight(200);
    m_notes->setStyleSheet(QStringLiteral("QTextEdit { background: #2b2b2e; color: #dcdcdc; border: 1px solid #555; "
                                          "border-radius: 4px; padding: 8px; }"));
    m_sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // An explicit hide() outlasts the dialog's own show(), so the bar stays hidden until
    // setDownloading() shows it.
    m_progress->hide();
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_installButton->setObjectName(QStringLiteral("installButton"));
    m_installButton->setStyleSheet(QStringLiteral("background-color: #4caf50; color: white; padding: 6px 16px;"));
    m_installButton->hide();
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_skipButton);
    buttons->addStretch();
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_installButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_versionLabel);
    layout->addWidget(m_notes);
    layout->addWidget(m_sizeLabel);
    layout->addWidget(m_progress);
    layout->addWidget(m_statusLabel);
    layout->addLayout(buttons);

    connect(m_downloadButton, &QPushButton::clicked, this, [this] {
        // The state changes before the signal goes out. A directly connected slot runs inside the
        // emit and may call setError() at once; in the opposite order setDownloading() would
        // overwrite that error.
        setDownloading();
        Q_EMIT downloadClicked();
    });
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        Q_EMIT skipClicked();
        reject();
    });
    connect(m_installButton, &QPushButton::clicked, this, [this] {
        Q_EMIT installClicked();
        accept();
    });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

QPair<QString, QString> UpdateDialog::sizeParts(qint64 bytes)
{
    // 1536 bytes give 1.5 and so "2" KB, 500 bytes give "0" KB, and 2621440 bytes give "2.5" MB.
    if (bytes <= bytesPerMb)
        return {QString::number(double(bytes) / double(bytesPerKb), 'f', 0), QStringLiteral("KB")};
    return {QString::number(double(bytes) / double(bytesPerMb), 'f', 1), QStringLiteral("MB")};
}

QString UpdateDialog::formatSize(qint64 bytes)
{
    const QPair<QString, QString> parts = sizeParts(bytes);
    return parts.first + QLatin1Char(' ') + parts.second;
}

void UpdateDialog::setUpdateInfo(const QString& version, const QString& notes, qint64 size)
{
    m_versionLabel->setText(tr("发现新版本: %1").arg(version));
    m_notes->setMarkdown(notes);
    const QPair<QString, QString> parts = sizeParts(size);
    // Each unit has a whole sentence of its own for translation. The comparison depends on the
    // exact "KB" text from sizeParts(); another spelling there would label kilobytes as MB.
    m_sizeLabel->setText(parts.second == QLatin1String("KB") ? tr("下载大小: %1 KB").arg(parts.first)
                                                             : tr("下载大小: %1 MB").arg(parts.first));
    m_progress->hide();
    m_statusLabel->clear();
    m_downloadButton->show();
    m_installButton->hide();
    m_skipButton->show();
    m_closeButton->show();
}

void UpdateDialog::setDownloading()
{
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->show();
    m_statusLabel->setText(tr("正在下载..."));
    // Disabling the button prevents a second click during the download; setError() enables it
    // again.
    m_downloadButton->setEnabled(false);
    m_downloadButton->setText(tr("下载中..."));
    m_skipButton->hide();
}

void UpdateDialog::setProgress(qint64 received, qint64 total)
{
    // An unknown length arrives as -1 and zero would divide by zero; both leave bar and text as
    // they were.
    if (total <= 0)
        return;
    m_progress->setRange(0, 100);
    // Received bytes can pass a wrong total; the bar stays within its range, and a huge count
    // does not overflow the product.
    const qint64 clamped = qBound(qint64(0), received, total);
    // Normally 3 of 8 bytes give 300 / 8 = 37. For a total of 10^18 with 2.5 * 10^17 received, the
    // product would pass the qint64 limit, so the total is divided first: 2.5 * 10^17 / 10^16 =
    // 25.
    m_progress->setValue(int(total > std::numeric_limits<qint64>::max() / 100 ? clamped / (total / 100)
                                                                              : clamped * 100 / total));
    m_statusLabel->setText(tr("正在下载: %1 / %2").arg(formatSize(received), formatSize(total)));
}

void UpdateDialog::setComplete()
{
    // Fills the bar even when no total was known and setProgress() therefore never moved it.
    m_progress->setValue(100);
    m_statusLabel->setText(tr("下载完成，点击「重启并安装」应用更新"));
    m_downloadButton->hide();
    m_installButton->show();
    m_skipButton->hide();
    m_closeButton->show();
}

void UpdateDialog::setError(const QString& message)
{
    m_statusLabel->setText(tr("更新失败: %1").arg(message));
    m_statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    // A click on the retry button runs the same handler as the first download, so setDownloading()
    // sets the bar back to zero.
    m_downloadButton->setEnabled(true);
    m_downloadButton->setText(tr("重试"));
}
