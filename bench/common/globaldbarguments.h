#pragma once

#include "support/globalnavdb.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

// The arguments of the benchmarks that run the window on a global database:
//   --db <file>: the database (generated there with procedures when missing; in `dir` otherwise,
//                about 1.8 million rows)
//   --runs N:    how many runs (`runs` keeps its value when not given)
// Returns the database's path, or an empty text when it could not be generated.
inline QString globalDatabaseFromArguments(const QStringList& args, const QTemporaryDir& dir, QTextStream& out,
                                           int* runs)
{
    QString db = dir.filePath(QStringLiteral("global.db"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db"))
            db = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            *runs = std::max(1, args.at(++i).toInt());
    }
    if (!QFile::exists(db)) {
        out << "generating " << db << " ..." << Qt::endl;
        if (!GlobalNavDb::generate(db) || !GlobalNavDb::addProcedures(db)) {
            out << "generation failed" << Qt::endl;
            return QString();
        }
    }
    return db;
}
