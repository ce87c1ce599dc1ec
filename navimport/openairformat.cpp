/*
 * Converts a drawn sector into the record and text form of the airspaces table. fromSector builds
 * the record, using typeForClass for the type and tableFeet for both limits; boundaryText later
 * turns the record's points into one string. Nothing is kept between calls except the constant
 * type map.
 */
#include "navimport/openairformat.h"

#include <QHash>

#include <cmath>

namespace openair {

QString typeForClass(const QString& airspaceClass)
{
    // Built on the first call and only read afterwards. Lookup is exact, which is why fromSector
    // trims and upper-cases the class first.
    static const QHash<QString, QString> types = {
        {QStringLiteral("A"), QStringLiteral("CLASS_A")},   {QStringLiteral("B"), QStringLiteral("CLASS_B")},
        {QStringLiteral("C"), QStringLiteral("CLASS_C")},   {QStringLiteral("D"), QStringLiteral("CLASS_D")},
        {QStringLiteral("E"), QStringLiteral("CLASS_E")},   {QStringLiteral("F"), QStringLiteral("CLASS_F")},
        {QStringLiteral("G"), QStringLiteral("CLASS_G")},   {QStringLiteral("CTR"), QStringLiteral("CTR")},
        {QStringLiteral("R"), QStringLiteral("RESTRICTED")}, {QStringLiteral("P"), QStringLiteral("PROHIBITED")},
        {QStringLiteral("Q"), QStringLiteral("DANGER")},    {QStringLiteral("W"), QStringLiteral("WARNING")},
    };
    return types.value(airspaceClass, airspaceClass);
}

TableFeet tableFeet(double feet, Sector::LimitReference reference)
{
    // The reader gives finite limits of at most a few million feet; anything else is no limit
    // the table could hold.
    constexpr double largest = 1e9;
    switch (reference) {
    case Sector::LimitReference::Surface: return 0;
    case Sector::LimitReference::Unlimited: return 999999;
    case Sector::LimitReference::MeanSeaLevel:
    case Sector::LimitReference::AboveGround:
        // Checked before rounding, because llround has no defined result for NaN or values beyond
        // its range. Halves round away from zero: 1234.5 gives 1235.
        if (std::isfinite(feet) && std::abs(feet) <= largest)
            return qint64(std::llround(feet));
        return std::nullopt;
    case Sector::LimitReference::Unknown: break;
    }
    return std::nullopt;
}

Airspace fromSector(const Sector& sector, const QString& airspaceClass)
{
    Airspace airspace;
    airspace.name = sector.name;
    airspace.type = typeForClass(airspaceClass.trimmed().toUpper());
    airspace.lowerFt = tableFeet(sector.lower, sector.lowerReference);
    airspace.upperFt = tableFeet(sector.upper, sector.upperReference);
    // A closed square of five points is stored as four. A single point is kept, and an empty
    // polygon gives no points.
    const qsizetype open = sector.polygon.size() > 1 ? sector.polygon.size() - 1 : sector.polygon.size();
    airspace.points.reserve(open);
    // The polygon holds longitude as x and latitude as y, so the two are swapped here.
    for (qsizetype i = 0; i < open; ++i)
        airspace.points.append({sector.polygon.at(i).y(), sector.polygon.at(i).x()});
    return airspace;
}

QString boundaryText(const QVector<Point>& points)
{
    QString text;
    // 22 characters fit a pair such as "-12.345678,-123.456789"; this only saves reallocations,
    // and the text can still grow.
    text.reserve(points.size() * 22);
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(';');
        // Adding 0.0 turns a negative zero into zero, so no "-0.000000" appears.
        text += QString::number(points.at(i).lat + 0.0, 'f', 6);
        text += QLatin1Char(',');
        text += QString::number(points.at(i).lon + 0.0, 'f', 6);
    }
    return text;
}

} // namespace openair
