/*
 * Pins down the value types of the simulator interface and what the base class does when a
 * back-end adds nothing of its own. The table and stream tests fix the numbers and texts of the
 * simulator types, so renumbering or renaming one fails here. Each test builds its own record,
 * stream or recording double and shares nothing, so the order of the tests does not matter.
 */
#include "sim/isimbackend.h"
#include "support/recordingsimbackend.h"

#include <QDataStream>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>

class tst_SimBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultRecord()
    {
        const AircraftData d;
        QCOMPARE(d.gForce, 1.0);
        QCOMPARE(d.latitude, 0.0);
        QCOMPARE(d.engineCount, 0);
        QVERIFY(!d.engineRunning[3]);
        QVERIFY(d.callsign.isEmpty());
        AircraftData copy = d;
        QVERIFY(copy == AircraftData());
        // One changed array element must be enough to make two records differ, so the comparison
        // has to cover the arrays too.
        copy.egt[2] = 1;
        QVERIFY(copy != AircraftData());
        QVariant v = QVariant::fromValue(d);
        QCOMPARE(v.value<AircraftData>().gForce, 1.0);
    }

    void simTypeTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("display");
        QTest::newRow("msfs2020") << 1 << "msfs2020" << "MSFS 2020";
        QTest::newRow("msfs2024") << 2 << "msfs2024" << "MSFS 2024";
        QTest::newRow("p3d") << 3 << "p3d" << "Prepar3D";
        QTest::newRow("fsx") << 4 << "fsx" << "FSX";
        QTest::newRow("xp11") << 5 << "xplane11" << "X-Plane 11";
        QTest::newRow("xp12") << 6 << "xplane12" << "X-Plane 12";
    }
    void simTypeTexts()
    {
        QFETCH(int, type);
        QFETCH(QString, setting);
        QFETCH(QString, display);
        QCOMPARE(simTypeSettingText(SimType(type)), setting);
        // The text must lead back to the same number: 5 gives "xplane11", and "xplane11" gives 5.
        QCOMPARE(int(simTypeFromSettingText(setting)), type);
        QCOMPARE(simTypeDisplayName(type), display);
    }

    void unknownTexts()
    {
        // Unknown and empty setting texts fall back to X-Plane 11, while the display name has no
        // such fallback.
        QCOMPARE(simTypeFromSettingText(QStringLiteral("xplane")), XPlane11);
        QCOMPARE(simTypeFromSettingText(QString()), XPlane11);
        QCOMPARE(simTypeDisplayName(0), QStringLiteral("Unknown"));
        QCOMPARE(simTypeDisplayName(9), QStringLiteral("Unknown"));
    }

    void simTypeStreams()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << P3D;
        }
        QDataStream in(bytes);
        // Starts at a value other than the written one, so a read that changes nothing fails.
        SimType t = NoSim;
        in >> t;
        QCOMPARE(t, P3D);
        QList<SimType> types{XPlane12, MSFS2020};
        // Sorting follows the enum's numbers: 6 and 1 become 1 and 6.
        std::sort(types.begin(), types.end());
        QCOMPARE(types.first(), MSFS2020);
    }

    void baseDefaults()
    {
        // The base class's own versions are called by name, past the double's recording ones.
        RecordingSimBackend b(XPlane12);
        QSignalSpy values(&b, &ISimBackend::simVarValueReceived);
        // The base version answers at once with the caller's id 42 and the value 0, so a waiting
        // caller still gets a reply.
        b.ISimBackend::requestSimVarOnce(QStringLiteral("PLANE ALTITUDE"), QStringLiteral("feet"), 42);
        QCOMPARE(values.count(), 1); // before the call returned
        QCOMPARE(values.at(0).at(0).toInt(), 42);
        QCOMPARE(values.at(0).at(1).toDouble(), 0.0);

        // Without a unit of its own the write goes to the two-argument version.
        b.ISimBackend::setData(QStringLiteral("sim/flightmodel/x"), 3.5, QStringLiteral("feet"));
        QCOMPARE(b.calls, QStringList{QStringLiteral("setData sim/flightmodel/x 3.5")});

        QSignalSpy any(&b, &ISimBackend::aircraftDataChanged);
        b.ISimBackend::cameraZoomIn();
        b.ISimBackend::setCameraRelative6DOF(1, 2, 3, 4, 5, 6);
        b.ISimBackend::loadFlightPlan(QStringLiteral("x.pln"));
        b.ISimBackend::setWeatherObservation(QStringLiteral("METAR"));
        b.ISimBackend::requestWeatherObservation(1, 2);
        QCOMPARE(any.count(), 0);
        // Still only the setData entry: the base versions above do nothing and call no other
        // method that the double records.
        QCOMPARE(b.calls.size(), 1);
        QVERIFY(b.ISimBackend::simPath().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SimBackend)
#include "tst_simbackend.moc"
