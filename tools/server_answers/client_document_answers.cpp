/*
 * Builds the JSON item of one client document, deriving the object key from both ids: client "c1"
 * and document "d7" give "clients/c1/d7".
 */
#include "server_answers/client_document_answers.h"

namespace nurv::serving {

Json clientDocumentItem(const std::string& id, const std::string& clientId, const std::string& type,
                        const std::string& mimeType, std::int64_t revision) {
    return Json{{"id", id},
                {"client_id", clientId},
                {"type", type},
                {"mime_type", mimeType},
                {"object_key", "clients/" + clientId + "/" + id},
                {"revision", revision}};
}

}  // namespace nurv::serving
