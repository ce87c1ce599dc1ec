// Times the METAR decoder on a real report and on a 64 KiB reply of words that are no group (what a
// broken or hostile METAR service can send within the reply bound), each beside baselines measured
// in the same run: splitting the same text into words (the floor any decoder pays), and the cost
// of building each group's pattern again for every word, as a decoder without compiled patterns
// does.
//
//   bench_metar_decode [rounds]   (25 when not given)

#include "benchtimer.h"

#include "online/metardecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The six group shapes, as text: what a decoder builds per word when it keeps no compiled pattern.
const char* const groupShapes[] = {
    "^(VRB|\\d{3}|///)(\\d{2,3}|//)(?:G(\\d{2,3}))?(KT|MPS|KMH)$",
    "^(\\d{4}|////)(?:NDV)?$",
    "^([-+]?)(VC)?(MI|BC|PR|DR|BL|SH|TS|FZ)?(?:DZ|RA|SN|SG|IC|PL|GR|GS|UP)*(BR|FG|FU|VA|DU|SA|HZ|PY)?"
    "(?:PO|SQ|FC|SS|DS)*(NSW)?$",
    "^(FEW|SCT|BKN|OVC|NSC|SKC|CLR)(\\d{3}|///)?(CB|TCU|///)?$",
    "^(M?\\d{2}|//)/(M?\\d{2}|//)?$",
    "^([QA])(\\d{4}|////)$",
};

void report(const char* what, const MinMedian& decoded, const MinMedian& split, const MinMedian& rebuilt)
{
    std::printf("%-22s decode min %8.4f ms median %8.4f ms | split into words median %8.4f ms | "
                "patterns built per word median %9.3f ms\n",
                what, decoded.min, decoded.median, split.median, rebuilt.median);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 25;
    const MetarDecoder decoder;

    const QString real = QStringLiteral(
        "METAR KJFK 171451Z 31012G22KT 1 1/2SM -RA BR BKN008 OVC015 09/07 A2992 RMK AO2 SLP132 T00940072");
    QString hostile = QStringLiteral("METAR ZSPD 170830Z 24015KT");
    while (hostile.size() < 64 * 1024 - 12)
        hostile += QStringLiteral(" XQ7Z");
    hostile += QStringLiteral(" 12/08 Q1009");

    int valid = 0;
    for (const QString* text : {&real, static_cast<const QString*>(&hostile)}) {
        const MinMedian decoded = timeMs(rounds, [&] { valid += decoder.decode(*text).valid ? 1 : 0; });
        qsizetype words = 0;
        const MinMedian split
            = timeMs(rounds, [&] { words += text->split(QLatin1Char(' '), Qt::SkipEmptyParts).size(); });
        const QStringList tokens = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const MinMedian rebuilt = timeMs(text == &real ? rounds : 3, [&] {
            for (const QString& token : tokens) {
                for (const char* shape : groupShapes)
                    valid += QRegularExpression(QString::fromLatin1(shape)).match(token).hasMatch() ? 0 : 0;
            }
        });
        report(text == &real ? "real report" : "64 KiB of unknown words", decoded, split, rebuilt);
        if (words == 0)
            return 1;
    }
    return valid > 0 ? 0 : 1;
}
