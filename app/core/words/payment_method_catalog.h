#pragma once
// The organisation's payment method catalogue (labels by code, the order of
// codes, the disabled codes, whether a catalogue document was delivered) and
// the labels read through it.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct PaymentMethodCatalog {
    std::map<std::string, std::string> labels;
    std::vector<std::string> methodCodes;
    std::set<std::string> disabledCodes;
    bool active = false;
};

// Labels of cash, card, transfer, online, client_balance and bonus; inactive.
PaymentMethodCatalog defaultPaymentMethodCatalog();

// The word a person reads for a payment method: the default catalogue's
// label of the method the text names (its code or its Russian word, any case,
// trimmed), "Несколько способов" for "mixed", else the text trimmed. Every
// place that shows a stored method shows it through this.
std::string paymentMethodWord(std::string_view text);

// The method code of an exact word: "cash", "card", "transfer", "online",
// "client_balance" (also "balance", "баланс", "баланс клиента", "на баланс
// клиента"), "bonus" (also "bonuses", "бонусы"); none for any other word.
std::optional<std::string> paymentMethodCodeFromText(std::string_view text);
// The catalogue's label of the code, else the code itself.
std::string catalogLabelForCode(const PaymentMethodCatalog& catalog, const std::string& code);
// The catalogue's label of the method word. An inactive catalogue or a word
// that names no method gives the fallback when one is given, else
// `paymentMethodWord` of the word; an active catalogue without a label for
// the code gives the code (the fallback is not used then).
std::string paymentMethodDisplayName(const PaymentMethodCatalog& catalog, std::string_view text,
                                     const std::optional<std::string>& fallback = std::nullopt);

// The organisation's catalogue as last delivered (the default, inactive one
// before any delivery and after sign-out); replaced whole.
const PaymentMethodCatalog& currentPaymentMethodCatalog();
void setCurrentPaymentMethodCatalog(PaymentMethodCatalog catalog);
// The name a person reads for a payment method given by its code or its
// default word: the current catalogue's label (so a renamed method reads its
// new name everywhere), else `paymentMethodWord`. Stored values and keys stay
// the code or the default word; only what is shown goes through this.
std::string paymentMethodName(std::string_view codeOrWord);

}  // namespace nurv
