#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// One row of the instruction log as `query` returns it.
struct InstructionLogEntry
{
    qint64 id = 0;
    qint64 timestamp = 0; // ms since the epoch, UTC
    QString agentId;
    QString callsign;
    QString type;
    QString value;
    QString mode;
    bool acknowledged = false;
    qint64 ackTimestamp = 0; // ms since the epoch, UTC
    int responseTimeMs = 0;
};

// The permanent record of the instructions sent to agents: the table "instructions" of an SQLite
// file reached through the connection "atc_log". Every value is bound to a positional
// placeholder, so texts from agents are stored literally. Sending never depends on the log: a
// log that did not open only refuses its writes. One log per program; GUI thread only.
class AtcInstructionLog : public QObject
{
    Q_OBJECT
public:
    static const QString ConnectionName;
    static const QString DefaultFileName;

    explicit AtcInstructionLog(QObject* parent = nullptr);
    ~AtcInstructionLog() override;

    // Opens or creates the file (an empty path: DefaultFileName in the current directory) and its
    // table; false when the file cannot be opened or holds no usable table.
    bool init(const QString& dbPath);
    // The new row's id, or -1 when the row was not written.
    qint64 logInstruction(const QString& agentId, const QString& callsign, const QString& type,
                          const QString& value, const QString& mode);
    // True when the statement ran, also when no row has that id.
    bool acknowledge(qint64 id);
    // Deletes the rows older than `beforeMs`; how many, or -1 on failure.
    int cleanup(qint64 beforeMs);
    // Newest first; a zero or negative bound and an empty text filter nothing; a negative limit
    // returns every matching row. Empty on failure.
    QList<InstructionLogEntry> query(qint64 fromMs, qint64 toMs, const QString& agentId, const QString& type,
                                     int limit) const;

private:
    void release();

    QSqlDatabase db;
};
