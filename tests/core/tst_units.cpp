#include "core/units.h"

#include <QTest>

#include <cmath>

// Every conversion factor against its definition, written here from the definitions themselves
// (the international foot, pound and nautical mile, the standard inch of mercury), never from the
// header's own constants, and worked examples as charts and manuals print them.
class tst_Units : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void factor_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance"); // relative

        QTest::newRow("kilograms per pound") << units::KilogramsPerPound << 0.45359237 << 0.0;
        QTest::newRow("pounds per kilogram") << units::PoundsPerKilogram << 2.2046226218487757 << 1e-15;
        QTest::newRow("metres per foot") << units::MetresPerFoot << 0.3048 << 0.0;
        QTest::newRow("feet per metre") << units::FeetPerMetre << 3.280839895013123 << 1e-15;
        QTest::newRow("metres per inch") << units::MetresPerInch << 0.0254 << 0.0;
        QTest::newRow("metres per nautical mile") << units::MetresPerNauticalMile << 1852.0 << 0.0;
        QTest::newRow("kilometres per nautical mile") << units::KilometresPerNauticalMile << 1.852 << 1e-15;
        QTest::newRow("feet per nautical mile") << units::FeetPerNauticalMile << 6076.115485564304 << 1e-15;
        QTest::newRow("metres per second per knot") << units::MetresPerSecondPerKnot << 0.5144444444444445 << 1e-15;
        QTest::newRow("knots per metre per second") << units::KnotsPerMetrePerSecond << 1.9438444924406046 << 1e-15;
        QTest::newRow("feet per second per knot") << units::FeetPerSecondPerKnot << 1.6878098571011957 << 1e-15;
        QTest::newRow("feet per minute per knot") << units::FeetPerMinutePerKnot << 101.26859142607174 << 1e-15;
        QTest::newRow("hectopascals per inch of mercury") << units::HectopascalsPerInchOfMercury << 33.86389 << 0.0;
        QTest::newRow("inches of mercury per hectopascal")
            << units::InchesOfMercuryPerHectopascal << 0.029529980164712324 << 1e-15;

        // Worked examples: a 1,000 lb payload, FL100 in metres, one nautical mile in feet, the
        // standard atmosphere's 29.92 inHg, a 250 kt limit in metres per second.
        QTest::newRow("1000 lb in kg") << 1000.0 * units::KilogramsPerPound << 453.59237 << 1e-15;
        QTest::newRow("10000 ft in m") << 10000.0 * units::MetresPerFoot << 3048.0 << 1e-15;
        QTest::newRow("1 NM in ft") << units::FeetPerNauticalMile << 6076.12 << 1e-6;
        QTest::newRow("29.92 inHg in hPa") << 29.92 * units::HectopascalsPerInchOfMercury << 1013.2 << 1e-4;
        QTest::newRow("250 kt in m/s") << 250.0 * units::MetresPerSecondPerKnot << 128.61111111111111 << 1e-15;
    }
    void factor()
    {
        QFETCH(double, factor);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        if (tolerance == 0.0)
            QCOMPARE(factor, expected);
        else
            QVERIFY2(std::abs(factor - expected) <= tolerance * std::abs(expected),
                     qPrintable(QStringLiteral("%1 against %2").arg(factor, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }

    // Each factor and its inverse give back the value they started from.
    void inverses_data()
    {
        QTest::addColumn<double>("there");
        QTest::addColumn<double>("back");
        QTest::newRow("pounds") << units::KilogramsPerPound << units::PoundsPerKilogram;
        QTest::newRow("feet") << units::MetresPerFoot << units::FeetPerMetre;
        QTest::newRow("knots") << units::MetresPerSecondPerKnot << units::KnotsPerMetrePerSecond;
        QTest::newRow("inches of mercury") << units::HectopascalsPerInchOfMercury << units::InchesOfMercuryPerHectopascal;
    }
    void inverses()
    {
        QFETCH(double, there);
        QFETCH(double, back);
        QVERIFY(std::abs(there * back - 1.0) < 1e-15);
    }
};

QTEST_GUILESS_MAIN(tst_Units)
#include "tst_units.moc"
