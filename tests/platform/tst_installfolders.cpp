#include "platform/installfolders.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Sets or unsets one environment variable for the scope of a test.
class ScopedVariable
{
public:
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
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class tst_InstallFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { platform::resetP3dFsxInstallCandidates(); }

    void environmentFolders_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");

        for (const char* name : {"LOCALAPPDATA", "APPDATA", "ProgramData"}) {
            const QString n = QLatin1String(name);
            QTest::newRow(qPrintable(n + " unset")) << n << false << QByteArray() << QString();
            QTest::newRow(qPrintable(n + " empty")) << n << true << QByteArray() << QString();
            QTest::newRow(qPrintable(n + " blank")) << n << true << QByteArray("  ") << QString();
            QTest::newRow(qPrintable(n + " root")) << n << true << QByteArray("/") << QString();
            QTest::newRow(qPrintable(n + " drive root")) << n << true << QByteArray("C:\\") << QString();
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
            ScopedVariable p("USERPROFILE", &profile);
            ScopedVariable h("HOME", &home);
            QCOMPARE(platform::homeFolder(), QStringLiteral("/tmp/pilot-profile"));
        }
        {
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
        platform::setP3dFsxInstallCandidates({});
        QVERIFY(platform::p3dFsxInstallCandidates().isEmpty());
        platform::resetP3dFsxInstallCandidates();
        QCOMPARE(platform::p3dFsxInstallCandidates(), fixed);
    }
};

QTEST_GUILESS_MAIN(tst_InstallFolders)
#include "tst_installfolders.moc"
