/*
 * Runs two hand-written scanners against regular expressions and demands the same text from both.
 * A row's bytes go to the scanner as they are and to the expression decoded as UTF-8; both results
 * are printed with 17 significant digits into one string, which stays empty when nothing matched.
 * Comparing the strings checks acceptance, name and values in one step, so the rows carry no
 * expected value of their own. A new row needs just the input text.
 */
#include "instructor/euroscopescan.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Eight captures: 1 to 4 are hemisphere, degrees, minutes and seconds of the latitude, 5 to 8
// those of the longitude. The helpers below count on this order.
const char* const pointPattern = "([NS])(\\d+)\\.(\\d+)\\.([\\d.]+)\\s+([EW])(\\d+)\\.(\\d+)\\.([\\d.]+)";

double part(const QRegularExpressionMatch& match, int first, const char* negative)
{
    // Seventeen digits tell any two doubles apart, so a scanner that adds or divides in another
    // order can fail on the last bit.
    const double value = match.captured(first + 1).toDouble() + match.captured(first + 2).toDouble() / 60.0
        + match.captured(first + 3).toDouble() / 3600.0;
    return match.captured(first) == QLatin1String(negative) ? -value : value;
}

QPointF pointOf(const QRegularExpressionMatch& match)
{
    return QPointF(part(match, 5, "W"), part(match, 1, "S"));
}

// "name|x y|x y" as the expressions read it; "" when they do not match. A name may hold blanks.
QString bySegmentExpression(const QString& line)
{
    // The name part is lazy and ends before the first place where two whole points follow, which
    // gives "A B" for a name of two words. Nothing anchors the end, so text after the second point
    // is passed over, even when joined to it.
    static const QRegularExpression segment(
        QStringLiteral("^(\\S+(?:\\s+\\S+)*?)\\s+([NS]\\d+\\.\\d+\\.[\\d.]+\\s+[EW]\\d+\\.\\d+\\.[\\d.]+)\\s+"
                       "([NS]\\d+\\.\\d+\\.[\\d.]+\\s+[EW]\\d+\\.\\d+\\.[\\d.]+)"));
    static const QRegularExpression point(QString::fromLatin1(pointPattern));
    const QRegularExpressionMatch match = segment.match(line);
    if (!match.hasMatch())
        return QString();
    const QPointF start = pointOf(point.match(match.captured(2)));
    const QPointF end = pointOf(point.match(match.captured(3)));
    return QStringLiteral("%1|%2 %3|%4 %5").arg(match.captured(1)).arg(start.x(), 0, 'g', 17).arg(start.y(), 0, 'g', 17)
        .arg(end.x(), 0, 'g', 17).arg(end.y(), 0, 'g', 17);
}

QString byCoordinateExpression(const QString& text)
{
    // Unanchored, so the search goes on from the next character after a failed start.
    static const QRegularExpression coordinate(
        QStringLiteral("([NS])(\\d+)\\.(\\d+)\\.([\\d.]+)[ \\t\\n\\v\\f\\r]*:[ \\t\\n\\v\\f\\r]*([EW])(\\d+)\\.(\\d+)\\.([\\d.]+)"));
    const QRegularExpressionMatch match = coordinate.match(text);
    if (!match.hasMatch())
        return QString();
    const QPointF p = pointOf(match);
    return QStringLiteral("%1 %2").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
}

} // namespace

// The hand scanners of EuroScope lines against the regular expressions they stand for: same
// lines accepted, same names and the same values to the last bit.
class tst_EuroScopeScan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void segment_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QByteArray("EDGG N050.00.00.000 E008.00.00.000 N049.30.15.250 W008.01.02.000");
        QTest::newRow("south west") << QByteArray("X S033.56.36.123 W151.10.38.456 S034.00.00.000 W151.00.00.000");
        QTest::newRow("tabs and runs") << QByteArray("A\t\tN001.02.03.000  \tE004.05.06.000\tN001.00.00.000 E001.00.00.000");
        QTest::newRow("vertical tab and form feed") << QByteArray("A\vN001.02.03.000\fE004.05.06.000 N001.00.00.000 E001.00.00.000");
        QTest::newRow("comment after") << QByteArray("A N001.00.00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000 ;x");
        QTest::newRow("joined junk after") << QByteArray("A N001.00.00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000x");
        QTest::newRow("seconds without decimals") << QByteArray("A N1.2.3 E4.5.6 N7.8.9 E1.2.3");
        QTest::newRow("seconds of two points") << QByteArray("A N001.00.00.00.0 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("seconds ending in a point") << QByteArray("A N001.00.30. E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("seconds starting with a point") << QByteArray("A N001.00..5 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("seconds only points") << QByteArray("A N001.00.. E001.00.00.000 N002.00.00.000 E002.00.00.000");
        // Gathered as one integer, the seconds' digits 12345678901234567 pass 2^53, about 9.0e15;
        // scaling them down afterwards would round twice and could miss the last bit.
        QTest::newRow("long digit runs") << QByteArray("A N0000000000000000001.00.00.12345678901234567 E1.1.1 N2.2.2 E3.3.3");
        QTest::newRow("huge degrees") << QByteArray("A N99999999999999999999999.00.00 E1.1.1 N2.2.2 E3.3.3");
        QTest::newRow("fifteen decimals") << QByteArray("A N1.2.3.123456789012345 E1.1.1 N2.2.2 E3.3.3");
        QTest::newRow("missing minutes") << QByteArray("A N001..00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("lower-case hemisphere") << QByteArray("A n001.00.00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("fix names") << QByteArray("A DFR01 DFR02 ABC01 ABC02");
        QTest::newRow("name with a blank") << QByteArray("A B N001.00.00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("only one point") << QByteArray("A N001.00.00.000 E001.00.00.000");
        QTest::newRow("UTF-8 name") << QByteArray("Zürich N001.00.00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("not UTF-8 name") << QByteArray("Z\xff\xfe N001.00.00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        // The expression's blanks are ASCII ones. The first latitude therefore sticks to the name,
        // and too few coordinates remain for two points.
        QTest::newRow("no-break space") << QByteArray("A\xc2\xa0N001.00.00.000 E001.00.00.000 N002.00.00.000 E002.00.00.000");
        QTest::newRow("name only") << QByteArray("A");
        QTest::newRow("empty") << QByteArray();
    }
    void segment()
    {
        QFETCH(QByteArray, line);
        // A view owns no bytes, so the name is turned into a QString while "line" is still alive.
        QByteArrayView name;
        QPointF start;
        QPointF end;
        QString scanned;
        if (euroscope::scanSegment(line, &name, &start, &end))
            scanned = QStringLiteral("%1|%2 %3|%4 %5").arg(QString::fromUtf8(name)).arg(start.x(), 0, 'g', 17)
                          .arg(start.y(), 0, 'g', 17).arg(end.x(), 0, 'g', 17).arg(end.y(), 0, 'g', 17);
        QCOMPARE(scanned, bySegmentExpression(QString::fromUtf8(line)));
    }

    void coordinate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("N050.00.00.000:E008.00.00.000");
        QTest::newRow("south west") << QByteArray("S033.56.36.123:W151.10.38.456");
        QTest::newRow("found after junk") << QByteArray("xxN050.00.00.000:E008.00.00.000");
        QTest::newRow("first candidate fails") << QByteArray("N1.2:N050.00.00.000:E008.00.00.000");
        // The N fails at the S, yet that S starts the match; a scanner that skips past the failed
        // text would lose latitude -50.
        QTest::newRow("S inside a failed one") << QByteArray("NS050.00.00.000:E008.00.00.000");
        QTest::newRow("blank instead of colon") << QByteArray("N050.00.00.000 E008.00.00.000");
        QTest::newRow("blank before the colon") << QByteArray("N035.52.18.000 :E139.26.08.000");
        QTest::newRow("blanks and a tab around the colon") << QByteArray("N035.52.18.000 \t: E139.26.08.000");
        QTest::newRow("trailing text") << QByteArray("N050.00.00.000:E008.00.00.000:label");
        QTest::newRow("seconds of two points") << QByteArray("N050.00.00.0.0:E008.00.00.000");
        QTest::newRow("lower-case") << QByteArray("n050.00.00.000:e008.00.00.000");
        QTest::newRow("long seconds") << QByteArray("N050.00.00.00000000000000000001:E008.00.00.000");
        QTest::newRow("empty") << QByteArray();
    }
    void coordinate()
    {
        QFETCH(QByteArray, text);
        QPointF point;
        QString scanned;
        if (euroscope::findCoordinate(text, &point))
            scanned = QStringLiteral("%1 %2").arg(point.x(), 0, 'g', 17).arg(point.y(), 0, 'g', 17);
        QCOMPARE(scanned, byCoordinateExpression(QString::fromUtf8(text)));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included after it.
QTEST_GUILESS_MAIN(tst_EuroScopeScan)
#include "tst_euroscopescan.moc"
