#pragma once
// The stored data address of a queued client photo, read without loading
// an oversized value into memory.

#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class SqliteDatabase;

// The base64 length of 26214400 bytes plus 1024 characters of prefix.
inline constexpr std::int64_t kClientPhotoDataUrlMaxLength = 34953560;

// The row's own data address when it has one, else the stored one; none
// for no row or an empty value. PayloadTooLargeError for a stored value
// longer than the limit (it is never read).
std::optional<std::string> readClientPhotoDataUrl(SqliteDatabase& db, const ClientPhotoOutboxRow& row);

// The server document of a row: its document id, else the id of a mirror
// row ("srv:" + document id); empty for a queued photo.
std::string serverDocumentIdOf(const ClientPhotoOutboxRow& row);

}  // namespace nurv
