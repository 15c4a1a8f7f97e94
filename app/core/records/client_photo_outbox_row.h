#pragma once
// One row of the client photo queue, as the photo selection and sources
// read it.

#include "core/base/instant.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct ClientPhotoOutboxRow {
    std::string local_id;
    std::int64_t client_id = 0;  // the local client id
    std::string filename;
    std::string mime_type = "image/jpeg";
    std::string data_url;
    std::string photo_kind = "face";
    std::string status = "Pending";
    Instant created_at;
    std::int64_t attempt_count = 0;
    std::optional<std::string> last_error;
    std::optional<std::int64_t> server_photo_id;
    std::optional<std::string> server_document_id;
    std::optional<std::string> server_owner_client_id;
};

}  // namespace nurv
