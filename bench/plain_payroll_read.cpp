#include "plain_payroll_read.h"

#include "core/base/json.h"
#include "staff/payroll/payroll_snapshot.h"

#include <sqlite3.h>

#include <map>
#include <vector>

namespace nurv::bench {

namespace {

// The stored snapshot entry of the key, null when there is none.
Json storedSnapshot(sqlite3* db, const std::string& key) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM app_meta WHERE key = ? LIMIT 1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    Json entry;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        entry = Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), nullptr, false);
    sqlite3_finalize(stmt);
    return entry.is_object() ? entry.value("snapshot", Json()) : Json();
}

double amountOf(const Json& item, const char* field) {
    const auto it = item.find(field);
    return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

QStringList plainPayrollLines(const std::string& file, const std::string& userId, const std::string& monthKey) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string prefix = "next_payroll_calculations_v1:" + userId + ":";
    std::map<std::string, Json> figures;
    const Json month = storedSnapshot(db, prefix + monthKey);
    if (month.is_object())
        for (const Json& item : month.value("items", Json::array()))
            figures[item.value("employee_id", std::string())] = item;
    std::map<std::string, double> debts;
    for (const std::string& earlier : previousPayrollMonths(monthKey)) {
        const Json snapshot = storedSnapshot(db, prefix + earlier);
        if (!snapshot.is_object()) continue;
        for (const Json& item : snapshot.value("items", Json::array()))
            debts[item.value("employee_id", std::string())] += amountOf(item, "remaining_amount");
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'employees' AND "
                       "operation <> 'delete'",
                       -1, &stmt, nullptr);
    QStringList lines;
    double accrued = 0, advances = 0, penalties = 0, paidOut = 0, toPay = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const Json employee = Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), nullptr, false);
        const Json& item = figures[id];
        const double owed = amountOf(item, "remaining_amount") + debts[id];
        accrued += amountOf(item, "accrued_amount");
        advances += amountOf(item, "advances_amount");
        penalties += amountOf(item, "penalties_amount");
        paidOut += amountOf(item, "payouts_amount");
        toPay += owed;
        lines << QString::fromStdString(employee.value("name", std::string()) + "  " +
                                        employee.value("point_id", std::string()) + "  " +
                                        std::to_string(amountOf(item, "accrued_amount")) + "  " +
                                        std::to_string(amountOf(item, "advances_amount")) + "  " +
                                        std::to_string(amountOf(item, "penalties_amount")) + "  " +
                                        std::to_string(amountOf(item, "payouts_amount")) + "  " +
                                        std::to_string(debts[id]) + "  " + std::to_string(owed));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    lines.prepend(
        QStringLiteral("%1  %2  %3  %4  %5").arg(accrued).arg(advances).arg(penalties).arg(paidOut).arg(toPay));
    return lines;
}

}  // namespace nurv::bench
