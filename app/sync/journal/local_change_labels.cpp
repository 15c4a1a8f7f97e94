#include "sync/journal/local_change_labels.h"

#include "core/base/text.h"

#include <array>
#include <utility>

namespace nurv {

namespace {

using Label = std::pair<std::string_view, std::string_view>;

constexpr std::array<Label, 13> kStateLabels = {{
    {"pending", "В очереди"},
    {"sending", "Отправляется"},
    {"applied", "Применено"},
    {"failed", "Ожидает повторно"},
    {"rejected", "Не принято"},
    {"deadletter", "Нужен разбор"},
    {"rejectedpendingreconcile", "Отклонено · сверка"},
    {"receiptidentitymismatch", "Конфликт квитанции"},
    {"receiptprobeinflight", "Проверяется"},
    {"receiptverifiedabsent", "Будет отправлено снова"},
    {"superseded", "Заменено"},
    {"cancelled", "Отменено"},
    {"canceled", "Отменено"},
}};

constexpr std::array<Label, 19> kSectionLabels = {{
    {"rentals", "Прокат"},         {"inventory", "Инвентарь"},
    {"clients", "Клиенты"},        {"bookings", "Брони"},
    {"repairs", "Ремонт"},         {"services", "Услуги"},
    {"parts", "Запчасти"},         {"employees", "Сотрудники"},
    {"users", "Пользователи"},     {"cash_income", "Доходы кассы"},
    {"income", "Доходы кассы"},    {"cash_expense", "Расходы кассы"},
    {"expenses", "Расходы кассы"}, {"expense", "Расходы кассы"},
    {"cash_operations", "Касса"},  {"business_operations", "Рабочая операция"},
    {"shifts", "Смены"},           {"cash_shifts", "Смены"},
    {"points", "Точки"},
}};

constexpr std::array<Label, 21> kActionLabels = {{
    {"client.upsert", "Клиент: сохранение"},
    {"booking.create", "Бронь: создание"},
    {"booking.patch", "Бронь: изменение"},
    {"bookings.update", "Бронь: изменение"},
    {"bookings.patch", "Бронь: изменение"},
    {"bookings.upsert", "Бронь: сохранение"},
    {"rental.create", "Прокат: создание"},
    {"rental.close", "Прокат: закрытие"},
    {"repair.create", "Ремонт: создание"},
    {"repair.patch", "Ремонт: изменение"},
    {"table.create", "Создание записи"},
    {"table.patch", "Изменение записи"},
    {"table.delete", "Удаление записи"},
    {"income.upsert", "Доход"},
    {"income.create", "Доход"},
    {"income.delete", "Удаление дохода"},
    {"expense.upsert", "Расход"},
    {"expense.create", "Расход"},
    {"expense.delete", "Удаление расхода"},
    {"cash_shifts.upsert", "Изменение смены"},
    {"client.photo", "Фото клиента"},
}};

constexpr std::array<std::string_view, 7> kProblemStates = {
    "failed", "rejected", "deadletter", "rejectedpendingreconcile", "receiptidentitymismatch", "cancelled", "canceled"};

template <std::size_t N>
const std::string_view* labelOf(const std::array<Label, N>& labels, std::string_view key) {
    for (const auto& [name, label] : labels) {
        if (name == key) return &label;
    }
    return nullptr;
}

template <std::size_t N>
std::string labelOrFallback(const std::array<Label, N>& labels, std::string_view key, std::string_view fallback) {
    const std::string_view* label = labelOf(labels, normalizedKey(key));
    return std::string(label ? *label : fallback);
}

}  // namespace

std::string localChangeStateLabel(std::string_view status, LocalChangeSource source) {
    const std::string key = normalizedKey(status);
    if (key.empty()) return "Неизвестно";
    // A legacy row is "Failed" only once it is final: the server or the
    // local check refused it, and it is never sent again.
    if (key == "failed" && source == LocalChangeSource::legacyOperation) return "Не принято";
    // A status this list does not know is a word of the queue, not one for
    // staff.
    return labelOrFallback(kStateLabels, key, "Неизвестно");
}

std::string localChangeSectionLabel(std::string_view sectionKey) {
    return labelOrFallback(kSectionLabels, sectionKey, "Данные");
}

std::string localChangeActionLabel(std::string_view actionKey) {
    return labelOrFallback(kActionLabels, actionKey, "Операция");
}

bool isProblemState(std::string_view status) {
    const std::string key = normalizedKey(status);
    for (const std::string_view problem : kProblemStates) {
        if (key == problem) return true;
    }
    return false;
}

LocalChangeIcon localChangeIcon(std::string_view status) {
    if (isProblemState(status)) return LocalChangeIcon::problem;
    if (normalizedKey(status) == "applied") return LocalChangeIcon::applied;
    return LocalChangeIcon::inProgress;
}

}  // namespace nurv
