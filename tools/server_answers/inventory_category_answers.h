#pragma once
// The organization's inventory category registry as its server keeps it:
// GET api/inventory-categories gives the stored document (with the
// per-category contract rules under "rental_document_runtime" when the
// server publishes them); PUT takes the whole new category list based on a
// revision, from administrators only. Shared by the tests' fake server and
// the stand-in server.

#include "core/base/json.h"

#include <optional>
#include <string>

namespace nurv::serving {

// The registry the server starts with: {"schema_version": 1, "revision",
// "categories"} and, when given, "rental_document_runtime".
Json inventoryCategoryRegistryDocument(std::int64_t revision, Json categories,
                                       std::optional<Json> rentalDocumentRuntime = std::nullopt);

// The outcome of one PUT: the status and body to answer and, for an
// accepted change, the document to keep from now on.
struct InventoryCategoryPutOutcome {
    int status = 200;
    Json answer;
    std::optional<Json> stored;
};

// A change based on another revision than the stored one is refused with
// 409 "inventory_category_revision_conflict"; a body without a revision, an
// operation id or a category list with 422 "inventory_categories_invalid";
// anyone but an administrator with 403. The request of the last accepted
// operation (`lastOperationId`) sent again is answered as it was, nothing
// changed. An accepted change stores the sent list at the next revision and
// echoes the operation id.
InventoryCategoryPutOutcome inventoryCategoryPutOutcome(const Json& stored, const Json& body, bool administrator,
                                                        const std::string& lastOperationId);

}  // namespace nurv::serving
