#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// What names one file on its disk whatever its path: the disk and the file's number there. A file
// deleted or moved away leaves no identity at its path, and a file put in its place has another,
// so a path's identity taken now and again later tells whether it still names the same file.
struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 file = 0;

    bool operator==(const FileIdentity& other) const
    {
        return exists == other.exists && device == other.device && file == other.file;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the file at `path` now (links followed); exists false when there is none.
FileIdentity fileIdentity(const QString& path);

} // namespace platform
