#include "reports/export/csv_export_rows.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"

namespace nurv {

namespace {

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string fullNameOf(const ClientRecord& client) {
    std::string name;
    for (const std::string* part : {&client.last_name, &client.first_name, &client.middle_name}) {
        const std::string trimmed = trimText(*part);
        if (trimmed.empty()) continue;
        if (!name.empty()) name += ' ';
        name += trimmed;
    }
    return name;
}

}  // namespace

Json clientsCsvRows(const std::vector<ClientRecord>& clients) {
    Json rows = Json::array({Json::array({"id", "fio", "phone", "card", "passport", "address", "created_at"})});
    for (const ClientRecord& client : clients)
        rows.push_back(Json::array({client.id, fullNameOf(client), client.phone, client.has_card ? "yes" : "no",
                                    optionalText(client.passport), optionalText(client.address),
                                    optionalText(client.created_at)}));
    return rows;
}

Json inventoryCsvRows(const std::vector<InventoryItemRecord>& items) {
    Json rows = Json::array({Json::array({"id", "name", "category", "point", "status", "price", "size"})});
    for (const InventoryItemRecord& item : items)
        rows.push_back(Json::array({item.id, item.name, inventoryCategoryKeyOfItem(item), item.point_name, item.status,
                                    item.price, item.size}));
    return rows;
}

}  // namespace nurv
