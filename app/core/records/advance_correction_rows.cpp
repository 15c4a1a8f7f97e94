#include "core/records/advance_correction_rows.h"

#include "core/base/text.h"
#include "core/records/kept_shift_payments.h"
#include "core/text/money_format.h"

#include <map>

namespace nurv {

namespace {

bool isExpense(const AdvanceCashRow& row) { return toLowerText(trimText(row.type)) == "expense"; }

}  // namespace

AdvanceCorrectionRows advanceCorrectionRows(const std::vector<AdvanceCashRow>& rows,
                                            const std::string& correctionShiftId, const std::string& method,
                                            Money amount,
                                            const std::function<std::string(const std::string& name)>& rowId) {
    std::vector<HeldPaymentRow> held;
    for (const AdvanceCashRow& row : rows)
        held.push_back({row.shiftId, row.method, isExpense(row) ? -row.amount : row.amount, row.shiftOpen});
    // An advance pays out: its part is the negative of the new amount.
    const RestatedPayments restated =
        restatePaymentsKeepingOtherShifts(held, correctionShiftId, {{method, -amount, std::string()}});
    AdvanceCorrectionRows result;
    result.ownRowKept = !rows.empty() && !restated.replaced.front();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (restated.replaced[i]) result.deleted.push_back(rows[i].id);
    }
    for (const RestatedPaymentLine& line : restated.lines) {
        std::string id;
        if (line.reversal)
            id = rowId("payroll_advance_correction:reversal:" + line.method);
        else if (!result.ownRowKept && !rows.empty())
            id = rows.front().id;  // the own row restated in place
        else
            id = rowId("payroll_advance_correction:cash_operation");
        const bool out = line.amount.isNegative();
        result.writes.push_back({id, out ? "expense" : "income", line.method, out ? -line.amount : line.amount});
    }
    return result;
}

std::vector<std::pair<std::string, std::int64_t>> advanceOutflowByMethod(const std::vector<AdvanceCashRow>& rows) {
    std::map<std::string, std::int64_t> outflow;
    for (const AdvanceCashRow& row : rows) {
        const std::int64_t kopecks = row.amount.kopecks();
        std::int64_t& sum = outflow[toLowerText(trimText(row.method))];
        sum = isExpense(row) ? addKopecks(sum, kopecks) : subtractKopecks(sum, kopecks);
    }
    return {outflow.begin(), outflow.end()};
}

}  // namespace nurv
