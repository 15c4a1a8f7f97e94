/*
 * Builds the title and subtitle that describe a rental's items and works out the amount kept after
 * refunds. Both texts start from distinctGroupItems, and countDistinct then merges equal names or
 * categories. The kept amount walks the group's records directly instead, so prices of repeated
 * items are all added.
 */
#include "rentals/operations/rules/rental_row_texts.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace nurv {

namespace {

// The non-empty trimmed texts, each once case-insensitively in its first
// form, in order of first appearance, with how often each occurred.
std::vector<std::pair<std::string, int>> countDistinct(const std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, int>> counted;
    // Maps the lower-cased text to its index in counted, which keeps the order of appearance and
    // stays valid as the vector grows. "Bike", " bike" and "Helmet" give Bike 2 and Helmet 1.
    std::map<std::string, std::size_t> positions;
    for (const std::string& raw : texts) {
        std::string text = trimText(raw);
        if (text.empty()) continue;
        // Taken before text is moved into the result below.
        const std::string key = toLowerText(text);
        const auto [it, inserted] = positions.emplace(key, counted.size());
        if (inserted) {
            counted.emplace_back(std::move(text), 1);
        } else {
            ++counted[it->second].second;
        }
    }
    return counted;
}

}  // namespace

Money rentalGroupKeptAmount(const RentalGroup& group) {
    Money prices;
    Money refunded;
    std::set<std::string> refundedRentals;
    for (const RentalRecord& record : group.records) {
        prices += record.price;
        // The refund is read from the first record of each group id, while every price is added.
        // Two records of one group priced 500 and 300, each carrying a refund of 200, give 800 and
        // 200, not 400.
        if (record.group_id && refundedRentals.insert(*record.group_id).second) refunded += record.refunded_amount;
    }
    return Money::fromKopecks(rentalEarnedKopecks(prices.kopecks(), refunded.kopecks()));
}

std::string rentalItemDisplayName(const RentalRecord& record) {
    if (!record.inventory_name.empty()) return record.inventory_name;
    // Without an inventory id the row id serves as the number, so the name is not left empty.
    return "Инвентарь #" + std::to_string(record.inventory_id.value_or(record.id));
}

std::string rentalGroupItemsTitle(const RentalGroup& group) {
    std::vector<std::string> names;
    for (const RentalRecord& record : distinctGroupItems(group)) names.push_back(rentalItemDisplayName(record));
    std::vector<std::string> parts;
    for (const auto& [name, count] : countDistinct(names)) {
        // Different bikes with the same name survive distinctGroupItems and are merged here:
        // "Шлем", "Шлем", "Байк" become "Шлем x2; Байк".
        parts.push_back(count > 1 ? name + " x" + std::to_string(count) : name);
    }
    return joinTexts(parts, "; ");
}

std::string rentalGroupItemsSubtitle(const RentalGroup& group) {
    const std::vector<RentalRecord> distinct = distinctGroupItems(group);
    std::vector<std::string> parts;
    // Counts items, not categories, and is left out for a single item. Three items in the
    // categories "adult", "adult" and "child" give "3 шт. · adult · child"; blank categories add
    // nothing.
    if (distinct.size() != 1) parts.push_back(std::to_string(distinct.size()) + " шт.");
    std::vector<std::string> categories;
    for (const RentalRecord& record : distinct) categories.push_back(record.inventory_category);
    for (const auto& [category, count] : countDistinct(categories)) parts.push_back(category);
    return joinTexts(parts, " · ");
}

}  // namespace nurv
