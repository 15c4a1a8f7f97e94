#include "repairs/operations/editor/repair_payment_composition_form.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_method_catalog.h"
#include "repairs/operations/editor/repair_editor_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace nurv {

namespace {}  // namespace

std::optional<std::string> repairCompositionFieldRefusal(const std::string& text) {
    if (isBlank(text)) return std::nullopt;
    return typedNonNegativeMoneyRefusal(text);
}

RepairCompositionTexts repairCompositionStartTexts(const std::vector<PaymentMethodAmount>& current) {
    std::map<std::string, Money> byCode;
    for (const PaymentMethodAmount& line : current) byCode[normalizedKey(line.payment_method)] = line.amount;
    RepairCompositionTexts texts;
    for (std::size_t i = 0; i < kRepairCompositionMethods.size(); ++i) {
        const auto it = byCode.find(kRepairCompositionMethods[i].code);
        texts[i] = it == byCode.end() ? std::string("0") : formatEditorAmount(it->second);
    }
    return texts;
}

RepairCompositionCheck checkRepairComposition(Money paid, const RepairCompositionTexts& texts) {
    RepairCompositionCheck check;
    bool refused = false;
    for (std::size_t i = 0; i < kRepairCompositionMethods.size(); ++i) {
        check.fieldRefusals[i] = repairCompositionFieldRefusal(texts[i]);
        refused = refused || check.fieldRefusals[i].has_value();
    }
    // No sum is told from an amount that does not read.
    if (refused) return check;
    std::vector<PaymentMethodAmount> lines;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < kRepairCompositionMethods.size(); ++i) {
        const std::int64_t kopecks = isBlank(texts[i]) ? 0 : *readTypedKopecks(texts[i]);
        if (kopecks <= 0) continue;
        lines.push_back({kRepairCompositionMethods[i].code, Money::fromKopecks(kopecks)});
        sum += kopecks;
    }
    if (sum != paid.kopecks()) {
        check.error = "Сумма способов " + formatRublesExact(Money::fromKopecks(sum)) +
                      " должна точно совпадать с полем «Оплачено» " + formatRublesExact(paid) + ".";
        return check;
    }
    check.composition = std::move(lines);
    return check;
}

}  // namespace nurv
