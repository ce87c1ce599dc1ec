#pragma once

#include <QObject>
#include <QString>

class QApplication;

// "--import-bgl DB DIR": imports MSFS scenery into DB without any window, log file or
// translation, prints the stage result and the airway counts, and ends the program.
class HeadlessImport : public QObject
{
    Q_OBJECT
public:
    HeadlessImport(const QString& databasePath, QObject* parent = nullptr);

    bool finished() const { return m_finished; }
    bool succeeded() const { return m_success; }

public Q_SLOTS:
    void onImportFinished(const QString& stage, bool success);

private:
    QString m_databasePath;
    bool m_finished = false;
    bool m_success = false;
};

int runHeadlessImport(QApplication& app, const QString& databasePath, const QString& msfsFolder);
