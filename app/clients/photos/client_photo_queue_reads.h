#pragma once
// Reads of one client's rows of the photo queue, from the table itself: a
// card shows every photo of its client, however many newer rows other
// clients have queued.

#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
#include <vector>

namespace nurv {

class SqliteDatabase;

// Every row of the client, newest first, without their data URLs.
std::vector<ClientPhotoOutboxRow> listClientPhotoOutboxOf(SqliteDatabase& db, std::int64_t clientId);

}  // namespace nurv
