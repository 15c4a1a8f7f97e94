#pragma once
// Client photo queue records from rows of client_photo_outbox.

#include "core/base/json.h"
#include "core/records/client_photo_outbox_row.h"

namespace nurv {

// local_id (text), client_id (integer) and created_at (a readable time) are
// required; mime_type, photo_kind, status and attempt_count take their
// defaults when absent; a server document id comes from a local id that
// begins with "srv:" when the row carries none. A value of the wrong kind
// raises RowValueTypeError.
ClientPhotoOutboxRow readClientPhotoOutboxRow(const Json& row);

}  // namespace nurv
