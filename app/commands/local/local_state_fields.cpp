/*
 * Turns loosely typed JSON from the local projection into checked C++ values, raising a coded
 * problem that names the field when the type is wrong. Callers usually fetch a field with
 * localMember and pass it to a reader; an absent key arrives as null, which the optional readers
 * accept and the required ones reject.
 */
#include "commands/local/local_state_fields.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_readers.h"

#include <algorithm>
#include <cctype>

namespace nurv {

namespace {

[[noreturn]] void localFieldMalformed(std::string_view label, const char* ending) {
    raiseLocalStateProblem(kLocalProjectionMalformed, std::string(label) + ending);
}

// Text of nothing but whitespace gives an empty string. The cast to unsigned char matters because
// std::tolower is undefined for negative char values.
std::string localLowerTrimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    std::string out(text.substr(first, last - first + 1));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

void raiseLocalStateProblem(const std::string& code, const std::string& message) {
    throw NurvV3ClientPilotMutationException(code, message);
}

// The reference points into the given value, which must outlive it. Whitespace alone passes as
// non-empty.
const std::string& readLocalText(const Json& value, std::string_view label) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        localFieldMalformed(label, " must be a non-empty string.");
    return value.get_ref<const std::string&>();
}

std::int64_t readLocalInteger(const Json& value, std::string_view label) {
    // Tested before the conversion, which would wrap: 9223372036854775808 is one above INT64_MAX
    // and would come out negative. A float such as 3.0 is refused by the next check.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        localFieldMalformed(label, " must be an integer.");
    if (!value.is_number_integer()) localFieldMalformed(label, " must be an integer.");
    return value.get<std::int64_t>();
}

bool readLocalBoolean(const Json& value, std::string_view label) {
    if (!value.is_boolean()) localFieldMalformed(label, " must be a boolean.");
    return value.get<bool>();
}

std::optional<std::string> readLocalOptionalText(const Json& value, std::string_view label) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) localFieldMalformed(label, " must be a string or null.");
    const std::string& text = value.get_ref<const std::string&>();
    // An empty string counts as absent, just like null.
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::int64_t> readLocalOptionalInteger(const Json& value, std::string_view label) {
    if (value.is_null()) return std::nullopt;
    return readLocalInteger(value, label);
}

const Json& readLocalObject(const Json& value, std::string_view label) {
    if (!value.is_object()) localFieldMalformed(label, " must be an object.");
    return value;
}

const Json& localMember(const Json& object, std::string_view key) {
    // Static, so the returned reference stays valid when the key is missing or the value is no
    // object.
    static const Json none;
    if (!object.is_object()) return none;
    const Json* found = findMember(object, key);
    return found ? *found : none;
}

bool isLocalCanonicalUuid(std::string_view text) { return isLowercaseVersionedUuidText(localLowerTrimmed(text)); }

// Returns the trimmed, lowercased form, so padded or uppercase ids compare equal afterwards. A
// value that is not text raises the malformed code, a badly formed UUID the client id code.
std::string readLocalCanonicalUuid(const Json& value, std::string_view label) {
    std::string uuid = localLowerTrimmed(readLocalText(value, label));
    if (!isLowercaseVersionedUuidText(uuid))
        raiseLocalStateProblem(kRuntimeReadClientIdInvalid,
                               "The v3 local read requires one canonical client identity.");
    return uuid;
}

// Only the expected digest is lowercased, so uppercase hex matches, but surrounding spaces do not.
bool localDigestMatches(std::string_view text, std::string_view digest) {
    return sha256HexOfText(text) == toLowerAscii(digest);
}

Json decodeLocalJson(const std::string& text, std::string_view label) {
    // The false argument turns parse exceptions off; bad text comes back as a discarded value and
    // becomes a FormatError, not the coded exception used above. The text "null" is valid and
    // decodes to null.
    Json decoded = Json::parse(text, nullptr, false);
    if (decoded.is_discarded()) throw FormatError(std::string(label) + " is not JSON.");
    return decoded;
}

}  // namespace nurv
