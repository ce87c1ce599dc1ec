// Reads the pictures of "tolmar --screenshot" and checks that each shows something, and that the
// flight display, saved under the eighth name, is the one at its place: the ground below the
// attitude centre and the speed tape's dark face at its top left.
//
// screenshotprobe <folder>: exit 0 when every check holds, else 1 with the reasons on stderr.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {

const QStringList names = {"01_Map",     "02_FlightPlan", "03_Weather", "04_Aircraft", "05_PFD",
                           "06_Pushback", "07_Failures",  "08_Network", "09_Settings"};
// The display's geometry: the attitude sphere is centred across the width and in the height
// above the 55 px strip below it; the ground gradient runs between these two browns.
constexpr int stripBelow = 55;
constexpr int belowCentre = 20;

int failures = 0;

void fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    ++failures;
}

bool isBlank(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

bool isGround(const QColor& c)
{
    return c.red() >= 80 && c.red() <= 120 && c.green() >= 60 && c.green() <= 100 && c.blue() >= 30
           && c.blue() <= 50 && c.red() > c.green() && c.green() > c.blue();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshotprobe <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const QString& name : names) {
        const QImage image(dir.filePath(name + QStringLiteral(".png")));
        if (image.isNull()) {
            fail(name + QStringLiteral(": not readable"));
            continue;
        }
        if (isBlank(image))
            fail(name + QStringLiteral(": blank"));
        if (name != QLatin1String("08_Network"))
            continue;
        const int cx = int(image.width() * 0.5);
        const int cy = int((image.height() - stripBelow) * 0.5);
        const QColor ground = image.pixelColor(cx, cy + belowCentre);
        if (!isGround(ground))
            fail(QStringLiteral("%1: no ground at (%2, %3) but %4").arg(name).arg(cx).arg(cy + belowCentre).arg(ground.name()));
        const QColor face = image.pixelColor(2, 20);
        if (face != QColor(10, 10, 15))
            fail(QStringLiteral("%1: speed tape at (2, 20) is %2").arg(name, face.name()));
    }
    return failures == 0 ? 0 : 1;
}
