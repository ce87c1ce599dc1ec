// Start-up of the main window with a global-size navigation database, watched from inside the GUI
// thread's event loop: a 1 ms timer stamps every turn it gets, and the longest gaps between two
// stamps, from the window's first paint until two seconds after the navigation data are ready,
// are the stalls a user sees as a frozen window. Beside it, in the same run, the same window
// started without a database (the built-in demonstration set).
//
//   bench_startup_stall [--db <file>] [--runs N]
//     --db:   the database to start with (generated there with procedures when missing; a
//             temporary one otherwise, about 1.8 million rows)
//     --runs: windows started with the database, one after another (3)

#include "app/mainwindow.h"
#include "platform/appdir.h"
#include "platform/processlist.h"
#include "eventloopwait.h"
#include "globaldbarguments.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double stallMs = 50.0;
constexpr int settleMs = 2000;

// Notes the first paint of any widget of the window.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    double firstPaintMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && firstPaintMs < 0)
            firstPaintMs = double(m_clock.nsecsElapsed()) / 1e6;
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
};

struct Gap
{
    double atMs; // when the turn that ended it came
    double lengthMs;
};

struct Startup
{
    double windowMs = 0;     // the constructor and show() returned
    double firstPaintMs = 0; // the first paint event
    double readyMs = -1;     // navDataReady
    std::vector<Gap> gaps;   // after the first paint, longest first
};

// Without a database the window shows its built-in data before its constructor returns, so
// navDataReady cannot be heard; the window's showing stands for it then.
Startup watchStartup(bool withDatabase)
{
    Startup s;
    QElapsedTimer clock;
    clock.start();
    PaintWatch watch(clock);
    qApp->installEventFilter(&watch);
    auto window = std::make_unique<MainWindow>();
    // The run stays local: the update check of every start is not made.
    if (auto* firstCheck = window->findChild<QTimer*>(QStringLiteral("updateCheckTimer")))
        firstCheck->stop();
    QObject::connect(window.get(), &MainWindow::navDataReady,
                     [&s, &clock] { s.readyMs = double(clock.nsecsElapsed()) / 1e6; });
    window->show();
    s.windowMs = double(clock.nsecsElapsed()) / 1e6;
    if (!withDatabase)
        s.readyMs = s.windowMs;

    std::vector<double> stamps;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] { stamps.push_back(double(clock.nsecsElapsed()) / 1e6); });
    beat.start();
    // A window that never gets ready is reported by the caller (its ready time stays unset).
    (void)waitInEventLoop([&] { return s.readyMs >= 0 && clock.elapsed() > s.readyMs + settleMs; }, 60000);
    beat.stop();
    qApp->removeEventFilter(&watch);
    s.firstPaintMs = watch.firstPaintMs;

    for (size_t i = 1; i < stamps.size(); ++i) {
        if (stamps[i - 1] >= s.firstPaintMs)
            s.gaps.push_back({stamps[i], stamps[i] - stamps[i - 1]});
    }
    std::sort(s.gaps.begin(), s.gaps.end(), [](const Gap& a, const Gap& b) { return a.lengthMs > b.lengthMs; });
    return s;
}

void report(QTextStream& out, const char* what, const Startup& s)
{
    const auto stalls = std::count_if(s.gaps.begin(), s.gaps.end(), [](const Gap& g) { return g.lengthMs > stallMs; });
    out << what << ": window " << qRound(s.windowMs) << " ms, first paint " << qRound(s.firstPaintMs)
        << " ms, data ready " << qRound(s.readyMs) << " ms; longest gap "
        << QString::number(s.gaps.empty() ? 0.0 : s.gaps.front().lengthMs, 'f', 1) << " ms, " << stalls
        << " over " << stallMs << " ms";
    if (!s.gaps.empty()) {
        out << " (longest, ending at:";
        for (size_t i = 0; i < std::min<size_t>(4, s.gaps.size()); ++i)
            out << " " << QString::number(s.gaps[i].lengthMs, 'f', 1) << "@" << qRound(s.gaps[i].atMs);
        out << ")";
    }
    out << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    QTextStream out(stdout);
    const QStringList args = app.arguments();

    // The run reaches no simulator running on this machine: the watch for simulators starting
    // sees none, and each window's settings turn the start-up connect off.
    platform::setProcessListSource([] { return QStringList(); });

    QTemporaryDir dir;
    int runs = 3;
    const QString db = globalDatabaseFromArguments(args, dir, out, &runs);
    if (db.isEmpty())
        return 1;

    std::vector<double> longest;
    for (int run = -1; run < runs; ++run) {
        // Each window gets a fresh application folder: its settings name the database or none.
        QTemporaryDir appDir;
        platform::setApplicationDirectoryOverride(appDir.path());
        QDir::setCurrent(appDir.path());
        QFile ini(appDir.filePath(QStringLiteral("Tolmar.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        if (run >= 0)
            ini.write("autoConnect=false\nfetchMode=1\nnavDbPath=" + db.toUtf8() + "\n");
        else
            ini.write("autoConnect=false\nfetchMode=1\n");
        ini.close();
        const Startup s = watchStartup(run >= 0);
        if (s.readyMs < 0) {
            out << "the navigation data never became ready" << Qt::endl;
            return 1;
        }
        if (run < 0) {
            report(out, "without database (baseline)", s);
            continue;
        }
        report(out, qPrintable(QStringLiteral("with database, run %1").arg(run + 1)), s);
        longest.push_back(s.gaps.empty() ? 0.0 : s.gaps.front().lengthMs);
    }
    std::sort(longest.begin(), longest.end());
    out << "longest gap after the first paint, with database: min "
        << QString::number(longest.front(), 'f', 1) << " ms, median "
        << QString::number(longest[longest.size() / 2], 'f', 1) << " ms (goal <= " << stallMs << " ms)" << Qt::endl;
    platform::setApplicationDirectoryOverride(QString());
    return 0;
}
