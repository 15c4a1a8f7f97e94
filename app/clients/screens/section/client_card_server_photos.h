#pragma once
// The client card's server photos: when a client of the current backend is
// selected, its server documents are mirrored into the photo queue in the
// background, and the card shows the new ones once they are stored. The
// new-rental form's rows of a chosen client come from here too.

#include "cache/records/client_record.h"
#include "core/records/client_photo_outbox_row.h"

#include <QCoroTask>

#include <vector>

namespace nurv {

class ShellClientCards;

// Mirrors the client's server photos; the workspace's photo queue is read
// again when a mirror row the queue did not hold arrived while the shell is
// shown. Failures only reach the debug log.
QCoro::Task<void> mirrorClientServerPhotos(ShellClientCards* cards, ClientRecord client);

// The client's own rows of the photo queue; on the current backend merged
// by `local_id` with its server photos (at most 15 s; the server's rows
// win), the merge published into the workspace's queue when the server gave
// any. A failure is logged ("rental_client_photo:load_error") and gives the
// queue's rows.
QCoro::Task<std::vector<ClientPhotoOutboxRow>> loadClientPhotoRows(ShellClientCards* cards, ClientRecord client);

}  // namespace nurv
