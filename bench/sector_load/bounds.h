#pragma once

#include <QString>

// The bounds of a sector load, each beside a baseline measured in the same run:
//  - one airspace of 2,000 "DC" lines, loaded, beside the same circles appended the way that
//    reserved the ring's exact new size before every circle;
//  - a 10 MB national-style OpenAir file: load time, and the memory the load takes beside the
//    memory of the points it stores;
//  - the same file loaded in the background: the longest the GUI thread's event loop waits,
//    beside the time a load on the GUI thread blocks it.
// Returns false when a load does not give what it should.
bool benchBounds(const QString& folder, int rounds);
