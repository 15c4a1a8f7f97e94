#include "shop/history/shop_sale_history_texts.h"

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/money_format.h"
#include "core/words/payment_type.h"

#include <cstdio>
#include <set>
#include <utility>

namespace nurv {

namespace {

std::string idKey(const std::optional<std::string>& id) { return toLowerText(trimText(id.value_or(""))); }

std::string decimalText(double amount) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    return buffer;
}

const std::string* nameOf(const std::unordered_map<std::string, std::string>& names, const std::string& id) {
    if (id.empty()) return nullptr;
    const auto found = names.find(id);
    return found == names.end() ? nullptr : &found->second;
}

}  // namespace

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
        workspace.names = std::move(names);
    }
    return *workspace.names;
}

std::string shopSaleGoodsText(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    const ShopHistoryNames& names = shopHistoryNames(workspace);
    std::vector<std::string> parts;
    if (!sale.inventoryId.empty()) {
        const std::string* bike = nameOf(names.bikes, sale.inventoryId);
        parts.push_back(bike != nullptr ? *bike : std::string("Проданный велосипед"));
    }
    for (const ShopSaleLine& line : sale.stockLines) {
        std::string name = trimText(line.name);
        if (name.empty()) {
            if (const std::string* part = nameOf(names.parts, line.partId)) name = *part;
        }
        if (name.empty()) name = "Товар из истории";
        parts.push_back(name + " × " + std::to_string(line.quantity));
    }
    std::vector<std::string> kept;
    for (const std::string& part : parts)
        if (!trimText(part).empty()) kept.push_back(part);
    if (kept.empty()) {
        std::set<std::string> seen;
        for (const SaleLedgerLine& payment : sale.ledgerLines) {
            std::string text = trimText(payment.note);
            if (text.empty()) text = trimText(payment.label);
            if (text.empty() || !seen.insert(text).second) continue;
            kept.push_back(text);
        }
    }
    if (kept.empty()) return "Продажа магазина";
    return joinTexts(kept, ", ");
}

std::string shopPaymentLabel(const std::string& method) {
    const std::string kind = classifyPaymentType(method);
    if (kind.empty()) return "Не указано";
    if (kind == "cash") return "Наличные";
    if (kind == "card") return "Карта";
    if (kind == "transfer") return "Перевод";
    if (kind == "online") return "Онлайн";
    if (kind == "bonus") return "Бонусы";
    if (kind == "client_balance") return "Баланс клиента";
    return trimText(method);
}

std::string shopSalePaymentsText(const ShopSaleJournalEntry& sale) {
    std::vector<std::pair<std::string, double>> sums;
    const auto add = [&sums](const std::string& label, double amount) {
        for (auto& [known, sum] : sums)
            if (known == label) {
                sum += amount;
                return;
            }
        sums.emplace_back(label, amount);
    };
    for (const SaleLedgerLine& payment : sale.ledgerLines) add(shopPaymentLabel(payment.paymentMethod), payment.amount);
    if (sale.bonusAmount > 0.004) add("Бонусы", sale.bonusAmount);
    std::vector<std::string> texts;
    for (const auto& [label, sum] : sums) texts.push_back(label + " " + formatRublesWhole(sum));
    return joinTexts(texts, " + ");
}

std::string shopSalePointName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    if (const std::string* point = nameOf(shopHistoryNames(workspace).points, sale.pointId)) return *point;
    return sale.pointId.empty() ? "Точка не указана" : "Неизвестная точка";
}

std::string shopSaleSellerName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    if (const std::string* seller = nameOf(shopHistoryNames(workspace).employees, sale.sellerId)) return *seller;
    return sale.sellerId.empty() ? "Сотрудник не указан" : "Сотрудник удалён";
}

std::string shopSaleClientName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace) {
    if (sale.clientId.empty()) return std::string();
    if (const std::string* client = nameOf(shopHistoryNames(workspace).clients, sale.clientId)) return *client;
    return "Клиент удалён";
}

std::vector<ShopSaleHistoryEntry> filterSalesHistory(const std::vector<ShopSaleHistoryEntry>& history,
                                                     const std::string& query, const ShopHistoryWorkspace& workspace) {
    const std::string trimmed = trimText(query);
    if (trimmed.empty()) return history;
    std::vector<ShopSaleHistoryEntry> kept;
    for (const ShopSaleHistoryEntry& entry : history) {
        const ShopSaleJournalEntry& sale = entry.sale;
        if (matchesSearchQuery(trimmed, {shopSaleGoodsText(sale, workspace), shopSalePaymentsText(sale),
                                         shopSalePointName(sale, workspace), shopSaleSellerName(sale, workspace),
                                         shopSaleClientName(sale, workspace), decimalText(sale.totalAmount), sale.id}))
            kept.push_back(entry);
    }
    return kept;
}

ShopSaleRowView buildShopSaleRowView(const ShopSaleHistoryEntry& entry, const ShopHistoryWorkspace& workspace,
                                     const ShopSaleRowHandlers& handlers) {
    const ShopSaleJournalEntry& sale = entry.sale;
    ShopSaleRowView row;
    row.sale = entry;
    row.key = "shop-history:" + sale.id;
    row.goodsText = shopSaleGoodsText(sale, workspace);
    row.paymentsText = shopSalePaymentsText(sale);
    row.pointName = shopSalePointName(sale, workspace);
    row.sellerName = shopSaleSellerName(sale, workspace);
    row.clientName = shopSaleClientName(sale, workspace);
    row.actionsEnabled = handlers.administrator && !sale.legacy && !sale.cancelled;
    if (handlers.openCorrection) {
        const auto open = handlers.openCorrection;
        row.onCorrect = [open, sale] { open(sale, false); };
        row.onCancel = [open, sale] { open(sale, true); };
    }
    if (handlers.reprint && !sale.legacy && handlers.reprintApplies && handlers.reprintApplies(sale)) {
        const auto reprint = handlers.reprint;
        row.onReprint = [reprint, sale] { reprint(sale); };
    }
    return row;
}

}  // namespace nurv
