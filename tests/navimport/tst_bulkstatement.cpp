/*
 * Checks that a prepared statement writes the same rows whichever way its values are bound, and
 * that a failure is treated according to its cause. The tests switch the binding way, write
 * through a connection inside a transaction, commit, and then read the file back separately. A row
 * refused by a key leaves the transaction usable, whereas a statement that cannot be prepared
 * marks the connection as failed once it is executed.
 */
#include "navimport/bulkstatement.h"
#include "navimport/navdbconnection.h"

#include "navdbtestutil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Both ways of binding (straight to SQLite, and through QSqlQuery where the driver's SQLite is
// another library) must store the same values.
class tst_BulkStatement : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // The directory lasts for the whole run, so the number keeps each data row in a file of its
    // own.
    int m_serial = 0;

private Q_SLOTS:
    // The switch is static and outlives a test. Resetting it here also works after a failed check
    // or a skip, both of which leave the test function early.
    void cleanup() { BulkStatement::setDirectBindingEnabled(true); }

    void storesValues_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("direct") << true;
        QTest::newRow("through QSqlQuery") << false;
    }
    void storesValues()
    {
        QFETCH(bool, direct);
        BulkStatement::setDirectBindingEnabled(direct);
        const QString path = m_dir.filePath(QStringLiteral("bulk%1.db").arg(++m_serial));
        {
            NavDbConnection conn(QStringLiteral("bulk_test"), path);
            QVERIFY(conn.open());
            QSqlQuery(conn.database()).exec(QStringLiteral("CREATE TABLE t (i INTEGER, d REAL, s TEXT UNIQUE)"));
            // Asking for direct binding does not guarantee it, so the row is skipped where it is
            // not available instead of testing the other way twice.
            if (direct && !BulkStatement::isDirect(conn.database()))
                QSKIP("this build binds through QSqlQuery only");
            QVERIFY(!direct || BulkStatement::isDirect(conn.database()));
            QVERIFY(conn.begin());
            BulkStatement insert(conn.database(), "INSERT INTO t (i, d, s) VALUES (?, ?, ?)");
            // The fourth text has a lone byte FC, which is not valid UTF-8; it is expected back as
            // the replacement character U+FFFD. The empty text must remain a text and not turn
            // into NULL.
            const QList<QByteArray> texts = {"EDDF", "", "M\xc3\xbcnchen", "M\xfcnchen", "EDDF"};
            QList<bool> results;
            for (int i = 0; i < texts.size(); ++i) {
                // Five thousand million does not fit into 32 bits, so a binding that narrowed the
                // value would show.
                insert.bindInt(0, 5000000000LL + i);
                insert.bindDouble(1, i + 0.25);
                insert.bindText(2, texts.at(i));
                results << insert.exec();
            }
            // The repeated text breaks the unique key: refused, and the statement keeps working.
            QCOMPARE(results, QList<bool>({true, true, true, true, false}));
            insert.bindInt(0, 7);
            insert.bindDouble(1, -1.5);
            insert.bindText(2, "LAST");
            QVERIFY(insert.exec());
            QVERIFY(conn.commit());
        }
        // The fourth column is needed because an empty text and NULL could look alike once
        // converted. Six executions leave five rows, as the repeated EDDF is missing.
        const auto rows = navdbtest::rows(path, "SELECT i, d, s, s IS NULL FROM t ORDER BY rowid");
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(0), QVariantList({5000000000LL, 0.25, "EDDF", 0}));
        QCOMPARE(rows.at(1), QVariantList({5000000001LL, 1.25, "", 0}));
        QCOMPARE(rows.at(2).at(2).toString(), QString::fromUtf8("M\xc3\xbcnchen"));
        QCOMPARE(rows.at(3).at(2).toString(), QStringLiteral("M\ufffdnchen"));
        QCOMPARE(rows.at(4), QVariantList({7, -1.5, "LAST", 0}));
    }

    // A statement of an import: a row that the table's key refuses is only skipped; a row written
    // through a statement that did not prepare fails the import, after which no statement runs and
    // the commit rolls back.
    void importStatement_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QByteArray>("firstSql");
        QTest::addColumn<bool>("importFails");
        // Two ways of binding times three statements make six data rows.
        for (const bool direct : {true, false}) {
            const char* way = direct ? "direct" : "through QSqlQuery";
            QTest::addRow("%s, key refuses the row", way)
                << direct << QByteArray("INSERT INTO t (s) VALUES ('DUP')") << false;
            QTest::addRow("%s, table missing", way)
                << direct << QByteArray("INSERT INTO missing (s) VALUES ('X')") << true;
            QTest::addRow("%s, column missing", way) << direct << QByteArray("INSERT INTO t (nope) VALUES ('X')") << true;
        }
    }
    void importStatement()
    {
        QFETCH(bool, direct);
        QFETCH(QByteArray, firstSql);
        QFETCH(bool, importFails);
        BulkStatement::setDirectBindingEnabled(direct);
        const QString path = m_dir.filePath(QStringLiteral("bulk%1.db").arg(++m_serial));
        QVERIFY(navdbtest::exec(path, {"CREATE TABLE t (s TEXT UNIQUE)", "INSERT INTO t (s) VALUES ('DUP')"}));
        {
            NavDbConnection conn(QStringLiteral("bulk_test"), path);
            QVERIFY(conn.open());
            if (direct && !BulkStatement::isDirect(conn.database()))
                QSKIP("this build binds through QSqlQuery only");
            QVERIFY(conn.begin());
            {
                BulkStatement first(conn, firstSql.constData());
                QVERIFY(!conn.failed()); // a statement no row goes through fails nothing
                // The return value is false in all three cases. Only failed() tells the harmless
                // refusal from the fatal one.
                QVERIFY(!first.exec());
                QCOMPARE(conn.failed(), importFails);
                // The same good statement is tried after both kinds of failure; NEXT gets in only
                // if the import is still alive.
                BulkStatement next(conn, "INSERT INTO t (s) VALUES (?)");
                next.bindText(0, "NEXT");
                QCOMPARE(next.exec(), !importFails);
            }
            if (importFails)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Import rolled back")));
            QCOMPARE(conn.commit(), !importFails);
        }
        // DUP was written before the transaction began, so it survives the rollback.
        const QList<QVariantList> expected = importFails ? QList<QVariantList>{{"DUP"}}
                                                         : QList<QVariantList>{{"DUP"}, {"NEXT"}};
        QCOMPARE(navdbtest::rows(path, "SELECT s FROM t ORDER BY rowid"), expected);
    }
};

QTEST_GUILESS_MAIN(tst_BulkStatement)
#include "tst_bulkstatement.moc"
