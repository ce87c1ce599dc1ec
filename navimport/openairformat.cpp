#include "navimport/openairformat.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <limits>

namespace openair {

QString typeForClass(const QString& airspaceClass)
{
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

namespace {

int integerOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// A decimal number; NaN and infinities count as no number, so they never reach a boundary.
bool finiteNumber(const QString& text, double& out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

int altitudeFeet(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("SFC") || t == QLatin1String("GND"))
        return 0;
    if (t == QLatin1String("UNL") || t == QLatin1String("UNLIMITED"))
        return 999999;
    if (t.startsWith(QLatin1String("FL"))) {
        bool ok = false;
        const qint64 level = t.mid(2).trimmed().toInt(&ok, 10);
        const qint64 feet = level * 100;
        // A level whose feet leave the 32-bit range is as unusable as one that is no number.
        if (!ok || feet > std::numeric_limits<int>::max() || feet < std::numeric_limits<int>::min())
            return 0;
        return int(feet);
    }
    if (t.contains(QLatin1String("FT"))) {
        QString rest = t;
        rest.remove(QLatin1String("FT")).remove(QLatin1String("MSL")).remove(QLatin1String("AGL"));
        return integerOrZero(rest.trimmed());
    }
    return integerOrZero(t);
}

double coordinate(const QString& value, const QString& hemisphere)
{
    const double sign = (hemisphere == QLatin1String("S") || hemisphere == QLatin1String("W")) ? -1.0 : 1.0;
    const QStringList pieces = value.split(QLatin1Char(':'));
    double parts[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        if (!finiteNumber(pieces.at(i), parts[i]))
            parts[i] = 0.0;
    }
    return sign * (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0);
}

bool parsePoint(const QString& argument, Point& out)
{
    const QStringList pieces = argument.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Point p;
    if (pieces.size() >= 4) {
        p.lat = coordinate(pieces.at(0), pieces.at(1));
        p.lon = coordinate(pieces.at(2), pieces.at(3));
    } else if (pieces.size() >= 2) {
        if (!finiteNumber(pieces.at(0), p.lat) || !finiteNumber(pieces.at(1), p.lon))
            return false;
    } else {
        return false;
    }
    if (p.lat == 0.0 && p.lon == 0.0)
        return false;
    out = p;
    return true;
}

QString boundaryText(const QVector<Point>& points)
{
    QString text;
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

Reader::Reader(std::function<void(const Airspace&)> sink)
    : m_sink(std::move(sink))
{
}

void Reader::finish()
{
    // Three points at least: two make no area.
    if (m_inAirspace && m_current.points.size() >= 3)
        m_sink(m_current);
}

void Reader::readLine(const QString& rawLine)
{
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('*')))
        return;
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString keyword = (space < 0 ? line : line.left(space)).toUpper();
    const QString argument = space < 0 ? QString() : line.mid(space + 1);

    if (keyword == QLatin1String("AC")) {
        finish();
        m_inAirspace = true;
        m_current = Airspace();
        m_current.type = typeForClass(argument.trimmed().toUpper());
    } else if (keyword == QLatin1String("AN")) {
        m_current.name = argument;
    } else if (keyword == QLatin1String("AH")) {
        m_current.upperFt = altitudeFeet(argument);
    } else if (keyword == QLatin1String("AL")) {
        m_current.lowerFt = altitudeFeet(argument);
    } else if (keyword == QLatin1String("DP")) {
        Point p;
        if (parsePoint(argument, p))
            m_current.points.append(p);
    }
}

} // namespace openair
