/*
 * Builds the text of small X-Plane data files and lays them out on disk as an installation. The
 * builders only return bytes; writeInstallation() combines them with fixed rows and does the
 * writing. The files refer to each other by identifier, so renaming a fix or navaid in one means
 * changing the others too.
 */
#include "support/xplanefixture.h"

#include "support/testenv.h"

namespace xplanefixture {

namespace {

// Fixed notation with eight decimals keeps exponents out of the row: 50.03 becomes "50.03000000".
// The row opens with a QByteArray so that + joins text instead of adding to a pointer.
QByteArray runwayRow(const char* id1, double lat1, double lon1, const char* id2, double lat2, double lon2)
{
    return QByteArray("100 45.00 1 0 0.25 1 2 1 ") + id1 + ' ' + QByteArray::number(lat1, 'f', 8) + ' '
        + QByteArray::number(lon1, 'f', 8) + " 0 0 2 0 0 1 " + id2 + ' ' + QByteArray::number(lat2, 'f', 8)
        + ' ' + QByteArray::number(lon2, 'f', 8) + " 0 0 2 0 0 1";
}

} // namespace

QByteArray aptFile(const QByteArray& icao, double lat, double lon)
{
    return "I\n1100 Version - data cycle 2401\n\n1 364 1 0 " + icao + " " + icao + " Field\n"
        + runwayRow("07", lat, lon, "25", lat + 0.01, lon + 0.05) + "\n99\n";
}

QByteArray cifpLine(const QByteArray& kind, int seq, const QByteArray& proc, const QByteArray& transition,
                    const QByteArray& fix, const QByteArray& legType, const QByteArray& altitude,
                    const QByteArray& speed)
{
    // The sequence is padded to three digits, 10 becoming "010". The other arguments go in as
    // given, so the caller pads altitude and speed to the widths of their defaults, five and three
    // characters.
    return kind + ":" + QByteArray::number(seq).rightJustified(3, '0') + ",5," + proc + "," + transition + ","
        + fix + ",ED,E,A,E   , ,   ," + legType + ", , , , , ,      ,    ,    ,    ,    , ," + altitude
        + ",     ,     , ," + speed + ",    ,   , , , , , , , , ;";
}

QByteArray cifpLeg(const QByteArray& kind, int seq, const QByteArray& proc, const QByteArray& fix)
{
    return cifpLine(kind, seq, proc, "RW25", fix) + '\n';
}

QByteArray navaidFile()
{
    return "I\n1150 Version\n3 50.05 8.64 300 11490 130 1.0 FFM ENRT ED FRANKFURT VOR/DME\n"
           "2 50.10 8.40 300 415 50 0.0 ROD ENRT ED RODEN NDB\n99\n";
}

void writeInstallation(const QString& root, const QString& outsidePack)
{
    // Each apt.dat written below has its own airport code, so the codes an import yields show
    // which files it read.
    TestEnv::writeFile(root + "/Resources/default scenery/default apt dat/Earth nav data/apt.dat",
                       aptFile("EDDF", 50.03, 8.53));
    TestEnv::writeFile(root + "/Resources/default data/earth_nav.dat",
                       "I\n1150 Version\n3 50.05 8.64 300 11490 130 1.0 DEF ENRT ED DEFAULT VOR/DME\n99\n");
    // FFM stands only in this file and DEF only in the default one, which tells the two sources
    // apart.
    TestEnv::writeFile(root + "/Custom Data/earth_nav.dat", navaidFile());
    TestEnv::writeFile(root + "/Resources/default data/earth_fix.dat",
                       "I\n1101 Version\n50.20 8.70 TOBAK\n50.30 8.90 ANEKI\n99\n");
    // The airway joins a fix from the default data to a navaid from Custom Data, so resolving both
    // ends takes both folders.
    TestEnv::writeFile(root + "/Resources/default data/earth_awy.dat",
                       "I\n1100 Version\n\nTOBAK ED 11 FFM ED 3 N 2 180 460 UL607\n99\n");
    // Each leg brings its own line break, so the legs can simply be joined.
    TestEnv::writeFile(root + "/Custom Data/CIFP/EDDF.dat",
                       cifpLeg("SID", 10, "TOBAK1A", "FFM") + cifpLeg("SID", 20, "TOBAK1A", "TOBAK"));
    TestEnv::writeFile(root + "/Custom Scenery/Enabled Pack/Earth nav data/apt.dat", aptFile("EDFE", 49.96, 8.64));
    TestEnv::writeFile(root + "/Custom Scenery/Disabled Pack/Earth nav data/apt.dat", aptFile("EDFM", 49.47, 8.51));
    // Written to the caller's folder, not below root; only the entry in scenery_packs.ini ties it
    // to the installation.
    TestEnv::writeFile(outsidePack + "/Earth nav data/apt.dat", aptFile("EDFZ", 49.95, 7.26));
    // Missing Pack is listed but its folder is never created. A slash is added to outsidePack, so
    // pass it without one.
    TestEnv::writeFile(root + "/Custom Scenery/scenery_packs.ini",
                       "I\n1000 Version\nSCENERY\n\n"
                       "SCENERY_PACK_DISABLED Custom Scenery/Disabled Pack/\n"
                       "SCENERY_PACK Custom Scenery/Enabled Pack/\n"
                       "SCENERY_PACK " + outsidePack.toUtf8() + "/\n"
                       "SCENERY_PACK Custom Scenery/Missing Pack/\n");
}

} // namespace xplanefixture
