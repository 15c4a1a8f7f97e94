/*
 * Decodes one queue row into a photo record: required columns are checked first, then the columns
 * are read strictly, and last a missing server document id is derived from the local id. Any
 * failure leaves by exception, so a half-filled record is never returned.
 */
#include "cache/records/table_rows/client_photo_queue_row.h"

#include "cache/records/values/strict_row_values.h"
#include "core/base/text.h"

namespace nurv {

namespace {

bool isAbsent(const Json& row, const char* column) { return !row.contains(column) || row.at(column).is_null(); }

}  // namespace

ClientPhotoOutboxRow readClientPhotoOutboxRow(const Json& row) {
    // Checked up front because a strict reader may accept an absent column, which would let a row
    // without its identity or time through.
    for (const char* column : {"local_id", "client_id", "created_at"}) {
        if (isAbsent(row, column)) throw RowValueTypeError(std::string("Column ") + column + " is missing.");
    }
    ClientPhotoOutboxRow photo;
    photo.local_id = strictRowText(row, "local_id");
    photo.client_id = strictRowInteger(row, "client_id");
    photo.filename = strictRowText(row, "filename");
    photo.mime_type = strictRowText(row, "mime_type", "image/jpeg");
    photo.data_url = strictRowText(row, "data_url");
    photo.photo_kind = strictRowText(row, "photo_kind", "face");
    photo.status = strictRowText(row, "status", "Pending");
    const std::string created = strictRowText(row, "created_at");
    const std::optional<Instant> createdAt = Instant::parseIso8601(created);
    // The text is of the right kind here but does not parse as ISO-8601; it raises the same error
    // type as a wrong kind, so callers handle one exception.
    if (!createdAt) throw RowValueTypeError("Column created_at holds no readable time.");
    photo.created_at = *createdAt;
    photo.attempt_count = strictRowCount(row, "attempt_count", 0);
    photo.last_error = strictRowTextOrNull(row, "last_error");
    photo.server_photo_id = strictRowIntegerOrNull(row, "server_photo_id");
    photo.server_document_id = strictRowTextOrNull(row, "server_document_id");
    if (!photo.server_document_id && photo.local_id.rfind("srv:", 0) == 0) {
        // Drops the four characters of the prefix: "srv: 81 " gives "81", and a bare "srv:" leaves
        // the id unset.
        const std::string rest = trimText(photo.local_id.substr(4));
        if (!rest.empty()) photo.server_document_id = rest;
    }
    photo.server_owner_client_id = strictRowTextOrNull(row, "server_owner_client_id");
    return photo;
}

}  // namespace nurv
