#pragma once

#include <QByteArray>
#include <QString>

// X-Plane data files and a whole X-Plane installation on disk, for the tests of the X-Plane
// import chain with and without a window.
namespace xplanefixture {

// An apt.dat holding one land airport (icao, named "<icao> Field") with runway 07/25 from
// lat/lon.
QByteArray aptFile(const QByteArray& icao, double lat, double lon);
// A SID or STAR line in X-Plane's CIFP layout (ARINC 424's fields in their order, every one
// written, blank-padded): sequence, procedure, runway or transition ("RW25C", "ALL", a fix), fix,
// leg type, first altitude ("04000", "FL120") and speed limit; no line break.
QByteArray cifpLine(const QByteArray& kind, int seq, const QByteArray& proc, const QByteArray& transition,
                    const QByteArray& fix, const QByteArray& legType = "TF", const QByteArray& altitude = "     ",
                    const QByteArray& speed = "   ");
// One CIFP procedure leg of procedure proc for runway 25 to fix (a TF leg), with its line break.
QByteArray cifpLeg(const QByteArray& kind, int seq, const QByteArray& proc, const QByteArray& fix);
// earth_nav.dat with the VOR/DME "FFM" and the NDB "ROD".
QByteArray navaidFile();

// An X-Plane installation below root:
//   default airports EDDF; default navaid "DEF", overridden by Custom Data/earth_nav.dat (FFM,
//   ROD); default fixes TOBAK and ANEKI; default airway UL607 TOBAK-FFM; Custom Data/CIFP/EDDF.dat
//   with the SID TOBAK1A (two legs);
//   Custom Scenery/scenery_packs.ini: "Disabled Pack" (EDFM, disabled), "Enabled Pack" (EDFE,
//   relative), outsidePack (EDFZ, an absolute path outside the installation), "Missing Pack".
void writeInstallation(const QString& root, const QString& outsidePack);

} // namespace xplanefixture
