/*
 * Compares a direct SQLite row reader with Qt's own SQL driver on one shared connection. A small
 * table is created once; the tests then read single expressions both ways, walk the table, and try
 * statements that fail or return no row. The reader has to be stepped with next() before its cells
 * are read, and ok() tells a failed statement from an empty result.
 */
#include "navdata/sqliterows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The direct reader must hand out every cell exactly as QSqlQuery::value() and Qt's variant
// conversions do, so each case reads the same expression both ways on one connection.
class tst_SqliteRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        m_db.setDatabaseName(m_tmp.filePath(QStringLiteral("rows.db")));
        QVERIFY(m_db.open());
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (n INTEGER, s TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, NULL), (3, '')")));
    }

    void cleanupTestCase()
    {
        m_db.close();
        // Qt warns that a connection is still in use if a QSqlDatabase copy refers to it when it
        // is removed, so the member is emptied first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    }

    void cellsMatchTheDriver_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("null") << "NULL";
        QTest::newRow("empty text") << "''";
        QTest::newRow("ascii text") << "'KJFK'";
        QTest::newRow("non-ascii text") << "'浦东 Zürich'";
        QTest::newRow("malformed utf-8") << "CAST(x'41C328FF42' AS TEXT)";
        QTest::newRow("integer") << "42";
        QTest::newRow("large integer") << "99999999999";
        QTest::newRow("negative real") << "-3.5";
        QTest::newRow("real with long digits") << "0.1 + 0.2";
        QTest::newRow("numeric text") << "'121.5'";
        // SQLite's own integer conversion would read 12 here, while QVariant::toInt() gives 0
        // because the whole text is not a number. The reader has to follow Qt.
        QTest::newRow("text with trailing letters") << "'12abc'";
        // As a number this text is 0 to SQLite, but QVariant::toBool() takes a text as true unless
        // it is empty, 0 or false.
        QTest::newRow("text true") << "'true'";
        QTest::newRow("text false") << "'false'";
        QTest::newRow("text zero") << "'0'";
        QTest::newRow("blob") << "x'3132'";
    }

    void cellsMatchTheDriver()
    {
        QFETCH(QString, expression);
        const QString sql = QStringLiteral("SELECT %1").arg(expression);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        QVERIFY(q.exec(sql));
        QVERIFY(q.next());
        const QVariant expected = q.value(0);
        q.finish();

        // Kept in a variable so that the character pointer handed to the reader stays valid while
        // rows is in use.
        const QByteArray utf8 = sql.toUtf8();
        SqliteRows rows(m_db, utf8.constData());
        QVERIFY(rows.ok());
        QVERIFY(rows.next());
        // The type is checked by itself because QVariant can call numbers of different types
        // equal.
        QCOMPARE(rows.value(0).metaType(), expected.metaType());
        QCOMPARE(rows.value(0).isNull(), expected.isNull());
        QCOMPARE(rows.value(0), expected);
        QCOMPARE(rows.text(0), expected.toString());
        // QString treats a null and an empty string as equal, so the comparison above would not
        // notice a NULL read as ''.
        QCOMPARE(rows.text(0).isNull(), expected.toString().isNull());
        QCOMPARE(rows.integer(0), expected.toInt());
        QCOMPARE(rows.real(0), expected.toDouble());
        QCOMPARE(rows.boolean(0), expected.toBool());
        int size = -1;
        QCOMPARE(rows.utf8(0, &size) != nullptr, expected.metaType() == QMetaType::fromType<QString>()
                                                     && !expected.isNull());
        QVERIFY(!rows.next());
    }

    void rowsComeInTableOrder()
    {
        SqliteRows rows(m_db, "SELECT n, s FROM t");
        QVERIFY(rows.ok());
        QStringList seen;
        while (rows.next())
            seen << QStringLiteral("%1:%2:%3").arg(rows.integer(0)).arg(rows.text(1)).arg(rows.text(1).isNull());
        QCOMPARE(seen, QStringList({"1:a:0", "2::1", "3::0"}));
        // Stepping a finished SQLite statement again can start it over, so the end has to hold on
        // a repeated call.
        QVERIFY(!rows.next());
    }

    void statementsThatFailOrFindNothing()
    {
        SqliteRows missing(m_db, "SELECT n FROM no_such_table");
        QVERIFY(!missing.ok());
        QVERIFY(!missing.next());

        SqliteRows none(m_db, "SELECT n FROM t WHERE n > 10");
        QVERIFY(none.ok());
        QVERIFY(!none.next());

        QSqlDatabase closed;
        SqliteRows noConnection(closed, "SELECT 1");
        QVERIFY(!noConnection.ok());
        QVERIFY(!noConnection.next());
    }

private:
    // Declared before m_db and so destroyed after it: the directory outlives the connection to the
    // file in it.
    QTemporaryDir m_tmp;
    QSqlDatabase m_db;
};

QTEST_GUILESS_MAIN(tst_SqliteRows)
#include "tst_sqliterows.moc"
