/*
 * Builds the readable texts of a shop sale's history row, searches the history by those texts and
 * assembles the row with its actions. Names of points, employees, clients, bikes and parts come
 * from lookup maps that shopHistoryNames builds on first use and keeps in the workspace.
 * filterSalesHistory and buildShopSaleRowView call the same text functions, so a search matches
 * the words a row shows. Both hand out pointers into the history, which has to stay unchanged
 * while they are in use.
 */
#include "shop/history/shop_sale_history_texts.h"

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "core/words/payment_type.h"

#include <set>
#include <string_view>
#include <utility>

namespace nurv {

namespace {

// The key form of the name maps. The ids stored in a sale are looked up as they stand, so they
// have to be trimmed and lower-case to match.
std::string idKey(const std::optional<std::string>& id) { return toLowerText(trimText(id.value_or(""))); }

// Returns a pointer into the map, or null when there is no such name. The check for an empty id
// matters: records without an id are stored under the empty key, and a sale without a client would
// otherwise get the name of one of them.
const std::string* nameOf(const std::unordered_map<std::string, std::string>& names, const std::string& id) {
    if (id.empty()) return nullptr;
    const auto found = names.find(id);
    return found == names.end() ? nullptr : &found->second;
}

}  // namespace

// Builds the maps once, so filtering a long history does not scan the lists for each sale. Once
// they are set, later changes to the workspace's lists are not seen through them. When ids repeat,
// emplace keeps the first name.
const ShopHistoryNames& shopHistoryNames(const ShopHistoryWorkspace& workspace) {
    if (!workspace.names) {
        auto names = std::make_shared<ShopHistoryNames>();
        for (const RentalPoint& point : workspace.points) names->points.emplace(idKey(point.external_id), point.name);
        for (const EmployeeRecord& employee : workspace.employees)
            names->employees.emplace(idKey(employee.local_ref), employee.name);
        for (const ClientRecord& client : workspace.clients)
            names->clients.emplace(idKey(client.local_client_id), clientDisplayName(client));
        for (const InventoryItemRecord& bike : workspace.bikes) names->bikes.emplace(idKey(bike.local_ref), bike.name);
        for (const PartStockRecord& part : workspace.parts) names->parts.emplace(idKey(part.local_ref), part.name);
        // Stored only when all maps are filled, so an exception during the build leaves the
        // workspace without names and the next call starts over.
        workspace.names = std::move(names);
    }
    return *workspace.names;
}

// Lists the bike first and then the goods with their quantities; the payments' notes stand in only
// when that leaves the text empty.
std::string shopSaleGoodsText(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    const ShopHistoryNames& names = shopHistoryNames(workspace);
    std::string text;
    const auto add = [&text](std::string_view part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    if (!sale.inventoryId.empty()) {
        const std::string* bike = nameOf(names.bikes, sale.inventoryId);
        // An id missing from the map gives the general words, while a known bike with a blank name
        // adds nothing, so the text can still fall through to the payments.
        if (bike == nullptr) {
            add("Проданный велосипед");
        } else if (!isBlank(*bike)) {
            add(*bike);
        }
    }
    for (const ShopSaleLine& line : sale.stockLines) {
        // The name stored in the sale comes first, so a part renamed or removed later still reads
        // as it was sold. The part list helps only when the line has no name.
        std::string_view name = trimmedView(line.name);
        if (name.empty()) {
            if (const std::string* part = nameOf(names.parts, line.partId)) name = *part;
        }
        if (name.empty()) name = "Товар из истории";
        add(name);
        // Appended directly rather than through add, which would put a comma between the name and
        // its quantity.
        text += " × ";
        text += std::to_string(line.quantity);
    }
    if (!text.empty()) return text;
    std::set<std::string> seen;
    for (const SaleLedgerLine& payment : sale.ledgerLines) {
        std::string note = trimText(payment.note);
        if (note.empty()) note = trimText(payment.label);
        // insert reports whether the note is new, so two payments with the same note show it once,
        // at its first place.
        if (note.empty() || !seen.insert(note).second) continue;
        add(note);
    }
    return text.empty() ? std::string("Продажа магазина") : text;
}

// Text that classifies to a kind without a catalog code is shown as it was stored, trimmed, so an
// unusual method is not lost.
std::string shopPaymentLabel(const std::string& method) {
    const std::string kind = classifyPaymentType(method);
    if (kind.empty()) return "Не указано";
    if (paymentMethodCodeFromText(kind)) return paymentMethodName(kind);
    return trimText(method);
}

// Adds up payments by their label, not by the stored method, so different spellings of one method
// merge. Cash 500, card 300 and cash 200 give cash 700, then card 300: the vector keeps the order
// of first appearance, which a map would not.
std::string shopSalePaymentsText(const ShopSaleJournalEntry& sale) {
    std::vector<std::pair<std::string, Money>> sums;
    const auto add = [&sums](const std::string& label, Money amount) {
        for (auto& [known, sum] : sums)
            if (known == label) {
                sum += amount;
                return;
            }
        sums.emplace_back(label, amount);
    };
    for (const SaleLedgerLine& payment : sale.ledgerLines) add(shopPaymentLabel(payment.paymentMethod), payment.amount);
    // Bonuses are not among the ledger lines read above, so they are added after them, and only
    // when above zero.
    if (sale.bonusAmount.isPositive()) add("Бонусы", sale.bonusAmount);
    std::vector<std::string> texts;
    for (const auto& [label, sum] : sums) texts.push_back(label + " " + formatRublesExact(sum));
    return joinTexts(texts, " + ");
}

// Tells two gaps apart: a sale that has no point id, and one whose id is not among the workspace's
// points.
std::string shopSalePointName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    if (const std::string* point = nameOf(shopHistoryNames(workspace).points, sale.pointId)) return *point;
    return sale.pointId.empty() ? "Точка не указана" : "Неизвестная точка";
}

std::string shopSaleSellerName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    if (const std::string* seller = nameOf(shopHistoryNames(workspace).employees, sale.sellerId)) return *seller;
    return sale.sellerId.empty() ? "Сотрудник не указан" : "Сотрудник удалён";
}

// Unlike the point and the seller, a missing client is normal and gives an empty text; only an id
// without a record reads as deleted.
std::string shopSaleClientName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    if (sale.clientId.empty()) return std::string();
    if (const std::string* client = nameOf(shopHistoryNames(workspace).clients, sale.clientId)) return *client;
    return "Клиент удалён";
}

// Keeps the order of the history. A blank query keeps all entries without building any texts;
// otherwise the sale's id and its total with two decimals can be searched as well.
std::vector<const ShopSaleHistoryEntry*> filterSalesHistory(const std::vector<ShopSaleHistoryEntry>& history,
                                                            const std::string& query,
                                                            const ShopHistoryWorkspace& workspace) {
    const std::string trimmed = trimText(query);
    std::vector<const ShopSaleHistoryEntry*> kept;
    kept.reserve(trimmed.empty() ? history.size() : 0);
    for (const ShopSaleHistoryEntry& entry : history) {
        if (trimmed.empty()) {
            kept.push_back(&entry);
            continue;
        }
        const ShopSaleJournalEntry& sale = entry.sale;
        if (matchesSearchQuery(
                trimmed, {shopSaleGoodsText(sale, workspace), shopSalePaymentsText(sale),
                          shopSalePointName(sale, workspace), shopSaleSellerName(sale, workspace),
                          shopSaleClientName(sale, workspace), formatMoneyTwoDecimals(sale.totalAmount), sale.id}))
            kept.push_back(&entry);
    }
    return kept;
}

ShopSaleRowView buildShopSaleRowView(const ShopSaleHistoryEntry& entry, const ShopHistoryWorkspace& workspace,
                                     const ShopSaleRowHandlers& handlers) {
    const ShopSaleJournalEntry& sale = entry.sale;
    ShopSaleRowView row;
    row.sale = &entry;
    row.key = "shop-history:" + sale.id;
    row.goodsText = shopSaleGoodsText(sale, workspace);
    row.paymentsText = shopSalePaymentsText(sale);
    row.pointName = shopSalePointName(sale, workspace);
    row.sellerName = shopSaleSellerName(sale, workspace);
    row.clientName = shopSaleClientName(sale, workspace);
    // Tells the view whether correcting and cancelling are allowed. The callbacks below are set
    // whenever openCorrection exists, whatever this flag says, so the view has to look at it too.
    row.actionsEnabled = handlers.administrator && !sale.legacy && !sale.cancelled;
    // reprintApplies is tested for being set before it is called, since calling an empty
    // std::function throws.
    const bool reprinted = handlers.reprint && !sale.legacy && handlers.reprintApplies && handlers.reprintApplies(sale);
    // A row without actions returns here and spares the copy of the sale.
    if (!handlers.openCorrection && !reprinted) return row;
    // One copy of the sale shared by the row's handlers.
    const auto held = std::make_shared<const ShopSaleJournalEntry>(sale);
    // The callbacks hold the shared copy and not the entry, so they still work after the history
    // is reloaded. The flag passed to open is false for a correction and true for a cancellation.
    if (handlers.openCorrection) {
        const auto open = handlers.openCorrection;
        row.onCorrect = [open, held] { open(*held, false); };
        row.onCancel = [open, held] { open(*held, true); };
    }
    if (reprinted) {
        const auto reprint = handlers.reprint;
        row.onReprint = [reprint, held] { reprint(*held); };
    }
    return row;
}

}  // namespace nurv
