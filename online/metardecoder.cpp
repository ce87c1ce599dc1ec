#include "online/metardecoder.h"

#include "core/units.h"
#include "platform/clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Words that open a trend forecast or the remarks: nothing after them describes the observation.
bool endsObservation(const QString& token)
{
    return token == QLatin1String("RMK") || token == QLatin1String("NOSIG") || token == QLatin1String("BECMG")
           || token == QLatin1String("TEMPO");
}

int knots(int value, const QString& unit)
{
    if (unit == QLatin1String("MPS"))
        return int(std::lround(value / units::MetresPerSecondPerKnot));
    if (unit == QLatin1String("KMH"))
        return int(std::lround(value / units::KilometresPerNauticalMile));
    return value;
}

constexpr double metresPerStatuteMile = 1609.344;

// Statute miles to metres, the value kept as reported: 9 miles are 14,484 m, more than the
// metric group's 9999 can say.
int visibilityFromMiles(double miles)
{
    return int(std::lround(miles * metresPerStatuteMile));
}

// "10SM", "1/2SM", "M1/4SM", "P6SM"; -1 when the token is none of them.
double statuteMiles(const QString& token)
{
    static const QRegularExpression shape(QStringLiteral("^[MP]?(?:(\\d{1,2})|(\\d)/(\\d{1,2}))SM$"));
    const auto m = shape.match(token);
    if (!m.hasMatch())
        return -1.0;
    if (!m.captured(1).isEmpty())
        return m.captured(1).toInt();
    const int denominator = m.captured(3).toInt();
    return denominator > 0 ? double(m.captured(2).toInt()) / denominator : -1.0;
}

// "M05" is -5; the caller has matched the shape.
int signedCelsius(const QString& text)
{
    return text.startsWith(QLatin1Char('M')) ? -text.mid(1).toInt() : text.toInt();
}

} // namespace

MetarDecoder::MetarDecoder(QObject* parent)
    : QObject(parent)
{
}

bool MetarDecoder::parseWind(const QString& token, MetarData& data) const
{
    static const QRegularExpression shape(
        QStringLiteral("^(VRB|\\d{3}|///)(\\d{2,3}|//)(?:G(\\d{2,3}))?(KT|MPS|KMH)$"));
    const auto m = shape.match(token);
    if (!m.hasMatch())
        return false;
    // "/////KT": the station could not measure the wind; nothing of it is known.
    if (m.captured(1) == QLatin1String("///") || m.captured(2) == QLatin1String("//"))
        return true;
    const QString unit = m.captured(4);
    data.windDirection = m.captured(1) == QLatin1String("VRB") ? -1 : m.captured(1).toInt();
    data.windSpeed = knots(m.captured(2).toInt(), unit);
    data.windGust = m.captured(3).isEmpty() ? 0 : knots(m.captured(3).toInt(), unit);
    data.windKnown = true;
    return true;
}

bool MetarDecoder::parseVisibility(const QString& token, MetarData& data) const
{
    // CAVOK also says there is no cloud that matters: the sky is known to be clear.
    if (token == QLatin1String("CAVOK")) {
        data.visibility = 9999;
        data.visibilityKnown = true;
        data.cloudsKnown = true;
        return true;
    }
    const double miles = statuteMiles(token);
    if (miles >= 0.0) {
        data.visibility = visibilityFromMiles(miles);
        data.visibilityKnown = true;
        return true;
    }
    // "NDV": an automatic station without directional variation; the value is the same.
    static const QRegularExpression shape(QStringLiteral("^(\\d{4}|////)(?:NDV)?$"));
    const auto m = shape.match(token);
    if (!m.hasMatch())
        return false;
    if (m.captured(1) != QLatin1String("////")) {
        data.visibility = m.captured(1).toInt();
        data.visibilityKnown = true;
    }
    return true;
}

bool MetarDecoder::parsePhenomenon(const QString& token, MetarData& data) const
{
    // The pattern also fits a bare intensity sign, which is no weather group.
    if (token.size() < 2)
        return false;
    // Several precipitation kinds may follow one another in one group ("-RADZ", "+SHRASN", "+DSSS").
    static const QRegularExpression shape(
        QStringLiteral("^([-+]?)(VC)?(MI|BC|PR|DR|BL|SH|TS|FZ)?(?:DZ|RA|SN|SG|IC|PL|GR|GS|UP)*"
                       "(BR|FG|FU|VA|DU|SA|HZ|PY)?(?:PO|SQ|FC|SS|DS)*(NSW)?$"));
    const auto m = shape.match(token);
    if (!m.hasMatch())
        return false;
    data.weather.append(token);
    return true;
}

bool MetarDecoder::parseCloud(const QString& token, MetarData& data) const
{
    MetarData::CloudLayer layer;
    static const QRegularExpression verticalShape(QStringLiteral("^VV(\\d{3}|///)$"));
    const auto vertical = verticalShape.match(token);
    if (vertical.hasMatch()) {
        // Vertical visibility: the sky is hidden from that height on, which flies like an overcast.
        layer.coverage = QStringLiteral("VV");
        layer.baseKnown = vertical.captured(1) != QLatin1String("///");
        layer.base = layer.baseKnown ? vertical.captured(1).toInt() * 100 : 0;
        data.clouds.append(layer);
        data.cloudsKnown = true;
        return true;
    }
    // Automatic stations write "///" for a height or a cloud type they could not tell, and NCD
    // when their sensor saw no cloud.
    static const QRegularExpression shape(QStringLiteral("^(FEW|SCT|BKN|OVC|NSC|NCD|SKC|CLR)(\\d{3}|///)?(CB|TCU|///)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = shape.match(token);
    if (!m.hasMatch())
        return false;
    layer.coverage = m.captured(1).toUpper();
    const QString base = m.captured(2);
    layer.baseKnown = !base.isEmpty() && base != QLatin1String("///");
    layer.base = layer.baseKnown ? base.toInt() * 100 : 0;
    data.clouds.append(layer);
    data.cloudsKnown = true;
    return true;
}

bool MetarDecoder::parseTemperature(const QString& token, MetarData& data) const
{
    // "M35/" (no dew point) and "/////" (neither) come from stations that could not measure one.
    static const QRegularExpression shape(QStringLiteral("^(M?\\d{2}|//)/(M?\\d{2}|//)?$"));
    const auto m = shape.match(token);
    if (!m.hasMatch())
        return false;
    const QString temperature = m.captured(1);
    const QString dewPoint = m.captured(2);
    if (temperature != QLatin1String("//")) {
        data.temperature = signedCelsius(temperature);
        data.temperatureKnown = true;
    }
    if (!dewPoint.isEmpty() && dewPoint != QLatin1String("//")) {
        data.dewPoint = signedCelsius(dewPoint);
        data.dewPointKnown = true;
    }
    return true;
}

bool MetarDecoder::parsePressure(const QString& token, MetarData& data) const
{
    static const QRegularExpression shape(QStringLiteral("^([QA])(\\d{4}|////)$"));
    const auto m = shape.match(token);
    if (!m.hasMatch())
        return false;
    if (m.captured(2) == QLatin1String("////"))
        return true;
    if (m.captured(1) == QLatin1String("Q"))
        data.qnh = m.captured(2).toInt();
    else
        data.qnh = int(std::round(m.captured(2).toDouble() / 100.0 * units::HectopascalsPerInchOfMercury));
    data.qnhKnown = true;
    return true;
}

MetarData MetarDecoder::decode(const QString& text) const
{
    MetarData data;
    data.rawText = text;
    // Only the space separates groups: a tab or line break inside a report is part of a token.
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int i = 0;
    if (i < tokens.size() && (tokens[i] == QLatin1String("METAR") || tokens[i] == QLatin1String("SPECI")))
        ++i;
    // A corrected report says so before its station ("METAR COR LEIB ...").
    while (i < tokens.size() && tokens[i] == QLatin1String("COR"))
        ++i;
    // A location indicator is a letter and three letters or digits (K6S2 is a US airfield).
    static const QRegularExpression stationShape(QStringLiteral("^[A-Z][A-Z0-9]{3}$"));
    if (i < tokens.size() && stationShape.match(tokens[i]).hasMatch())
        data.station = tokens[i++];
    bool timeRead = false;
    if (i < tokens.size()) {
        static const QRegularExpression timeShape(QStringLiteral("^\\d{6}Z$"));
        const auto time = timeShape.match(tokens[i]);
        if (time.hasMatch()) {
            const QTime clock(tokens[i].mid(2, 2).toInt(), tokens[i].mid(4, 2).toInt(), 0);
            // An impossible hour or minute leaves the time unset rather than inventing one.
            if (clock.isValid())
                data.observationTime = QDateTime(platform::currentDateTimeUtc().date(), clock, Qt::UTC);
            timeRead = true;
            ++i;
        }
    }

    // The groups in report order; the present-weather and cloud groups may repeat.
    enum Group { Wind, Visibility, Phenomenon, Cloud, Temperature, Pressure, GroupCount };
    const auto parse = [this](int group, const QString& token, MetarData& record) {
        switch (group) {
        case Wind: return parseWind(token, record);
        case Visibility: return parseVisibility(token, record);
        case Phenomenon: return parsePhenomenon(token, record);
        case Cloud: return parseCloud(token, record);
        case Temperature: return parseTemperature(token, record);
        default: return parsePressure(token, record);
        }
    };
    int next = Wind;
    // Some stations write the present weather before the visibility ("+RA 2 1/2SM"): until a
    // visibility group is read, one may still follow the weather groups.
    bool visibilityRead = false;
    for (; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        if (endsObservation(token))
            break;
        const bool visibilityPossible = next <= Visibility || (next == Phenomenon && !visibilityRead);
        // "1 1/2SM": whole miles and a fraction written as two words.
        if (visibilityPossible && token.size() == 1 && token.at(0).isDigit() && i + 1 < tokens.size()
            && tokens[i + 1].at(0).isDigit() && tokens[i + 1].contains(QLatin1Char('/'))) {
            const double fraction = statuteMiles(tokens[i + 1]);
            if (fraction >= 0.0) {
                data.visibility = visibilityFromMiles(token.toInt() + fraction);
                data.visibilityKnown = true;
                visibilityRead = true;
                next = Phenomenon;
                ++i;
                continue;
            }
        }
        int found = -1;
        if (visibilityPossible && next > Visibility && parse(Visibility, token, data))
            found = Visibility;
        for (int group = next; group < GroupCount && found < 0; ++group) {
            if (parse(group, token, data))
                found = group;
        }
        if (found == Pressure)
            break;
        if (found == Visibility)
            visibilityRead = true;
        if (found >= 0)
            next = (found == Phenomenon || found == Cloud) ? found : found + 1;
    }
    // A word that merely looks like a station ("TEST") is no report: one names its station and
    // the time of its observation.
    data.valid = !data.station.isEmpty() && timeRead;
    return data;
}
