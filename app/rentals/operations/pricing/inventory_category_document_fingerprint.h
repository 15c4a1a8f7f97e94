#pragma once
// The digest of a category catalog document, a category list or a tariff:
// SHA-256 of the canonical JSON text of signed documents.

#include "cache/records/projections/tariff_definition.h"
#include "core/base/json.h"

#include <string>

namespace nurv {

// 64 lower-case hex digits.
std::string inventoryCategoryDocumentFingerprint(const Json& value);

// The digest of the tariff's document (its writer's JSON). The digests of
// the definitions digested last on this thread are kept: a definition that
// differs in any field is digested anew.
std::string tariffDefinitionFingerprint(const TariffDefinition& tariff);

}  // namespace nurv
