#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The layout of a Navigraph navigation-data folder for MSFS: a base package and a second
// ("jepp") package of BGL files, directly in the folder or in its "Packages/Community". Only
// files and folders are looked at here; reading the BGL files is the importer's work.
namespace navigraphmsfs {

struct Packages
{
    QString root; // the folder that holds the packages
    QString base; // empty when missing
    QString jepp; // empty when missing
};

// Whether the folder holds both a base and a jepp package.
bool holdsPackages(const QString& folder);

// The packages the import reads. The root is the folder itself unless the folder holds no base
// package and its "Packages/Community" does; only the base names decide that.
Packages findPackages(const QString& folder);

// Files that are no navigation data: the maintenance and cycle marker BGLs.
bool isExcludedBgl(const QString& fileName);

// The BGL files of both packages at any depth, base package first, each in the order the
// directory iteration yields them.
QStringList bglFiles(const Packages& packages);

// The first package folder "ContentInfo" (base, then jepp) that holds a "cycle_info.txt", as an
// absolute path; empty when neither does.
QString cycleInfoFolder(const Packages& packages);

// "AIRPORT(3)", "NDB(23)" ... or the number, for the log line that lists what was parsed.
QString sectionTypeName(int type);
// The distinct types, sorted, named and joined by ", ".
QString sectionTypeList(const QList<int>& types);

// Removes every row of airports, navaids, waypoints, airways, procedures and procedure legs
// that has a later twin (a larger row id): the same airport ident; the same navaid ident and
// type within |dlat| + |dlon| < 0.0001 degrees; the same waypoint ident within the same;
// the same airway name and end idents with both ends within a summed 0.01 degrees; the same
// procedure; the same leg. Runs on the caller's connection and transaction. The comparisons
// need indexes the tables may lack; they are created for the run and dropped again, so the file
// keeps its schema.
void removeNearDuplicates(QSqlDatabase& db);

} // namespace navigraphmsfs
