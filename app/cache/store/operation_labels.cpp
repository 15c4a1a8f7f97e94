/*
 * Turns the machine keys of operations and records into Russian phrases for staff. Two constant
 * tables hold the pairs, one linear search serves both, and the public lookups differ in which
 * table they ask and in what order. A key has to match its entry byte for byte, since nothing here
 * trims or lower-cases it. An unknown key gives an empty optional, which leaves the fallback text
 * to the caller.
 */
#include "cache/store/operation_labels.h"

#include <array>
#include <utility>

namespace nurv {

namespace {

// The size 38 is part of the type, so a new pair needs the number raised with it: one pair too
// many does not compile. A number set too high does compile and leaves pairs of empty views at the
// end, which an empty key would then match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kKindLabels = {{
    {"stock_receipt", "приход товара"},
    {"stock_correction", "корректировка остатка"},
    {"stock_writeoff", "списание товара"},
    {"repair_issue", "закрытие ремонта"},
    {"repair_aggregate_save", "сохранение ремонта"},
    {"repair_payment_method_correction", "исправление способа оплаты ремонта"},
    {"rental_create", "создание проката"},
    {"rental_update", "изменение проката"},
    {"rental_close", "закрытие проката"},
    {"rental_partial_close", "частичное закрытие проката"},
    {"rental_payment_method_correction", "исправление способа оплаты проката"},
    {"client_resolve_or_create", "создание или активация клиента"},
    {"salary_payout", "выплата зарплаты"},
    {"salary_payout_payment_correction", "изменение способа выплаты зарплаты"},
    {"shop_sale", "продажа"},
    {"shop_sale_correction", "исправление продажи"},
    {"stock_transfer", "перемещение товара"},
    {"inventory_transfer", "перемещение велосипеда"},
    {"bike_details_update", "изменение велосипеда"},
    {"booking_activate", "выдача брони"},
    {"cash_shift_open", "открытие смены"},
    {"cash_shift_close", "закрытие смены"},
    {"cash_drawer_adjustment", "корректировка кассы"},
    {"cash_operation_correction", "исправление кассовой операции"},
    {"client_blacklist_change", "изменение чёрного списка"},
    {"client_debt_create", "долг клиента"},
    {"client_debt_payment", "оплата долга клиента"},
    {"payroll_advance", "выдача аванса"},
    {"payroll_advance_correction", "исправление аванса"},
    {"operational_deletion", "удаление записи"},
    {"rental_admin_correction", "исправление проката"},
    {"rental_club_card_correction", "исправление клубной карты в прокате"},
    {"rental_reopen", "возврат проката в действующие"},
    {"repair_prepayment", "предоплата ремонта"},
    {"repair_financial_correction", "исправление оплаты ремонта"},
    {"repair_warranty_open", "открытие гарантийного ремонта"},
    {"repair_cancel", "отмена ремонта"},
    {"partial_rental_return", "частичный возврат проката"},
}};

// The records the desk changes as entity events, named for staff.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kEntityLabels = {{
    {"clients", "карточка клиента"},
    {"bikes", "велосипед"},
    {"bookings", "бронь"},
    {"employees", "сотрудник"},
    {"rental_points", "точка проката"},
    {"parts", "карточка товара"},
    {"services", "услуга"},
    {"dashboard_tasks", "задача"},
    {"users", "пользователь"},
    {"user_permissions", "права пользователя"},
    {"cash_shifts", "смена"},
    {"rentals", "прокат"},
    {"repairs", "ремонт"},
    {"cash_operations", "кассовая операция"},
    {"client_blacklist", "чёрный список"},
    {"business_operations", "операция"},
}};

// Tries the entries in table order and stops at the first match. The view it returns points into a
// string literal, so it stays valid after the call.
std::optional<std::string_view> labelOf(const auto& table, std::string_view key) {
    for (const auto& [name, label] : table) {
        if (name == key) return label;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> operationKindLabel(std::string_view kind) {
    if (const auto label = labelOf(kKindLabels, kind)) return std::string(*label);
    return std::nullopt;
}

std::optional<std::string> recordTypeLabel(std::string_view type) {
    if (const auto label = labelOf(kEntityLabels, type)) return std::string(*label);
    return std::nullopt;
}

// The kind table is asked first, so a key entered in both tables would read as the operation. The
// two key sets have nothing in common at present: "clients" misses among the kinds and then gives
// "карточка клиента".
std::optional<std::string> operationOrRecordLabel(std::string_view key) {
    if (std::optional<std::string> label = operationKindLabel(key)) return label;
    return recordTypeLabel(key);
}

}  // namespace nurv
