/*
 * Reads spare part rows and gives access to the stock held in a part's JSON payload. partStockKey
 * picks the key, and both the getter and the setter ask it, so a changed stock replaces the value
 * that readers see instead of adding a second key beside it.
 */
#include "cache/records/part_stock_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

namespace nurv {

PartStockRecord partStockRecordFromRow(const Json& row) {
    PartStockRecord p;
    p.id = strictRowInteger(row, "id");
    p.name = strictRowText(row, "name");
    p.sku = strictRowText(row, "sku");
    p.category = strictRowText(row, "category");
    // Numbers are read leniently, as stock_revision is: one odd value must
    // not make the whole stock list unreadable.
    p.point_id = coerceRowIntegerOrNullLenient(rowValue(row, "point_id"));
    p.point_name = strictRowText(row, "point_name");
    p.quantity = toIntLenient(rowValue(row, "quantity"), 0);
    p.purchase_price = rowMoney(row, "purchase_price");
    p.selling_price = rowMoney(row, "selling_price");
    p.description = strictRowText(row, "description");
    p.created_at = strictRowTextOrNull(row, "created_at");
    p.local_ref = strictRowTextOrNull(row, "local_ref");
    p.local_state = strictRowText(row, "local_state");
    p.stock_revision = coerceRowIntegerRounded(rowValue(row, "stock_revision"));
    return p;
}

const char* partStockKey(const Json& partPayload) {
    if (!partPayload.is_object()) return "qty";
    const auto qty = partPayload.find("qty");
    // A zero is not null: {"qty": 0, "quantity": 5} gives "qty", while {"qty": null, "quantity":
    // 5} gives "quantity".
    if (qty != partPayload.end() && !qty->is_null()) return "qty";
    const auto quantity = partPayload.find("quantity");
    if (quantity != partPayload.end() && !quantity->is_null()) return "quantity";
    return "qty";
}

const Json& partStockValue(const Json& partPayload) {
    // Static because a reference to it is returned; a plain local would be gone by then. A found
    // value is likewise a reference into the payload and must not outlive it.
    static const Json none;
    if (!partPayload.is_object()) return none;
    const auto found = partPayload.find(partStockKey(partPayload));
    return found == partPayload.end() ? none : *found;
}

void setPartStock(Json& partPayload, Json stock) { partPayload[partStockKey(partPayload)] = std::move(stock); }

bool isStockQuantityInBound(double quantity) {
    // Both ends are allowed; NaN fails the comparisons and gives false.
    return quantity >= 0 && quantity <= static_cast<double>(kMaxStockQuantity);
}

}  // namespace nurv
