#include "rentals/operations/pricing/inventory_category_document_fingerprint.h"

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

namespace nurv {

std::string inventoryCategoryDocumentFingerprint(const Json& value) {
    return sha256HexOfText(canonicalJsonText(value, CanonicalJsonRules::signedDocument));
}

}  // namespace nurv
