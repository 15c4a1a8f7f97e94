/*
 * Builds an employee from one cached row, with strict readers for the single values and coercing
 * ones for the three point lists. A single value of the wrong kind raises, so no partly filled
 * record is returned.
 */
#include "cache/records/employee_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"

namespace nurv {

EmployeeRecord employeeRecordFromRow(const Json& row) {
    EmployeeRecord employee;
    employee.id = strictRowInteger(row, "id");
    employee.name = strictRowText(row, "name");
    // The single point and the point lists are filled independently; neither is derived from the
    // other or checked against it.
    employee.point_id = strictRowIntegerOrNull(row, "point_id");
    employee.point_ids = coerceRowIntegerList(rowValue(row, "point_ids"));
    employee.point_external_ids = coerceRowTextList(rowValue(row, "point_external_ids"));
    employee.point_names = coerceRowTextList(rowValue(row, "point_names"));
    // Presence is recorded for point_ids alone; the external ids and names carry no such flag.
    employee.point_ids_given = rowHasKey(row, "point_ids");
    employee.point_name = strictRowText(row, "point_name");
    employee.phone = strictRowText(row, "phone");
    employee.passport = strictRowText(row, "passport");
    employee.address = strictRowText(row, "address");
    employee.salary_per_shift = strictRowAmount(row, "salary_per_shift");
    employee.repair_percent = strictRowNumber(row, "repair_percent");
    employee.parts_percent = strictRowNumber(row, "parts_percent");
    employee.created_at = strictRowTextOrNull(row, "created_at");
    employee.local_ref = strictRowTextOrNull(row, "local_ref");
    employee.local_state = strictRowText(row, "local_state");
    return employee;
}

}  // namespace nurv
