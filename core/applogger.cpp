/*
 * Funnels the program's own entries and Qt's messages into append(), which filters by level, then
 * stores, prints and writes the entry under one mutex and announces it by signal afterwards. Qt's
 * messages arrive through handleQtMessage(), which also passes them on to the handler saved in
 * previousHandler. That pointer doubles as the flag that capturing is on.
 */
#include "core/applogger.h"

#include "platform/clock.h"

#include <QAtomicPointer>

#include <cstdio>

namespace {

// The handler that was installed before the log took the Qt messages; null while it has not.
QAtomicPointer<void(QtMsgType, const QMessageLogContext&, const QString&)> previousHandler;

AppLogger::Level levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return AppLogger::Debug;
    case QtInfoMsg: return AppLogger::Info;
    case QtWarningMsg: return AppLogger::Warning;
    case QtCriticalMsg:
    case QtFatalMsg: break;
    }
    return AppLogger::Error;
}

} // namespace

AppLogger* AppLogger::instance()
{
    static AppLogger logger;
    return &logger;
}

AppLogger::~AppLogger()
{
    // Messages of the last moments of the process go to the handler from before.
    releaseQtMessages();
    QMutexLocker lock(&m_mutex);
    if (m_file.isOpen()) {
        m_stream.flush();
        m_file.close();
    }
}

void AppLogger::setLevel(Level level)
{
    m_minLevel = level;
}

// Switches files under the lock, so no entry falls between the two. The new file is truncated; if
// it cannot be opened, logging goes on without a file.
void AppLogger::setLogToFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (m_file.isOpen()) {
        m_stream.flush();
        // Detached first, so the stream does not stay tied to the file if the open below fails.
        m_stream.setDevice(nullptr);
        m_file.close();
    }
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_stream.setDevice(&m_file);
        m_stream.setEncoding(QStringConverter::Utf8);
    }
}

QString AppLogger::levelName(Level level)
{
    static const char* const names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    const int index = static_cast<int>(level);
    if (index < 0 || index > 3)
        return QString();
    return QString::fromLatin1(names[index]);
}

// Gives for example "[14:03:07.250] [WARN] [Main] text". The arguments are filled in by a single
// arg() call, so a "%1" inside a message stays as it is.
QString AppLogger::formatLine(const Entry& entry)
{
    return QStringLiteral("[%1] [%2] [%3] %4")
        .arg(entry.time.toString(QStringLiteral("HH:mm:ss.zzz")), levelName(entry.level),
             entry.category, entry.message);
}

void AppLogger::handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt itself keeps a message raised inside a handler (by the log's own file, say) from
    // coming back into it.
    const QLatin1String category(context.category);
    instance()->append(levelOf(type),
                       category.isEmpty() || category == QLatin1String("default") ? QStringLiteral("Qt")
                                                                                   : QString(category),
                       message, false);
    if (auto* previous = previousHandler.loadAcquire())
        previous(type, context, message);
}

void AppLogger::captureQtMessages()
{
    // Installing again would return handleQtMessage itself as the previous handler, and each
    // message would then be forwarded to itself without end.
    if (previousHandler.loadAcquire())
        return;
    previousHandler.storeRelease(qInstallMessageHandler(handleQtMessage));
}

void AppLogger::releaseQtMessages()
{
    // The swap to null lets only one caller restore the handler; a second release does nothing,
    // and capturing can be turned on again later.
    if (auto* previous = previousHandler.fetchAndStoreAcquire(nullptr))
        qInstallMessageHandler(previous);
}

void AppLogger::log(Level level, const QString& category, const QString& message)
{
    append(level, category, message, true);
}

void AppLogger::append(Level level, const QString& category, const QString& message, bool echo)
{
    if (level < m_minLevel)
        return;

    Entry entry;
    {
        QMutexLocker lock(&m_mutex);
        // Stamped under the lock, so entries are timed in the order they are kept.
        entry.time = platform::currentDateTime();
        entry.level = level;
        entry.category = category;
        entry.message = message;
        m_history.append(entry);
        if (m_history.size() > MaxEntries)
            m_history.erase(m_history.begin(), m_history.begin() + (m_history.size() - MaxEntries));

        const QString line = formatLine(entry);
        if (echo) {
            const QByteArray local = line.toLocal8Bit();
            std::fwrite(local.constData(), 1, static_cast<size_t>(local.size()), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        }

        if (m_file.isOpen()) {
            m_stream << line << '\n';
            m_stream.flush();
        }
    }
    // Emitted after the lock is released: the mutex is not recursive, so a directly connected slot
    // that calls recentEntries() or log() would otherwise deadlock.
    Q_EMIT entryAdded(entry);
}

QList<AppLogger::Entry> AppLogger::recentEntries(int count) const
{
    QMutexLocker lock(&m_mutex);
    if (count <= 0)
        return {};
    if (count >= m_history.size())
        return m_history;
    // The newest entries, oldest first: with 500 kept and a count of 100, the copy starts at index
    // 400.
    return m_history.mid(m_history.size() - count);
}

void AppLogger::clear()
{
    // Empties only the history in memory; lines already in the log file stay.
    QMutexLocker lock(&m_mutex);
    m_history.clear();
}
