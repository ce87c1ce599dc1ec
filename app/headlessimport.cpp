#include "app/headlessimport.h"

#include <QApplication>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

HeadlessImport::HeadlessImport(const QString& databasePath, QObject* parent)
    : QObject(parent)
    , m_databasePath(databasePath)
{
}

void HeadlessImport::onImportFinished(const QString& stage, bool success)
{
    qInfo().noquote() << "Stage" << stage << "success=" << (success ? "true" : "false");
    if (stage != QLatin1String("msfs_scenery"))
        return;
    m_finished = true;
    m_success = success;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli"));
        db.setDatabaseName(m_databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM airways WHERE from_lat!=0 AND from_lon!=0 "
                                      "AND to_lat!=0 AND to_lon!=0"))
                && q.next())
                qInfo().noquote() << "  Both-coords:" << q.value(0).toLongLong();
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM airways")) && q.next())
                qInfo().noquote() << "  Total:" << q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli"));
    QCoreApplication::exit(success ? 0 : 1);
}

int runHeadlessImport(QApplication& app, const QString& databasePath, const QString& msfsFolder)
{
    qInfo().noquote() << "Importing BGL from:" << msfsFolder << "to" << databasePath;
    HeadlessImport handler(databasePath);
    // The scenery importer arrives with the BGL reader; until then the stage fails and the
    // database at the given path is left as it is.
    handler.onImportFinished(QStringLiteral("msfs_scenery"), false);
    if (handler.finished())
        return handler.succeeded() ? 0 : 1;
    return app.exec();
}
