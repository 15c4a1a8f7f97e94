#pragma once
// The organisation's rental documents configuration as its server keeps it:
// GET api/rental-documents gives the stored document with the categories
// the server knows; PUT publishes a whole new configuration based on a
// revision, from super-administrators only.

#include "core/base/json.h"

#include <optional>
#include <string>

namespace nurv::serving {

// The configuration before the first publication: revision 1, no base
// text, no profiles and no category rules.
Json emptyRentalDocumentsDocument();

// The stored document as GET answers it, its "category_options" made of the
// given inventory category registry's categories (id and name).
Json rentalDocumentsAnswer(const Json& stored, const Json& inventoryCategories);

// The outcome of one PUT: the status and body to answer and, for an accepted
// publication, the document to keep from now on.
struct RentalDocumentsPutOutcome {
    int status = 200;
    Json answer;
    std::optional<Json> stored;
};

// Anyone but a super-administrator is refused with 403; a body without an
// integer "expected_revision", an operation id, a "profiles" and a
// "category_rules" list (or with a "base_template" that is not text) with
// 422 "rental_documents_invalid"; a publication based on another revision
// with 409 "rental_documents_revision_conflict". The last accepted
// operation sent again is answered as it was, nothing changed. An accepted
// one stores the sent text, profiles and rules at the next revision.
RentalDocumentsPutOutcome rentalDocumentsPutOutcome(const Json& stored, const Json& body, bool superAdministrator,
                                                    const std::string& lastOperationId);

}  // namespace nurv::serving
