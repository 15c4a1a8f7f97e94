#pragma once
// One document of a client as the organisation's server lists and answers
// it (list, upload, deletion), for the tests' fake server and the stand-in.

#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv::serving {

// {"id", "client_id", "type", "mime_type", "object_key", "revision"}.
Json clientDocumentItem(const std::string& id, const std::string& clientId, const std::string& type,
                        const std::string& mimeType, std::int64_t revision);

}  // namespace nurv::serving
