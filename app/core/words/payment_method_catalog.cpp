/*
 * Payment text runs through two steps here: an exact word match gives a method code, and a
 * catalogue gives the label of that code. One process-wide catalogue is the shared state; until it
 * is replaced by an active one, names come from the built-in labels.
 */
#include "core/words/payment_method_catalog.h"

#include "core/base/text.h"

#include <initializer_list>
#include <utility>

namespace nurv {

namespace {

bool isCatalogMethodWord(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view candidate : words) {
        if (word == candidate) return true;
    }
    return false;
}

// Built on the first call, so a reader that comes before any delivery gets the default. A
// replacement assigns into this same object: references to the catalogue stay valid and see the
// new content, but references to its old labels must not be kept.
PaymentMethodCatalog& storedCatalog() {
    static PaymentMethodCatalog catalog = defaultPaymentMethodCatalog();
    return catalog;
}

}  // namespace

PaymentMethodCatalog defaultPaymentMethodCatalog() {
    // `active` stays false and the code lists stay empty; only the labels are filled.
    PaymentMethodCatalog catalog;
    catalog.labels = {{"cash", "Наличные"},
                      {"card", "Карта"},
                      {"transfer", "Перевод"},
                      {"online", "Онлайн"},
                      {"client_balance", "Баланс клиента"},
                      {"bonus", "Бонусы"}};
    return catalog;
}

std::optional<std::string> paymentMethodCodeFromText(std::string_view text) {
    const std::string t = toLowerText(trimText(text));
    if (isCatalogMethodWord(t, {"cash", "наличные"})) return "cash";
    if (isCatalogMethodWord(t, {"card", "карта"})) return "card";
    if (isCatalogMethodWord(t, {"transfer", "перевод"})) return "transfer";
    if (isCatalogMethodWord(t, {"online", "онлайн"})) return "online";
    if (isCatalogMethodWord(t, {"client_balance", "balance", "баланс", "баланс клиента", "на баланс клиента"})) {
        return "client_balance";
    }
    if (isCatalogMethodWord(t, {"bonus", "bonuses", "бонусы"})) return "bonus";
    return std::nullopt;
}

std::string catalogLabelForCode(const PaymentMethodCatalog& catalog, const std::string& code) {
    const auto found = catalog.labels.find(code);
    return found == catalog.labels.end() ? code : found->second;
}

std::string paymentMethodDisplayName(const PaymentMethodCatalog& catalog, std::string_view text,
                                     const std::optional<std::string>& fallback) {
    const std::optional<std::string> code = paymentMethodCodeFromText(text);
    // With an active catalogue that has no "bonus" label, "Бонусы" reads "bonus"; with an inactive
    // one and no fallback it reads "Бонусы".
    if (!catalog.active || !code) return fallback ? *fallback : paymentMethodWord(text);
    return catalogLabelForCode(catalog, *code);
}

std::string paymentMethodWord(std::string_view text) {
    // Reads the default catalogue directly: paymentMethodDisplayName falls back to this function,
    // so calling it from here with that inactive catalogue would never end.
    if (const std::optional<std::string> code = paymentMethodCodeFromText(text))
        return catalogLabelForCode(defaultPaymentMethodCatalog(), *code);
    const std::string word = trimText(text);
    return toLowerText(word) == "mixed" ? std::string("Несколько способов") : word;
}

const PaymentMethodCatalog& currentPaymentMethodCatalog() { return storedCatalog(); }

void setCurrentPaymentMethodCatalog(PaymentMethodCatalog catalog) { storedCatalog() = std::move(catalog); }

std::string paymentMethodName(std::string_view codeOrWord) {
    return paymentMethodDisplayName(currentPaymentMethodCatalog(), codeOrWord);
}

}  // namespace nurv
