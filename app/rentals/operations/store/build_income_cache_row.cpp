/*
 * Fills one income row from a struct of fields, with the type and the first revision fixed here,
 * and maps payment method codes to their labels. The builder does not derive the label from the
 * method: the caller supplies both.
 */
#include "rentals/operations/store/build_income_cache_row.h"

#include "core/base/text.h"
#include "core/records/money_value.h"

namespace nurv {

Json buildIncomeCacheRow(const IncomeCacheRowFields& fields) {
    Json row = Json::object();
    row["id"] = fields.id;
    row["shift_id"] = fields.shiftId;
    row["point_id"] = fields.pointId;
    row["type"] = "income";
    row["category"] = fields.category;
    row["amount"] = moneyJsonReal(fields.amount);
    row["payment_method"] = fields.paymentMethod;
    row["payment_type_display"] = fields.paymentTypeDisplay;
    row["comment"] = fields.comment;
    row["entity_type"] = fields.entityType;
    row["entity_id"] = fields.entityId;
    row["created_at"] = fields.at;
    row["updated_at"] = fields.at;
    row["revision"] = 1;
    row["date"] = fields.date;
    row["employee_id"] = fields.employeeId;
    // Without an employee record the local id is null but the name is an empty text; employee_id
    // comes from the fields either way.
    row["employee_local_id"] = fields.employee ? Json(fields.employee->id) : Json(nullptr);
    row["employee_name"] = fields.employee ? fields.employee->name : std::string();
    std::string actorName;
    if (fields.actor) {
        // A full name of spaces only trims to empty, so the login stands in for it; without an
        // actor the name stays empty.
        actorName = trimText(fields.actor->fullName);
        if (actorName.empty()) actorName = trimText(fields.actor->login);
    }
    row["actor_name"] = actorName;
    return row;
}

std::string cashMethodDisplay(const std::string& method) {
    if (method == "cash") return "Наличные";
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    return method;
}

}  // namespace nurv
