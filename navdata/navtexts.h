#pragma once

#include <QString>

struct RunwayRecord;

// How navigation values are written wherever the program shows them, so that the map, its card,
// the search list and the dialogs agree on units and hemispheres.
namespace navtexts {

// A navaid's frequency with its unit: whole kHz for NDBs, MHz with two decimals for the others.
// A VHF value of 1000 or more can only be X-Plane's 10 kHz units, as databases imported before
// the import converted them still hold; it is shown in MHz all the same.
QString frequencyText(const QString& type, double frequency);
// The VHF value in MHz, whichever of the two units the database holds it in.
double vhfMegahertz(double frequency);

// "31.1434°N" / "122.3014°W": the letter carries the sign.
QString latitudeText(double lat);
QString longitudeText(double lon);
// "47.4350°N, 122.3090°W"
QString positionText(double lat, double lon);

// Runway lengths are feet in every source; they are shown in metres ("3989 m").
QString runwayLengthText(int feet);
// X-Plane's rows carry a numeric surface code and their width in metres; every other source
// stores a surface name and feet.
QString runwayWidthText(const RunwayRecord& runway);
// The width in whole feet, for views that give every runway figure in feet.
int runwayWidthFeet(const RunwayRecord& runway);
// The surface as its name in the user's language; an unknown stored text is shown as it is.
QString runwaySurfaceText(const QString& stored);

} // namespace navtexts
