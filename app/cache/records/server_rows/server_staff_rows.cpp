/*
 * Turns loosely typed JSON rows into user and employee records, column by column, with no state
 * kept between calls. The columns go through coercing readers instead of the strict row readers
 * used for cached tables, so the reader chosen for a column decides what an odd value becomes.
 * Columns whose absence matters end in optional members, the others in plain text, numbers or
 * lists.
 */
#include "cache/records/server_rows/server_staff_rows.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"

namespace nurv {

UserRecord parseUserRow(const Json& row) {
    UserRecord user;
    user.id = coerceRowIntegerLenient(rowValue(row, "id"));
    user.username = valueTextForm(rowValue(row, "username"));
    user.fullname = valueTextForm(rowValue(row, "fullname"));
    // The fallbacks for role and permissions equal UserRecord's own member defaults, "user" and
    // "{}"; change them together, or a parsed account and a default one would start out different.
    user.role = coerceRowText(rowValue(row, "role"), "user");
    user.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    user.partner_id = coerceRowTextOrNull(rowValue(row, "partner_id"));
    user.permissions = coerceRowText(rowValue(row, "permissions"), "{}");
    user.local_ref = coerceRowTextOrNull(rowValue(row, "local_ref"));
    user.local_state = valueTextForm(rowValue(row, "local_state"));
    return user;
}

EmployeeRecord parseEmployeeRow(const Json& row) {
    EmployeeRecord employee;
    employee.id = coerceRowIntegerLenient(rowValue(row, "id"));
    employee.name = valueTextForm(rowValue(row, "name"));
    employee.point_id = coerceRowIntegerOrNullLenient(rowValue(row, "point_id"));
    employee.point_ids = coerceRowIntegerList(rowValue(row, "point_ids"));
    employee.point_external_ids = coerceRowTextList(rowValue(row, "point_external_ids"));
    employee.point_names = coerceRowTextList(rowValue(row, "point_names"));
    // Looks at the key, not the value, so a row without point_ids can be told from one that
    // carries an empty list.
    employee.point_ids_given = rowHasKey(row, "point_ids");
    employee.point_name = valueTextForm(rowValue(row, "point_name"));
    employee.phone = valueTextForm(rowValue(row, "phone"));
    employee.passport = valueTextForm(rowValue(row, "passport"));
    employee.address = valueTextForm(rowValue(row, "address"));
    employee.salary_per_shift = rowMoney(row, "salary_per_shift");
    employee.repair_percent = toDoubleLenient(rowValue(row, "repair_percent"));
    employee.parts_percent = toDoubleLenient(rowValue(row, "parts_percent"));
    employee.created_at = coerceRowTextOrNull(rowValue(row, "created_at"));
    employee.local_ref = coerceRowTextOrNull(rowValue(row, "local_ref"));
    employee.local_state = valueTextForm(rowValue(row, "local_state"));
    return employee;
}

}  // namespace nurv
