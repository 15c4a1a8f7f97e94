#include "repairs/operations/editor/repair_payment_composition_form.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_method_catalog.h"
#include "repairs/operations/editor/repair_editor_state.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace nurv {

namespace {

std::optional<double> repairCompositionAmount(const std::string& text) {
    if (isBlank(text)) return 0.0;
    const std::optional<double> value = readTypedMoney(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

}  // namespace

RepairCompositionTexts repairCompositionStartTexts(const std::vector<PaymentMethodAmount>& current) {
    std::map<std::string, double> byCode;
    for (const PaymentMethodAmount& line : current) byCode[normalizedKey(line.payment_method)] = line.amount;
    RepairCompositionTexts texts;
    for (std::size_t i = 0; i < kRepairCompositionMethods.size(); ++i) {
        const auto it = byCode.find(kRepairCompositionMethods[i].code);
        texts[i] = it == byCode.end() ? std::string("0") : formatEditorAmount(it->second);
    }
    return texts;
}

RepairCompositionCheck checkRepairComposition(double paid, const RepairCompositionTexts& texts) {
    RepairCompositionCheck check;
    std::vector<PaymentMethodAmount> lines;
    double sum = 0;
    for (std::size_t i = 0; i < kRepairCompositionMethods.size(); ++i) {
        const std::optional<double> amount = repairCompositionAmount(texts[i]);
        if (!amount) {
            check.error =
                "Для «" + paymentMethodName(kRepairCompositionMethods[i].code) + "» укажите сумму не меньше нуля.";
            return check;
        }
        if (!isPositiveMoney(*amount)) continue;
        const double rounded = roundMoney2(*amount);
        lines.push_back({kRepairCompositionMethods[i].code, rounded});
        sum += rounded;
    }
    if (!isSameMoney(sum, paid)) {
        check.error = "Сумма способов " + formatRublesExact(sum) + " должна точно совпадать с полем «Оплачено» " +
                      formatRublesExact(paid) + ".";
        return check;
    }
    check.composition = std::move(lines);
    return check;
}

}  // namespace nurv
