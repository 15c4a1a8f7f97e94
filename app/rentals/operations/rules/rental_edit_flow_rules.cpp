/*
 * Decides who may edit rentals, which point a record belongs to and what an item costs after an
 * edit. Pricing runs from the dialog's terms to a length in minutes, then to a computed price, and
 * last takes off the promotion discount found in the stored payload.
 */
#include "rentals/operations/rules/rental_edit_flow_rules.h"

#include "core/base/value_text_form.h"
#include "core/json/amount_value.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rule_words.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"

namespace nurv {

namespace {

// Walks payload, "promotion", "items" to the entry for this item. A missing or wrongly typed step
// means no discount, not an error.
Money promotionDiscountOf(const Json& payload, const std::optional<std::string>& itemId) {
    if (!itemId || !payload.is_object()) return Money();
    const auto promotion = payload.find("promotion");
    if (promotion == payload.end() || !promotion->is_object()) return Money();
    const auto items = promotion->find("items");
    if (items == promotion->end() || !items->is_array()) return Money();
    for (const Json& item : *items) {
        // Ids are compared as text, and the first matching entry decides even if it states no
        // amount.
        if (!item.is_object() || !item.contains("item_id") || valueTextForm(item.at("item_id")) != *itemId) continue;
        if (!item.contains("discount_amount")) return Money();
        const std::optional<double> stated = parseStatedNumber(item.at("discount_amount"));
        return stated ? requireRentalMoney(*stated, "Некорректный расчёт скидки проката.") : Money();
    }
    return Money();
}

}  // namespace

bool canEditRentals(const LoginRecord* login) {
    if (login == nullptr) return false;
    // Checked before the permissions, so this role needs no entry for the section.
    if (isSuperAdminRoleWord(login->role)) return true;
    const std::optional<SectionPermission> rights = parseSectionPermissions(login->permissions).find("rental");
    // Edit without access is not enough, and a login with no "rental" section is refused.
    return rights && rights->access && rights->edit;
}

std::optional<RentalPoint> pointByIdOrCurrent(const RentalRecord& record, const std::vector<RentalPoint>& points,
                                              const std::optional<RentalPoint>& currentPoint) {
    const std::string name = lowerTrim(record.point_name);
    if (!name.empty()) {
        for (const RentalPoint& point : points) {
            if (lowerTrim(point.name) == name) return point;
        }
    }
    // Reached when the record names no point or one not in the list; the result is empty if there
    // is no current point either.
    return currentPoint;
}

std::int64_t editedRentalDurationMinutes(const RentalEditPriceTerms& result) {
    return rentalDurationMinutes(result.days, result.halfHours, result.hours, result.tariffKind);
}

Money itemPriceForEditedRental(const RentalEditPriceTerms& result, const InventoryItemRecord& item, Money currentPrice,
                               const std::optional<std::string>& discountItemId, const Json& storedPayload) {
    // Returns before the payload is read, so the stored discount plays no part in a price that is
    // kept.
    if (!result.recalculate) return currentPrice;
    const ClientRecord* client = result.client ? &*result.client : nullptr;
    const Money price = computeRentalItemPrice(client, editedRentalDurationMinutes(result), item, result.tariffKind,
                                               result.clubCardApplied);
    // The discount comes off the freshly computed price, not off currentPrice.
    return subtractRentalDiscount(price, promotionDiscountOf(storedPayload, discountItemId));
}

}  // namespace nurv
