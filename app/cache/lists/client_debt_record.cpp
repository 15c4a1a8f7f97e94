/*
 * Reads a cached row into a debt record, tolerating missing or odd values, and tells whether that
 * debt is still open.
 */
#include "cache/lists/client_debt_record.h"

#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

namespace nurv {

ClientDebtRecord projectClientDebtRecord(const CachedEntityRecord& row, const Instant& now) {
    ClientDebtRecord debt;
    debt.client_id = payloadText(row, "client_id");
    debt.source_type = payloadText(row, "source_type");
    debt.rental_id = payloadOptionalText(row, "rental_id");
    debt.repair_id = payloadOptionalText(row, "repair_id");
    debt.inventory_id = payloadOptionalText(row, "inventory_id");
    debt.amount = lenientMoneyOf(payloadValue(row, "amount"));
    debt.outstanding_amount = lenientMoneyOf(payloadValue(row, "outstanding_amount"));
    debt.reason = payloadText(row, "reason");
    debt.status = payloadText(row, "status");
    const Json& occurred = payloadValue(row, "occurred_at");
    // Stays empty for a value that is not text, is blank or can't be parsed. Such a debt takes the
    // moment of each reading, so its time shifts from one read to the next and it sorts as one of
    // the newest.
    std::optional<Instant> when;
    if (occurred.is_string() && !isBlank(occurred.get<std::string>())) {
        when = Instant::parseIso8601(trimText(occurred.get<std::string>()));
    }
    debt.occurred_at = when ? *when : now.toLocal();
    return debt;
}

bool isOpenClientDebt(const ClientDebtRecord& debt) {
    return normalizedKey(debt.status) == "open" && debt.outstanding_amount.isPositive();
}

}  // namespace nurv
