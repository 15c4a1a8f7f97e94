/*
 * Turns the amounts typed for labour and parts into the split marker text and into line prices,
 * and reduces a payment composition to a comparable string. Both spreading functions share one
 * template and differ only in line type and error messages. It works on a copy, sums in
 * thousandths of a kopeck and rounds once at the end, so rounding errors of single lines do not
 * add up.
 */
#include "repairs/operations/lines/repair_line_amounts.h"

#include "cache/records/projections/repair_split_note.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace nurv {

namespace {

// `numerator` / `denominator` (above 0) rounded to a whole, halves away
// from zero.
std::int64_t roundedQuotient(__int128 numerator, std::int64_t denominator) {
    // Division truncates toward zero and the rest keeps the numerator's sign, so the doubled size
    // of the rest shows whether half was reached. 10000000 / 3000 gives 3333 rest 1000, and 2000 <
    // 3000 keeps 3333; -5 / 2 gives -2 rest -1, which moves to -3.
    __int128 quotient = numerator / denominator;
    const __int128 rest = numerator % denominator;
    const __int128 twice = rest < 0 ? -2 * rest : 2 * rest;
    if (twice >= denominator) quotient += numerator < 0 ? -1 : 1;
    return static_cast<std::int64_t>(quotient);
}

template <typename Line>
std::vector<Line> distributeOntoLines(const std::vector<Line>& lines, Money amount, const char* noLinesMessage,
                                      const char* negativeMessage) {
    // Without lines an amount of zero or less has nothing to place and gives an empty result.
    if (lines.empty()) {
        if (amount.isPositive()) throw StateError(noLinesMessage);
        return {};
    }
    std::vector<Line> out = lines;
    // The other lines' exact amounts, in thousandths of a kopeck.
    __int128 others = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) others += lineAmountMillikopecks(out[i].qty, out[i].price);
    Line& last = out.back();
    // The last line's quantity in thousandths; none leaves the line to the
    // writer's quantity check.
    const std::int64_t perKopeck = lineAmountMillikopecks(last.qty, Money::fromKopecks(1));
    if (perKopeck <= 0) return out;
    // What the amount leaves, per unit, rounded once to the kopeck.
    const std::int64_t price = roundedQuotient(static_cast<__int128>(amount.kopecks()) * 1000 - others, perKopeck);
    // Two units at 50 ₽ before a last line of one unit, with an amount of 80 ₽, leave 8000000 -
    // 10000000 = -2000000; divided by 1000 that is -2000 kopecks, so it throws. A slightly
    // negative rest that rounds to 0 passes.
    if (price < 0) throw StateError(negativeMessage);
    last.price = Money::fromKopecks(price);
    return out;
}

}  // namespace

std::string formatSplitAmount(Money amount) {
    if (amount.isNegative()) return "0";
    if (amount.kopecks() % 100 == 0) return std::to_string(amount.kopecks() / 100);
    return formatMoneyTwoDecimals(amount);
}

std::string writeRepairSplitMarker(const std::string& storedWorkText, const std::string& summary, Money labour,
                                   Money parts) {
    std::string description = trimText(summary);
    // The stored text is consulted only for a blank summary, and just its note is taken, so the
    // old marker is not repeated under the new one.
    if (description.empty()) description = parseRepairSplitNote(storedWorkText).note;
    std::string text = "KR_REPAIR_SPLIT labor=" + formatSplitAmount(labour) + " parts=" + formatSplitAmount(parts);
    if (!description.empty()) text += "\n" + description;
    return text;
}

std::vector<RepairPartLine> distributeAmountOntoLines(const std::vector<RepairPartLine>& lines, Money amount) {
    return distributeOntoLines(lines, amount, "A parts amount requires at least one repair part.",
                               "Parts amount cannot make a part price negative.");
}

std::vector<RepairServiceLine> distributeAmountOntoLines(const std::vector<RepairServiceLine>& lines, Money amount) {
    return distributeOntoLines(lines, amount, "A labor amount requires at least one repair service.",
                               "Labor amount cannot make a service price negative.");
}

std::string paymentCompositionSignature(const std::vector<PaymentMethodAmount>& composition) {
    std::vector<std::string> parts;
    parts.reserve(composition.size());
    for (const PaymentMethodAmount& entry : composition) {
        const std::string amount = formatMoneyTwoDecimals(entry.amount);
        parts.push_back(toLowerText(trimText(entry.payment_method)) + ":" + amount);
    }
    // Sorting makes the order of entries irrelevant: cash 10 then card 5 and the reverse both give
    // "card:5.00|cash:10.00". Entries of one method are not merged, so two of cash 5 differ from
    // one of cash 10.
    std::sort(parts.begin(), parts.end());
    return joinTexts(parts, "|");
}

}  // namespace nurv
