/*
 * Supplies the building blocks for reading signed documents: the header's template runs the shape
 * check before the member check, and the other functions derive the unsigned text or a typed value
 * from parsed JSON.
 */
#include "rules/distribution/signed_distribution_document.h"

#include <utility>

namespace nurv {

// Uses an explicit stack instead of recursion, so nesting does not consume call stack. The root
// has depth 0; a maximum of 1 admits its children but not theirs.
JsonShapeVerdict checkJsonShape(const Json& document, std::size_t maxValues, std::size_t maxDepth) {
    std::vector<std::pair<std::size_t, const Json*>> work{{0, &document}};
    std::size_t taken = 0;
    while (!work.empty()) {
        const auto [depth, value] = work.back();
        work.pop_back();
        if (++taken > maxValues || depth > maxDepth) return JsonShapeVerdict::oversized;
        if (value->is_object() || value->is_array()) {
            for (const Json& child : *value) work.emplace_back(depth + 1, &child);
        } else if (value->is_binary() || value->is_discarded()) {
            return JsonShapeVerdict::incompatible;
        }
    }
    return JsonShapeVerdict::within;
}

bool hasExactMemberNames(const Json& object, const std::vector<std::string>& names) {
    // Equal size plus presence of each name proves an exact match only while the names are
    // distinct.
    if (!object.is_object() || object.size() != names.size()) return false;
    for (const std::string& name : names) {
        if (!object.contains(name)) return false;
    }
    return true;
}

std::string unsignedCanonicalText(const Json& document) {
    Json copy = document;
    copy.erase("signature");
    return encodeSignedRuleCanonicalJson(copy);
}

Instant parseExactUtcText(const Json& value) {
    if (!value.is_string()) throw ArgumentError("UTC value required.");
    const std::string& text = value.get_ref<const std::string&>();
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    // Formatting the parsed instant again must reproduce the text, which rules out other spellings
    // of the same time.
    if (!parsed || !parsed->isUtc() || text.size() < 24 || parsed->toIso8601() != text) {
        throw ArgumentError("Exact UTC value required.");
    }
    return *parsed;
}

std::optional<std::int64_t> jsonInteger(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    // Larger unsigned values would not survive the conversion to int64.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return value.get<std::int64_t>();
}

}  // namespace nurv
