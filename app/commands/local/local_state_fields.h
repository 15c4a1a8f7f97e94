#pragma once
// The field readers of the local state read. Every malformed field fails the
// read with "runtime_local_projection_malformed" and a message made of the
// field's label and a fixed ending; every identifier must be a canonical
// UUID ("runtime_read_client_id_invalid"); a stored JSON text must match its
// stored digest.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kLocalProjectionMalformed = "runtime_local_projection_malformed";
inline constexpr const char* kRuntimeReadClientIdInvalid = "runtime_read_client_id_invalid";

// Raises NurvV3ClientPilotMutationException(code, message).
[[noreturn]] void raiseLocalStateProblem(const std::string& code, const std::string& message);

// " must be a non-empty string."
const std::string& readLocalText(const Json& value, std::string_view label);
// " must be an integer."
std::int64_t readLocalInteger(const Json& value, std::string_view label);
// " must be a boolean."
bool readLocalBoolean(const Json& value, std::string_view label);
// " must be a string or null."; an empty text counts as nothing.
std::optional<std::string> readLocalOptionalText(const Json& value, std::string_view label);
// Null or absent as nothing, else " must be an integer.".
std::optional<std::int64_t> readLocalOptionalInteger(const Json& value, std::string_view label);
// " must be an object."
const Json& readLocalObject(const Json& value, std::string_view label);

// The member, or a null value when the object has none.
const Json& localMember(const Json& object, std::string_view key);

// A non-empty text that, trimmed and lower-cased, is a canonical UUID (the
// lower-cased form is returned); else "runtime_read_client_id_invalid".
std::string readLocalCanonicalUuid(const Json& value, std::string_view label);
bool isLocalCanonicalUuid(std::string_view text);

// The lower-case hex SHA-256 of the text equals the digest (compared
// lower-cased).
bool localDigestMatches(std::string_view text, std::string_view digest);

// Stored JSON text decoded; text that is no JSON raises a FormatError naming
// the label.
Json decodeLocalJson(const std::string& text, std::string_view label);

}  // namespace nurv
