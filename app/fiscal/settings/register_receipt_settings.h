#pragma once
// What the registers print: the shared cashier (position and surname, the
// personal taxpayer number) and, per kind of payment, the receipt line with
// its subject of payment, VAT rate and payment way codes of the fiscal data
// format. Normalising and checking the typed values; no server call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ReceiptCode {
    std::int64_t code = 0;
    const char* label = "";
};

// The rows the receipt line dialog offers, in this order.
const std::vector<ReceiptCode>& ReceiptSubjectCodes();
const std::vector<ReceiptCode>& ReceiptVatCodes();
const std::vector<ReceiptCode>& ReceiptPaymentWayCodes();

// The twelve-digit personal ИНН with both check digits right.
bool isValidPersonalTaxNumber(const std::string& text);

// Trimmed, every run of whitespace one blank.
std::string normalizedCashierName(const std::string& text);
// "Напишите должность и фамилию.", "Нужен пробел между словами: так их
// принимает касса.", "От 3 до 64 символов." or none.
std::optional<std::string> validateCashierName(const std::string& text);
// The number without whitespace; none when empty or valid.
std::optional<std::string> validateCashierTaxNumber(const std::string& text);
// The number with every whitespace character removed.
std::string cashierTaxNumberDigits(const std::string& text);

std::string normalizedReceiptLineText(const std::string& text);
// "Напишите строку чека.", "Строка чека — до 128 символов." or none.
std::optional<std::string> validateReceiptLineText(const std::string& text);

}  // namespace nurv
