#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTextStream>

// The process-wide log. Every accepted entry is kept (the newest 2000), printed to standard error
// and appended to the log file, each line flushed at once so that the log is complete up to the
// last line even when the process ends abruptly. Once captureQtMessages() ran, the libraries'
// qDebug/qInfo/qWarning/qCritical lines land here too.
class AppLogger : public QObject
{
    Q_OBJECT
public:
    enum Level : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };
    Q_ENUM(Level)

    struct Entry
    {
        QDateTime time;
        Level level = Info;
        QString category;
        QString message;
    };

    static constexpr int MaxEntries = 2000;

    static AppLogger* instance();

    void setLevel(Level level);
    Level level() const { return m_minLevel; }
    void setLogToFile(const QString& path);
    void log(Level level, const QString& category, const QString& message);
    QList<Entry> recentEntries(int count) const;
    void clear();

    // Hands every Qt message to this log with its level (qCritical and qFatal as errors) and its
    // category ("Qt" for the default one), after the level filter like any entry. The handler
    // installed before still gets each message and prints it as it always did, so the log does not
    // print these entries to standard error again. A message raised while the log writes one does
    // not come back into it. Installing twice changes nothing.
    static void captureQtMessages();
    // Puts the handler from before captureQtMessages() back.
    static void releaseQtMessages();

    static QString levelName(Level level);
    static QString formatLine(const Entry& entry);

Q_SIGNALS:
    void entryAdded(const AppLogger::Entry& entry);

private:
    AppLogger() = default;
    ~AppLogger() override;

    // `echo`: whether the line is printed to standard error (Qt's messages are printed by Qt).
    void append(Level level, const QString& category, const QString& message, bool echo);
    static void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    Level m_minLevel = Info;
    QFile m_file;
    QTextStream m_stream;
    mutable QMutex m_mutex;
    QList<Entry> m_history;
};

Q_DECLARE_METATYPE(AppLogger::Entry)
