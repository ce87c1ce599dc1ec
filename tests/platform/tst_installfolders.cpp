/*
 * Checks the folder paths built from environment variables and the replaceable list of simulator
 * install candidates. Data rows name a variable, its value and the expected result; ScopedVariable
 * applies the value and puts the former state back at the end of the scope. The environment and
 * the candidate list are shared by the process, so both are restored even when a failed check
 * returns early. The simulator folders are made-up Windows paths, so the functions must build them
 * without requiring that they exist.
 */
#include "platform/installfolders.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Sets or unsets one environment variable for the scope of a test.
class ScopedVariable
{
public:
    // A null value unsets the variable, while a pointer to an empty array asks for an empty value.
    // The old state is captured in the initialisers, before the body changes anything.
    ScopedVariable(const char* name, const QByteArray* value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Objects in one scope are destroyed in reverse order, so even two for the same variable would
    // unwind to the state before the first.
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept and it is used again in the destructor, so the name must outlive
    // this object. Callers pass literals or a QByteArray declared earlier in an enclosing scope.
    const char* m_name;
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag is
    // needed to tell which state to restore.
    bool m_had;
    QByteArray m_old;
};

} // namespace

// Needed for a std::function to be a column type in addColumn and QFETCH; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::function<QStringList()>)

class tst_InstallFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row and test function, failed ones included, so a replaced candidate
    // list does not reach the next test.
    void cleanup() { platform::resetP3dFsxInstallCandidates(); }

    void environmentFolders_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");

        // Seven rows for each of three variables, 21 in all; the variable's name in the row name
        // keeps them apart.
        for (const char* name : {"LOCALAPPDATA", "APPDATA", "ProgramData"}) {
            const QString n = QLatin1String(name);
            QTest::newRow(qPrintable(n + " unset")) << n << false << QByteArray() << QString();
            QTest::newRow(qPrintable(n + " empty")) << n << true << QByteArray() << QString();
            QTest::newRow(qPrintable(n + " blank")) << n << true << QByteArray("  ") << QString();
            // A bare root counts as no folder: "/" and "C:\" both give an empty string, so nothing
            // gets built directly below a root.
            QTest::newRow(qPrintable(n + " root")) << n << true << QByteArray("/") << QString();
            QTest::newRow(qPrintable(n + " drive root")) << n << true << QByteArray("C:\\") << QString();
            // The trailing slash is dropped, which lets callers append "/name" without doubling
            // it.
            QTest::newRow(qPrintable(n + " folder")) << n << true << QByteArray("/tmp/x/AppData/Local/")
                                                     << QStringLiteral("/tmp/x/AppData/Local");
            QTest::newRow(qPrintable(n + " windows folder"))
                << n << true << QByteArray("C:\\Users\\pilot\\AppData") << QStringLiteral("C:/Users/pilot/AppData");
        }
    }
    void environmentFolders()
    {
        QFETCH(QString, variable);
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const QByteArray name = variable.toLatin1();
        ScopedVariable env(name.constData(), set ? &value : nullptr);
        // The last branch takes any name other than the first two, so a variable added to the rows
        // needs a branch of its own here.
        const std::function<QString()> reader = variable == QLatin1String("LOCALAPPDATA") ? platform::localAppDataFolder
                                                : variable == QLatin1String("APPDATA")    ? platform::appDataFolder
                                                                                          : platform::programDataFolder;
        QCOMPARE(reader(), expected);
    }

    void homeFolder()
    {
        const QByteArray home("/tmp/pilot-home");
        const QByteArray profile("/tmp/pilot-profile");
        {
            ScopedVariable p("USERPROFILE", nullptr);
            ScopedVariable h("HOME", &home);
            QCOMPARE(platform::homeFolder(), QStringLiteral("/tmp/pilot-home"));
        }
        {
            // With both variables set, USERPROFILE wins; HOME is only the fallback, as the scope
            // above shows.
            ScopedVariable p("USERPROFILE", &profile);
            ScopedVariable h("HOME", &home);
            QCOMPARE(platform::homeFolder(), QStringLiteral("/tmp/pilot-profile"));
        }
        {
            // With neither set the answer is an empty string, unlike QDir::homePath(), which falls
            // back to the root folder on Unix.
            ScopedVariable p("USERPROFILE", nullptr);
            ScopedVariable h("HOME", nullptr);
            QCOMPARE(platform::homeFolder(), QString());
        }
    }

    void installCandidates()
    {
        const QStringList fixed = platform::p3dFsxInstallCandidates();
        QCOMPARE(fixed.size(), 4);
        QCOMPARE(fixed.first(), QStringLiteral("C:/Program Files/Lockheed Martin/Prepar3D v5"));
        QCOMPARE(fixed.last(), QStringLiteral("C:/Program Files (x86)/Microsoft Games/Microsoft Flight Simulator X"));

        QTemporaryDir dir;
        platform::setP3dFsxInstallCandidates({dir.path()});
        QCOMPARE(platform::p3dFsxInstallCandidates(), QStringList{dir.path()});
        // An empty list is a valid setting and stays empty; only the reset brings the four fixed
        // entries back.
        platform::setP3dFsxInstallCandidates({});
        QVERIFY(platform::p3dFsxInstallCandidates().isEmpty());
        platform::resetP3dFsxInstallCandidates();
        QCOMPARE(platform::p3dFsxInstallCandidates(), fixed);
    }

    // The simulators' folders below the environment's: each named from its variable with
    // backslashes turned into slashes, and nothing at all when the variable is unset.
    void simulatorFolders_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<std::function<QStringList()>>("folders");
        QTest::addColumn<QStringList>("below");

        using platform::MsfsEdition;
        // Wraps a function that takes an edition and returns one folder into the list form, so
        // that both kinds fit one column. f and e are captured by value because the wrapper is
        // called after this function has returned.
        const auto one = [](QString (*f)(MsfsEdition), MsfsEdition e) {
            return std::function<QStringList()>([f, e] { return QStringList{f(e)}; });
        };
        QTest::newRow("MSFS 2020 package") << "LOCALAPPDATA" << one(platform::msfsPackageFolder, MsfsEdition::Msfs2020)
                                           << QStringList{"/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe"};
        QTest::newRow("MSFS 2024 LocalCache")
            << "LOCALAPPDATA" << one(platform::msfsLocalCacheFolder, MsfsEdition::Msfs2024)
            << QStringList{"/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache"};
        QTest::newRow("MSFS 2020 LocalState")
            << "LOCALAPPDATA" << one(platform::msfsLocalStateFolder, MsfsEdition::Msfs2020)
            << QStringList{"/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalState"};
        QTest::newRow("MSFS 2024 roaming") << "APPDATA" << one(platform::msfsRoamingFolder, MsfsEdition::Msfs2024)
                                           << QStringList{"/Microsoft Flight Simulator 2024"};
        QTest::newRow("MSFS 2020 roaming") << "APPDATA" << one(platform::msfsRoamingFolder, MsfsEdition::Msfs2020)
                                           << QStringList{"/Microsoft Flight Simulator"};
        QTest::newRow("Prepar3D roaming") << "APPDATA" << std::function<QStringList()>(platform::prepar3dRoamingFolders)
                                          << QStringList{"/Lockheed Martin/Prepar3D v5", "/Lockheed Martin/Prepar3D v4",
                                                         "/Lockheed Martin/Prepar3D v3"};
        QTest::newRow("FSX roaming") << "APPDATA" << std::function<QStringList()>([] {
            return QStringList{platform::fsxRoamingFolder()};
        }) << QStringList{"/Microsoft/FSX"};
        // The lists are compared in order, so v6 has to come after v3 here, not at the front.
        QTest::newRow("Prepar3D scenery libraries")
            << "ProgramData" << std::function<QStringList()>(platform::prepar3dSceneryConfigFiles)
            << QStringList{"/Lockheed Martin/Prepar3D v5/Scenery.CFG", "/Lockheed Martin/Prepar3D v4/Scenery.CFG",
                           "/Lockheed Martin/Prepar3D v3/Scenery.CFG", "/Lockheed Martin/Prepar3D v6/Scenery.CFG"};
        // These paths start from USERPROFILE and spell out AppData/Roaming themselves, so APPDATA
        // plays no part in the row.
        QTest::newRow("Prepar3D add-on lists")
            << "USERPROFILE" << std::function<QStringList()>(platform::prepar3dUserAddOnConfigFiles)
            << QStringList{"/AppData/Roaming/Lockheed Martin/Prepar3D v5/add-ons.cfg",
                           "/AppData/Roaming/Lockheed Martin/Prepar3D v4/add-ons.cfg"};
        QTest::newRow("X-Plane install lists")
            << "LOCALAPPDATA" << std::function<QStringList()>(platform::xplaneInstallListFiles)
            << QStringList{"/x-plane_install_12.txt", "/x-plane_install_11.txt", "/x-plane_install_10.txt"};
    }

    void simulatorFolders()
    {
        QFETCH(QString, variable);
        QFETCH(std::function<QStringList()>, folders);
        QFETCH(QStringList, below);
        const QByteArray name = variable.toLatin1();
        // The home folder falls back to HOME, so with it set the USERPROFILE row would still yield
        // paths once its own variable is unset.
        ScopedVariable home("HOME", nullptr);
        {
            const QByteArray value("C:\\Users\\pilot\\Data");
            ScopedVariable set(name.constData(), &value);
            QStringList expected;
            // For "/Microsoft/FSX" this expects "C:/Users/pilot/Data/Microsoft/FSX": the value's
            // backslashes are turned and the rest is appended unchanged.
            for (const QString& rest : below)
                expected << QStringLiteral("C:/Users/pilot/Data") + rest;
            QCOMPARE(folders(), expected);
        }
        {
            ScopedVariable unset(name.constData(), nullptr);
            const QStringList none = folders();
            // Nothing has two shapes: list functions may return an empty list, while a wrapped
            // single folder gives a list holding one empty string. A leftover such as
            // "/Microsoft/FSX", built on an empty base, fails.
            QVERIFY2(none.isEmpty() || none == QStringList{QString()}, qPrintable(none.join(QLatin1Char('|'))));
        }
    }
};

QTEST_GUILESS_MAIN(tst_InstallFolders)
#include "tst_installfolders.moc"
