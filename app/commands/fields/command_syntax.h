#pragma once
// Small strict readers shared by the command pipeline's contracts: contract
// names, entity types, dependency lists, UTC timestamp texts and the
// name-based identifiers derived from a command. Refusals are
// ContractFormatError with the label followed by a fixed suffix, except
// derivePilotNameBasedUuid, which raises NurvV3PilotDatabaseException.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Lower-case hex UUID with a version digit 1..5 and a variant digit 8, 9, a
// or b.
bool isCanonicalUuidText(std::string_view text);

// At most 80 characters matching ^[a-z][a-z0-9_]*$, else
// "entity_type has invalid syntax".
void requireEntityTypeSyntax(std::string_view entityType);

// Dot-separated lower-case segments ending in "v" and a number without a
// leading zero; else label + " has invalid contract syntax".
void requireContractSyntax(std::string_view contract, std::string_view label);

// A JSON array of texts, then readUuidList.
std::vector<std::string> readDependencyArray(const Json& value, std::string_view label);
// Lower-case UUIDs, pairwise distinct, in the given order.
std::vector<std::string> readUuidList(const std::vector<std::string>& values, std::string_view label);
// readUuidList under "dependencies", at most 128 and never the command's own
// operation id.
std::vector<std::string> readEnvelopeDependencies(const std::vector<std::string>& values, std::string_view operationId);

// A text ending in "Z" or "+00:00" that reads as "YYYY-MM-DDTHH:MM:SS" with
// an optional fraction of 1..6 digits; returns the instant flagged UTC.
Instant readIsoUtcTimestampField(const Json& value, std::string_view label);

// The version-5 UUID of a namespace (trimmed, lower-cased, and then a
// canonical UUID) and a name; a bad namespace raises the coded problem
// "uuid_invalid".
std::string derivePilotNameBasedUuid(std::string_view namespaceUuid, std::string_view name);

}  // namespace nurv
