/*
 * Translates the source code of a cash record into the Russian word shown for it, through a fixed
 * table, and gives back an unknown code trimmed but otherwise unchanged.
 */
#include "core/words/cash_source_words.h"

#include "core/base/text.h"

#include <array>
#include <utility>

namespace nurv {

std::string cashSourceTypeWord(std::string_view code) {
    // Keys must be written in lower case, since the code is lower-cased before the search. The
    // stated size has to follow the number of rows: one row too many does not compile, one too few
    // leaves an empty pair at the end.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 33> kWords = {{
        {"rental", "Прокат"},
        {"rentals", "Прокат"},
        {"rental_payment", "Оплата проката"},
        {"rental_deposit", "Залог за прокат"},
        {"rental_refund", "Возврат по прокату"},
        {"rental_financial_split", "Распределение оплаты проката"},
        {"rental_financial_reclassification", "Перенос оплаты проката"},
        {"rental_admin_correction", "Корректировка проката"},
        {"booking_prepayment", "Предоплата брони"},
        {"repair", "Ремонт"},
        {"repairs", "Ремонт"},
        {"repair_prepayment", "Предоплата ремонта"},
        {"repair_refund", "Возврат по ремонту"},
        {"repair_issue_payment", "Оплата ремонта при выдаче"},
        {"repair_aggregate_payment", "Оплата ремонта"},
        {"repair_financial_split", "Распределение оплаты ремонта"},
        {"repair_financial_reclassification", "Перенос оплаты ремонта"},
        {"salary_payout", "Выплата зарплаты"},
        {"salary_payment", "Выплата зарплаты"},
        {"payroll_payout", "Выплата зарплаты"},
        {"payroll_advance", "Аванс сотруднику"},
        {"salary_advance", "Аванс сотруднику"},
        {"employee_advance", "Аванс сотруднику"},
        {"cash_employee_debt", "Долг сотрудника"},
        {"cash_deposit", "Внесение в кассу"},
        {"cash_adjustment", "Корректировка кассы"},
        {"business_operation", "Операция бизнеса"},
        {"business_operations", "Операция бизнеса"},
        {"shop_sale", "Продажа в магазине"},
        {"partner_payout", "Выплата партнёру"},
        {"operational_deletion", "Удаление записи"},
        {"cash_operations", "Кассовая операция"},
        {"cash/operations", "Кассовая операция"},
    }};
    // Two forms are kept: the lower-cased one for the search and the trimmed one for the fallback.
    // " Rental " gives "Прокат", while an unlisted " Foo_Bar " gives "Foo_Bar" with its capitals.
    const std::string text = trimText(code);
    const std::string key = toLowerText(text);
    for (const auto& [source, word] : kWords) {
        // Only a full match counts, so "rental_payment" is not taken for "rental" and the rows may
        // stand in any order.
        if (key == source) return std::string(word);
    }
    return text;
}

}  // namespace nurv
