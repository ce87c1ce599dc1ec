#pragma once

#include <QString>

// Texts the instructor pages build from what agents report. Agents are other machines: their
// numbers may be anything a JSON number can hold, and their texts anything at all.
namespace agenttext {

// The value as a whole number, truncated toward zero, in decimal. Values beyond the range of
// int are clamped to it and NaN gives 0, so a wild report cannot overflow the conversion.
QString truncated(double value);

// The name an agent is listed under: its callsign, or the first eight characters of its id when
// it sent none.
QString agentName(const QString& callsign, const QString& agentId);

// A tool tip holding peer texts: rich-text escaped only when a peer text could be read as markup,
// so that an ordinary tool tip keeps its line breaks as they are.
QString toolTip(const QString& text, const QString& peerText1, const QString& peerText2);

} // namespace agenttext
