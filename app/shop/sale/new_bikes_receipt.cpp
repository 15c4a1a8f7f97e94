/*
 * Receives quantities of bikes the shop already has as products. Typed texts, keyed by product id,
 * are split into refusals and whole numbers; the numbers go through the state's save callback,
 * while receiveNewBikesIntoStock matches such ids to the host's parts and writes the stock. The
 * writing side checks everything first and then uses one transaction, on either backend. The form
 * side keeps a sending flag for the length of the wait and treats an exception like an unsaved
 * result.
 */
#include "shop/sale/new_bikes_receipt.h"

#include "cache/goods/shop_item_kinds.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "shop/goods/shop_sale_ids.h"
#include "shop/legacy/legacy_part_rows.h"
#include "shop/sale/quick_sale_rules.h"
#include "stock/lines/stock_lines.h"
#include "stock/operations/stock_operations.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {

// A blank local ref counts as none: a ref of two spaces with id 42 gives "42". The receipt finds
// products by calling this again, so the keys of the quantities must come from here too.
std::string newBikeProductId(const PartStockRecord& part) {
    const std::string ref = trimText(part.local_ref.value_or(std::string()));
    return ref.empty() ? std::to_string(part.id) : ref;
}

std::vector<PartStockRecord> newBikesForReceipt(const std::vector<PartStockRecord>& parts) {
    std::vector<PartStockRecord> bikes;
    for (const PartStockRecord& part : parts)
        if (isNewBikeShopItem(part)) bikes.push_back(part);
    // Stable, so bikes with the same name keep the order they had in the parts.
    std::stable_sort(bikes.begin(), bikes.end(),
                     [](const PartStockRecord& a, const PartStockRecord& b) { return a.name < b.name; });
    return bikes;
}

std::map<std::string, std::int64_t> enteredNewBikeQuantities(const std::map<std::string, std::string>& typed) {
    std::map<std::string, std::int64_t> entered;
    for (const auto& [id, text] : typed) {
        // Unreadable text is dropped silently here; newBikeQuantityErrors is what reports it. For
        // example "3", "" and "0" leave just the 3.
        const std::int64_t quantity = typedWholeQuantity(text);
        if (quantity > 0) entered[id] = quantity;
    }
    return entered;
}

std::map<std::string, std::string> newBikeQuantityErrors(const std::map<std::string, std::string>& typed) {
    std::map<std::string, std::string> errors;
    for (const auto& [id, text] : typed) {
        // Skipped before a refusal is asked for, so a product left untouched cannot block the
        // others.
        if (trimText(text).empty()) continue;
        if (std::optional<std::string> refusal = typedQuantityRefusal(text)) errors[id] = *refusal;
    }
    return errors;
}

bool anyNewBikeQuantityTyped(const std::map<std::string, std::string>& typed) {
    return std::any_of(typed.begin(), typed.end(), [](const auto& entry) { return !trimText(entry.second).empty(); });
}

QCoro::Task<bool> receiveNewBikesIntoStock(ShopSaleHost* host, std::map<std::string, std::int64_t> quantities) {
    const std::vector<PartStockRecord> parts = host->parts();
    // Every product is found, every quantity and new stock bounded and every
    // point resolved before any line is written; then all lines are written
    // in one transaction, so a refusal leaves the stock as it was.
    std::vector<StockLineSelection> lines;
    for (const auto& [id, quantity] : quantities) {
        // The kind is tested along with the id, so the id of some other shop item counts as not
        // found.
        const auto part = std::find_if(parts.begin(), parts.end(), [&id](const PartStockRecord& candidate) {
            return isNewBikeShopItem(candidate) && newBikeProductId(candidate) == id;
        });
        if (part == parts.end()) throw StateError("Велосипед не найден на остатках магазина.");
        if (quantity < 1 || quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
        // Added as doubles, so the sum cannot overflow a 64-bit integer before it is compared with
        // the bound.
        if (!isStockQuantityInBound(static_cast<double>(part->quantity) + static_cast<double>(quantity)))
            throw StateError(kStockTooLargeText);
        lines.push_back({*part, quantity});
    }
    // Nothing to receive: no write, no reload and no status.
    if (lines.empty()) co_return false;
    // Runs parallel to lines: points[i] belongs to lines[i] in both branches below.
    std::vector<std::optional<RentalPoint>> points;
    for (const StockLineSelection& line : lines)
        points.push_back(host->usableRecordPoint(line.part.point_id, line.part.point_name));
    SqliteDatabase& db = *host->database().open();
    if (host->backendKind() == BackendKind::next) {
        // The result is dropped; the call is made per line ahead of the transaction so that an
        // exception from it comes before the first write.
        for (const StockLineSelection& line : lines) static_cast<void>(aggregateStockLines({line}));
        for (const std::optional<RentalPoint>& point : points)
            if (!point) throw StateError("Для внесения остатка выберите точку хранения.");
        db.transaction([&] {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                stageStockReceipt(*host->operations(), "Поступление новых велосипедов в магазин.", {lines[i]},
                                  host->clock().now(), randomUuidV4Text(), *points[i], kNewBikesReceiptReason);
            }
        });
    } else {
        db.transaction([&] {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const StockLineSelection& line = lines[i];
                LegacyPartStock change;
                change.category = line.part.category;
                change.deviceId = host->legacyDeviceId();
                change.name = line.part.name;
                change.point = points[i];
                change.purchasePrice = line.part.purchase_price;
                change.sellingPrice = line.part.selling_price;
                // This backend takes the new total rather than the increase: 4 in stock and 3
                // received gives 7. The sum was bounded above.
                change.quantity = line.part.quantity + line.quantity;
                change.part = line.part;
                change.sku = line.part.sku;
                setPartStockQuantity(host->database(), host->clock(), change);
            }
        });
    }
    co_await host->reloadWorkspaceData();
    host->setStatus(kNewBikesReceivedStatus);
    co_return true;
}

QCoro::Task<void> receiveNewBikesStock(std::shared_ptr<NewBikesReceiptState> state) {
    NewBikesReceiptState& s = *state;
    // A second press during a running send ends here, since sending is raised before the first
    // suspension.
    if (s.sending || !s.allowed || !s.save) co_return;
    s.errors = newBikeQuantityErrors(s.quantities);
    std::map<std::string, std::int64_t> entered = enteredNewBikeQuantities(s.quantities);
    if (!s.errors.empty() || entered.empty()) {
        if (s.shown && s.redraw) s.redraw();
        co_return;
    }
    s.sending = true;
    if (s.redraw) s.redraw();
    bool saved = false;
    try {
        QCoro::Task<bool> saving = s.save(std::move(entered));
        saved = co_await std::move(saving);
    } catch (const std::exception&) {
        // Failure by exception and a plain false share one path: the quantities stay and the
        // notice is shown.
        saved = false;
    }
    s.sending = false;
    if (saved) {
        // The form may have been hidden during the wait, so it is cleared and closed only if still
        // shown; the failure notice does not depend on that.
        if (s.shown) {
            s.quantities.clear();
            if (s.close) s.close();
        }
    } else if (s.notice) {
        s.notice(kNewBikesReceiptRetryNotice, 4);
    }
    if (s.shown && s.redraw) s.redraw();
}

}  // namespace nurv
