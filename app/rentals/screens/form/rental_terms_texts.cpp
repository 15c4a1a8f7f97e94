/*
 * Turns durations, inventory records and dates into the short texts of the rental forms, and does
 * the step arithmetic of the duration wheel. The wheel functions all use a step of 1440 minutes
 * for the daily mode and 30 for anything else, so the labels and the reported changes agree. The
 * item functions work from a single record, and the details line includes the tariff line. Nothing
 * is remembered from one call to the next.
 */
#include "rentals/screens/form/rental_terms_texts.h"

#include "core/base/russian_count.h"
#include "rentals/operations/rules/bike_card_facts.h"

#include "cache/records/inventory_availability.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/inventory_number.h"
#include "core/text/money.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "ui/status_labels.h"

#include <QDateTime>

#include <algorithm>
#include <exception>
#include <vector>

namespace nurv {

namespace {

// Anything but "daily", including an empty mode, counts as hourly.
bool isDailyWheel(const std::string& mode) { return toLowerText(trimText(mode)) == "daily"; }

std::string twoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string formatDurationWheelValue(std::int64_t minutes, const std::string& mode) {
    // Adding 1439 before dividing rounds up: 1500 minutes give 2939 / 1440 = 2 days. Zero minutes
    // give 0, which the clamp raises to 1.
    if (isDailyWheel(mode)) return std::to_string(std::clamp<std::int64_t>((minutes + 1439) / 1440, 1, 365));
    // Shorter durations are shown as the half-hour minimum. From here 45 reads "0.5", 150 reads
    // "2.5" and 125 reads "2:05".
    const std::int64_t m = std::max<std::int64_t>(minutes, 30);
    const std::int64_t hours = m / 60;
    const std::int64_t rest = m % 60;
    if (hours == 0) return "0.5";
    if (rest == 0) return std::to_string(hours);
    if (rest == 30) return std::to_string(hours) + ".5";
    return std::to_string(hours) + ":" + twoDigits(rest);
}

// Places that would fall to zero or below stay empty strings instead of being clamped. For 60
// minutes hourly the five places are "", "0.5", "1", "1.5", "2", and the step back is offered
// because 60 is more than 30.
DurationWheelTexts durationWheelTexts(std::int64_t minutes, const std::string& mode) {
    DurationWheelTexts texts;
    const std::int64_t s = isDailyWheel(mode) ? 1440 : 30;
    texts.step = s;
    if (minutes > 2 * s) texts.values[0] = formatDurationWheelValue(minutes - 2 * s, mode);
    if (minutes > s) texts.values[1] = formatDurationWheelValue(minutes - s, mode);
    texts.values[2] = formatDurationWheelValue(minutes, mode);
    texts.values[3] = formatDurationWheelValue(minutes + s, mode);
    texts.values[4] = formatDurationWheelValue(minutes + 2 * s, mode);
    texts.stepBackOffered = minutes > s;
    return texts;
}

// Limits the new duration, not the change: 90 minutes with -5 hourly steps would be -60, is raised
// to 30, and the result is -60. There is no upper limit.
std::int64_t durationWheelDelta(std::int64_t minutes, const std::string& mode, std::int64_t steps) {
    const std::int64_t s = isDailyWheel(mode) ? 1440 : 30;
    return std::max(minutes + steps * s, s) - minutes;
}

// The category check comes first, so an item that passes it never reaches the SUP or built-in
// prices.
std::string itemTariffSummary(const InventoryItemRecord& item) {
    if (isCategoryTariffItem(item)) {
        std::optional<TariffDefinition> tariff;
        // A throw leaves tariff empty, and the item's line then says that the tariff is not loaded
        // instead of the error reaching the form.
        try {
            tariff = resolveCategoryTariff({item}, "");
        } catch (const std::exception&) {
        }
        if (!tariff) return "Тариф категории не загружен";
        return tariff->title + " · " + formatRublesExact(Money::fromKopecks(tariff->regular_price_kopecks));
    }
    if (isSupItem(item)) {
        return "День: " + formatRublesExact(builtInSupPrice("sup_day", 1440)) +
               " · Сутки: " + formatRublesExact(builtInSupPrice("sup_daily", 1440)) +
               " · Неделя: " + formatRublesExact(builtInSupPrice("sup_week", 1440 * 7));
    }
    return "Тариф: " + formatRublesExact(builtInFirstHourPrice(item, false));
}

// Blank parts are left out so that no two separators meet; the tariff and ownership parts are
// always added.
std::string issuedItemDetails(const InventoryItemRecord& item) {
    std::vector<std::string> parts;
    if (item.inventory_number) parts.push_back("№ " + formatInventoryNumber(item.inventory_number));
    if (isEquipmentItem(item)) parts.emplace_back("Допоборудование");
    if (const std::string category = inventoryCategoryKeyOfItem(item); !trimText(category).empty())
        parts.push_back(category);
    if (!trimText(item.size).empty()) parts.push_back(item.size);
    if (!trimText(item.point_name).empty()) parts.push_back(item.point_name);
    parts.push_back(itemTariffSummary(item));
    parts.push_back(bikeOwnershipLabel(item));
    if (isPartnerEquipment(item)) parts.emplace_back("от 24 часов, посуточно");
    return joinTexts(parts, " · ");
}

// Text and tone are decided separately. An available item with a non-blank local_state still reads
// as available, but in the warning tone.
AvailabilityChip issuedItemAvailability(const InventoryItemRecord& item) {
    AvailabilityChip chip;
    const bool available = isInventoryItemAvailable(item);
    const std::string status = bikeAvailabilityStatus(item);
    if (available) {
        chip.text = statusLabel("inventory", "free", "Доступен");
    } else {
        static const std::vector<std::pair<std::string, std::string>> defaults{
            {"rented", "В прокате"}, {"repair", "В ремонте"},   {"reserved", "Бронь"},
            {"sold", "Продан"},      {"written_off", "Списан"}, {"pending", "Очередь"}};
        // The fallback for a status outside the table is the item's own stored text, trimmed.
        std::string text = trimText(item.status);
        for (const auto& [key, label] : defaults)
            if (key == status) text = statusLabel("inventory", key, label);
        chip.text = text;
    }
    // Checked first so that repair gets danger; otherwise the unavailable case below would give it
    // warning.
    if (status == "repair") {
        chip.tone = AvailabilityTone::danger;
    } else if (!available || !trimText(item.local_state).empty()) {
        chip.tone = AvailabilityTone::warning;
    }
    return chip;
}

// With no bikes the duration label is ignored.
std::string costSummaryHeading(std::size_t count, const std::string& durationLabel) {
    if (count == 0) return "Стоимость";
    return russianCount(static_cast<long long>(count), "велосипед", "велосипеда", "велосипедов") + " · " +
           durationLabel;
}

// Uses local time, as the hour and minute wheels do, so the date and the time beside it belong to
// the same day.
std::string dateChipText(const Instant& value) {
    return toStdString(value.toQDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy")));
}

}  // namespace nurv
