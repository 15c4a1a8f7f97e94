#include "repairs/operations/lines/repair_line_amounts.h"

#include "cache/records/projections/repair_split_note.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace nurv {

namespace {

template <typename Line>
std::vector<Line> distributeOntoLines(const std::vector<Line>& lines, double amount, const char* noLinesMessage,
                                      const char* negativeMessage) {
    if (lines.empty()) {
        if (isPositiveMoney(amount)) throw StateError(noLinesMessage);
        return {};
    }
    std::vector<Line> out = lines;
    double sum = 0;
    for (const Line& line : out) sum += line.qty * line.price;
    Line& last = out.back();
    double price = (last.price * last.qty + amount - sum) / last.qty;
    if (moneyToKopecks(price) < 0) throw StateError(negativeMessage);
    if (price < 0) price = 0;
    last.price = price;
    return out;
}

}  // namespace

std::string formatSplitAmount(double amount) {
    if (!std::isfinite(amount) || amount < 0) return "0";
    const double rounded = roundMoney2(amount);
    if (rounded == std::floor(rounded)) return std::to_string(static_cast<long long>(rounded));
    return formatMoneyTwoDecimals(rounded);
}

std::string writeRepairSplitMarker(const std::string& storedWorkText, const std::string& summary, double labour,
                                   double parts) {
    std::string description = trimText(summary);
    if (description.empty()) description = parseRepairSplitNote(storedWorkText).note;
    std::string text = "KR_REPAIR_SPLIT labor=" + formatSplitAmount(labour) + " parts=" + formatSplitAmount(parts);
    if (!description.empty()) text += "\n" + description;
    return text;
}

std::vector<RepairPartLine> distributeAmountOntoLines(const std::vector<RepairPartLine>& lines, double amount) {
    return distributeOntoLines(lines, amount, "A parts amount requires at least one repair part.",
                               "Parts amount cannot make a part price negative.");
}

std::vector<RepairServiceLine> distributeAmountOntoLines(const std::vector<RepairServiceLine>& lines, double amount) {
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
    std::sort(parts.begin(), parts.end());
    return joinTexts(parts, "|");
}

}  // namespace nurv
