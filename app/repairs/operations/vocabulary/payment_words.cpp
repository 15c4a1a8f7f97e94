/*
 * Reduces loosely written payment words to a small fixed vocabulary. Both public method functions
 * run the same ordered chain of tests; they differ in how they treat "client_balance" and in what
 * becomes of an unknown word, which one keeps and the other turns into cash. Statuses take another
 * path: the text is first folded into a code with single underscores and then compared whole.
 */
#include "repairs/operations/vocabulary/payment_words.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/rules/rule_words.h"

namespace nurv {

namespace {

bool paymentWordsContain(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string paymentMethodLabelOf(std::string_view text, bool clientBalanceIsBalance) {
    const std::string s = trimText(text);
    const std::string t = toLowerText(s);
    if (s.empty()) return "Наличные";
    // "безнал" holds "нал" but is the opposite of cash: a transfer.
    if (paymentWordsContain(t, "безнал")) return "Перевод";
    // The order decides mixed texts: "наличные, карта" stops here as cash. The misread fragments
    // are sought in s, because lower-casing would change their capital letters and they would no
    // longer match.
    if (t == "cash" || paymentWordsContain(t, "нал") || paymentWordsContain(s, "РќР°Р»") ||
        paymentWordsContain(s, "Р\u00A0Сњ")) {
        return "Наличные";
    }
    if (t == "card" || paymentWordsContain(t, "карт") || paymentWordsContain(s, "РљР°СЂ") ||
        paymentWordsContain(s, "Р\u00A0С™")) {
        return "Карта";
    }
    if (t == "transfer" || paymentWordsContain(t, "перев") || paymentWordsContain(s, "РџРµСЂ") ||
        paymentWordsContain(s, "Р\u00A0Сџ")) {
        return "Перевод";
    }
    if (t == "balance" || paymentWordsContain(t, "баланс")) return "Баланс";
    if (clientBalanceIsBalance && t == "client_balance") return "Баланс";
    return s;
}

}  // namespace

std::string paymentMethodLabelFromText(std::string_view text) { return paymentMethodLabelOf(text, false); }

// An unknown word such as "bonus" leaves the chain unchanged and becomes cash here; a caller that
// has to notice unknown words needs paymentMethodLabelFromText.
std::string normalizePaymentMethodLabel(std::string_view text) {
    const std::string label = paymentMethodLabelOf(text, true);
    return isWordOf(label, {"Наличные", "Карта", "Перевод", "Баланс"}) ? label : std::string("Наличные");
}

std::string normalizeCodeText(std::string_view text) {
    const std::string lowered = foldYo(toLowerText(trimText(text)));
    std::string out;
    out.reserve(lowered.size());
    bool inRun = false;
    std::size_t pos = 0;
    while (pos < lowered.size()) {
        const Utf8CodePoint point = decodeUtf8At(lowered, pos);
        // A decoded length of 0 still advances one byte, so the loop cannot stall.
        const std::size_t length = point.length == 0 ? 1 : point.length;
        const bool separator =
            point.codePoint == U'-' || point.codePoint == U'_' || isUnicodeWhiteSpace(point.codePoint);
        if (separator) {
            // " Not - Paid " gives "not_paid": the first blank writes the underscore, the hyphen
            // and the second blank only prolong the run.
            if (!inRun) out.push_back('_');
            inRun = true;
        } else {
            out.append(lowered, pos, length);
            inRun = false;
        }
        pos += length;
    }
    return out;
}

std::string normalizeCodeTextOf(const Json& value) { return normalizeCodeText(std::string_view(jsonTextForm(value))); }

std::optional<std::string> normalizePaymentStatus(std::string_view status) {
    const std::string c = normalizeCodeText(status);
    // Compared whole, since "unpaid" and "not_paid" also contain "paid".
    if (c == "unpaid" || c == "not_paid") return "unpaid";
    if (c == "partial" || c == "partially_paid" || c == "part_paid") return "partial";
    if (c == "paid") return "paid";
    return std::nullopt;
}

}  // namespace nurv
