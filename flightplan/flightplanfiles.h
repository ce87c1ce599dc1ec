#pragma once

#include "flightplan/flightplan.h"

#include <QByteArray>
#include <QStringView>

class QXmlStreamReader;

// The two plan file formats as text, without any file access: the program's own small PLN dialect
// in XML and X-Plane's FMS text in version 3. Numbers are always written with a "." whatever the
// locale. The readers fill `plan` (already cleared by the caller) with what they find; the first
// waypoint becomes the origin and the last the destination.
namespace flightplanfiles {

// Empty when the plan holds text that XML cannot carry (control characters).
QByteArray writePln(const FlightPlan& plan);
// False when the XML reader reports an error (a cut-off, malformed or non-XML document); what was
// read up to the error is still in `plan`.
bool readPln(const QByteArray& bytes, FlightPlan* plan);

// Blanks and control characters in an ident become "_" and an empty ident is "_", so that every
// entry reads back as one entry.
QByteArray writeFms(const FlightPlan& plan);
void readFms(const QByteArray& bytes, FlightPlan* plan);

// "N31.143400" style: the hemisphere letter is dropped (and S or W negates) only when the part
// begins with one of the two letters given; otherwise the whole part is a signed number.
double coordinateFromPart(QStringView part, QChar positive, QChar negative);
// A decimal number; 0 for text that is not one, "nan" and "inf" included.
double numberOrZero(QStringView text);
// A number truncated toward zero; 0 when it is not a number or no int can hold it.
int wholeNumberOrZero(QStringView text);
int truncatedOrZero(double value);
// Steps to the token after the current one and gives its text; empty when it is not character data
// (a child element, a comment, the end tag).
QString nextText(QXmlStreamReader& xml);

} // namespace flightplanfiles
