/*
 * Turns a unit's availability status and inventory number into what lists and pickers filter by,
 * show and rank. The filter and the label both start from bikeAvailabilityStatus, so they classify
 * a unit alike, except that the pending filter also accepts a unit for its local state. The search
 * functions share one test for an all-digit query, which switches matching from the name to the
 * number.
 */
#include "rentals/screens/selection/inventory_status_choices.h"

#include "core/base/text.h"
#include "core/text/inventory_number.h"
#include "rentals/operations/rules/bike_availability.h"
#include "ui/status_labels.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

// Code points U+0400..U+04FF are written with the lead bytes 0xD0..0xD3.
bool hasCyrillicLetter(const std::string& text) {
    // Comparing i + 1 with the size keeps an empty text from wrapping the unsigned arithmetic, and
    // a lead byte at the very end, with nothing after it, does not count.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (lead >= 0xD0 && lead <= 0xD3 && (next & 0xC0) == 0x80) return true;
    }
    return false;
}

bool hasInventoryNumber(const std::optional<std::int64_t>& number) { return number.has_value() && *number >= 1; }

}  // namespace

bool isDigitsOnlyQuery(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<StatusOption> statusChoiceOptions(const std::string& domain,
                                              const std::vector<std::pair<std::string, std::string>>& values,
                                              const std::map<std::string, std::string>& defaultLabels) {
    const auto fallback = [&defaultLabels](const std::string& key) {
        const auto found = defaultLabels.find(key);
        return found != defaultLabels.end() ? found->second : key;
    };
    std::vector<StatusOption> options;
    const StatusLabelTable& table = currentStatusLabelTable();
    // Without an active profile the caller's order stands and only the default labels are used.
    if (!table.active) {
        for (const auto& [key, value] : values) options.push_back({value, fallback(key)});
        return options;
    }
    std::vector<std::pair<std::string, std::string>> ordered;
    // Keys already placed. A stage the profile lists twice still yields one choice, and the second
    // pass appends only what the profile left out: keys a, b, c with the profile order c, a come
    // out as c, a, b.
    std::set<std::string> taken;
    for (const StatusStageLabel& entry : statusLabelEntries(table, domain)) {
        for (const auto& pair : values) {
            if (pair.first == entry.stage && !taken.contains(pair.first)) {
                ordered.push_back(pair);
                taken.insert(pair.first);
            }
        }
    }
    for (const auto& pair : values)
        if (!taken.contains(pair.first)) ordered.push_back(pair);
    for (const auto& [key, value] : ordered) options.push_back({value, statusLabel(domain, key, fallback(key))});
    return options;
}

bool inventoryStatusFilterMatches(const InventoryItemRecord& unit, const std::string& statusFilter) {
    if (statusFilter.empty()) return true;
    const std::string status = bikeAvailabilityStatus(unit);
    if (statusFilter != kInventoryPendingFilter) return status == statusFilter;
    // A non-blank local state passes whatever the classification is, so such a unit can match both
    // this filter and the one of its own status.
    return !trimText(unit.local_state).empty() || status == kInventoryPendingFilter;
}

std::string bikeStatusLabel(const InventoryItemRecord& unit) {
    const std::string status = bikeAvailabilityStatus(unit);
    // Handled before the table because its words come from the "common" domain under the key
    // "queued", not from the inventory domain.
    if (status == "pending") return statusLabel("common", "queued", "Очередь");
    static const std::map<std::string, std::string> defaults = {{"free", "Свободен"},      {"repair", "В ремонте"},
                                                                {"reserved", "Бронь"},     {"sold", "Продан"},
                                                                {"written_off", "Списан"}, {"rented", "В прокате"}};
    if (const auto found = defaults.find(status); found != defaults.end())
        return statusLabel("inventory", status, found->second);
    const std::string text = trimText(unit.status);
    // A status outside the table offers its own text as the default only if that text has Cyrillic
    // letters; a bare word such as "lost" falls back to "Занят".
    return statusLabel("inventory", status, hasCyrillicLetter(text) ? text : std::string("Занят"));
}

std::vector<std::optional<std::string>> inventorySearchFields(const InventoryItemRecord& unit,
                                                              const std::string& query) {
    if (!isDigitsOnlyQuery(trimText(query))) return {unit.name};
    // A unit without a usable number offers nothing to a digit search, not even the digits in its
    // name.
    if (!hasInventoryNumber(unit.inventory_number)) return {};
    return {std::to_string(*unit.inventory_number), formatInventoryNumber(unit.inventory_number)};
}

int inventoryNumberMatchRank(const std::optional<std::int64_t>& number, const std::string& searchText) {
    const std::string digits = trimText(searchText);
    if (!isDigitsOnlyQuery(digits) || !hasInventoryNumber(number)) return 3;
    const std::string plain = std::to_string(*number);
    const std::string padded = formatInventoryNumber(number);
    // Tested from the closest match to the loosest, because an equal number also starts with and
    // contains the digits. For the number 120 the search "120" ranks 0, "12" ranks 1 and "20"
    // ranks 2.
    if (plain == digits || padded == digits) return 0;
    if (plain.starts_with(digits) || padded.starts_with(digits)) return 1;
    if (plain.find(digits) != std::string::npos || padded.find(digits) != std::string::npos) return 2;
    return 3;
}

}  // namespace nurv
