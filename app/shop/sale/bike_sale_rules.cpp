/*
 * Holds the rules behind the bike sale dialog. Each change handler edits the shared state and asks
 * for a redraw, while buildBikeSaleView works out the lists, prices and limits from that state.
 * Building a view is not a pure read: it also repairs the selected bikes. Confirmation builds a
 * view once more and hands its figures to submitBikeSaleDialog, so the sums sold come from the
 * current state.
 */
#include "shop/sale/bike_sale_rules.h"

#include "cache/goods/shop_item_kinds.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/rules/bike_availability.h"
#include "session/workspace/staff_editor_form.h"
#include "shop/sale/quick_sale_rules.h"
#include "shop/sale/shop_sale_flow.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// Stable, so records with equal names keep their workspace order and the first entry, used as the
// default bike, stays predictable.
template <typename Record>
void sortByName(std::vector<Record>& records) {
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.name < b.name; });
}

void redraw(BikeSaleDialogState& state) {
    if (state.redraw) state.redraw();
}

}  // namespace

bool hasNewBikeInStock(const PartStockRecord& item) { return isNewBikeShopItem(item) && item.quantity > 0; }

bool isSellableUsedBike(const InventoryItemRecord& bike) {
    return bikeAvailabilityStatus(bike) == "free" && !trimText(bike.name).empty();
}

// Without a selected point everything matches. Otherwise the item's point as resolved through the
// user's scope is tried first, then the plain names, which still match items whose point does not
// resolve.
bool isShopItemAtSelectedPoint(const PartStockRecord& item, const std::optional<RentalPoint>& point,
                               const PointScopeState<RentalPoint, EmployeeRecord>& scope) {
    if (!point) return true;
    const std::optional<RentalPoint> own = recordRentalPointOrDefault(scope, item.point_id, item.point_name);
    if (own && pointMatchesSelection(*own, *point)) return true;
    return sameNormalisedName(item.point_name, point->name);
}

bool isBikeAtSelectedPoint(const InventoryItemRecord& bike, const std::optional<RentalPoint>& point) {
    return !point || sameNormalisedName(bike.point_name, point->name);
}

// Tries the strongest key first: a shared local_ref, then a non-zero id, then name, size and point
// together. Two bikes with id 0 and no reference are therefore told apart by the last test alone.
// Differing references do not end the comparison.
bool isSameInventoryItem(const InventoryItemRecord& a, const InventoryItemRecord& b) {
    const std::string ref = trimText(a.local_ref.value_or(""));
    if (!ref.empty() && ref == trimText(b.local_ref.value_or(""))) return true;
    if (a.id != 0 && a.id == b.id) return true;
    return a.name == b.name && a.size == b.size && a.point_name == b.point_name;
}

std::optional<std::string> bikeSalePriceRefusal(const BikeSaleDialogState& state) {
    if (state.kind == "new") return std::nullopt;
    return typedPositiveMoneyRefusal(state.priceText, "Укажите цену продажи");
}

// The order matters: the lists are filtered by point first, then selections no longer in them are
// dropped, and only then are defaults chosen and prices taken.
BikeSaleView buildBikeSaleView(BikeSaleDialogState& state) {
    BikeSaleView view;
    view.points = pointsInUserScope(state.scope);
    for (const PartStockRecord& item : state.parts) {
        if (!isShopItemAtSelectedPoint(item, state.point, state.scope)) continue;
        if (hasNewBikeInStock(item)) view.newBikes.push_back(item);
        // New bikes are sold as the main item and so never appear among the extras; neither do
        // parts without stock or without a positive price.
        if (!isNewBikeShopItem(item) && item.quantity > 0 && item.selling_price.isPositive())
            view.extras.push_back(item);
    }
    for (const InventoryItemRecord& bike : state.bikes) {
        if (isSellableUsedBike(bike) && isBikeAtSelectedPoint(bike, state.point)) view.usedBikes.push_back(bike);
    }
    sortByName(view.newBikes);
    sortByName(view.usedBikes);
    sortByName(view.extras);

    if (state.newBike) {
        const auto same = std::find_if(view.newBikes.begin(), view.newBikes.end(), [&](const PartStockRecord& item) {
            return isSamePartStockItem(*state.newBike, item);
        });
        if (same == view.newBikes.end()) state.newBike.reset();
    }
    if (state.usedBike) {
        const auto same =
            std::find_if(view.usedBikes.begin(), view.usedBikes.end(),
                         [&](const InventoryItemRecord& bike) { return isSameInventoryItem(*state.usedBike, bike); });
        if (same == view.usedBikes.end()) state.usedBike.reset();
    }
    // Fills an empty selection with the first by name. Both kinds are filled whatever the mode, so
    // switching modes finds a bike ready.
    if (!state.newBike && !view.newBikes.empty()) state.newBike = view.newBikes.front();
    if (!state.usedBike && !view.usedBikes.empty()) state.usedBike = view.usedBikes.front();

    const bool newMode = state.kind == "new";
    if (newMode) {
        view.price = state.newBike ? state.newBike->selling_price : Money();
    } else {
        view.priceRefusal = bikeSalePriceRefusal(state);
        // The dereference depends on the refusal test: an accepted text is taken to be readable.
        // When refused, the price keeps its default.
        if (!view.priceRefusal) view.price = *readTypedAmount(state.priceText);
    }
    view.lines = buildQuickSaleLines(state.quantities, view.extras);
    view.extrasTotal = sumQuickSaleLines(view.lines);
    // Only accessories count. Two at 400 plus another part at 500 make extras of 1300 but just 800
    // open to bonuses.
    for (const QuickSaleLine& line : view.lines) {
        if (isAccessorySaleLine(line)) view.bonusEligible += line.item.selling_price.times(line.quantity);
    }
    view.debt = state.client ? state.client->debt_balance : Money();
    view.bonusLimit = std::min(state.client ? state.client->bonus_balance : Money(), view.bonusEligible);
    view.clubCardClient = state.client && state.client->has_card;
    if (view.clubCardClient) {
        view.bonusRefusal = bonusFieldRefusal(state.bonusText);
        // Clamped for display: 900 typed against a limit of 800 shows 800, and a negative entry
        // shows zero. Without a club card the write-off keeps its default.
        if (const std::optional<Money> bonus = readBonusField(state.bonusText))
            view.bonusWriteOff = std::min(std::max(*bonus, Money()), view.bonusLimit);
    }
    // The client's debt is collected with the sale: 20000 + 1300 - 800 + 500 gives 21000. The
    // employee's share below is taken from the bike's price alone.
    view.total = view.price + view.extrasTotal - view.bonusWriteOff + view.debt;
    view.employeeBonus = view.price.percentShare(newMode ? kNewBikeEmployeeRate : kUsedBikeEmployeeRate);
    return view;
}

void chooseBikeSaleMode(BikeSaleDialogState& state, const std::string& mode) {
    state.kind = mode == "old" ? "old" : "new";
    redraw(state);
}

// Bikes and extras belong to the old point, so they are cleared together; the next view picks
// defaults from the new one.
void chooseBikeSalePoint(BikeSaleDialogState& state, std::int64_t pointId) {
    state.point = salePointById(state.scope, pointId);
    state.newBike.reset();
    state.usedBike.reset();
    state.quantities.clear();
    redraw(state);
}

void chooseBikeSaleEmployee(BikeSaleDialogState& state, std::int64_t employeeId) {
    state.employee = findEmployeeById(state.scope.employees, employeeId);
    redraw(state);
}

void chooseBikeSaleClient(BikeSaleDialogState& state, std::optional<ClientRecord> client) {
    state.client = std::move(client);
    // The typed bonus was meant for the previous client's balance, so it starts over.
    state.bonusText = "0";
    redraw(state);
}

void chooseBikeSalePayment(BikeSaleDialogState& state, const std::string& label) {
    state.paymentLabel = label.empty() ? std::string("Наличные") : label;
    redraw(state);
}

void chooseSaleNewBike(BikeSaleDialogState& state, std::int64_t itemId) {
    // The view is built before the selection is cleared, so the id is looked up only among bikes
    // on offer. An unknown id falls back to the first bike.
    const BikeSaleView view = buildBikeSaleView(state);
    state.newBike.reset();
    for (const PartStockRecord& item : view.newBikes) {
        if (item.id == itemId) state.newBike = item;
    }
    if (!state.newBike && !view.newBikes.empty()) state.newBike = view.newBikes.front();
    redraw(state);
}

void chooseSaleUsedBike(BikeSaleDialogState& state, std::int64_t bikeId) {
    const BikeSaleView view = buildBikeSaleView(state);
    state.usedBike.reset();
    for (const InventoryItemRecord& bike : view.usedBikes) {
        if (bike.id == bikeId) state.usedBike = bike;
    }
    if (!state.usedBike && !view.usedBikes.empty()) state.usedBike = view.usedBikes.front();
    redraw(state);
}

void setBikeSaleExtraTicked(BikeSaleDialogState& state, const PartStockRecord& item, bool ticked) {
    if (!ticked) {
        state.quantities.erase(item.id);
    } else if (state.quantities[item.id] <= 0) {
        state.quantities[item.id] = 1;
    }
    redraw(state);
}

// Only the sign of the step counts, and each call moves by one. Going down from 1 removes the
// entry, so no zero is left in the cart; going up stops at the item's stock.
void stepBikeSaleExtra(BikeSaleDialogState& state, const PartStockRecord& item, int step) {
    const auto found = state.quantities.find(item.id);
    const std::int64_t quantity = found == state.quantities.end() ? 0 : found->second;
    if (step < 0) {
        if (quantity <= 1) {
            state.quantities.erase(item.id);
        } else {
            state.quantities[item.id] = quantity - 1;
        }
    } else if (quantity < item.quantity) {
        state.quantities[item.id] = quantity + 1;
    }
    redraw(state);
}

QCoro::Task<void> submitBikeSale(std::shared_ptr<BikeSaleDialogState> state) {
    if (state->submitting) co_return;
    // Rebuilding may replace a selected bike that is no longer on offer, so the price and the bike
    // passed on agree.
    const BikeSaleView view = buildBikeSaleView(*state);
    co_await submitBikeSaleDialog(state, view.lines, view.bonusEligible, view.price);
}

}  // namespace nurv
