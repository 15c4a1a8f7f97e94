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
    std::string data_url;
    std::string photo_kind = "face";
    std::string status = "Pending";
    Instant created_at;
    std::optional<std::string> server_document_id;
    std::optional<std::string> server_owner_client_id;
};

}  // namespace nurv
