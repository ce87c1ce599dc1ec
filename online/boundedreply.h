#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace boundedreply {

// Everything an outside server sends is bounded: a declared Content-Length over `maxBytes` is
// refused before the body comes, the bytes buffered are counted for answers that declare none
// (or declare less), and one deadline runs from sending to the last byte, since Qt's transfer
// time-out restarts with every byte and a trickled body would otherwise never end. A refusal
// aborts the reply, so its handler sees the network error "Operation canceled" like any other.
// The body must be read only once the reply has finished.
void bound(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);

} // namespace boundedreply
