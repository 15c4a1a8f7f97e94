/*
 * Helpers over the item rows and cached item payloads of one rental, used when it is closed,
 * returned or reopened. They order and test rows, add up item prices in whole kopecks, and prepare
 * the list of odometer readings to ask for. Payload fields are read through payloadMember, which
 * gives null for anything absent, so each caller decides whether null is an error or just means no
 * value.
 */
#include "rentals/changes/actions/rental_item_row_pieces.h"

#include "cache/lists/cached_rental_tests.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>

namespace nurv {
namespace {

// The result is a reference into the payload or to a shared static null, so it must not outlive
// the payload it came from.
const Json& payloadMember(const Json& payload, const char* key) {
    static const Json none;
    if (!payload.is_object()) return none;
    const auto found = payload.find(key);
    return found == payload.end() ? none : *found;
}

}  // namespace

bool isPaidItemRow(const RentalRecord& row) { return isPaidPaymentStatus(row.payment_status); }

bool groupHasPaidItem(const std::vector<RentalRecord>& rows) {
    return std::any_of(rows.begin(), rows.end(), isPaidItemRow);
}

// Usable as a sort order: open rows come first, and rows of equal state are ordered by item id as
// text, so "10" precedes "9". A row without an id sorts as empty text, ahead of the others in its
// state.
bool compareRentalItemsOpenFirst(const RentalRecord& a, const RentalRecord& b) {
    const bool aOpen = isRentalOpen(a);
    if (aOpen != isRentalOpen(b)) return aOpen;
    return a.local_rental_item_id.value_or(std::string()) < b.local_rental_item_id.value_or(std::string());
}

bool isFinishedRentalRowWithInventory(const RentalRecord& row) {
    return isRentalFinished(row) && row.inventory_id.has_value();
}

// The rows only decide whether there is anything to allocate; the shares come from the planned
// totals and the amount.
std::vector<Money> allocateCloseAmountOverGroups(const std::vector<Money>& plannedTotals,
                                                 const std::vector<RentalRecord>& rows, Money amount) {
    if (rows.empty()) return {};
    std::vector<Money> shares = allocateRentalPaymentOverItems(plannedTotals, amount);
    return shares;
}

std::string requireRentalItemServerId(const std::string& itemId) {
    const std::string id = trimText(itemId);
    if (id.empty()) throw StateError("Не найден серверный идентификатор позиции проката.");
    return id;
}

// Takes the running sum first and returns the new one, so it can serve as the step of a fold. The
// price goes through the cached number check and is converted to kopecks before adding, which
// keeps fractions of a rouble exact.
std::int64_t sumReturnedItemPricesKopecks(std::int64_t sum, const Json& itemPayload) {
    return addKopecks(sum, Money::fromRoubles(requireCachedNonNegativeNumber(payloadMember(itemPayload, "price"),
                                                                             "Цена возвращённой позиции"))
                               .kopecks());
}

std::int64_t sumItemNetPriceKopecks(std::int64_t sum, const Json& itemPayload) {
    return addKopecks(
        sum, requireNonNegativeMoneyAmount(payloadMember(itemPayload, "price"), "rental item net price").kopecks());
}

Json buildOdometerReadingRequests(const std::vector<CachedEntityRecord>& items,
                                  const std::vector<InventoryItemRecord>& bikes) {
    Json requests = Json::array();
    for (const CachedEntityRecord& item : items) {
        const Json& startKm = payloadMember(item.payload, "odometer_start_km");
        // An item is asked for when it has partner terms or a starting reading; a partner item
        // without a reading is still listed, with a null start_km.
        if (!payloadMember(item.payload, "partner_terms").is_object() && startKm.is_null()) continue;
        // A bike id the server wrote as a number names the bike as well.
        const std::string bikeId = trimText(jsonTextForm(payloadMember(item.payload, "bike_id")));
        // This label stays when no bike matches. With a match the name is used, and the inventory
        // number if there is one: a bike named "City" with number 12 gives "City · № 12".
        std::string label = "Велосипед " + bikeId;
        const std::string wanted = normalizedKey(bikeId);
        for (const InventoryItemRecord& bike : bikes) {
            if (wanted.empty() || !bike.local_ref || normalizedKey(*bike.local_ref) != wanted) continue;
            label = bike.name;
            if (bike.inventory_number) label += " · № " + std::to_string(*bike.inventory_number);
            // The first bike with the id wins; later ones would overwrite its label.
            break;
        }
        requests.push_back(Json{{"item_id", item.entity_id}, {"start_km", startKm}, {"label", label}});
    }
    return requests;
}

void requireAdministratorForCancelReopen(const LoginRecord* login, bool canReopenRentals) {
    // Both conditions are required: an administrator without the reopen permission is refused, and
    // so is anyone else who has it.
    if (!isAdministratorLogin(login) || !canReopenRentals) {
        throw StateError("Отменить прокат или вернуть его в работу может только администратор.");
    }
}

RentalCommandScope reopenWithoutShiftScope(const LoginRecord* login, bool administrator, const EmployeeRecord& employee,
                                           const RentalPoint& point) {
    return requireShiftlessAdministrator("reopen", login, administrator, employee, point);
}

}  // namespace nurv
