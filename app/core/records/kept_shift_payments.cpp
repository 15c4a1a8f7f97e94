#include "core/records/kept_shift_payments.h"

#include "core/base/text.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace nurv {

RestatedPayments restatePaymentsKeepingOtherShifts(const std::vector<HeldPaymentRow>& rows,
                                                   const std::string& correctionShiftId,
                                                   const std::vector<RestatedSplitPart>& split) {
    const std::string shift = toLowerText(trimText(correctionShiftId));
    RestatedPayments result;
    std::map<std::string, std::int64_t> kept;  // method -> kopecks
    for (const HeldPaymentRow& row : rows) {
        const std::string rowShift = toLowerText(trimText(row.shiftId));
        const bool keep = !rowShift.empty() && rowShift != shift && !row.shiftOpen;
        result.replaced.push_back(!keep);
        if (keep) {
            std::int64_t& held = kept[toLowerText(trimText(row.method))];
            held = addKopecks(held, row.signedAmount.kopecks());
        }
    }
    const bool keeps = !kept.empty();
    const auto line = [&](const std::string& id, const std::string& method, std::int64_t kopecks, bool reversal) {
        if (keeps && kopecks == 0) return;
        result.lines.push_back({id, method, Money::fromKopecks(kopecks), reversal});
    };
    for (const RestatedSplitPart& part : split) {
        const std::string method = toLowerText(trimText(part.method));
        if (method == "client_balance") continue;
        const auto found = kept.find(method);
        const std::int64_t held = found == kept.end() ? 0 : found->second;
        line(part.cashRowId, method, subtractKopecks(part.amount.kopecks(), held), false);
        if (found != kept.end()) kept.erase(found);
    }
    for (const auto& [method, held] : kept) {
        if (method != "client_balance") line(std::string(), method, -held, true);
    }
    return result;
}

RestatedMethod restateMethodKeepingOtherShifts(const std::vector<HeldPaymentRow>& rows,
                                               const std::string& correctionShiftId, const std::string& newMethod,
                                               const std::function<std::string(const std::string& name)>& rowId) {
    // With no split every kept method comes back as its reversal: their sum
    // is what the kept rows hold.
    const RestatedPayments kept = restatePaymentsKeepingOtherShifts(rows, correctionShiftId, {});
    RestatedMethod result{kept.replaced, {}};
    if (std::find(kept.replaced.begin(), kept.replaced.end(), false) == kept.replaced.end()) return result;
    std::int64_t held = 0;
    for (const RestatedPaymentLine& line : kept.lines) held = subtractKopecks(held, line.amount.kopecks());
    const std::string method = toLowerText(trimText(newMethod));
    result.lines = restatePaymentsKeepingOtherShifts(
                       rows, correctionShiftId,
                       {{method, Money::fromKopecks(held), rowId("payment_method_correction:kept_payment_restated")}})
                       .lines;
    for (RestatedPaymentLine& line : result.lines) {
        if (line.reversal) line.cashRowId = rowId("payment_method_correction:kept_payment_reversal:" + line.method);
    }
    return result;
}

}  // namespace nurv
