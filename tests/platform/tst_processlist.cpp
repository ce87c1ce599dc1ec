#include "platform/processlist.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

class tst_ProcessList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { platform::setProcessListSource({}); }

    void realListHoldsThisProgram()
    {
        const QStringList list = platform::runningProcesses();
        QVERIFY(list.size() > 1);
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString pid = QString::number(QCoreApplication::applicationPid());
        bool found = false;
        for (const QString& line : list)
            found = found || (line.contains(self.left(15)) && line.contains(QLatin1Char('"') + pid + QLatin1Char('"')));
        QVERIFY2(found, qPrintable(self));
    }

    void injectedListReplacesTheRealOne()
    {
        platform::setProcessListSource([] { return QStringList{"\"fsx.exe\",\"12\"", "\"X-Plane.exe\",\"13\""}; });
        QCOMPARE(platform::processListText(), QStringLiteral("\"fsx.exe\",\"12\"\n\"X-Plane.exe\",\"13\""));

        platform::setProcessListSource({});
        QVERIFY(!platform::processListText().contains(QStringLiteral("fsx.exe")));
    }
};

QTEST_GUILESS_MAIN(tst_ProcessList)
#include "tst_processlist.moc"
