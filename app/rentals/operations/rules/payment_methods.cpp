/*
 * Maps payment words to labels, codes and filter keys. There are two ways of reading a word:
 * paymentMethodLabel, and paymentMethodCode built on it, look for parts of words and accept free
 * text, while requireRentalPaymentMethod and normalizePaymentMethodCode match whole words only.
 * The filter key functions combine the payment status with the method's label, and the status is
 * looked at first.
 */
#include "rentals/operations/rules/payment_methods.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/rule_words.h"

namespace nurv {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

bool isMeaningfulChoice(std::string_view text) {
    const std::string t = trimText(text);
    if (t.empty() || t == "-" || t == "—") return false;
    // Compared as a whole text, so a longer text that contains one of these phrases still counts
    // as a choice.
    return !isWordOf(toLowerText(t), {"не выбрано", "не указан", "не указано", "not selected"});
}

std::string paymentMethodLabel(const std::optional<std::string>& text) {
    const std::string t = trimText(text.value_or(std::string()));
    const std::string l = toLowerText(t);
    if (t.empty()) return "Наличные";
    // "безнал" holds "нал" but is the opposite of cash: a transfer.
    if (contains(l, "безнал")) return "Перевод";
    // The misread spellings are searched in the trimmed text, not the lower-cased one, because
    // changing the case could alter their letters and break the match.
    if (l == "cash" || contains(l, "нал") || contains(t, "РќР°Р»") || contains(t, "Р\u00A0Сњ")) return "Наличные";
    // Transfer words come first: "перевод на карту" is a transfer, not a card payment.
    if (l == "transfer" || contains(l, "перев") || contains(t, "РџРµСЂ") || contains(t, "Р\u00A0Сџ")) return "Перевод";
    if (l == "card" || contains(l, "карт") || contains(t, "РљР°СЂ") || contains(t, "Р\u00A0С™")) return "Карта";
    if (l == "balance" || l == "client_balance" || contains(l, "баланс")) return "Баланс";
    return t;
}

// The blank text is handled before the label is asked for, since paymentMethodLabel would turn it
// into cash. A balance or an unknown word has no code here and also gives the fallback.
std::string paymentMethodCode(const std::optional<std::string>& value, const std::string& fallback) {
    const std::string t = trimText(value.value_or(std::string()));
    if (t.empty()) return fallback;
    const std::string label = paymentMethodLabel(t);
    if (label == "Карта") return "card";
    if (label == "Перевод") return "transfer";
    if (label == "Наличные") return "cash";
    return fallback;
}

// Parts of words are not accepted: "перевод на карту" throws here, although paymentMethodLabel
// reads it as a transfer.
std::string requireRentalPaymentMethod(std::string_view word) {
    const std::string t = toLowerText(trimText(word));
    if (t == "cash" || t == "наличные") return "cash";
    if (t == "card" || t == "карта") return "card";
    if (t == "transfer" || t == "перевод") return "transfer";
    throw StateError("Для проката доступны только наличные, карта или перевод.");
}

// Partial and pending payments count as unpaid too. The Russian part covers endings such as "не
// оплачен" and "не оплачено".
bool isUnpaidPaymentStatus(std::string_view status) {
    const std::string s = lowerTrim(status);
    return isWordOf(s, {"unpaid", "partial", "partially_paid", "payment_pending"}) || contains(s, "не опла");
}

std::string normalizePaymentMethodCode(std::string_view word) {
    const std::string l = lowerTrim(word);
    if (l == "наличные" || l == "cash") return "cash";
    if (l == "карта" || l == "card") return "card";
    if (l == "перевод" || l == "transfer") return "transfer";
    // Both balance codes become "balance", which isPaymentCompositionMethod does not accept; a
    // payment split needs "client_balance".
    if (l == "баланс" || l == "balance" || l == "client_balance") return "balance";
    if (l == "онлайн" || l == "online") return "online";
    return l;
}

std::string paymentMethodRussianLabel(std::string_view word) {
    return lowerTrim(word).empty() ? std::string("Не указано") : paymentMethodWord(word);
}

std::string paymentMethodShownLabel(std::string_view word) {
    return lowerTrim(word).empty() ? std::string("Не указано") : paymentMethodName(word);
}

// Not the opposite of isUnpaidPaymentStatus: a blank or unknown status is neither paid nor unpaid.
bool isPaidPaymentStatus(std::string_view status) {
    const std::string s = trimText(status);
    const std::string l = toLowerText(s);
    return isWordOf(l, {"paid", "closed", "completed", "оплачен", "оплачено"}) || s == "РѕРїР»Р°С‡РµРЅ" ||
           s == "РѕРїР»Р°С‡РµРЅРѕ";
}

std::string paymentMethodFilterKey(std::string_view paymentStatus, std::string_view method) {
    // The unpaid state wins, so the method stored with such a rental does not affect the key.
    if (isUnpaidPaymentStatus(paymentStatus)) return "__unpaid__";
    std::string label = paymentMethodRussianLabel(method);
    // Any other label, including "Не указано" for a blank method, gives the empty key, which
    // hasPaymentFilterKey reports as no choice.
    return isWordOf(label, {"Карта", "Наличные", "Перевод"}) ? label : std::string();
}

// The labels are matched with their capitals, so "карта" or the code "card" is not a key.
bool isPaymentFilterKey(std::string_view key) {
    return isWordOf(trimText(key), {"__unpaid__", "Карта", "Наличные", "Перевод"});
}

bool hasPaymentFilterKey(std::string_view paymentStatus, std::string_view method) {
    return isPaymentFilterKey(paymentMethodFilterKey(paymentStatus, method));
}

}  // namespace nurv
