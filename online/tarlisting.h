#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// GNU tar's verbose listing, read without running tar, so that a package can be judged by its
// members' names, types and sizes before a single byte of it is extracted.
namespace tarlisting {

// The options that make the listing readable here: numeric owners (a user name may hold spaces)
// and every name in C quotes (a name may hold spaces, quotes or line breaks). Run tar in the C
// locale, so every byte outside ASCII comes as an octal escape.
QStringList listArguments(const QString& packagePath);

struct Member
{
    char type = '?';   // first character of the mode string: '-' a regular file, 'd' a directory, …
    qint64 size = -1;  // bytes as the header claims them
    QString name;      // unquoted, as stored (a leading "./" and a directory's "/" kept)
};

// One line of the listing, e.g.
//   -rw-r--r-- 0/0            5 2026-12-17 09:58 "./a b.txt"
// False for a line that does not have this form: a mode string, an owner "uid/gid", a size in
// decimal digits, the time stamp, then the quoted name (for a link followed by its target).
bool parseLine(const QByteArray& line, Member* member);

// Every line of a listing; false when any line does not parse or there are more than
// `maxMembers` of them.
bool parse(const QByteArray& listing, int maxMembers, QList<Member>* members);

// The text between a C-style quote pair starting at `quote`, escapes undone (\ooo, \n and the
// other one-letter escapes, \\ and \"); `end` receives the index after the closing quote. False
// when the closing quote is missing.
bool unquote(const QByteArray& text, qsizetype quote, QByteArray* out, qsizetype* end);

} // namespace tarlisting
