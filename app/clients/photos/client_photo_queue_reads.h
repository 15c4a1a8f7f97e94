#pragma once
// Reads of one client's rows of the photo queue, from the table itself: a
// card shows every photo of its client, however many newer rows other
// clients have queued.

#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nurv {

class SqliteDatabase;

// Every row of a client, newest first, without their data URLs; row after
// row (a list paints one for each shown client), so the table and its later
// columns are made sure of once for each connection, not at every read.
class ClientPhotoOutboxReads {
public:
    std::vector<ClientPhotoOutboxRow> of(const std::shared_ptr<SqliteDatabase>& db, std::int64_t clientId);

private:
    std::weak_ptr<SqliteDatabase> tableMadeOn_;
};

}  // namespace nurv
