/*
 * Builds scenery files in memory with bglwriter and lays them out in the folder trees of the two
 * simulators. airportFile() and navFile() supply the bytes; the tree writers add the configuration
 * files, manifests and listings around them. Mixed in are inactive, damaged and unlisted entries,
 * most of them with an airport ident of their own, so a test can tell from the idents which files
 * were read. The tree writers do not report a failed write.
 */
#include "support/sceneryfixture.h"

#include "support/bglwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace bglwriter;

namespace sceneryfixture {

namespace {

QByteArray json(const char* text)
{
    return QByteArray(text);
}

QByteArray manifest(const char* contentType)
{
    return QByteArray("{\"title\": \"fixture\", \"content_type\": \"") + contentType + "\"}";
}

QByteArray layout(const QStringList& paths)
{
    // Paths go into the JSON unescaped, so they must not hold quotes or backslashes. Size and date
    // are the same fixed values for each entry, whatever the file holds.
    QByteArray out = "{\"content\": [";
    for (int i = 0; i < paths.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "{\"path\": \"" + paths.at(i).toUtf8() + "\", \"size\": 1, \"date\": 0}";
    }
    return out + "]}";
}

// A package folder with its manifest, layout and the given files (path below the package, bytes).
void writePackage(const QString& folder, const QByteArray& manifestJson, const QStringList& listed,
                  const QList<QPair<QString, QByteArray>>& files)
{
    writeFile(folder + QStringLiteral("/manifest.json"), manifestJson);
    // The listing is given apart from the files written, so a package can name a file that is not
    // on disk.
    writeFile(folder + QStringLiteral("/layout.json"), layout(listed));
    for (const auto& f : files)
        writeFile(folder + QLatin1Char('/') + f.first, f.second);
}

} // namespace

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created, and existing ones are no error, so callers can write
    // files in any order.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // A partial write counts as failure; empty bytes succeed and leave an empty file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One airport with something of each kind: two runways, an ILS, frequencies, parkings, taxiways, a
// departure and an approach. Positions are offsets from the given point, so airports at different
// places have the same layout.
QByteArray airportFile(const QString& ident, double lat, double lon)
{
    Airport a;
    a.ident = ident;
    a.lat = lat;
    a.lon = lon;
    a.elevationMm = 4000;
    a.subrecords << airportName(ident + QStringLiteral(" Intl"));

    Runway main;
    main.surface = 1;
    // Runway 17L/35R: heading 170 gives 17 and the opposite 350 gives 35. The designators differ
    // because left from one end is right from the other.
    main.primaryNumber = 17;
    main.primaryDesignator = 1;
    main.secondaryNumber = 35;
    main.secondaryDesignator = 2;
    main.lat = lat;
    main.lon = lon;
    main.lengthM = 3000.0f;
    main.widthM = 45.0f;
    main.heading = 170.0f;
    Ils ils;
    // ZSPD gives ident "IZS" and region "ZS". Airports that share their first two letters, such as
    // ZSPD and ZSSS, therefore share the ILS ident as well.
    ils.ident = QStringLiteral("I") + ident.left(2);
    ils.region = ident.left(2);
    ils.lat = lat + 0.01;
    ils.lon = lon;
    ils.frequencyHz = 110300000u;
    ils.range = 27.0f;
    // The ILS belongs to the runway, not to the airport, and has to be added before the runway is
    // written into the airport below.
    main.subrecords << runwayIls(ils);
    Runway cross;
    cross.surface = 2;
    cross.primaryNumber = 9;
    cross.secondaryNumber = 27;
    cross.lat = lat;
    cross.lon = lon;
    cross.lengthM = 2000.0f;
    cross.widthM = 30.0f;
    cross.heading = 90.0f;
    a.subrecords << runway(main) << runway(cross);

    a.subrecords << tower(lat, lon, 30000);
    a.subrecords << comFrequency(106, 118700, QStringLiteral("TOWER")) << comFrequency(100, 127850, QStringLiteral("ATIS"));

    Parking gate;
    gate.nameCode = 0;
    gate.type = 4;
    gate.number = 1;
    gate.heading = 90.0f;
    gate.lat = lat + 0.002;
    gate.lon = lon + 0.002;
    // Copies the gate, so heading, longitude and name code stay equal; the latitude puts it 0.001
    // degrees further north.
    Parking ramp = gate;
    ramp.type = 1;
    ramp.number = 2;
    ramp.lat = lat + 0.003;
    a.subrecords << parkings({gate, ramp});

    // Three points on one meridian, 0.001 degrees of latitude (about 111 m) apart.
    a.subrecords << taxiPoints({{1, lat, lon + 0.001}, {1, lat + 0.001, lon + 0.001}, {2, lat + 0.002, lon + 0.001}});
    a.subrecords << taxiNames({QStringLiteral("A"), QStringLiteral("B")});
    a.subrecords << taxiPaths({{0, 1, 1, 0, 20.0f}, {1, 2, 3, 1, 20.0f}});

    // ALPHA, BRAVO and CHARL are also waypoints in navFile(), so these legs have fixes to match
    // when both files are read. Only ALPHA's leg is given a region here.
    Leg first = leg(QStringLiteral("ALPHA"), 14);
    first.fixRegion = QStringLiteral("ZS");
    Leg second = leg(QStringLiteral("BRAVO"), 17);
    second.altitude1 = 5000.0f;
    // The departure has a common part of two legs and a separate one-leg transition for runway
    // 17L, the first end of the main runway.
    a.subrecords << sidStar(true, QStringLiteral("DEP1A"),
                            {commonRoute({first, second}), runwayTransition(17, 1, legRecord({leg(QStringLiteral("RW17L"), 3)}))});

    Approach app;
    app.suffix = 'Z';
    // The approach leads to 35R, the other end of the runway that the departure uses.
    app.runwayNumber = 35;
    app.designator = 2;
    app.type = 4;
    // Set by hand: it has to match the number of legs nested below.
    app.legCount = 2;
    Leg faf = leg(QStringLiteral("FF35R"), 3);
    faf.altitude1 = 2000.0f;
    app.nested << approachLegs(0x002D, {leg(QStringLiteral("CHARL"), 14), faf});
    a.subrecords << approach(app);

    FileBuilder f;
    // The airport is turned into a record only here, after all its subrecords were added.
    f.addSubsection(f.addSection(BglAirportSection), {airport(a)});
    return f.build();
}

// Navigation data without airports: a VOR, an ILS, an NDB, three waypoints joined by an airway,
// and a boundary. The same bytes serve both simulators' trees.
QByteArray navFile()
{
    FileBuilder f;
    VorIls vor;
    vor.type = 1;
    vor.lat = 31.1;
    vor.lon = 121.8;
    vor.frequencyHz = 114600000u;
    vor.range = 240000.0f;
    vor.ident = QStringLiteral("PUD");
    vor.region = QStringLiteral("ZS");
    // Starts as a copy of the VOR, so range and region carry over; type, ident, frequency and
    // position are replaced.
    VorIls ils = vor;
    ils.type = 3;
    ils.ident = QStringLiteral("ISS");
    ils.frequencyHz = 109500000u;
    ils.lat = 31.2;
    ils.lon = 121.3;
    f.addSubsection(f.addSection(BglVorIlsSection), {vorIls(vor), vorIls(ils)});

    Ndb ndb;
    ndb.frequency = 350000u;
    ndb.lat = 32.0;
    ndb.lon = 118.8;
    ndb.range = 50000.0f;
    ndb.ident = QStringLiteral("NK");
    ndb.region = QStringLiteral("ZS");
    // The local variable hides the function of the same name, hence the namespace.
    f.addSubsection(f.addSection(BglNdbSection), {bglwriter::ndb(ndb)});

    // Builds a waypoint with a single entry for airway A1, naming its neighbours on both sides; an
    // empty ident marks an end of the airway.
    const auto point = [](const QString& ident, double lat, double lon, const QString& next, const QString& prev) {
        Waypoint w;
        w.type = 1;
        w.ident = ident;
        w.region = QStringLiteral("ZS");
        w.lat = lat;
        w.lon = lon;
        RouteEntry e;
        e.routeType = 2;
        e.name = QStringLiteral("A1");
        e.nextIdent = next;
        e.prevIdent = prev;
        w.routes << e;
        return waypoint(w);
    };
    // The airway runs ALPHA, BRAVO, CHARL, PUD. The links between waypoints are named from both
    // ends. PUD is the VOR above and has no entry of its own, so the last link is known only from
    // CHARL.
    f.addSubsection(f.addSection(BglWaypointSection),
                    {point(QStringLiteral("ALPHA"), 30.0, 120.0, QStringLiteral("BRAVO"), QString()),
                     point(QStringLiteral("BRAVO"), 30.5, 120.5, QStringLiteral("CHARL"), QStringLiteral("ALPHA")),
                     point(QStringLiteral("CHARL"), 31.0, 121.0, QStringLiteral("PUD"), QStringLiteral("BRAVO"))});

    f.addSubsection(f.addSection(BglBoundarySection),
                    {boundary(0x0020, 9, 0, 3048000, {boundaryPoints({{1, 31.25, 121.5}, {2, 31.2, 121.9}, {2, 31.3, 121.8}})})});
    return f.build();
}

QByteArray emptyFile()
{
    // Comes from the same builder but has no sections, unlike broken.bgl below, which is just 100
    // equal bytes.
    return FileBuilder().build();
}

// The configuration lies in LocalCache and the packages elsewhere, so a reader has to follow the
// path in UserCfg.opt to find them.
MsfsTree writeMsfsTree(const QString& root)
{
    MsfsTree tree;
    tree.localCache = root + QStringLiteral("/LocalCache");
    tree.packages = root + QStringLiteral("/Packages");
    const QString oneStore = tree.packages + QStringLiteral("/Official/OneStore");
    const QString steam = tree.packages + QStringLiteral("/Official/Steam");
    const QString community = tree.packages + QStringLiteral("/Community");

    writeFile(tree.localCache + QStringLiteral("/UserCfg.opt"),
              "Version 1\n  InstalledPackagesPath \"" + tree.packages.toUtf8() + "\"\n");
    // All six names listed here exist as packages below; only inactive-pkg is switched off.
    writeFile(tree.localCache + QStringLiteral("/Content.xml"),
              "<?xml version=\"1.0\"?>\n<Content>\n"
              "  <Package name=\"fs-base-nav\" active=\"true\"/>\n"
              "  <Package name=\"scenery-zspd\" active=\"true\"/>\n"
              "  <Package name=\"community-zbaa\" active=\"true\"/>\n"
              "  <Package name=\"aircraft-pkg\" active=\"true\"/>\n"
              "  <Package name=\"inactive-pkg\" active=\"false\"/>\n"
              "  <Package name=\"broken-manifest\" active=\"true\"/>\n"
              "</Content>\n");

    writePackage(oneStore + QStringLiteral("/fs-base-nav"), manifest("CORE"), {QStringLiteral("scenery/world/nav.bgl")},
                 {{QStringLiteral("scenery/world/nav.bgl"), navFile()}});
    // The same package name as under OneStore but with other content: the airport STEM turns up
    // only if the Steam copy was read.
    writePackage(steam + QStringLiteral("/fs-base-nav"), manifest("CORE"), {QStringLiteral("scenery/steam.bgl")},
                 {{QStringLiteral("scenery/steam.bgl"), airportFile(QStringLiteral("STEM"), 10, 10)}});
    // The upper-case extension tests that file names are matched without regard to case, and the
    // texture is a listed file that is no BGL.
    writePackage(oneStore + QStringLiteral("/scenery-zspd"), manifest("SCENERY"),
                 {QStringLiteral("scenery/ZSPD.BGL"), QStringLiteral("scenery/texture.dds")},
                 {{QStringLiteral("scenery/ZSPD.BGL"), airportFile(QStringLiteral("ZSPD"), 31.14, 121.8)},
                  {QStringLiteral("scenery/texture.dds"), "not a bgl"}});
    // Handed back in the tree so that tests can name the damaged file; it must stay equal to the
    // path written by the package below.
    tree.brokenBgl = community + QStringLiteral("/community-zbaa/scenery/broken.bgl");
    // Three cases in one listing: a readable airport, a file that is listed but never written, and
    // one whose bytes are no BGL.
    writePackage(community + QStringLiteral("/community-zbaa"), manifest("SCENERY"),
                 {QStringLiteral("scenery/zbaa.bgl"), QStringLiteral("scenery/missing.bgl"),
                  QStringLiteral("scenery/broken.bgl")},
                 {{QStringLiteral("scenery/zbaa.bgl"), airportFile(QStringLiteral("ZBAA"), 40.08, 116.58)},
                  {QStringLiteral("scenery/broken.bgl"), QByteArray(100, 'x')}});
    // Active and with a readable airport inside, so only the content type tells it apart from a
    // scenery package.
    writePackage(community + QStringLiteral("/aircraft-pkg"), manifest("AIRCRAFT"), {QStringLiteral("plane.bgl")},
                 {{QStringLiteral("plane.bgl"), airportFile(QStringLiteral("PLNE"), 1, 1)}});
    writePackage(community + QStringLiteral("/inactive-pkg"), manifest("SCENERY"), {QStringLiteral("inac.bgl")},
                 {{QStringLiteral("inac.bgl"), airportFile(QStringLiteral("INAC"), 2, 2)}});
    // The manifest lacks its closing brace: the content type can be seen in the text, but it does
    // not parse as JSON.
    writePackage(community + QStringLiteral("/broken-manifest"), json("{\"content_type\": \"SCENERY\""),
                 {QStringLiteral("badm.bgl")}, {{QStringLiteral("badm.bgl"), airportFile(QStringLiteral("BADM"), 3, 3)}});
    return tree;
}

// Areas come from Scenery.CFG and add-ons from add-ons.cfg, each with active and inactive entries.
// absoluteArea may lie outside root, since it is written into the configuration as it stands.
P3dTree writeP3dTree(const QString& root, const QString& absoluteArea)
{
    P3dTree tree;
    tree.root = root;
    tree.sceneryCfg = root + QStringLiteral("/Scenery.CFG");
    tree.absoluteArea = absoluteArea;

    // The entries differ on purpose in form: relative and absolute folders, "TRUE" and "true", and
    // the third area has no Layer line. This file uses CR LF line ends, while add-ons.cfg has
    // plain LF.
    writeFile(tree.sceneryCfg,
              "[General]\r\nTitle=Prepar3D Scenery\r\n\r\n"
              "[Area.001]\r\nTitle=Custom\r\nLocal=Scenery\\Custom\r\nLayer=1\r\nActive=TRUE\r\n\r\n"
              "[Area.002]\r\nTitle=Off\r\nLocal=Scenery\\Off\r\nLayer=2\r\nActive=FALSE\r\n\r\n"
              "[Area.003]\r\nTitle=Elsewhere\r\nLocal=" + absoluteArea.toUtf8() + "\r\nActive=true\r\n");
    // Each area's files sit in a "scenery" folder below the one that its Local line names.
    writeFile(root + QStringLiteral("/Scenery/Custom/scenery/custom.bgl"), airportFile(QStringLiteral("ZSSS"), 31.19, 121.33));
    writeFile(root + QStringLiteral("/Scenery/Off/scenery/off.bgl"), airportFile(QStringLiteral("OFFA"), 4, 4));
    writeFile(absoluteArea + QStringLiteral("/scenery/hc.bgl"), airportFile(QStringLiteral("ZSHC"), 30.22, 120.43));

    // Pkg1 can be reached twice, by its own entry and through the discovery path "Addons". The
    // inactive package lies below that path too, so its ACTIVE=false has to be weighed against
    // being discovered.
    writeFile(root + QStringLiteral("/add-ons.cfg"),
              "[Package.0]\nPATH=Addons\\Pkg1\nTITLE=One\nACTIVE=true\nREQUIRED=false\n\n"
              "[DiscoveryPath.0]\nPATH=Addons\nACTIVE=true\n\n"
              "[Package.1]\nPATH=Addons\\Inactive\nACTIVE=false\n");
    // Two components: the Scenery one leads to nj.bgl and the Effects one to fx.bgl. Both files
    // hold a readable airport, so EFCT shows up if the category is ignored.
    writeFile(root + QStringLiteral("/Addons/Pkg1/add-on.xml"),
              "<?xml version=\"1.0\"?>\n<SimBase.Document Type=\"AddOnXml\" version=\"4,0\">\n"
              "  <AddOn.Name>Pkg1</AddOn.Name>\n"
              "  <AddOn.Component>\n    <Category>Scenery</Category>\n    <Path>data\\scenery</Path>\n"
              "  </AddOn.Component>\n"
              "  <AddOn.Component>\n    <Category>Effects</Category>\n    <Path>effects</Path>\n"
              "  </AddOn.Component>\n</SimBase.Document>\n");
    writeFile(root + QStringLiteral("/Addons/Pkg1/data/scenery/nj.bgl"), airportFile(QStringLiteral("ZSNJ"), 31.74, 118.86));
    // Not covered by either component in add-on.xml; it lies in the package's plain "scenery"
    // folder.
    writeFile(root + QStringLiteral("/Addons/Pkg1/scenery/of.bgl"), airportFile(QStringLiteral("ZSOF"), 31.78, 117.3));
    writeFile(root + QStringLiteral("/Addons/Pkg1/effects/fx.bgl"), airportFile(QStringLiteral("EFCT"), 5, 5));
    writeFile(root + QStringLiteral("/Addons/Inactive/scenery/in.bgl"), airportFile(QStringLiteral("INAC"), 6, 6));

    // None of the areas in Scenery.CFG names this folder.
    writeFile(root + QStringLiteral("/Scenery/World/Scenery/nav.bgl"), navFile());
    return tree;
}

void writeNavigraphPackages(const QString& root)
{
    // The same place that writeMsfsTree() uses, so with the same root these packages join that
    // tree. They have no manifest or layout and are not listed in Content.xml; one holds
    // navigation data and the other a file without sections.
    const QString community = root + QStringLiteral("/Packages/Community");
    writeFile(community + QStringLiteral("/navigraph-navdata-base/scenery/0101/nav.bgl"), navFile());
    writeFile(community + QStringLiteral("/navigraph-navdata/scenery/0101/empty.bgl"), emptyFile());
}

} // namespace sceneryfixture
