#pragma once

#include "navimport/bglreader.h"

#include <QFile>
#include <QTemporaryDir>

// Writes built BGL bytes to a real file and reads it through BglReader::parseFile.
class BglFile
{
public:
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("test.bgl"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    bool parse(BglReader& reader, const QByteArray& bytes)
    {
        return reader.parseFile(write(bytes));
    }

private:
    QTemporaryDir m_dir;
};
