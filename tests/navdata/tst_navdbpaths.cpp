/*
 * Checks which navigation database path is chosen at start-up, which file belongs to each data
 * source and where the online cache goes. The data functions list file names relative to the
 * application directory, and the tests turn them into full paths through a TestEnv of their own.
 * The start-up test writes the preferred file and the stored setting first and only then asks for
 * the paths, because the choice depends on both.
 */
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "navdata/navdatasource.h"
#include "navdata/navdbpaths.h"
#include "support/testenv.h"

#include <QDir>
#include <QTest>

class tst_NavDbPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Names without a leading "/" stand for files in the test's application directory.
    void startupDatabasePath_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<bool>("preferredExists");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("preferred file present") << "xp12.db" << true << "last.db" << "xp12.db";
        QTest::newRow("preferred missing, stored relative") << "xp12.db" << false << "last.db" << "last.db";
        QTest::newRow("stored in a sub-folder") << "xp12.db" << false << "data/last.db" << "data/last.db";
        QTest::newRow("stored absolute") << "xp12.db" << false << "/srv/nav/last.db" << "/srv/nav/last.db";
        QTest::newRow("no preferred database") << "" << false << "last.db" << "last.db";
        QTest::newRow("nothing stored") << "xp12.db" << false << "" << "";
    }
    void startupDatabasePath()
    {
        QFETCH(QString, preferred);
        QFETCH(bool, preferredExists);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        TestEnv env;
        // An empty name stays empty, so "no database" is not turned into the application directory
        // itself, and absolute names such as /srv/nav/last.db pass through unchanged.
        auto inAppDir = [&env](const QString& name) {
            return name.isEmpty() || name.startsWith(QLatin1Char('/')) ? name : env.appPath(name);
        };
        if (preferredExists)
            TestEnv::writeFile(env.appPath(preferred), "db");
        if (!stored.isEmpty())
            appSettings().setValue(keys::NavDbPath, stored);
        QCOMPARE(navdbpaths::storedDatabasePath(), inAppDir(stored));
        // The stored file is never created here, yet its path is expected: only the preferred file
        // has to exist to be chosen.
        QCOMPARE(navdbpaths::startupDatabasePath(inAppDir(preferred)), inAppDir(expected));
    }

    void sourceDatabaseInTheApplicationDirectory_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("file");
        QTest::newRow("X-Plane 12") << int(NavDataXPlane12) << "tolmar_navdata_xp12.db";
        QTest::newRow("MSFS 2024") << int(NavDataMsfs2024) << "tolmar_navdata_msfs2024.db";
    }
    void sourceDatabaseInTheApplicationDirectory()
    {
        QFETCH(int, source);
        QFETCH(QString, file);
        TestEnv env;
        QCOMPARE(navdbpaths::sourceDatabasePath(source), env.appPath(file));
    }

    void onlineCacheInTheWorkingDirectory()
    {
        TestEnv env(true);
        QCOMPARE(navdbpaths::onlineCacheDirectory(), QDir::currentPath() + QStringLiteral("/navcache"));
    }
};

QTEST_GUILESS_MAIN(tst_NavDbPaths)
#include "tst_navdbpaths.moc"
