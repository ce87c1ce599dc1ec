#include "navdata/offlinenavdataprovider.h"

#include "navdata/offlinenavdatacontent.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

namespace {

using Leg = INavDataProvider::ProcedureLeg;

QString leadingDigits(const QString& text)
{
    int n = 0;
    while (n < text.size() && text.at(n).isDigit())
        ++n;
    return text.left(n);
}

// A fix repeated at the same place (a leg to a fix followed by a hold at it) is flown once.
QString legKey(const Leg& leg)
{
    return QStringLiteral("%1@%2,%3").arg(leg.fixIdent).arg(leg.lat, 0, 'f', 4).arg(leg.lon, 0, 'f', 4);
}

void appendUnique(QList<Leg>& legs, QSet<QString>& keys, const Leg& leg)
{
    const QString key = legKey(leg);
    if (keys.contains(key))
        return;
    keys.insert(key);
    legs.append(leg);
}

// The stored legs of one procedure in one part of the legs, told apart by their text numbers: the
// part's texts are looked up once instead of being compared at every leg.
class SameProcedure
{
public:
    SameProcedure(const StoredProcedureLegs& part, const QString& icao, const QString& procName,
                  const QString& procType)
        : m_icao(numbersOf(part.texts, icao))
        , m_name(numbersOf(part.texts, procName))
        , m_type(numbersOf(part.texts, procType))
    {
    }

    // False when the part holds no leg of the procedure.
    bool possible() const { return !m_icao.isEmpty() && !m_name.isEmpty() && !m_type.isEmpty(); }

    bool operator()(const StoredProcedureLegs::Leg& leg) const
    {
        return m_icao.contains(leg.airportIcao) && m_name.contains(leg.procName) && m_type.contains(leg.procType);
    }

private:
    using Numbers = QVarLengthArray<quint32, 2>;

    // As a rule one number; more where different cells read as the same text.
    static Numbers numbersOf(const QList<QString>& texts, const QString& text)
    {
        Numbers numbers;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (texts.at(i) == text)
                numbers.append(quint32(i));
        }
        return numbers;
    }

    Numbers m_icao;
    Numbers m_name;
    Numbers m_type;
};

void sortBySequence(QList<Leg>& legs)
{
    std::stable_sort(legs.begin(), legs.end(), [](const Leg& a, const Leg& b) { return a.seq < b.seq; });
}

} // namespace

// Joins the runway part and the common part of one procedure in flying order: a departure leaves
// the runway first and joins the common part after the fix where both meet; every other kind flies
// the common part first and then the runway transition, without repeating the joining fix.
QList<INavDataProvider::ProcedureLeg> OfflineNavDataProvider::procedureLegs(const QString& icao,
                                                                            const QString& procName,
                                                                            const QString& procType,
                                                                            const QString& runway) const
{
    QReadLocker locker(&m_lock);
    const QString digits = leadingDigits(runway);

    QList<Leg> runwayLegs;
    QList<Leg> commonLegs;
    QSet<QString> runwayKeys;
    QSet<QString> commonKeys;

    for (const StoredProcedureLegs& part : m_data->procedureLegs) {
        const SameProcedure sameProcedure(part, icao, procName, procType);
        if (!sameProcedure.possible())
            continue;
        for (const StoredProcedureLegs::Leg& stored : part.legs) {
            if (!sameProcedure(stored))
                continue;
            const Leg leg = part.record(stored);
            if (leg.runway.isEmpty()) {
                appendUnique(commonLegs, commonKeys, leg);
            } else if (!runway.isEmpty()) {
                // "04B" stands for both parallel runways 04L and 04R.
                const bool forBoth = leg.runway.endsWith(QLatin1Char('B')) && leadingDigits(leg.runway) == digits;
                if (leg.runway == runway || forBoth)
                    appendUnique(runwayLegs, runwayKeys, leg);
            }
        }
    }
    sortBySequence(commonLegs);
    sortBySequence(runwayLegs);

    // Without a runway, a procedure stored only per runway still gives all its legs.
    if (runway.isEmpty() && commonLegs.isEmpty()) {
        QSet<QString> keys;
        for (const StoredProcedureLegs& part : m_data->procedureLegs) {
            const SameProcedure sameProcedure(part, icao, procName, procType);
            if (!sameProcedure.possible())
                continue;
            for (const StoredProcedureLegs::Leg& stored : part.legs) {
                if (sameProcedure(stored))
                    appendUnique(commonLegs, keys, part.record(stored));
            }
        }
        sortBySequence(commonLegs);
    }

    if (runwayLegs.isEmpty())
        return commonLegs;
    if (commonLegs.isEmpty())
        return runwayLegs;

    QList<Leg> result;
    if (procType == QLatin1String("SID")) {
        result = runwayLegs;
        const QString joinFix = runwayLegs.last().fixIdent;
        int join = -1;
        for (int i = 0; i < commonLegs.size(); ++i) {
            if (commonLegs.at(i).fixIdent == joinFix) {
                join = i;
                break;
            }
        }
        for (int i = join + 1; i < commonLegs.size(); ++i)
            result.append(commonLegs.at(i));
        return result;
    }

    result = commonLegs;
    const QString firstFix = runwayLegs.first().fixIdent;
    const bool repeatsCommonFix = std::any_of(commonLegs.cbegin(), commonLegs.cend(),
                                              [&](const Leg& leg) { return leg.fixIdent == firstFix; });
    for (int i = repeatsCommonFix ? 1 : 0; i < runwayLegs.size(); ++i)
        result.append(runwayLegs.at(i));
    return result;
}
