/*
 * Builds the payroll table's lines from two places in one database: employee payloads in the
 * entity cache and monthly calculations stored as JSON in app_meta. Employees and the earlier
 * months' debts are gathered into maps by employee id first, then the asked month's items are
 * joined to them. The connection closes once the last stored month is fetched, and the rest works
 * from memory.
 */
#include "plain_payroll_read.h"

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <optional>

namespace nurv::bench {

namespace {

using Json = nlohmann::json;

// Nothing is returned when the key has no row, which callers take as a month never calculated. The
// text is copied into the string before finalize releases it.
std::optional<std::string> metaValue(sqlite3* db, const std::string& key) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM app_meta WHERE key = ? LIMIT 1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::string> value;
    if (sqlite3_step(stmt) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return value;
}

// For user "u1" and month "2024-03" the key is "next_payroll_calculations_v1:u1:2024-03"; it must
// match the stored key exactly.
std::string cacheKey(const std::string& userId, const std::string& monthKey) {
    return "next_payroll_calculations_v1:" + userId + ":" + monthKey;
}

// The month before "yyyy-MM".
std::string monthBefore(const std::string& monthKey) {
    // January rolls over: "2024-01" gives month 0, which becomes 12 of the year before, "2023-12".
    // The zero padding keeps the result usable as a key and as the next call's input.
    int year = std::stoi(monthKey.substr(0, 4));
    int month = std::stoi(monthKey.substr(5, 2)) - 1;
    if (month == 0) {
        month = 12;
        --year;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

// A missing field, a null or a number written as a string counts as 0, and so does any field of an
// object that is itself null.
double number(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

QStringList plainPayrollLines(const std::string& file, const std::string& userId, const std::string& monthKey) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::map<std::string, Json> employees;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'employees' AND "
                       "operation <> 'delete'",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        employees[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
            Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), nullptr, false);
    sqlite3_finalize(stmt);

    // The earlier months' debts: each stored month's remaining amounts.
    std::map<std::string, double> earlierDebts;
    std::string earlier = monthKey;
    // For "2024-03" this visits "2024-02" back to "2023-03". A month without a stored calculation
    // is skipped and the older ones are still looked up.
    for (int step = 0; step < 12; ++step) {
        earlier = monthBefore(earlier);
        const std::optional<std::string> value = metaValue(db, cacheKey(userId, earlier));
        if (!value) continue;
        const Json entry = Json::parse(*value, nullptr, false);
        for (const Json& item : entry["snapshot"]["items"])
            earlierDebts[item.value("employee_id", std::string())] += number(item, "remaining_amount");
    }

    QStringList lines;
    const std::optional<std::string> value = metaValue(db, cacheKey(userId, monthKey));
    sqlite3_close(db);
    // A month that was never stored gives no lines at all, while a stored month without items
    // still gives the totals' line.
    if (!value) return lines;
    const Json entry = Json::parse(*value, nullptr, false);
    std::array<double, 10> totals{};
    for (const Json& item : entry["snapshot"]["items"]) {
        const std::string id = item.value("employee_id", std::string());
        const Json& employee = employees[id];
        const Json& breakdown = item["breakdown"];
        // An employee without earlier debts gets 0 here. One who appears only in earlier months
        // gets no line, and that debt stays out of the totals.
        const double debts = earlierDebts[id];
        const double remaining = number(item, "remaining_amount");
        // The order here is the column order, shared with the totals by index. The last figure is
        // what is owed overall: 1500 remaining and 300 of earlier debts give 1800.
        const std::array<double, 10> figures{number(breakdown["shifts"], "amount"),
                                             number(breakdown["repairs"], "service_bonus"),
                                             number(breakdown["parts_bonus"], "amount"),
                                             number(breakdown["bicycle_sales"], "bonus_amount"),
                                             number(item, "advances_amount"),
                                             number(item, "penalties_amount"),
                                             number(item, "payouts_amount"),
                                             debts,
                                             remaining,
                                             remaining + debts};
        QString line = QString::fromStdString(employee.value("name", std::string()) + "  " +
                                              employee.value("phone", std::string()) + "  " +
                                              employee.value("point_id", std::string()) + "  ") +
                       QString::number(number(breakdown["shifts"], "days")) + QStringLiteral(" смен");
        for (std::size_t i = 0; i < figures.size(); ++i) {
            line += QStringLiteral("  ") + QString::number(figures[i], 'f', 0);
            // Totals add the unrounded figures, so a total can differ from the sum of the shown
            // ones: three times 0.4 shows 0 on each line and 1 in the total.
            totals[i] += figures[i];
        }
        lines << line;
    }
    QString total;
    for (const double figure : totals) total += QString::number(figure, 'f', 0) + QStringLiteral("  ");
    lines << total;
    return lines;
}

}  // namespace nurv::bench
