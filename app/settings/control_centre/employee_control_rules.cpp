/*
 * Works out what the employee control page shows from records that are already read, without
 * touching widgets or the network. Each function depends only on its arguments and keeps nothing
 * between calls. Filtering and counting work on whole lists, while the user id lookup and the
 * figure lines take a single row.
 */
#include "settings/control_centre/employee_control_rules.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"

#include <cmath>

namespace nurv {

// Compares texts instead of parsing a number, so no stored value can make it fail: " 30 " gives
// 30, while "07" or "14" gives 1.
int storedEmployeeControlDays(const std::optional<std::string>& stored) {
    if (!stored) return 1;
    const std::string text = trimText(*stored);
    for (int days : {1, 7, 30, 90})
        if (text == std::to_string(days)) return days;
    return 1;
}

std::vector<EmployeeControlStats> filterEmployeeControlStats(const std::optional<EmployeeControlStatsResult>& result,
                                                             const std::string& search) {
    // No result yet looks the same to the caller as a result without rows.
    if (!result) return {};
    const std::string query = toLowerText(trimText(search));
    if (query.empty()) return result->items;
    std::vector<EmployeeControlStats> shown;
    // Only the field is lowered here; the query was lowered once above.
    const auto contains = [&query](const std::string& text) {
        return toLowerText(text).find(query) != std::string::npos;
    };
    for (const EmployeeControlStats& row : result->items) {
        // The query is matched as one piece within a single field, so a name and a point typed
        // together do not match a row that holds them separately.
        bool match = contains(row.employeeName) || contains(row.pointName) || contains(row.lastAction);
        for (const std::string& reason : row.riskReasons) match = match || contains(reason);
        if (match) shown.push_back(row);
    }
    return shown;
}

// The match is case-sensitive, so "Normal" or an empty level is counted too.
int countEmployeesNeedingAttention(const std::vector<EmployeeControlStats>& rows) {
    int count = 0;
    for (const EmployeeControlStats& row : rows)
        if (row.riskLevel != "normal") ++count;
    return count;
}

std::string employeeControlSubtitle(int days) {
    const std::string period =
        days == 1 ? "Статистика за сегодня" : "Статистика за " + russianCount(days, "день", "дня", "дней");
    return period + ". Подсветка означает повод проверить журнал, а не автоматическое обвинение.";
}

std::string employeeReviewUserId(const EmployeeControlStats& row, const std::map<std::string, std::string>& users) {
    if (!trimText(row.userId).empty()) return trimText(row.userId);
    // The map's keys must be trimmed, lower-case employee ids, since only the row's side is
    // normalised. An empty result means that no user is known for the row.
    const auto found = users.find(toLowerText(trimText(row.employeeId)));
    return found == users.end() ? std::string() : trimText(found->second);
}

// The first ten lines are present for every row, zeros included; the reasons and the last action
// appear only when there is something to show.
std::vector<ReviewFigureLine> employeeReviewFigureLines(const EmployeeControlStats& row) {
    const auto n = [](std::int64_t value) { return std::to_string(value); };
    std::vector<ReviewFigureLine> lines;
    lines.push_back({"point", "Точка: " + row.pointName});
    lines.push_back({"operations", "Всего операций: " + n(row.operations)});
    lines.push_back({"changes", "Изменений: " + n(row.changes)});
    lines.push_back(
        {"cancellations", "Отмен: " + n(row.cancellations) + " на " + formatRoubles(row.cancellationAmount)});
    // The share is a fraction, so 0.456 becomes 45.6 and is shown as 46%.
    const long long share = std::llround(row.cashCancellationShare * 100);
    // The warning mark starts at the first cash cancellation, whatever the share or the amount.
    lines.push_back({"cash",
                     "Из них наличными: " + n(row.cashCancellations) + " на " +
                         formatRoubles(row.cashCancellationAmount) + " (" + std::to_string(share) + "%)",
                     row.cashCancellations >= 1});
    lines.push_back({"refunds", "Возвратов: " + n(row.refunds)});
    lines.push_back({"amount_corrections", "Изменений суммы: " + n(row.amountCorrections)});
    lines.push_back({"payment_corrections", "Изменений оплаты: " + n(row.paymentCorrections)});
    lines.push_back({"reopenings", "Возобновлений: " + n(row.reopenings)});
    lines.push_back({"stock", "Складских корректировок: " + n(row.stockControls)});
    if (!row.riskReasons.empty())
        lines.push_back({"reasons", "Что проверить: " + joinTexts(row.riskReasons, "; "), true});
    // When the action is known but its time is not, the line ends in "—".
    if (!row.lastAction.empty())
        lines.push_back(
            {"last_action", "Последнее действие: " + row.lastAction + " · " + formatDayMonthTime(row.lastActionAt)});
    return lines;
}

}  // namespace nurv
