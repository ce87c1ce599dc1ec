#pragma once

#include <QPolygonF>
#include <QString>

// One sector or airspace as read from a sector file. The polygon is x = longitude, y = latitude in
// degrees, at least three distinct points, closed (last point equals the first). `upper` and
// `lower` are feet (flight levels and metres are converted). `upperText` and `lowerText` are the
// limits as the file wrote them ("FL95", "1050M AMSL", "300ft ASFC", "UNL"), empty when the file
// gave a bare number, so the map can show what the chart says. A limit the reader does not
// understand is Unknown: its text is kept, its value is 0 and never a number guessed from it.
//
// Each limit keeps what it is measured from. Only an upper limit above mean sea level (a flight
// level included) can serve as a minimum safe altitude: a height above ground tells nothing of
// the altitude that clears the terrain below it.
struct Sector
{
    enum class LimitReference {
        MeanSeaLevel, // feet above mean sea level, or a flight level converted to feet
        AboveGround,  // a height above the ground ("AGL", "ASFC", "2500ft GND")
        Surface,      // the ground itself ("GND", "SFC"); the value is 0
        Unlimited,    // no upper limit ("UNL"); the value is 0, as there is no number
        Unknown,      // text the reader does not understand; the value is 0 and is no altitude
    };

    QString id;
    QString name;
    QString frequency; // as written in the file, never parsed
    QPolygonF polygon;
    double upper = 0.0;
    double lower = 0.0;
    QString fillColor = QStringLiteral("#0000ff20");
    QString borderColor = QStringLiteral("#0000ff");
    QString upperText;
    QString lowerText;
    LimitReference upperReference = LimitReference::MeanSeaLevel;
    LimitReference lowerReference = LimitReference::MeanSeaLevel;

    // The upper limit as a minimum safe altitude in feet; 0 when it cannot be one.
    double minimumSafeAltitude() const
    {
        return upperReference == LimitReference::MeanSeaLevel && upper > 0.0 ? upper : 0.0;
    }
};

// An airspace of a file that a reader left out, named as the file names it, with the reason for
// the user.
struct SectorLeftOut
{
    QString name;
    QString reason;
};
