/*
 * Decodes the stored override text into a map by part id, dropping entries that could change
 * nothing visible and treating unreadable text as no overrides.
 */
#include "cache/records/projections/local_part_overrides.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"

namespace nurv {

namespace {

bool hasFilledMember(const Json& override, std::string_view key) {
    const Json* value = findMember(override, key);
    return value != nullptr && !isBlank(valueTextForm(*value));
}

}  // namespace

LocalPartOverrides decodeLocalPartOverrides(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return {};
    const std::optional<Json> decoded = tryParseJson(*text);
    if (!decoded || !decoded->is_object()) return {};
    LocalPartOverrides overrides;
    for (const auto& [rawKey, value] : decoded->items()) {
        std::string key = trimText(rawKey);
        if (key.empty() || !value.is_object()) continue;
        // One filled member is enough, and the whole object is kept, blank members included.
        if (hasFilledMember(value, "name") || hasFilledMember(value, "sku") || hasFilledMember(value, "category")) {
            // When two raw keys trim to the same id, such as "7" and " 7", the one visited later
            // replaces the earlier.
            overrides.insert_or_assign(std::move(key), value);
        }
    }
    return overrides;
}

}  // namespace nurv
