// Paints the primary flight display offscreen, frame after frame with changing values, and
// compares it with the same frames painted with the attitude layer off (the sphere painted straight
// onto the widget every frame), in the same run: once with every value moving, where the display
// itself paints the sphere straight onto the widget, and once with a steady attitude and moving
// tapes (cruise on the autopilot), where the kept layer is drawn as it is. Each stand-alone gauge is
// painted the same way beside a plain fill of an image of its size, the floor any painting of that
// area pays. The display as it was before is measured by running this bench built from that code.
//
//   QT_QPA_PLATFORM=offscreen bench_pfd_paint [frames]   (1000 when not given)

#include "instruments/attitudeindicator.h"
#include "instruments/circulargauge.h"
#include "instruments/pfdwidget.h"
#include "instruments/tapegauge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures
{
    double median = 0;
    double p99 = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Figures f;
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, size_t(std::ceil(ms.size() * 0.99)) - 1)];
    return f;
}

// Times `frame(i)` for i = 0 … frames − 1, after a few frames of warm-up (glyph caches, pixmaps).
std::vector<double> timeFrames(int frames, const std::function<void(int)>& frame)
{
    for (int i = 0; i < 20; ++i)
        frame(i);
    std::vector<double> ms;
    ms.reserve(frames);
    QElapsedTimer timer;
    for (int i = 0; i < frames; ++i) {
        timer.start();
        frame(i);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return ms;
}

void print(const char* what, const Figures& f, const char* besideWhat, const Figures& beside)
{
    std::printf("%-40s median %7.3f ms  p99 %7.3f ms   | %-20s median %7.3f ms  p99 %7.3f ms\n", what, f.median,
                f.p99, besideWhat, beside.median, beside.p99);
}

// A flight's worth of movement: every value changes every frame.
void flightFrame(PfdWidget& pfd, int i)
{
    const double t = i * 0.05;
    pfd.ias = 150 + 40 * std::sin(t * 0.3);
    pfd.altitude = 8000 + 6000 * std::sin(t * 0.05);
    pfd.verticalSpeed = 1800 * std::sin(t * 0.2);
    pfd.heading = std::fmod(90 + i * 0.7, 360);
    pfd.pitch = 8 * std::sin(t * 0.5);
    pfd.bank = 30 * std::sin(t * 0.4);
    pfd.mach = pfd.ias / 600;
    pfd.gForce = 1 + 0.3 * std::sin(t);
    pfd.fdActive = true;
    pfd.fdPitch = pfd.pitch + 2 * std::sin(t * 0.7);
    pfd.fdBank = 20 * std::sin(t * 0.35);
    pfd.speedBug = 160;
    pfd.altitudeBug = 10000;
}

void benchPfd(int frames, const QSize& size, bool steadyAttitude)
{
    PfdWidget pfd;
    pfd.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const auto frame = [&](int i) {
        flightFrame(pfd, i);
        if (steadyAttitude) {
            pfd.pitch = 2.5;
            pfd.bank = 0;
        }
        pfd.render(&image);
    };
    pfd.setLayerCaching(true);
    const Figures cached = figures(timeFrames(frames, frame));
    pfd.setLayerCaching(false);
    const Figures fresh = figures(timeFrames(frames, frame));
    const QByteArray what = QStringLiteral("PFD %1 x %2, %3")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(QLatin1String(steadyAttitude ? "steady attitude" : "all moving"))
                                .toLatin1();
    print(what.constData(), cached, "every layer afresh", fresh);
}

void benchGauge(int frames, const char* name, QWidget& gauge, const std::function<void(int)>& feed)
{
    QImage image(gauge.size(), QImage::Format_ARGB32_Premultiplied);
    const Figures painted = figures(timeFrames(frames, [&](int i) {
        feed(i);
        gauge.render(&image);
    }));
    const Figures filled = figures(timeFrames(frames, [&](int i) { image.fill(QColor(i % 256, 0, 0)); }));
    const QByteArray what = QStringLiteral("%1 %2 x %3").arg(QLatin1String(name)).arg(gauge.width()).arg(gauge.height()).toLatin1();
    print(what.constData(), painted, "image fill", filled);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;
    std::printf("%d frames each\n", frames);

    for (bool steady : {false, true}) {
        benchPfd(frames, QSize(800, 600), steady);
        benchPfd(frames, QSize(1400, 900), steady);
    }

    AttitudeIndicator attitude;
    benchGauge(frames, "AttitudeIndicator", attitude, [&](int i) {
        attitude.setFlightDirectorActive(true);
        attitude.setPitch(8 * std::sin(i * 0.025));
        attitude.setBank(30 * std::sin(i * 0.02));
        attitude.setSlipSkid(0.5 * std::sin(i * 0.03));
        attitude.setFlightDirectorPitch(3 * std::sin(i * 0.01));
        attitude.setFlightDirectorBank(15 * std::sin(i * 0.015));
    });
    TapeGauge vertical(Qt::Vertical);
    vertical.resize(100, 300);
    vertical.setRange(0, 400);
    vertical.setShowReference(true);
    vertical.setReferenceValue(160);
    benchGauge(frames, "TapeGauge vertical", vertical, [&](int i) { vertical.setValue(150 + 40 * std::sin(i * 0.015)); });
    TapeGauge horizontal(Qt::Horizontal);
    horizontal.resize(300, 100);
    benchGauge(frames, "TapeGauge horizontal", horizontal,
               [&](int i) { horizontal.setValue(std::fmod(i * 0.7, 360)); });
    CircularGauge dial;
    dial.setRange(0, 400);
    dial.setLabel(QStringLiteral("IAS"));
    dial.addColorArc({0, 60, QColor(255, 255, 255)});
    dial.addColorArc({60, 250, QColor(0, 200, 0)});
    dial.addColorArc({250, 340, QColor(255, 200, 0)});
    dial.addVSpeedMarker({130, QColor(0, 200, 255), QStringLiteral("V1")});
    dial.addVSpeedMarker({140, QColor(0, 200, 255), QStringLiteral("VR")});
    benchGauge(frames, "CircularGauge", dial, [&](int i) { dial.setValue(200 + 150 * std::sin(i * 0.01)); });
    return 0;
}
