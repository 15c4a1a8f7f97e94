#pragma once
// The client card's server photos: when a client of the current backend is
// selected, its server documents are mirrored into the photo queue in the
// background, and the card shows the new ones once they are stored.

#include "cache/records/client_record.h"

#include <QCoroTask>

namespace nurv {

class ShellClientCards;

// Mirrors the client's server photos; the workspace's photo queue is read
// again when a mirror row the queue did not hold arrived while the shell is
// shown. Failures only reach the debug log.
QCoro::Task<void> mirrorClientServerPhotos(ShellClientCards* cards, ClientRecord client);

}  // namespace nurv
