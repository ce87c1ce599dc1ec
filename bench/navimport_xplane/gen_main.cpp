// Writes the synthetic X-Plane data set into a folder: navimport_xplane_gen <folder> [airports]
#include "xplanedataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // Wrong usage exits with 2, a failed write with 1, so a script can tell them apart.
    if (args.size() < 2) {
        out << "usage: navimport_xplane_gen <folder> [airports]\n";
        return 2;
    }
    XPlaneDataSetSize size;
    // Zero, a negative number or a word that is not a number becomes one airport. Navaid rows draw
    // a random airport index, and a range of 0 would divide by zero.
    if (args.size() > 2)
        size.airports = qMax(1, args.at(2).toInt());
    XPlaneDataSetFiles files;
    QElapsedTimer timer;
    timer.start();
    if (!writeXPlaneDataSet(args.at(1), size, &files)) {
        out << "could not write the data set into " << args.at(1) << "\n";
        return 1;
    }
    out << "wrote " << files.aptLines << " apt.dat lines, " << files.bytes / (1024 * 1024) << " MiB in "
        << timer.elapsed() / 1000.0 << " s to " << args.at(1) << "\n";
    return 0;
}
