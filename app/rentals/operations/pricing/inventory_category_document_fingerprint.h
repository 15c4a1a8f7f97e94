#pragma once
// The digest of a category catalog document, a category list or a tariff:
// SHA-256 of the canonical JSON text of signed documents.

#include "core/base/json.h"

#include <string>

namespace nurv {

// 64 lower-case hex digits.
std::string inventoryCategoryDocumentFingerprint(const Json& value);

}  // namespace nurv
