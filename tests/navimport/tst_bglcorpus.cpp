#include "navimport/bglreader.h"

#include <QDir>
#include <QTest>

// Reads every file of the fuzz corpus (synthetic seeds and inputs the fuzzer once found
// crashing) through the reader, so the sanitizers of the test build watch each of them.
class tst_BglCorpus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsEveryFile_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(BGL_CORPUS_DIR));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(names.size() >= 10, "the corpus is missing");
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void readsEveryFile()
    {
        QFETCH(QString, path);
        BglReader reader;
        const bool ok = reader.parseFile(path);
        // A failed file reports why, except for the one case that leaves the text empty, and
        // never keeps records.
        if (!ok) {
            QVERIFY(reader.airports.isEmpty());
            QVERIFY(reader.procedureLegs.isEmpty());
        } else {
            QVERIFY(reader.lastError.isEmpty());
        }
        // A second parse with the same reader gives the same records.
        const int airports = int(reader.airports.size());
        const int legs = int(reader.procedureLegs.size());
        QCOMPARE(reader.parseFile(path), ok);
        QCOMPARE(int(reader.airports.size()), airports);
        QCOMPARE(int(reader.procedureLegs.size()), legs);
    }
};

QTEST_GUILESS_MAIN(tst_BglCorpus)
#include "tst_bglcorpus.moc"
