/*
 * Checks the texts shown for navigation data: frequencies, positions and runway sizes and
 * surfaces. Each data function pairs raw values as a database may hold them with the exact text
 * expected, including the rounding, the number of decimals and the unit.
 */
#include "navdata/navrecords.h"
#include "navdata/navtexts.h"

#include <QTest>

class tst_NavTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every source's numbers end in one unit on screen: BGL and the X-Plane import store MHz,
    // databases imported before the X-Plane import converted hold 10 kHz units.
    void frequencies_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("VOR in MHz") << "VOR" << 116.9 << "116.90 MHz";
        // 11690 units of 10 kHz are 116900 kHz, so the stored number is divided by 100 to give
        // 116.90 MHz.
        QTest::newRow("VOR in X-Plane's 10 kHz units") << "VOR" << 11690.0 << "116.90 MHz";
        QTest::newRow("ILS in X-Plane's 10 kHz units") << "ILS" << 11030.0 << "110.30 MHz";
        QTest::newRow("DME in MHz") << "DME" << 108.05 << "108.05 MHz";
        QTest::newRow("NDB in kHz") << "NDB" << 352.0 << "352 kHz";
        // A size check alone would take 1700 for 10 kHz units and show 17.00 MHz; the NDB type has
        // to rule that out.
        QTest::newRow("NDB above 1000 kHz stays kHz") << "NDB" << 1700.0 << "1700 kHz";
    }
    void frequencies()
    {
        QFETCH(QString, type);
        QFETCH(double, stored);
        QFETCH(QString, text);
        QCOMPARE(navtexts::frequencyText(type, stored), text);
    }

    void coordinates_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("text");
        QTest::newRow("north east") << 31.1434 << 121.8052 << "31.1434°N, 121.8052°E";
        QTest::newRow("west") << 47.449 << -122.3014 << "47.4490°N, 122.3014°W";
        QTest::newRow("south") << -33.9461 << 151.1772 << "33.9461°S, 151.1772°E";
        QTest::newRow("south west") << -34.8222 << -58.5358 << "34.8222°S, 58.5358°W";
        // Zero counts as north and east, so the hemisphere letter changes only below zero.
        QTest::newRow("zero") << 0.0 << 0.0 << "0.0000°N, 0.0000°E";
    }
    void coordinates()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, text);
        QCOMPARE(navtexts::positionText(lat, lon), text);
    }

    void runways_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("texts");
        // Lengths are in feet in every row: 13087 × 0.3048 is 3988.9, shown as 3989 m. The width's
        // unit goes with the surface: beside a numeric code 60 is already metres, beside a name
        // 197 ft becomes 60 m.
        QTest::newRow("X-Plane: code and metres") << 13087 << 60 << "1" << "3989 m|60 m|沥青";
        QTest::newRow("BGL: name and feet") << 13087 << 197 << "CONC" << "3989 m|60 m|混凝土";
        QTest::newRow("MSFS 2024 grass") << 3000 << 98 << "ShortGrass" << "914 m|30 m|草地";
        QTest::newRow("unknown code kept") << 1000 << 20 << "99" << "305 m|20 m|99";
        QTest::newRow("no surface") << 0 << 0 << "" << "0 m|0 m|";
    }
    void runways()
    {
        QFETCH(int, length);
        QFETCH(int, width);
        QFETCH(QString, surface);
        QFETCH(QString, texts);
        RunwayRecord runway;
        runway.length = length;
        runway.width = width;
        runway.surface = surface;
        // The width text takes the whole record, as the width number alone does not tell its unit;
        // the length needs only its number.
        const QStringList shown{navtexts::runwayLengthText(runway.length), navtexts::runwayWidthText(runway),
                                navtexts::runwaySurfaceText(runway.surface)};
        QCOMPARE(shown.join(QLatin1Char('|')), texts);
    }
};

QTEST_GUILESS_MAIN(tst_NavTexts)
#include "tst_navtexts.moc"
