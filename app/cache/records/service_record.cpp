#include "cache/records/service_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

namespace nurv {

ServiceRecord serviceRecordFromRow(const Json& row) {
    ServiceRecord s;
    s.id = strictRowInteger(row, "id");
    s.name = strictRowText(row, "name");
    // Read by the amount rule, as labor_minutes is read leniently: one odd
    // price must not make the whole catalogue unreadable.
    s.price = rowMoney(row, "price");
    s.description = strictRowText(row, "description");
    s.category = strictRowText(row, "category");
    s.labor_minutes = toIntLenient(rowValue(row, "labor_minutes"), 0);
    s.created_at = strictRowTextOrNull(row, "created_at");
    s.local_ref = strictRowTextOrNull(row, "local_ref");
    s.local_state = strictRowText(row, "local_state");
    return s;
}

}  // namespace nurv
