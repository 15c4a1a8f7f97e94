/*
 * Fills the fields of an income cache row from an operation's inputs, lets buildIncomeCacheRow lay
 * them out as JSON, and sets the movement's type on the result.
 */
#include "bookings/operations/cash_operation_payload.h"

#include "core/base/text.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/business_operation_store.h"

namespace nurv {

Json buildCashOperationPayload(const CashOperationPayloadInputs& inputs) {
    IncomeCacheRowFields fields;
    fields.id = newBusinessOperationUuid();
    // No open shift is stored as JSON null, whereas a missing point or employee becomes an empty
    // id.
    fields.shiftId = inputs.shiftId ? Json(*inputs.shiftId) : Json(nullptr);
    fields.pointId = inputs.point ? trimText(inputs.point->external_id.value_or("")) : std::string();
    fields.category = inputs.category;
    fields.amount = inputs.amount;
    fields.paymentMethod = normalizePaymentMethodCode(inputs.paymentMethod);
    // The label is taken from the normalised code and not from the input, so code and label agree
    // whichever of the two the caller passed.
    fields.paymentTypeDisplay = paymentMethodRussianLabel(fields.paymentMethod);
    fields.comment = inputs.comment;
    fields.at = inputs.at;
    fields.date = inputs.date;
    fields.employeeId = inputs.employee ? trimText(inputs.employee->local_ref.value_or("")) : std::string();
    // Points into inputs, which outlives fields, so nothing is copied.
    fields.employee = inputs.employee ? &*inputs.employee : nullptr;
    fields.actor = inputs.login;
    Json row = buildIncomeCacheRow(fields);
    // Set after the row is built, so the caller's type replaces whatever the income builder put
    // there.
    row["type"] = inputs.type;
    return row;
}

}  // namespace nurv
