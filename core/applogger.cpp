#include "core/applogger.h"

#include <cstdio>

AppLogger* AppLogger::instance()
{
    static AppLogger logger;
    return &logger;
}

AppLogger::~AppLogger()
{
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

void AppLogger::setLogToFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (m_file.isOpen()) {
        m_stream.flush();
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

QString AppLogger::formatLine(const Entry& entry)
{
    return QStringLiteral("[%1] [%2] [%3] %4")
        .arg(entry.time.toString(QStringLiteral("HH:mm:ss.zzz")), levelName(entry.level),
             entry.category, entry.message);
}

void AppLogger::log(Level level, const QString& category, const QString& message)
{
    if (level < m_minLevel)
        return;

    Entry entry;
    {
        QMutexLocker lock(&m_mutex);
        entry.time = QDateTime::currentDateTime();
        entry.level = level;
        entry.category = category;
        entry.message = message;
        m_history.append(entry);
        if (m_history.size() > MaxEntries)
            m_history.erase(m_history.begin(), m_history.begin() + (m_history.size() - MaxEntries));

        const QString line = formatLine(entry);
        const QByteArray local = line.toLocal8Bit();
        std::fwrite(local.constData(), 1, static_cast<size_t>(local.size()), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);

        if (m_file.isOpen()) {
            m_stream << line << '\n';
            m_stream.flush();
        }
    }
    Q_EMIT entryAdded(entry);
}

QList<AppLogger::Entry> AppLogger::recentEntries(int count) const
{
    QMutexLocker lock(&m_mutex);
    if (count <= 0)
        return {};
    if (count >= m_history.size())
        return m_history;
    return m_history.mid(m_history.size() - count);
}

void AppLogger::clear()
{
    QMutexLocker lock(&m_mutex);
    m_history.clear();
}
