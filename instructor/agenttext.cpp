/*
 * Turns numbers, names and texts reported by agents into strings for display, with a fallback for
 * values that are out of range or missing.
 */
#include "instructor/agenttext.h"

#include <QTextDocument>

#include <cmath>
#include <limits>

namespace agenttext {

QString truncated(double value)
{
    if (std::isnan(value))
        return QStringLiteral("0");
    const double whole = std::trunc(value);
    // Converting a double outside int's range is undefined, so both ends return before the cast:
    // 3e9 gives 2147483647, while -3.9 passes through and gives -3.
    if (whole >= double(std::numeric_limits<int>::max()))
        return QString::number(std::numeric_limits<int>::max());
    if (whole <= double(std::numeric_limits<int>::min()))
        return QString::number(std::numeric_limits<int>::min());
    return QString::number(int(whole));
}

QString agentName(const QString& callsign, const QString& agentId)
{
    return callsign.isEmpty() ? agentId.left(8) : callsign;
}

namespace {
bool looksLikeMarkup(const QString& text)
{
    return text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&'));
}
} // namespace

QString toolTip(const QString& text, const QString& peerText1, const QString& peerText2)
{
    if (looksLikeMarkup(peerText1) || looksLikeMarkup(peerText2))
        return Qt::convertFromPlainText(text);
    return text;
}

} // namespace agenttext
