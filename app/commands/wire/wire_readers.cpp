/*
 * Gives the decoders small checks that either hand back a typed value or throw, so decoding code
 * can run straight through without testing results. Wire values fail with ContractFormatError, and
 * the one reader meant for caller arguments fails with ArgumentError. The optional readers add
 * only the null case and leave the rest to the shared field readers.
 */
#include "commands/wire/wire_readers.h"

#include "commands/fields/command_syntax.h"
#include "commands/fields/contract_field_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"

namespace nurv {

namespace {

// Does not return, so code after a failed check can rely on the value being valid.
[[noreturn]] void wireReadersRefuse(std::string_view field, std::string_view suffix) {
    std::string message(field);
    message += suffix;
    throwContractFormatError(message);
}

}  // namespace

// Checks the container alone and returns a copy; the elements are left to the caller.
Json readJsonArrayField(const Json& value, std::string_view field) {
    if (!value.is_array()) wireReadersRefuse(field, " must be an array");
    return value;
}

std::vector<std::string> readStrictStringList(const Json& value, std::string_view field) {
    if (!value.is_array()) wireReadersRefuse(field, " must be an array");
    std::vector<std::string> texts;
    // A bad element is reported under the list's field name, without its index.
    for (const Json& element : value) texts.push_back(readStringField(element, field));
    return texts;
}

std::optional<Instant> readOptionalIsoUtcTimestampField(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return readIsoUtcTimestampField(value, field);
}

std::optional<std::int64_t> readOptionalIntegerField(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return readIntegerField(value, field);
}

std::optional<std::string> readOptionalStringField(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return readStringField(value, field);
}

std::string readSha256HexField(const Json& value, std::string_view field) {
    const std::string text = readStringField(value, field);
    // Upper case is refused rather than folded, unlike in requireSha256Argument.
    if (!isLowerHexText(text, 64)) wireReadersRefuse(field, " must be a lowercase SHA-256 hex digest");
    return text;
}

const Json& requireJsonObjectValue(const Json& value, std::string_view label) {
    if (!value.is_object()) wireReadersRefuse(label, " must be an object");
    // Returns the same object by reference, so it must not outlive the argument.
    return value;
}

void requireResponseKeySet(const Json& object, const std::vector<std::string_view>& keys) {
    // Equal size plus every key found rules out extra members, provided the expected keys are
    // distinct. Four members against three keys fail on size; three with one misnamed fail on
    // lookup.
    bool matches = object.is_object() && object.size() == keys.size();
    for (const std::string_view key : keys) matches = matches && findMember(object, key) != nullptr;
    if (!matches) throwContractFormatError("response keys do not match its contract");
}

std::string requireLowercaseUuidArgument(std::string_view value, std::string_view name) {
    const std::string trimmed = trimText(value);
    if (!isCanonicalUuidText(trimmed)) throw ArgumentError(std::string(name) + " must be a lowercase UUID");
    return trimmed;
}

void requireCanonicalJsonWithin4MiB(const Json& value) {
    // Counts encoded bytes; exactly 4194304 still passes.
    if (encodeCanonicalJson(value).size() > kWireMaxCanonicalBytes)
        throwContractFormatError("large response exceeds 4 MiB");
}

std::string readProblemText(const Json& value, std::string_view field) {
    // The type test must come first, because get_ref throws its own error on a value that is not a
    // string. Length is in code points, so 160 two-byte letters pass although they take 320 bytes.
    const bool valid = value.is_string() && !value.get_ref<const std::string&>().empty() &&
                       codePointCount(value.get_ref<const std::string&>()) <= 160;
    if (!valid) wireReadersRefuse(field, " must be a non-empty string <=160");
    return value.get<std::string>();
}

}  // namespace nurv
