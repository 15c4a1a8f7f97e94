/*
 * Fills an InventoryItemRecord from one cached row. Basic columns pass through the strict readers,
 * which throw on a wrong kind; others are fetched with rowValue and handed to a converter, so each
 * column's tolerance is set by the reader chosen for it. Swapping one reader for another can
 * change which rows load.
 */
#include "cache/records/inventory_item_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"

namespace nurv {

InventoryItemRecord inventoryItemRecordFromRow(const Json& row) {
    InventoryItemRecord item;
    item.id = strictRowInteger(row, "id");
    item.name = strictRowText(row, "name");
    item.category = strictRowText(row, "category");
    item.category_name = strictRowText(row, "category_name");
    item.point_id = strictRowIntegerOrNull(row, "point_id");
    item.point_name = strictRowText(row, "point_name");
    item.status = strictRowText(row, "status");
    item.price = rowMoney(row, "price");
    item.size = strictRowText(row, "size");
    item.has_child_seat = coerceRowBool(rowValue(row, "has_child_seat"));
    item.local_state = strictRowText(row, "local_state");
    item.reserved_until = strictRowTextOrNull(row, "reserved_until");
    item.created_at = strictRowTextOrNull(row, "created_at");
    item.local_ref = strictRowTextOrNull(row, "local_ref");
    item.inventory_number = coerceRowIntegerOrNull(rowValue(row, "inventory_number"));
    item.qr_code = strictRowText(row, "qr_code");
    item.revision = coerceRowInteger(rowValue(row, "revision"));
    item.photo_id = coerceRowTextOrNull(rowValue(row, "photo_id"));
    item.photo_url = strictRowTextOrNull(row, "photo_url");
    // Takes the whole row rather than one column, and is kept beside photo_url, not instead of it.
    item.photos = collectInventoryPhotoUrls(row);
    item.description = valueTextForm(rowValue(row, "description"));
    item.partner_id = coerceRowTextOrNull(rowValue(row, "partner_id"));
    item.partner_name = valueTextForm(rowValue(row, "partner_name"));
    item.partner_share_bps = coerceRowIntegerOrNull(rowValue(row, "partner_share_bps"));
    item.partner_terms_version = coerceRowIntegerOrNull(rowValue(row, "partner_terms_version"));
    item.minimum_duration_hours = coerceRowInteger(rowValue(row, "minimum_duration_hours"));
    // pricing_snapshot, equipment_ordinal, selection_key and selection_index are not read from the
    // row; the first three leave unset, the index as zero.
    return item;
}

}  // namespace nurv
