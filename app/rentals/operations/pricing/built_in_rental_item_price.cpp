#include "rentals/operations/pricing/built_in_rental_item_price.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace nurv {

namespace {

bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

bool isOneOf(const std::string& text, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

std::string lowerJoined(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        if (!joined.empty()) joined += ' ';
        joined += part;
    }
    return toLowerText(joined);
}

bool isDailyWord(const std::string& k) { return isOneOf(k, {"daily", "day", "сутки"}); }

bool isSupPreset(const std::string& k) { return isOneOf(k, {"sup_day", "sup_daily", "sup_week", "sup_month"}); }

std::int64_t ceilDiv(std::int64_t value, std::int64_t divisor) { return (value + divisor - 1) / divisor; }

Money roubles(std::int64_t whole) { return Money::fromKopecks(whole * 100); }

// Raised to 30 minutes, then to the nearest multiple of 30 (15 rounds up).
std::int64_t halfHourSnap(std::int64_t minutes) {
    const std::int64_t m = std::max<std::int64_t>(minutes, 30);
    const std::int64_t rest = m % 30;
    return m - rest + (rest >= 15 ? 30 : 0);
}

}  // namespace

Money builtInSupPrice(const std::string& tariffKind, std::int64_t minutes) {
    const std::string kind = toLowerText(trimText(tariffKind));
    const std::int64_t days = ceilDiv(std::max<std::int64_t>(minutes, 1), 1440);
    std::string preset = kind == "sup_2_days" ? std::string("sup_daily") : kind;
    if (!isSupPreset(preset)) {
        if (isDailyWord(preset)) {
            preset = days >= 30 ? "sup_month" : days >= 7 ? "sup_week" : "sup_daily";
        } else {
            preset = "sup_day";
        }
    }
    if (preset == "sup_week") return roubles(6000);
    if (preset == "sup_month") return roubles(12000);
    if (preset == "sup_daily") return roubles(1500) + roubles(1000).times(days - 1);
    return roubles(1000);
}

Money builtInFirstHourPrice(const InventoryItemRecord& item, bool club) {
    if (isChildSeatItem(item)) return roubles(club ? 500 : 1000);
    if (isChildBikeItem(item)) return roubles(club ? 300 : 400);
    return roubles(club ? 500 : 600);
}

bool isSupItem(const InventoryItemRecord& item) {
    if (isInventoryCategoryId(item.category)) return false;
    return containsAny(lowerJoined({item.category, item.category_name, item.name}),
                       {"сап", "sup", "sapboard", "paddleboard", "paddle board"});
}

bool isChildSeatItem(const InventoryItemRecord& item) {
    if (isInventoryCategoryId(item.category)) return false;
    return item.has_child_seat || containsAny(lowerJoined({item.category, item.category_name}), {"seat", "кресл"});
}

bool isChildBikeItem(const InventoryItemRecord& item) {
    if (isInventoryCategoryId(item.category)) return false;
    return containsAny(lowerJoined({item.category, item.category_name, item.name}),
                       {"child", "kids", "kid", "junior", "дет", "реб"});
}

Money builtInRentalItemPrice(const ClientRecord* client, std::optional<bool> clubCardApplied,
                             std::int64_t durationMinutes, const InventoryItemRecord& item,
                             const std::string& tariffKind, const std::function<Money()>& firstHourPrice) {
    const std::string k = toLowerText(trimText(tariffKind));
    if (isSupItem(item)) return builtInSupPrice(k, durationMinutes);
    const bool club = clubCardApplied.value_or(client != nullptr && client->has_card);
    const std::int64_t m = halfHourSnap(durationMinutes);
    if (isDailyWord(k) || isSupPreset(k) || k == "sup_2_days") {
        const std::int64_t days = std::max<std::int64_t>(1, ceilDiv(m, 1440));
        return roubles(club ? 1500 : 2000).times(days);
    }
    if (isOneOf(k, {"night", "ночь", "ночной"})) return roubles(club ? 800 : 1000);
    const Money firstHour = firstHourPrice ? firstHourPrice() : builtInFirstHourPrice(item, club);
    // 200 an hour past the first, that is 100 for each of the whole half
    // hours the snapped duration has past it.
    if (m > 60) return firstHour + roubles(100).times((m - 60) / 30);
    return firstHour;
}

}  // namespace nurv
