#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Simulator scenery trees on disk, holding synthetic BGL files, for the scenery import tests and
// for the end-to-end run of "--import-bgl".
namespace sceneryfixture {

// An airport file: the airport (name "<ident> Intl", at lat/lon) with runways 17L/35R (with
// ILS "I<ident-first-two>") and 09/27, a tower, a TWR and an ATIS frequency, two parkings, a
// taxi network of three points and two paths, a SID "DEP1A" with a runway transition for 17L
// and an ILS approach to 35R.
QByteArray airportFile(const QString& ident, double lat, double lon);
// A navigation file: VOR "PUD", NDB "NK", an ILS "ISS", waypoints "ALPHA", "BRAVO", "CHARL"
// chained by the airway "A1" (ALPHA -> BRAVO -> CHARL) whose last leg goes on to the VOR PUD,
// and a TMA boundary of three points.
QByteArray navFile();
// A valid BGL file without sections.
QByteArray emptyFile();

// Writes bytes to path, creating folders; false when it could not.
bool writeFile(const QString& path, const QByteArray& bytes);

// MSFS 2020 below root:
//   LocalCache/UserCfg.opt naming root/Packages, LocalCache/Content.xml;
//   Packages/Official/OneStore/fs-base-nav (CORE: nav.bgl) and the same package under Steam
//     (airport STEM, never read);
//   Packages/Official/OneStore/scenery-zspd (SCENERY: ZSPD.BGL in capitals);
//   Packages/Community/community-zbaa (SCENERY: zbaa.bgl, a listed file that does not exist,
//     and broken.bgl that the reader rejects);
//   Packages/Community/aircraft-pkg (AIRCRAFT: airport PLNE), inactive-pkg (not active:
//     airport INAC), broken-manifest (manifest not JSON: airport BADM).
struct MsfsTree
{
    QString localCache;
    QString packages;
    QString brokenBgl; // the file the reader rejects
};
MsfsTree writeMsfsTree(const QString& root);

// Navigraph's two packages for MSFS in root/Packages/Community, beside the scenery of
// writeMsfsTree(root): the base package holds navFile() (VOR "PUD" ...), the second an empty file.
void writeNavigraphPackages(const QString& root);

// Prepar3D below root (the simulator folder):
//   Scenery.CFG: an active area "Scenery\Custom" (ZSSS), an inactive area "Scenery\Off" (OFFA),
//     an active area given as the absolute folder absoluteArea (ZSHC);
//   add-ons.cfg: package "Addons\Pkg1" (add-on.xml scenery component "data\scenery": ZSNJ;
//     its own scenery folder: ZSOF), a discovery path section, an inactive package (INAC);
//   Scenery/World/Scenery: nav.bgl.
struct P3dTree
{
    QString root;
    QString sceneryCfg;
    QString absoluteArea;
};
P3dTree writeP3dTree(const QString& root, const QString& absoluteArea);

} // namespace sceneryfixture
