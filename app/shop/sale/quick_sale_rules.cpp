/*
 * Computes what the quick sale dialog shows and changes its state in answer to the controls. Each
 * build works from one shared state: the goods offered at the point are cached there, the search
 * narrows them, and the cart quantities become sale lines, totals, bonus and amount to pay. The
 * handlers change the state and ask for a redraw instead of updating a view themselves. Selling
 * builds the view once more and passes its lines and totals on to the submit step.
 */
#include "shop/sale/quick_sale_rules.h"

#include "cache/goods/goods_search.h"
#include "cache/goods/shop_item_kinds.h"
#include "core/base/text.h"
#include "session/workspace/staff_editor_form.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace nurv {

GoodsSearchIndex groupPartsByCategory(const std::vector<PartStockRecord>& parts) {
    return buildGoodsSearchIndex(parts, [](const PartStockRecord& part) {
        std::vector<std::optional<std::string>> texts;
        for (std::string& text : partSearchFields(part)) texts.emplace_back(std::move(text));
        return texts;
    });
}

// Lines follow the order of the available goods, not of the cart, and cart entries for goods not
// offered give no line. A cart quantity of 5 with 3 in stock sells 3. Negative stock counts as 0,
// which also keeps the clamp's upper bound from falling below its lower one.
std::vector<QuickSaleLine> buildQuickSaleLines(const AccessoryCart& quantities,
                                               const std::vector<PartStockRecord>& available) {
    std::vector<QuickSaleLine> lines;
    for (const PartStockRecord& part : available) {
        const auto found = quantities.find(part.id);
        if (found == quantities.end()) continue;
        const std::int64_t quantity =
            std::clamp<std::int64_t>(found->second, 0, std::max<std::int64_t>(part.quantity, 0));
        if (quantity > 0) lines.push_back(QuickSaleLine{part, quantity});
    }
    return lines;
}

// An id outside the user's scope falls back to the first point in scope; with no points at all the
// result is a placeholder with id 0, so callers always get a point.
RentalPoint salePointById(const PointScopeState<RentalPoint, EmployeeRecord>& scope, std::int64_t pointId) {
    const std::vector<RentalPoint> points = pointsInUserScope(scope);
    for (const RentalPoint& point : points) {
        if (point.id == pointId) return point;
    }
    if (!points.empty()) return points.front();
    RentalPoint placeholder;
    placeholder.id = 0;
    return placeholder;
}

// A blank name with id 7 gives "Сотрудник #7".
std::string saleEmployeeLabel(const EmployeeRecord& employee) {
    const std::string name = trimText(employee.name);
    return name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name;
}

namespace {

// For each entry of the state's search index, where the goods with its
// part's id stand among the available goods.
void placeIndexEntriesAmongAvailable(QuickShopSaleState& state) {
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> byId;
    for (std::size_t at = 0; at < state.availableGoods.size(); ++at)
        byId[state.availableGoods[at].id].push_back(static_cast<std::uint32_t>(at));
    const std::vector<GoodsSearchEntry>& entries = state.searchIndex.entries;
    // Offsets into one flat list: entry e owns the positions from start[e] up to, not including,
    // start[e + 1]. Entries matching 2, 0 and 1 goods give starts 0, 2, 2, 3. The leading 0 makes
    // the starts one longer than the entries, which buildQuickSaleView uses to tell whether the
    // placing fits the index.
    state.availableOfEntryStart.assign(1, 0);
    state.availableOfEntry.clear();
    for (const GoodsSearchEntry& entry : entries) {
        if (const auto found = byId.find(entry.part.id); found != byId.end())
            state.availableOfEntry.insert(state.availableOfEntry.end(), found->second.begin(), found->second.end());
        state.availableOfEntryStart.push_back(static_cast<std::uint32_t>(state.availableOfEntry.size()));
    }
}

}  // namespace

// Changes the state as well as reading it: the goods cache, the index placing and possibly the
// cart. The view points into state.availableGoods, so it must not be used after a later build has
// replaced that list.
QuickSaleView buildQuickSaleView(QuickShopSaleState& state) {
    QuickSaleView view;
    view.points = pointsInUserScope(state.scope);
    const std::optional<std::int64_t> pointId = state.point ? std::optional(state.point->id) : std::nullopt;
    // The goods are filtered and sorted only when the point id changes; typing in the search or
    // stepping a quantity reuses the list.
    if (state.availableForPoint != pointId) {
        AccessoryOfferScope offer;
        offer.selectedPoint = state.point;
        offer.scope = &state.scope;
        state.availableGoods = accessoryOfferFilters(state.parts, offer);
        std::stable_sort(state.availableGoods.begin(), state.availableGoods.end(),
                         [](const PartStockRecord& a, const PartStockRecord& b) { return a.name < b.name; });
        state.availableForPoint = pointId;
        // Has to follow the sort, because it stores positions in the sorted list.
        placeIndexEntriesAmongAvailable(state);
    }
    // A search index given after the goods were worked out is placed anew.
    if (state.availableOfEntryStart.size() != state.searchIndex.entries.size() + 1)
        placeIndexEntriesAmongAvailable(state);
    const std::vector<PartStockRecord>& available = state.availableGoods;
    view.available = &available;

    // The goods are by name already: those with a quantity go first, each
    // group in its order, pointing into the state's list (no copies).
    const std::string query = trimText(state.searchText);
    // One flag per available good; with a blank query all start as found.
    std::vector<char> found(available.size(), query.empty() ? 1 : 0);
    if (!query.empty()) {
        // The search answers positions in the index, which are translated to positions among the
        // available goods. An entry not offered at this point has an empty range and marks
        // nothing.
        for (const std::size_t entry : searchGoodsPositionsInListOrder(state.searchIndex, query)) {
            for (std::uint32_t at = state.availableOfEntryStart[entry]; at < state.availableOfEntryStart[entry + 1];
                 ++at)
                found[state.availableOfEntry[at]] = 1;
        }
    }
    std::vector<const PartStockRecord*> later;
    for (std::size_t at = 0; at < available.size(); ++at) {
        if (found[at] == 0) continue;
        const PartStockRecord& part = available[at];
        // With A, B and C found and only B in the cart, the list shows B, A, C.
        const auto quantity = state.quantities.find(part.id);
        (quantity != state.quantities.end() && quantity->second > 0 ? view.shown : later).push_back(&part);
    }
    view.shown.insert(view.shown.end(), later.begin(), later.end());

    // Opened for one product: it stays in the sale while it is available.
    if (state.initialPart && state.givenCart.empty()) {
        // Repeated at each build, before the lines are made from the cart, so the product returns
        // after its entry was erased. An id already in the cart keeps its quantity.
        for (const auto& [id, quantity] : initialAccessoryCart(available, state.initialPart, {})) {
            if (!state.quantities.contains(id)) state.quantities[id] = quantity;
        }
    }

    view.lines = buildQuickSaleLines(state.quantities, available);
    view.goodsTotal = sumQuickSaleLines(view.lines);
    // Accessory lines alone raise the bonus limit; other goods count only towards the goods total.
    for (const QuickSaleLine& line : view.lines) {
        if (isAccessorySaleLine(line)) view.accessoriesTotal += line.item.selling_price.times(line.quantity);
    }
    const Money balance = state.client ? state.client->bonus_balance : Money();
    view.bonusLimit = std::min(balance, view.accessoriesTotal);
    view.clubCardClient = state.client && state.client->has_card;
    if (view.clubCardClient) {
        // A bonus the field cannot read takes nothing off; the sale refuses it.
        view.bonusRefusal = bonusFieldRefusal(state.bonusText);
        // A negative bonus becomes 0 and a large one is cut to the limit. With a balance of 500
        // and accessories for 300 the limit is 300, so a typed 400 takes off 300.
        if (const std::optional<Money> bonus = readBonusField(state.bonusText))
            view.bonusApplied = std::min(std::max(*bonus, Money()), view.bonusLimit);
    }
    view.debt = state.client ? state.client->debt_balance : Money();
    // Debt is collected along with the sale: goods for 1000, a bonus of 300 and a debt of 50 come
    // to 750.
    view.toPay = view.goodsTotal - view.bonusApplied + view.debt;
    return view;
}

QuickSaleProductTile buildQuickSaleProductTile(const std::shared_ptr<QuickShopSaleState>& state,
                                               const std::vector<const PartStockRecord*>& shown, std::size_t index) {
    QuickSaleProductTile tile;
    // Copied, so the tile does not depend on the list behind the pointers; at() throws when the
    // index is past the end.
    tile.product = *shown.at(index);
    tile.key = "quick-shop-sale-product:" + std::to_string(tile.product.id);
    const auto found = state->quantities.find(tile.product.id);
    tile.quantity = found == state->quantities.end() ? 0 : found->second;
    tile.busy = state->host != nullptr && state->host->busy();
    tile.canAdd = tile.quantity < tile.product.quantity;
    const std::int64_t id = tile.product.id;
    // The callbacks hold the state weakly, so a tile that outlives the dialog neither keeps the
    // state alive nor touches a destroyed one.
    const std::weak_ptr<QuickShopSaleState> weak = state;
    tile.increase = [weak, id] {
        const std::shared_ptr<QuickShopSaleState> s = weak.lock();
        if (!s) return;
        // Creates the entry at 0 first when the product is not in the cart. Stock is not checked
        // here: canAdd says whether another fits, and buildQuickSaleLines caps what is sold.
        s->quantities[id] += 1;
        if (s->redraw) s->redraw();
    };
    tile.decrease = [weak, id] {
        const std::shared_ptr<QuickShopSaleState> s = weak.lock();
        if (!s) return;
        const auto entry = s->quantities.find(id);
        if (entry != s->quantities.end()) {
            // The last piece removes the entry instead of leaving a 0 in the cart.
            if (entry->second <= 1) {
                s->quantities.erase(entry);
            } else {
                entry->second -= 1;
            }
        }
        if (s->redraw) s->redraw();
    };
    return tile;
}

void chooseQuickSalePoint(QuickShopSaleState& state, std::int64_t pointId) {
    state.point = salePointById(state.scope, pointId);
    // The offered goods depend on the point, so the cart starts afresh even when the same point is
    // chosen again.
    state.quantities.clear();
    if (state.redraw) state.redraw();
}

void chooseQuickSaleEmployee(QuickShopSaleState& state, std::int64_t employeeId) {
    state.employee = findEmployeeById(state.scope.employees, employeeId);
    if (state.redraw) state.redraw();
}

void chooseQuickSalePayment(QuickShopSaleState& state, const std::string& label) {
    // An empty label means cash.
    state.paymentLabel = label.empty() ? std::string("Наличные") : label;
    if (state.redraw) state.redraw();
}

void chooseQuickSaleClient(QuickShopSaleState& state, std::optional<ClientRecord> client) {
    state.client = std::move(client);
    // Reset so that a bonus typed for the previous client is not applied to the new one.
    state.bonusText = "0";
    if (state.redraw) state.redraw();
}

QCoro::Task<void> sellFromQuickSaleDialog(std::shared_ptr<QuickShopSaleState> state) {
    if (state->submitting) co_return;
    // Built anew, so the lines and totals sold match the state at the press and not the last
    // redraw.
    const QuickSaleView view = buildQuickSaleView(*state);
    co_await submitShopSaleDialog(state, view.lines, view.goodsTotal, view.accessoriesTotal);
}

}  // namespace nurv
