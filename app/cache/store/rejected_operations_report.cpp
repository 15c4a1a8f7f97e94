#include "cache/store/rejected_operations_report.h"

#include "cache/store/outbox_event_record.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace nurv {

namespace {

constexpr int kRecentEvents = 200;
constexpr int kMaxLines = 5;
constexpr auto kWindow = std::chrono::seconds(300);

constexpr std::array<std::string_view, 4> kRejectedStatuses = {"rejected", "deadletter", "rejectedpendingreconcile",
                                                               "receiptidentitymismatch"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 37> kKindLabels = {{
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
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kEntityLabels = {{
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
    {"client_blacklist", "чёрный список"},
    {"business_operations", "операция"},
}};

std::optional<std::string_view> labelOf(const auto& table, const std::string& key) {
    for (const auto& [name, label] : table) {
        if (name == key) return label;
    }
    return std::nullopt;
}

// An income, expense or encashment with its amount: «инкассация 7 850 ₽».
std::string cashRowLabel(const Json& payload) {
    const std::string type = normalizedKey(memberText(payload, "type").value_or(""));
    const std::string category = normalizedKey(memberText(payload, "category").value_or(""));
    std::string label = type == "income" ? "доход" : "расход";
    if (category == normalizedKey("Инкассация")) label = "инкассация";
    const Json* amount = findMember(payload, "amount");
    if (amount != nullptr && amount->is_number() && std::isfinite(amount->get<double>())) {
        label += " " + formatRublesExact(amount->get<double>());
    }
    return label;
}

constexpr std::array<std::string_view, 3> kSourceTags = {"background", "manual", "business_auto_confirmation"};

bool isRejectedStatus(const std::string& status) {
    const std::string key = normalizedKey(status);
    return std::find(kRejectedStatuses.begin(), kRejectedStatuses.end(), key) != kRejectedStatuses.end();
}

}  // namespace

std::string rejectedOperationLabel(const OutboxEventRecord& event) {
    if (const Json* kind = findMember(event.payload, "kind")) {
        if (const auto label = labelOf(kKindLabels, trimText(jsonTextForm(*kind)))) return std::string(*label);
    }
    const std::string type = normalizedKey(event.entity_type);
    if (type == "cash_operations") return cashRowLabel(event.payload);
    if (const auto label = labelOf(kEntityLabels, type)) return std::string(*label);
    return "изменение данных";
}

void reportRejectedQueuedOperations(MainDatabase& database, const Clock& clock,
                                    const RejectedOperationsReportServices& services,
                                    std::optional<std::int64_t> rejectedCount, std::string_view sourceTag) {
    if (std::find(kSourceTags.begin(), kSourceTags.end(), sourceTag) == kSourceTags.end()) {
        throw ArgumentError("Unknown source of rejected operations report: " + std::string(sourceTag));
    }
    if (!rejectedCount || *rejectedCount <= 0) return;
    const std::int64_t rejected = *rejectedCount;
    const Instant threshold = clock.now().toUtc() - std::chrono::duration_cast<Duration>(kWindow);
    const std::size_t maxLines = static_cast<std::size_t>(std::min<std::int64_t>(rejected, kMaxLines));

    std::vector<std::string> lines;
    for (const OutboxEventRecord& event : listRecentOutboxEvents(database, kRecentEvents)) {
        if (lines.size() >= maxLines) break;
        if (!isRejectedStatus(event.status) || event.updated_at < threshold) continue;
        std::string line = "• " + rejectedOperationLabel(event);
        const std::string error = trimText(event.last_error.value_or(""));
        if (!error.empty()) {
            const std::string detail = describeServerRejection(Json(error), event.server_response);
            if (!detail.empty()) line += ": " + detail;
        }
        lines.push_back(std::move(line));
    }

    services.appendDebugLog("next:" + std::string(sourceTag) + " server_rejected=" + std::to_string(rejected) +
                            " details=" + joinTexts(lines, " | "));
    if (lines.empty()) return;
    const std::size_t n = lines.size();
    const std::string message = "Сервер отклонил " +
                                russianCount(static_cast<long long>(n), "операцию", "операции", "операций") +
                                ". Эти изменения НЕ сохранены на сервере.\n\n" + joinTexts(lines, "\n");
    services.showOperationError("Сервер отклонил изменения", StateError(message));
}

}  // namespace nurv
