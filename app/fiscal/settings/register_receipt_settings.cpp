/*
 * Offers the fiscal code choices for receipts and checks what a person types for the cashier and
 * the receipt line. Each validator first normalises its input and then returns a message, or none
 * when the value is acceptable. The normalised text is not handed back, so a caller gets it from
 * the matching normalising function.
 */
#include "fiscal/settings/register_receipt_settings.h"

#include "core/base/text.h"

#include <QRegularExpression>
#include <QString>

#include <array>

namespace nurv {

namespace register_receipt_parts {

QString normalized(const std::string& text) { return toQString(text).simplified(); }

}  // namespace register_receipt_parts

using namespace register_receipt_parts;

const std::vector<ReceiptCode>& ReceiptSubjectCodes() {
    static const std::vector<ReceiptCode> codes = {
        {4, "Услуга"}, {1, "Товар"}, {3, "Работа"}, {13, "Иной предмет расчёта"}};
    return codes;
}

const std::vector<ReceiptCode>& ReceiptVatCodes() {
    static const std::vector<ReceiptCode> codes = {{6, "Без НДС"}, {5, "НДС 0%"},  {7, "НДС 5%"},
                                                   {8, "НДС 7%"},  {2, "НДС 10%"}, {1, "НДС 22%"}};
    return codes;
}

const std::vector<ReceiptCode>& ReceiptPaymentWayCodes() {
    static const std::vector<ReceiptCode> codes = {
        {4, "Полный расчёт"}, {1, "Предоплата 100%"}, {2, "Частичная предоплата"}, {3, "Аванс"}};
    return codes;
}

// The first check digit weighs ten digits; the second weighs eleven, including the first check
// digit. Each sum is taken modulo 11, and a remainder of 10 becomes 0. For 123456789047 the sums
// are 257 and 282, the remainders 4 and 7, which match the last two digits.
bool isValidPersonalTaxNumber(const std::string& text) {
    if (text.size() != 12) return false;
    std::array<int, 12> d{};
    for (std::size_t i = 0; i < 12; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        d[i] = text[i] - '0';
    }
    static constexpr std::array<int, 10> kFirst = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    static constexpr std::array<int, 11> kSecond = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    int first = 0;
    for (std::size_t i = 0; i < kFirst.size(); ++i) first += kFirst[i] * d[i];
    int second = 0;
    for (std::size_t i = 0; i < kSecond.size(); ++i) second += kSecond[i] * d[i];
    return first % 11 % 10 == d[10] && second % 11 % 10 == d[11];
}

std::string normalizedCashierName(const std::string& text) { return normalized(text).toStdString(); }

std::optional<std::string> validateCashierName(const std::string& text) {
    // Lengths are counted on the QString, so a Cyrillic letter counts as one and not as two UTF-8
    // bytes. With the ends trimmed, any blank left stands between two words.
    const QString name = normalized(text);
    if (name.isEmpty()) return std::string("Напишите должность и фамилию.");
    if (name.size() < 3 || name.size() > 64) return std::string("От 3 до 64 символов.");
    if (!name.contains(QLatin1Char(' '))) return std::string("Нужен пробел между словами: так их принимает касса.");
    return std::nullopt;
}

std::string cashierTaxNumberDigits(const std::string& text) {
    QString number = toQString(text);
    number.remove(QRegularExpression(QStringLiteral("\\s")));
    return number.toStdString();
}

std::optional<std::string> validateCashierTaxNumber(const std::string& text) {
    const std::string number = cashierTaxNumberDigits(text);
    // An empty number passes because the tax number is optional.
    if (number.empty() || isValidPersonalTaxNumber(number)) return std::nullopt;
    if (toQString(number).size() == 12) return std::string("Контрольные цифры ИНН не сходятся — проверьте его.");
    return std::string("ИНН человека — 12 цифр.");
}

std::string normalizedReceiptLineText(const std::string& text) { return normalized(text).toStdString(); }

std::optional<std::string> validateReceiptLineText(const std::string& text) {
    // The limit applies after whitespace is collapsed, so a longer typed text may still pass;
    // exactly 128 is allowed.
    const QString line = normalized(text);
    if (line.isEmpty()) return std::string("Напишите строку чека.");
    if (line.size() > 128) return std::string("Строка чека — до 128 символов.");
    return std::nullopt;
}

}  // namespace nurv
