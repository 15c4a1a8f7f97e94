// Canonical JSON over any JSON text: the canonical text decodes to the
// canonical value, writing that value again gives the same text, and the
// digest does not depend on the order of keys.

#include "core/base/errors.h"
#include "core/json/canonical_json.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

// The same value with every object's members added in reverse order.
Json reversedKeyOrder(const Json& value) {
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json& element : value) list.push_back(reversedKeyOrder(element));
        return list;
    }
    if (!value.is_object()) return value;
    Json object = Json::object();
    const auto& members = value.get_ref<const Json::object_t&>();
    for (auto it = members.rbegin(); it != members.rend(); ++it) object[it->first] = reversedKeyOrder(it->second);
    return object;
}

bool isLowerHex(const std::string& text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }

void checkValue(const Json& value) {
    const Json sorted = sortJsonKeysDeep(value);
    std::string text;
    try {
        text = encodeCanonicalJson(value);
    } catch (const FormatError&) {
        // Numbers beyond a double read as infinities, which JSON cannot write.
        return;
    }
    const std::optional<Json> decoded = tryParseJson(text);
    fuzz::require(decoded.has_value(), "canonical text is no JSON: " + text);
    fuzz::require(*decoded == canonicalizeJsonValue(value), "canonical text decodes to another value: " + text);
    fuzz::require(*decoded == sorted, "sorted copy differs from the canonical value");
    fuzz::require(encodeCanonicalJson(*decoded) == text, "canonical text is not stable: " + text);

    const std::string digest = canonicalJsonSha256(value);
    fuzz::require(digest.size() == 64 && isLowerHex(digest), "digest is no SHA-256 hex text: " + digest);
    fuzz::require(canonicalJsonSha256(reversedKeyOrder(value)) == digest, "digest depends on the order of keys");
    fuzz::require(canonicalJsonSha256(*decoded) == digest, "digest changes over the canonical round trip");

    try {
        const std::string signedText = canonicalJsonText(value, CanonicalJsonRules::signedDocument);
        fuzz::require(signedText == text, "signed document text differs from the canonical text");
    } catch (const FormatError&) {
        // Negative zero is refused in signed documents.
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    try {
        const Json object = decodeStoredCanonicalJsonObject(text);
        fuzz::require(object.is_object(), "stored canonical JSON decoded to no object");
    } catch (const FormatError&) {
    }
    if (const std::optional<Json> value = fuzz::inputJson(data, size)) checkValue(*value);
    return 0;
}
