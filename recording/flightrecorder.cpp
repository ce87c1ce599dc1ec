#include "recording/flightrecorder.h"

#include "recording/flightrecordersql.h"
#include "recording/recordwriter.h"
#include "recording/walcheckpointer.h"

#include "navdata/sqliterows.h"
#include "platform/clock.h"
#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <sqlite3.h>

namespace {

// Takes the connection's handle out of the pool, unless a later recorder has already put its own
// under the name; the caller must hold no copy of it any more.
void releaseConnection(QSqlDatabase& db)
{
    if (!db.isValid())
        return;
    const QString name = QLatin1String(FlightRecorder::ConnectionName);
    const bool ours = QSqlDatabase::database(name, false).driver() == db.driver();
    db.close();
    db = QSqlDatabase();
    if (ours)
        QSqlDatabase::removeDatabase(name);
}

// The columns of `table` that the file lacks, or the table itself when it is missing.
QStringList missingColumns(QSqlDatabase& db, const QString& table, const QStringList& expected)
{
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        return {table};
    QStringList present;
    while (info.next())
        present << info.value(1).toString().toLower();
    QStringList missing;
    for (const QString& column : expected) {
        if (!present.contains(column.toLower()))
            missing << column;
    }
    return missing;
}

template <size_t N>
QStringList columnList(const char* const (&names)[N])
{
    QStringList list;
    for (const char* name : names)
        list << QLatin1String(name);
    return list;
}

// Why the file at hand cannot be the flight-record file, or an empty text when it can. Only two
// plain tables with the expected columns are taken: a view or a trigger runs the file's own code
// inside every statement of the recorder, and a crafted one never ends.
QString unusableReason(QSqlDatabase& db)
{
    QSqlQuery objects(db);
    if (!objects.exec(QLatin1String(FlightRecorderSql::Objects)))
        return objects.lastError().text();
    const QStringList tables{QStringLiteral("flight_records"), QStringLiteral("recording_sessions")};
    QStringList existing;
    while (objects.next()) {
        const QString type = objects.value(0).toString();
        const QString name = objects.value(1).toString();
        if (type != QLatin1String("table") && type != QLatin1String("index"))
            return QStringLiteral("the file holds a %1 (%2); not a flight-record file").arg(type, name);
        if (!tables.contains(name, Qt::CaseInsensitive))
            continue;
        if (type != QLatin1String("table")
            || objects.value(2).toString().simplified().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            return QStringLiteral("%1 is not a plain table; not a flight-record file").arg(name);
        existing << name.toLower();
    }
    const QList<QStringList> expected{columnList(FlightRecorderSql::RecordColumns),
                                      columnList(FlightRecorderSql::SessionColumns)};
    for (int i = 0; i < tables.size(); ++i) {
        if (!existing.contains(tables[i]))
            continue; // made below
        const QStringList missing = missingColumns(db, tables[i], expected[i]);
        if (!missing.isEmpty())
            return QStringLiteral("%1 lacks the columns %2; not a flight-record file")
                .arg(tables[i], missing.join(QStringLiteral(", ")));
    }
    return {};
}

} // namespace

FlightRecorder::FlightRecorder(QObject* parent)
    : QObject(parent)
    , m_recordTimer(new QTimer(this))
    , m_playbackTimer(new QTimer(this))
{
    connect(m_recordTimer, &QTimer::timeout, this, &FlightRecorder::onRecordTick);
    connect(m_playbackTimer, &QTimer::timeout, this, &FlightRecorder::onPlaybackTick);
}

FlightRecorder::~FlightRecorder()
{
    closeDatabase();
}

void FlightRecorder::closeDatabase()
{
    // The queued ticks go in first. The checkpointer's connection goes next, so that ours is the
    // last on the file: its close copies what is left of the log into the file and removes the log.
    m_writer.reset();
    m_checkpointer.reset();
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    releaseConnection(m_db);
}

void FlightRecorder::waitForWrites() const
{
    if (m_writer)
        m_writer->flush();
}

void FlightRecorder::flush()
{
    waitForWrites();
    reportWriteFailure();
}

void FlightRecorder::reportWriteFailure()
{
    if (!m_writer || !m_recording)
        return;
    const QSqlError failure = m_writer->takeFailure();
    // Rows that cannot be stored now will not be stored at the next tick either (a full disk, a
    // file made read-only): the recording ends here, with the reason, rather than warn at every
    // tick while the page says it records.
    if (failure.isValid())
        failRecording(failureReason(failure), failure.text());
}

RecordWriter& FlightRecorder::writer(sqlite3_stmt* insert)
{
    if (!m_writer) {
        // Told on the GUI thread as soon as it is free; a tick or a flush() before that tells it too.
        const auto failed = [this] {
            QMetaObject::invokeMethod(this, [this] { reportWriteFailure(); }, Qt::QueuedConnection);
        };
        m_writer = std::make_unique<RecordWriter>(sqliteHandle(m_db), insert, m_checkpointer.get(), CheckpointRows,
                                                  CheckpointTicks, failed);
    }
    return *m_writer;
}

bool FlightRecorder::init(const QString& dbPath)
{
    const QString path = dbPath.isEmpty() ? QDir::currentPath() + QStringLiteral("/flight_records.db") : dbPath;
    closeDatabase();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(ConnectionName));
    m_db.setDatabaseName(path);
    bool opened = m_db.open();
    QString error = m_db.lastError().text();
    if (opened) {
        // The driver opens any file lazily; a file that is not a database only fails at its first
        // statement. Count that as not opened instead of failing every later insert.
        error = unusableReason(m_db);
        if (!error.isEmpty()) {
            opened = false;
            m_db.close();
        }
    }
    if (!opened) {
        qWarning().noquote() << "[FlightRecorder] Cannot open DB:" << error;
        m_openFailure = tr("无法打开记录文件 %1: %2").arg(QDir::toNativeSeparators(path), error);
        return false;
    }
    m_openFailure.clear();
    // The driver has opened the file by now, so this is the file the connection holds.
    m_fileIdentity = platform::fileIdentity(path);
    QSqlQuery schema(m_db);
    for (const char* statement : FlightRecorderSql::Schema)
        schema.exec(QLatin1String(statement));
    for (const char* pragma : FlightRecorderSql::Journal)
        schema.exec(QLatin1String(pragma));
    // A file system without shared memory keeps the rollback journal; each commit then writes the
    // file itself and there is no log to copy.
    if (schema.exec(QLatin1String(FlightRecorderSql::JournalMode)) && schema.next()
        && schema.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
        && schema.exec(QLatin1String(FlightRecorderSql::NoAutoCheckpoint)))
        m_checkpointer = std::make_unique<WalCheckpointer>(path, m_fileIdentity);
    schema.finish();
    qDebug().noquote() << "[FlightRecorder] DB initialized:" << path;
    return true;
}

QString FlightRecorder::unavailableReason() const
{
    if (m_db.isOpen())
        return {};
    return m_openFailure.isEmpty() ? tr("记录文件未打开") : m_openFailure;
}

bool FlightRecorder::fileLeftItsFolder() const
{
    // SQLite keeps writing into a deleted file's data, which the system frees once it is closed,
    // and into a moved file under its new name: neither is where the user looks for it.
    return m_db.isOpen() && platform::fileIdentity(m_db.databaseName()) != m_fileIdentity;
}

void FlightRecorder::setBridgeServer(BridgeServer* server)
{
    m_bridgeServer = server;
}

void FlightRecorder::setSimBackend(const ISimBackend* backend)
{
    m_backend = backend;
}

bool FlightRecorder::startRecording(int intervalMs)
{
    if (m_recording)
        return true;
    if (fileLeftItsFolder()) {
        // A new file at the path, without the log and index the old one left there: those would
        // be read as the new file's content. A file put at the path keeps its own.
        const QString path = m_db.databaseName();
        qWarning().noquote() << "[FlightRecorder] Record file gone from its path, opening the path anew:" << path;
        closeDatabase();
        if (!QFileInfo::exists(path)) {
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
        }
        init(path);
    }
    if (!m_db.isOpen()) {
        emit recordingFailed(unavailableReason());
        return false;
    }
    const qint64 start = platform::currentMSecsSinceEpoch();
    waitForWrites();
    QSqlQuery insert(m_db);
    insert.prepare(QLatin1String(FlightRecorderSql::InsertSession));
    insert.addBindValue(start);
    // A file that takes no session row takes no flight rows either: a read-only file or folder,
    // or a full disk. Saying "recording" then would promise what is not stored.
    if (!insert.exec()) {
        const QString reason = failureReason(insert.lastError());
        qWarning().noquote() << "[FlightRecorder] Recording not started:" << insert.lastError().text();
        emit recordingFailed(reason);
        return false;
    }
    m_recording = true;
    m_sessionStart = start;
    m_lastTick = 0;
    m_recordCount = 0;
    m_sessionId = insert.lastInsertId().toLongLong();

    m_recordTimer->start(qMax(intervalMs, MinRecordIntervalMs));
    qDebug() << "[FlightRecorder] Recording started, session:" << m_sessionId << "interval:" << intervalMs << "ms";
    emit recordingStarted();
    return true;
}

void FlightRecorder::stopRecording()
{
    if (!m_recording)
        return;
    // A tick that could not be written ends the recording there, with its reason.
    flush();
    if (!m_recording)
        return;
    m_recording = false;
    m_lastTick = platform::currentMSecsSinceEpoch();
    m_recordTimer->stop();
    if (m_sessionId > 0) {
        QSqlQuery update(m_db);
        update.exec(QString::fromLatin1(FlightRecorderSql::CloseSession)
                        .arg(m_lastTick)
                        .arg(m_recordCount)
                        .arg(m_sessionId));
    }
    qDebug() << "[FlightRecorder] Recording stopped, session:" << m_sessionId
             << "duration:" << (m_lastTick - m_sessionStart) / 1000 << "s, records:" << m_recordCount;
    emit recordingStopped();
}

void FlightRecorder::onRecordTick()
{
    reportWriteFailure();
    if (!m_recording)
        return;
    if (fileLeftItsFolder()) {
        // What the log still holds goes into the file wherever it now is, so a moved file keeps
        // it: over this connection, which holds that file (the checkpointer's may open the path).
        waitForWrites();
        if (m_checkpointer)
            QSqlQuery(m_db).exec(QLatin1String(FlightRecorderSql::Checkpoint));
        failRecording(tr("记录文件已被删除或移走: %1").arg(QDir::toNativeSeparators(m_db.databaseName())),
                      QStringLiteral("the file left its folder"));
        return;
    }
    const QList<RemoteAircraft> aircraft = m_bridgeServer ? m_bridgeServer->aircraftList() : QList<RemoteAircraft>();
    // A back-end whose link is down holds a stale record; nothing is read from it.
    const bool local = aircraft.isEmpty() && m_backend && m_backend->isConnected();
    if (!aircraft.isEmpty() || local) {
        QSqlError error;
        sqlite3_stmt* insert = insertStatement(&error);
        if (!insert) {
            ++m_recordCount;
            failRecording(failureReason(error), error.text());
            return;
        }
        // One instant for the whole tick, so the agents' rows line up in a playback window.
        const qint64 now = platform::currentMSecsSinceEpoch();
        std::vector<RecordRow> rows;
        rows.reserve(size_t(qMax<qsizetype>(aircraft.size(), 1)));
        for (const RemoteAircraft& a : aircraft) {
            rows.push_back({now, a.agentId, a.callsign, a.lat, a.lon, a.alt, a.hdg, a.gs, a.vs, a.pitch, a.roll,
                            a.on_ground, a.paused, a.fuel_total, 0, 0, a.failures.join(QLatin1Char(','))});
        }
        if (local) {
            const AircraftData d = m_backend->aircraftData();
            rows.push_back({now, QStringLiteral("self"), d.callsign.isEmpty() ? d.registration : d.callsign,
                            d.latitude, d.longitude, d.altitude, d.heading, d.groundSpeed, d.verticalSpeed, d.pitch,
                            d.bank, d.onGround, false, d.fuelTotal, d.cdi, d.gsi, QString()});
        }
        writer(insert).enqueue(std::move(rows));
    }
    ++m_recordCount;
    m_lastTick = platform::currentMSecsSinceEpoch();
    if (!aircraft.isEmpty())
        emit tickRecorded(Subject::Students, int(aircraft.size()));
    else
        emit tickRecorded(local ? Subject::LocalAircraft : Subject::Nothing, local ? 1 : 0);
}

void FlightRecorder::failRecording(const QString& reason, const QString& detail)
{
    qWarning().noquote() << "[FlightRecorder] Recording stopped:" << detail;
    stopRecording();
    emit recordingFailed(reason);
}

QString FlightRecorder::failureReason(const QSqlError& error)
{
    // SQLite's primary result codes; an extended code keeps its primary one in the low byte.
    constexpr int sqliteReadOnly = 8;
    constexpr int sqliteIoError = 10;
    constexpr int sqliteFull = 13;
    constexpr int sqliteCantOpen = 14;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    const QString text = error.text();
    if (!numeric)
        return tr("记录文件写入失败: %1").arg(text);
    switch (code) {
    case sqliteFull:
        return tr("磁盘已满: %1").arg(text);
    case sqliteReadOnly:
        return tr("记录文件或文件夹只读: %1").arg(text);
    case sqliteCantOpen:
        return tr("无法打开记录文件: %1").arg(text);
    case sqliteIoError:
        return tr("记录文件读写错误: %1").arg(text);
    default:
        return tr("记录文件写入失败: %1").arg(text);
    }
}

sqlite3_stmt* FlightRecorder::insertStatement(QSqlError* error)
{
    if (!m_insert) {
        sqlite3* handle = sqliteHandle(m_db);
        const int code = handle ? sqlite3_prepare_v3(handle, FlightRecorderSql::InsertRecord, -1,
                                                     SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr)
                                : SQLITE_MISUSE;
        if (code != SQLITE_OK) {
            sqlite3_finalize(m_insert);
            m_insert = nullptr;
            *error = handle ? sqliteError(handle, code)
                            : QSqlError(QString(), QStringLiteral("no SQLite connection"), QSqlError::ConnectionError);
            qWarning().noquote() << "[FlightRecorder] Insert failed:" << error->text();
        }
    }
    return m_insert;
}
