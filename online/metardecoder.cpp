#include "online/metardecoder.h"

#include "platform/clock.h"

#include <QRegularExpression>

#include <cmath>

namespace {

QRegularExpressionMatch matchWhole(const QString& pattern, const QString& token,
                                   QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    return QRegularExpression(pattern, options).match(token);
}

// Words that open a trend forecast or the remarks: nothing after them describes the observation.
bool endsObservation(const QString& token)
{
    return token == QLatin1String("RMK") || token == QLatin1String("NOSIG") || token == QLatin1String("BECMG")
           || token == QLatin1String("TEMPO");
}

} // namespace

MetarDecoder::MetarDecoder(QObject* parent)
    : QObject(parent)
{
}

bool MetarDecoder::parseWind(const QString& token, MetarData& data) const
{
    const auto m = matchWhole(QStringLiteral("^(VRB|\\d{3})(\\d{2,3})(G(\\d{2,3}))?KT$"), token);
    if (!m.hasMatch())
        return false;
    data.windDirection = m.captured(1) == QLatin1String("VRB") ? -1 : m.captured(1).toInt();
    data.windSpeed = m.captured(2).toInt();
    data.windGust = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    return true;
}

bool MetarDecoder::parseVisibility(const QString& token, MetarData& data) const
{
    const auto m = matchWhole(QStringLiteral("^(\\d{4})$"), token);
    if (!m.hasMatch())
        return false;
    data.visibility = m.captured(1).toInt();
    return true;
}

bool MetarDecoder::parsePhenomenon(const QString& token, MetarData& data) const
{
    // The pattern also fits a bare intensity sign, which is no weather group.
    if (token.size() < 2)
        return false;
    const auto m = matchWhole(QStringLiteral("^([-+]?)(VC)?(MI|BC|PR|DR|BL|SH|TS|FZ)?(DZ|RA|SN|SG|IC|PL|GR|GS|UP)?"
                                             "(BR|FG|FU|VA|DU|SA|HZ|PY)?(PO|SQ|FC|SS|DS)?(NSW)?$"),
                              token);
    if (!m.hasMatch())
        return false;
    data.weather.append(token);
    return true;
}

bool MetarDecoder::parseCloud(const QString& token, MetarData& data) const
{
    const auto m = matchWhole(QStringLiteral("^(FEW|SCT|BKN|OVC|NSC|SKC|CLR)(\\d{3})?(CB|TCU)?$"), token,
                              QRegularExpression::CaseInsensitiveOption);
    if (!m.hasMatch())
        return false;
    MetarData::CloudLayer layer;
    layer.coverage = m.captured(1).toUpper();
    layer.base = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt() * 100;
    data.clouds.append(layer);
    return true;
}

bool MetarDecoder::parseTemperature(const QString& token, MetarData& data) const
{
    const auto m = matchWhole(QStringLiteral("^(M?)(\\d{2})/(M?)(\\d{2})$"), token);
    if (!m.hasMatch())
        return false;
    const int temperature = m.captured(2).toInt();
    const int dewPoint = m.captured(4).toInt();
    data.temperature = m.captured(1).isEmpty() ? temperature : -temperature;
    data.dewPoint = m.captured(3).isEmpty() ? dewPoint : -dewPoint;
    return true;
}

bool MetarDecoder::parsePressure(const QString& token, MetarData& data) const
{
    const auto m = matchWhole(QStringLiteral("^([QA])(\\d{4})$"), token);
    if (!m.hasMatch())
        return false;
    if (m.captured(1) == QLatin1String("Q"))
        data.qnh = m.captured(2).toInt();
    else
        data.qnh = int(std::round(m.captured(2).toDouble() / 100.0 * 33.8639));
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
    if (i < tokens.size() && QRegularExpression(QStringLiteral("^[A-Z]{4}$")).match(tokens[i]).hasMatch())
        data.station = tokens[i++];
    if (i < tokens.size()) {
        const auto time = QRegularExpression(QStringLiteral("^\\d{6}Z$")).match(tokens[i]);
        if (time.hasMatch()) {
            const QTime clock(tokens[i].mid(2, 2).toInt(), tokens[i].mid(4, 2).toInt(), 0);
            // An impossible hour or minute leaves the time unset rather than inventing one.
            if (clock.isValid())
                data.observationTime = QDateTime(platform::currentDateTimeUtc().date(), clock, Qt::UTC);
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
    for (; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        if (endsObservation(token))
            break;
        int found = -1;
        for (int group = next; group < GroupCount && found < 0; ++group) {
            if (parse(group, token, data))
                found = group;
        }
        if (found == Pressure)
            break;
        if (found >= 0)
            next = (found == Phenomenon || found == Cloud) ? found : found + 1;
    }
    data.valid = !data.station.isEmpty();
    return data;
}
