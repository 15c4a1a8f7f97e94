/*
 * Builds a rental point from a row: a bad id or name throws, while external_id accepts any kind as
 * text.
 */
#include "cache/rental_point_row.h"

#include "cache/row_value_rules.h"
#include "cache/strict_row_values.h"

namespace nurv {

RentalPoint parseRentalPointRow(const Json& row) {
    RentalPoint point;
    point.id = strictRowInteger(row, "id");
    point.name = strictRowText(row, "name");
    point.external_id = coerceRowTextOrNull(rowValue(row, "external_id"));
    return point;
}

}  // namespace nurv
