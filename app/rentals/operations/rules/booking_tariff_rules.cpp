/*
 * Answers the tariff questions of a selection: whether it runs in whole days, whether its extras
 * and categories are acceptable, and when a night period starts and ends. Tariff lookups go
 * through one helper that turns an invalid definition into "no tariff", so callers need only test
 * for a result. The night functions share helpers that work on the local calendar day rather than
 * on elapsed hours.
 */
#include "rentals/operations/rules/booking_tariff_rules.h"

#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/text.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <QDate>

namespace nurv {

namespace {

constexpr std::int64_t kBookingTariffDayMinutes = 1440;

// A stored snapshot tariff that fails its checks prices nothing: the
// selection counts as one without a category tariff.
std::optional<TariffDefinition> bookingRulesTariff(const std::vector<InventoryItemRecord>& items,
                                                   const std::string& kind) {
    try {
        return resolveCategoryTariff(items, kind);
    } catch (const TariffDefinitionInvalid&) {
        // Only this exception type becomes an empty result; others pass on to the caller.
        return std::nullopt;
    }
}

Instant bookingRulesLocalTime(const QDate& day, int hour, int minute) {
    const CalendarFields fields{day.year(), day.month(), day.day(), hour, minute, 0, 0};
    if (std::optional<Instant> local = Instant::fromLocalFields(fields)) return *local;
    // A zone that skips the moment: the day's start plus the time of day.
    const CalendarFields midnight{day.year(), day.month(), day.day(), 0, 0, 0, 0};
    return Instant::fromLocalFields(midnight).value_or(Instant()).toLocal() + std::chrono::hours(hour) +
           std::chrono::minutes(minute);
}

QDate bookingRulesLocalDay(const Instant& moment) {
    const CalendarFields fields = moment.toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

}  // namespace

bool isWholeDayTariff(const std::vector<InventoryItemRecord>& items, const std::string& tariffKind) {
    if (const std::optional<TariffDefinition> tariff = bookingRulesTariff(items, tariffKind)) {
        // The minimum is needed because a base of 0 would also leave no remainder. A base of 2880
        // with an extension of 1440 passes; a base of 1500 leaves 60 and fails.
        return tariff->base_duration_minutes >= kBookingTariffDayMinutes &&
               tariff->base_duration_minutes % kBookingTariffDayMinutes == 0 &&
               tariff->extension_duration_minutes % kBookingTariffDayMinutes == 0;
    }
    const std::string kind = normalizeTariffKind(tariffKind);
    if (kind == "daily" || kind == "sup_daily") return true;
    for (const InventoryItemRecord& item : items) {
        if (isPartnerEquipment(item)) return true;
    }
    return false;
}

std::optional<std::string> equipmentRuleMessage(const std::vector<InventoryItemRecord>& items,
                                                const std::string& tariffKind) {
    std::vector<const InventoryItemRecord*> categoryItems;
    for (const InventoryItemRecord& item : items) {
        if (itemHasCategoryReference(item)) categoryItems.push_back(&item);
    }
    if (categoryItems.empty()) return std::nullopt;
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    for (const InventoryItemRecord* item : categoryItems) {
        // An item with its own pricing snapshot, or any item while no registry is loaded, skips
        // the main-item check but still has to pass the tariff check below.
        if (item->pricing_snapshot || !registry) continue;
        const std::optional<InventoryCategory> entry = findCategoryRegistryEntry(*registry, item->category);
        if (!entry || !entry->parent_category_id) continue;
        const std::string& parent = *entry->parent_category_id;
        bool mainSelected = false;
        for (const InventoryItemRecord* other : categoryItems) {
            if (other->category == parent) mainSelected = true;
        }
        if (mainSelected) continue;
        const std::optional<InventoryCategory> parentEntry = findCategoryRegistryEntry(*registry, parent);
        std::string name = parentEntry ? trimText(parentEntry->name) : std::string();
        // The parent's id stands in when its entry is missing or has a blank name, so the message
        // always has something between the quotes.
        if (name.empty()) name = parent;
        return kExtraWithoutMainItemPrefix + name + kExtraWithoutMainItemSuffix;
    }
    for (const InventoryItemRecord* item : categoryItems) {
        // Each item is resolved alone, so one category's tariff cannot cover for another's
        // absence. This loop runs after the first has finished, so a missing main item is reported
        // ahead of a missing tariff.
        if (!bookingRulesTariff({*item}, tariffKind)) return std::string(kCategoryWithoutTariffMessage);
    }
    return std::nullopt;
}

std::string supPresetLabel(std::string_view tariffKind) {
    const std::string key = chooseSupPreset(tariffKind, kBookingTariffDayMinutes, "sup_day", std::nullopt);
    if (key == "sup_day") return "до 22:00";
    if (key == "sup_daily") return "24 часа";
    if (key == "sup_week") return "7 суток";
    if (key == "sup_month") return "30 суток";
    return "SUP";
}

Instant nightTariffStart(const Instant& moment) {
    // A moment at 18:30 moves to 20:00, and 21:15 stays. After midnight the new day counts, so
    // 00:30 moves forward to 20:00 of that same day.
    const Instant evening = bookingRulesLocalTime(bookingRulesLocalDay(moment), 20, 0);
    return moment < evening ? evening : moment.toLocal();
}

Instant nightTariffEnd(const Instant& moment) {
    // Adding a calendar day handles month ends. From 21:15 on the 5th the end is 10:30 on the 6th;
    // from 00:30 on the 6th it is 10:30 on the 7th, matching the start that nightTariffStart
    // gives.
    return bookingRulesLocalTime(bookingRulesLocalDay(moment).addDays(1), 10, 30);
}

}  // namespace nurv
