#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The dialog in which the user sees an offered update, starts its download, follows the progress,
// retries after an error, skips the version or restarts into the updater. It knows nothing of the
// update manager: it shows what its setters are told and reports the user's choices as signals.
//
// States: offer (setUpdateInfo), downloading (the download button), failed (setError, the button
// becomes "retry" and leads back to downloading), complete (setComplete). The red style of an
// error stays on the status label for the texts that follow.
class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpdateDialog(QWidget* parent = nullptr);

    void setUpdateInfo(const QString& version, const QString& notes, qint64 size);
    void setDownloading();
    void setProgress(qint64 received, qint64 total);
    void setComplete();
    void setError(const QString& message);

    // A byte count up to and including 1048576 in KB rounded to a whole number, a larger one in MB
    // with one decimal; returns the number and its unit as {"1024", "KB"}.
    static QPair<QString, QString> sizeParts(qint64 bytes);
    // The same as one text, "1024 KB" or "1.0 MB".
    static QString formatSize(qint64 bytes);

Q_SIGNALS:
    void downloadClicked();
    void skipClicked();
    void installClicked();

private:
    QLabel* m_versionLabel;
    QTextEdit* m_notes;
    QLabel* m_sizeLabel;
    QProgressBar* m_progress;
    QLabel* m_statusLabel;
    QPushButton* m_skipButton;
    QPushButton* m_downloadButton;
    QPushButton* m_installButton;
    QPushButton* m_closeButton;
};
