#pragma once

#include <QString>

// Writes a synthetic X-Plane data set of global size in the layouts the importers read: an
// airport file with runways, ramp starts, frequencies, taxi routing and the pavement, lighting
// and sign rows a real file carries; navaid, fix and airway files whose airway ends are among
// those navaids and fixes (with namesakes in other regions, as in real data); an airport
// metadata file and a CIFP folder for part of the airports. The same seed gives the same files.
struct XPlaneDataSetSize
{
    int airports = 35000;
    int navaids = 26000;
    int fixes = 120000;
    int airwaySegments = 70000;
    int cifpAirports = 6000;
    bool aptMeta = true;
    unsigned seed = 20240101;
};

struct XPlaneDataSetFiles
{
    QString aptDat;
    QString navDat;
    QString fixDat;
    QString awyDat;
    QString aptMetaDat; // empty when not written
    QString cifpFolder; // empty when not written
    qint64 aptLines = 0;
    qint64 bytes = 0;
};

// Writes the files into `folder` (created when missing); false when a file cannot be written.
bool writeXPlaneDataSet(const QString& folder, const XPlaneDataSetSize& size, XPlaneDataSetFiles* files);

// Fills `files` from a folder that an earlier writeXPlaneDataSet wrote; false when it holds no
// airport file.
bool findXPlaneDataSet(const QString& folder, XPlaneDataSetFiles* files);
