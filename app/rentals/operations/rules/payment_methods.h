#pragma once
// Payment words of the rental dialogs reduced to four labels and three codes:
// codes, Russian words and Russian words whose UTF-8 bytes were once read
// as cp1251 all name the same method.

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// False for the texts that stand for nothing chosen ("", "-", "—",
// "не выбрано", "не указан", "не указано", "not selected").
bool isMeaningfulChoice(std::string_view text);
// "Наличные" (also for the empty text), "Перевод", "Карта", "Баланс", else
// the text trimmed. Transfer words are tested before card words, so
// "перевод на карту" is a transfer.
std::string paymentMethodLabel(const std::optional<std::string>& text);
// "cash", "card", "transfer" by the label of the value, else the fallback.
std::string paymentMethodCode(const std::optional<std::string>& value, const std::string& fallback);
// "cash", "card" or "transfer" for the exact words (trimmed, any case):
// cash/наличные, card/карта, transfer/перевод; StateError "Для проката
// доступны только наличные, карта или перевод." otherwise.
std::string requireRentalPaymentMethod(std::string_view word);
bool isUnpaidPaymentStatus(std::string_view status);

// The method code of an exact word: "cash", "card", "transfer", "balance"
// (also for "client_balance"), "online"; any other word comes back trimmed
// and lower-cased (blank as empty), so "безнал" is not read as cash.
std::string normalizePaymentMethodCode(std::string_view word);
// `paymentMethodWord` of the word; "Не указано" for a blank word. A key
// or a stored text: what is shown goes through paymentMethodShownLabel.
std::string paymentMethodRussianLabel(std::string_view word);
// What a person reads for the method: "Не указано" for a blank word, else
// the organisation's name of it (paymentMethodName).
std::string paymentMethodShownLabel(std::string_view word);
// "paid", "closed", "completed", "оплачен", "оплачено" (trimmed, any case),
// and the two Russian words as once misread from cp1251 (case kept).
bool isPaidPaymentStatus(std::string_view status);

// The payment choice key of the new rental form and the rental edit
// dialog: "__unpaid__" for an unpaid payment state, else the method's
// Russian label when it is "Карта", "Наличные" or "Перевод", else empty.
std::string paymentMethodFilterKey(std::string_view paymentStatus, std::string_view method);
// "__unpaid__" or one of the three labels (trimmed).
bool isPaymentFilterKey(std::string_view key);
// The form can be submitted only while this holds.
bool hasPaymentFilterKey(std::string_view paymentStatus, std::string_view method);

}  // namespace nurv
