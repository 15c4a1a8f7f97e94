/*
 * Builds user and employee records from JSON rows, one coercion per column and without rejecting a
 * row. Optional references such as partner_id and local_ref can stay absent, while names and
 * contact details always become text.
 */
#include "cache/server_staff_rows.h"

#include "cache/coerce_row_integer.h"
#include "cache/coerce_row_integer_list.h"
#include "cache/coerce_row_text_list.h"
#include "cache/row_text_form.h"
#include "core/lenient_numbers.h"

namespace nurv {

UserRecord parseUserRow(const Json& row) {
    UserRecord user;
    user.id = coerceRowIntegerLenient(rowValue(row, "id"));
    user.username = rowTextForm(rowValue(row, "username"));
    user.fullname = rowTextForm(rowValue(row, "fullname"));
    // A role the helper treats as missing becomes the plain "user", so such a row gains no other
    // role by default.
    user.role = rowTextOr(rowValue(row, "role"), "user");
    user.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    user.partner_id = rowTextOrAbsent(rowValue(row, "partner_id"));
    // The permissions stay unparsed text; the fallback is an empty JSON object, so a later parse
    // still meets an object.
    user.permissions = rowTextOr(rowValue(row, "permissions"), "{}");
    user.local_ref = rowTextOrAbsent(rowValue(row, "local_ref"));
    user.local_state = rowTextForm(rowValue(row, "local_state"));
    return user;
}

EmployeeRecord parseEmployeeRow(const Json& row) {
    EmployeeRecord employee;
    employee.id = coerceRowIntegerLenient(rowValue(row, "id"));
    employee.name = rowTextForm(rowValue(row, "name"));
    employee.point_id = coerceRowIntegerOrNullLenient(rowValue(row, "point_id"));
    // The three point lists are converted independently and nothing here aligns them, so check
    // their lengths before pairing entries by position.
    employee.point_ids = coerceRowIntegerList(rowValue(row, "point_ids"));
    employee.point_external_ids = coerceRowTextList(rowValue(row, "point_external_ids"));
    employee.point_names = coerceRowTextList(rowValue(row, "point_names"));
    // Records whether the row carried the key at all, which the converted list cannot show: an
    // empty point_ids may be a given empty list or a missing column.
    employee.point_ids_given = rowHasKey(row, "point_ids");
    employee.point_name = rowTextForm(rowValue(row, "point_name"));
    employee.phone = rowTextForm(rowValue(row, "phone"));
    employee.passport = rowTextForm(rowValue(row, "passport"));
    employee.address = rowTextForm(rowValue(row, "address"));
    employee.salary_per_shift = toDoubleLenient(rowValue(row, "salary_per_shift"));
    employee.repair_percent = toDoubleLenient(rowValue(row, "repair_percent"));
    employee.parts_percent = toDoubleLenient(rowValue(row, "parts_percent"));
    employee.created_at = rowTextOrAbsent(rowValue(row, "created_at"));
    employee.local_ref = rowTextOrAbsent(rowValue(row, "local_ref"));
    employee.local_state = rowTextForm(rowValue(row, "local_state"));
    return employee;
}

}  // namespace nurv
