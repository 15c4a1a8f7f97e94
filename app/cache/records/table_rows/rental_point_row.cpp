/*
 * Offers two readings of a rental point: a strict one for table rows, which raises on a wrong kind
 * of id or name, and a coercing one for point objects passed between subsystems.
 */
#include "cache/records/table_rows/rental_point_row.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"

namespace nurv {

RentalPoint parseRentalPointRow(const Json& row) {
    RentalPoint point;
    point.id = strictRowInteger(row, "id");
    point.name = strictRowText(row, "name");
    point.external_id = coerceRowTextOrNull(rowValue(row, "external_id"));
    return point;
}

RentalPoint readRentalPointRow(const Json& row) {
    RentalPoint point;
    point.id = coerceRowInteger(rowValue(row, "id"));
    point.name = rowText(row, "name");
    point.external_id = rowTextOrNull(row, "external_id");
    return point;
}

}  // namespace nurv
