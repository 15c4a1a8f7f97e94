/*
 * Seeds a cache with a generated season of points, clients, rentals, cash rows and repairs, and
 * sums its daily figures with one self-contained SQL query, to be held against the figures stored
 * in next_analytics_daily. The seed uses nothing but arithmetic on row numbers, so equal sizes
 * give equal data. Both readers return the same shape, a map from "day|point" to named non-zero
 * figures, which lets the comparison work by plain map equality. Seeding has to come first, and
 * the stored table has to be filled from the same rows before the two results are compared.
 */
#include "plain_daily_aggregate.h"

#include "season_cache.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/database/analytics_fact_keys.h"

#include <string>

namespace nurv::bench {

namespace {

// Seeding creates exactly this many points, and other rows choose theirs by remainder, so no row
// names a point that was not created.
constexpr int kPoints = 4;
const char* const kMethods[] = {"cash", "card", "transfer"};

// The day the given number of days after 15 April 2026, at the hour (UTC).
std::string moneyTime(int day, int hour) { return seasonTime(day + 14, hour); }

std::string point(int i) { return "p" + std::to_string(i % kPoints); }

// Kopecks that are not whole roubles: 700.00 .. 999.99.
double rentalTotal(int i) { return (70000 + i * 37 % 30000) / 100.0; }

// The day, total and method of a rental follow from its number alone. seedCash works them out
// again from the same number for the linked income, so a change to these formulas has to be made
// in both places.
void seedRentals(EntityCacheStore& store, SqliteDatabase& db, const MoneySeasonSize& size) {
    for (int i = 0; i < size.rentals; ++i) {
        const std::string n = std::to_string(i);
        const int day = i % 150;
        const std::string start = moneyTime(day, 7);
        const std::string end = moneyTime(day, 15);
        // Of each 20 rentals one is daily, one is night and 18 are hourly. The query books the
        // first two kinds on their start day and the hourly ones on the day they ended.
        const char* tariff = i % 20 == 0 ? "daily" : i % 20 == 10 ? "night" : "hourly";
        Json rental{{"client_id", "cl-" + std::to_string(i % size.clients)},
                    {"status", "closed"},
                    {"point_id", point(i)},
                    {"tariff_type", tariff},
                    {"start_time", start},
                    {"actual_end_time", end},
                    {"total_amount", rentalTotal(i)},
                    {"payment_status", i % 10 == 9 ? "unpaid" : "paid"},
                    {"payment_method", kMethods[i % 3]},
                    {"club_card_applied", i % 6 == 0},
                    {"created_at", start},
                    {"updated_at", end}};
        // Within each 20 rentals, number 0 and number 10 have a cash deposit returned, number 5 a
        // card deposit forfeited and number 15 a cash deposit forfeited. Both ways of booking a
        // forfeited deposit as income are thus present.
        if (i % 5 == 0) {
            rental["deposit_amount"] = 3000;
            rental["deposit_received_at"] = start;
            rental["deposit_status"] = i % 10 == 0 ? "returned" : "forfeited";
            rental["deposit_resolved_at"] = end;
            rental["deposit_method"] = i % 20 == 5 ? "card" : "cash";
        }
        store.upsertEntityCacheRow(db, end, "rn-" + n, "rentals", std::move(rental), std::nullopt);
        store.upsertEntityCacheRow(db, end, "ri-" + n, "rental_items",
                                   Json{{"rental_id", "rn-" + n},
                                        {"bike_id", "b" + std::to_string(i % 800)},
                                        {"price", 700},
                                        {"status", "returned"},
                                        {"created_at", start}},
                                   std::nullopt);
    }
}

// Three in four rows are the income of the rental of their number (every
// seventh by another method than the rental's); the rest other incomes,
// expenses and encashments.
void seedCash(EntityCacheStore& store, SqliteDatabase& db, const MoneySeasonSize& size) {
    for (int i = 0; i < size.cash; ++i) {
        const std::string n = std::to_string(i);
        Json row;
        // Rows numbered past the last rental take the other branch, so no income points to a
        // rental that does not exist. Rentals whose number leaves 3 when divided by 4 get no
        // linked income, and the query books them by their own method.
        if (i % 4 != 3 && i < size.rentals) {
            const int day = i % 150;
            // The shifted method tells the two booking rules apart: rental 14 says transfer, but
            // its income is cash, and since the amounts agree the query books cash. Unpaid rentals
            // such as number 9 get a linked income too, which the query leaves out of every
            // figure.
            row = {{"type", "income"},
                   {"amount", rentalTotal(i)},
                   {"payment_method", kMethods[(i % 3 + (i % 7 == 0 ? 1 : 0)) % 3]},
                   {"entity_type", "rentals"},
                   {"entity_id", "rn-" + n},
                   {"category", "Прокат"},
                   {"point_id", point(i)},
                   {"date", moneyTime(day, 15).substr(0, 10)},
                   {"created_at", moneyTime(day, 15)}};
        } else {
            // Rows 3, 7, 11 and 15 give kinds 0 to 3: a cash income, a card expense, a cash
            // encashment and a transfer income. The encashment is stored as an expense and is told
            // apart by its category alone.
            const int kind = i / 4 % 4;
            // The stored date is cut from the UTC time. Noon here and 15:00 for linked incomes
            // fall on the same day in Moscow, which matters because the query takes cash dates as
            // they stand and shifts the other times by three hours.
            const int day = i * 7 % 150;
            // No entity_type is set here. The query sees that as a missing link and counts the row
            // as a manual income, an expense or an encashment.
            row = {{"type", kind == 0 || kind == 3 ? "income" : "expense"},
                   {"amount", (1000 + i % 900 * 7) / 100.0},
                   {"payment_method", kind == 1   ? "card"
                                      : kind == 3 ? "transfer"
                                                  : "cash"},
                   {"category", kind == 2   ? "Инкассация"
                                : kind == 1 ? "Хозтовары"
                                            : "Прочее"},
                   {"comment", "Касса"},
                   {"point_id", point(i)},
                   {"date", moneyTime(day, 12).substr(0, 10)},
                   {"created_at", moneyTime(day, 12)}};
        }
        store.upsertEntityCacheRow(db, row["created_at"].get<std::string>(), "co-" + n, "cash_operations",
                                   std::move(row), std::nullopt);
    }
}

void seedClients(EntityCacheStore& store, SqliteDatabase& db, const MoneySeasonSize& size) {
    for (int i = 0; i < size.clients; ++i) {
        const std::string n = std::to_string(i);
        // The number is padded to seven digits, so client 42 gets +79160000042. The query groups
        // clients by phone, so a repeated phone would merge two clients into one; the padding also
        // limits the number to seven digits. The latest hour of creation is 20:00 UTC, 23:00 in
        // Moscow, so the day does not change.
        store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "cl-" + n, "clients",
                                   Json{{"full_name", "Клиентов Клиент " + n},
                                        {"phone", "+7916" + std::string(7 - n.size(), '0') + n},
                                        {"club_card", i % 3 == 0},
                                        {"registration_point_id", point(i)},
                                        {"created_at", moneyTime(i % 150 - 14, 9 + i % 12)},
                                        {"updated_at", "2026-04-01T09:00:00Z"}},
                                   std::nullopt);
    }
}

// Each repair with two service lines whose prices make its total; the
// newest 40 open, one in 30 of the others cancelled, the rest issued two
// days after they came in.
void seedRepairs(EntityCacheStore& store, SqliteDatabase& db, const MoneySeasonSize& size) {
    constexpr int kOpen = 40;
    for (int i = 0; i < size.repairs; ++i) {
        const std::string id = "rp-" + std::to_string(i);
        // Days never go down as the number grows, so the highest numbers are the newest repairs:
        // with 3000 repairs, number 1500 falls on day 75.
        const int day = i * 150 / size.repairs;
        // With 40 repairs or fewer, all of them are open.
        const bool open = i >= size.repairs - kOpen;
        // Four repairs in a row, one for each point, share this value. Choosing by it varies the
        // payment method and the cancellations within each point; the parity of the plain number
        // would give a point one method only.
        const int atPoint = i / kPoints;
        // The first cancelled group is 29, which is repairs 116 to 119, one at each point, unless
        // they are among the open ones.
        const bool cancelled = !open && atPoint % 30 == 29;
        // Both prices carry kopecks, so that rounding is exercised: repair 1 costs 250.50 + 160.10
        // = 410.60.
        const double first = (20000 + i % 20 * 5050) / 100.0;
        const double second = (15000 + i % 13 * 1010) / 100.0;
        const std::string createdAt = moneyTime(day, 6 + i % 8);
        // A repair that came in at 06:00 is closed 56 hours later, which the query counts as 3360
        // minutes.
        const std::string closedAt = moneyTime(day + 2, 14);
        Json repair{{"client_id", "cl-" + std::to_string(i * 13 % size.clients)},
                    {"point_id", point(i)},
                    {"master_id", "e" + std::to_string(i % 30)},
                    {"bike_description", "Велосипед клиента " + std::to_string(i)},
                    {"problem_description", "Скрипят тормоза"},
                    {"total_amount", first + second},
                    {"paid_amount", open ? 0 : first + second},
                    {"payment_method", atPoint % 2 == 0 ? "cash" : "card"},
                    {"payment_status", open ? "unpaid" : "paid"},
                    {"status", open        ? "in_progress"
                               : cancelled ? "cancelled"
                                           : "issued"},
                    {"created_at", createdAt},
                    {"updated_at", open ? createdAt : closedAt}};
        // Only issued repairs have this time. Open ones therefore add no duration, and their day
        // falls back to updated_at, which for them equals the time of creation.
        if (!open && !cancelled) repair["issued_at"] = closedAt;
        store.upsertEntityCacheRow(db, open ? createdAt : closedAt, id, "repairs", std::move(repair), std::nullopt);
        int line = 0;
        // The query does not read these lines: it takes the repair's total as the paid service
        // amount, which holds only while the two prices add up to that total.
        for (const double price : {first, second}) {
            store.upsertEntityCacheRow(db, createdAt, id + "-s" + std::to_string(line++), "repair_services",
                                       Json{{"repair_id", id},
                                            {"service_name", "Работа"},
                                            {"qty", 1},
                                            {"price", price},
                                            {"created_at", createdAt}},
                                       std::nullopt);
        }
    }
}

// The plain aggregate: each source's figures per row, summed by Moscow day
// and point. Amounts are positive, so kopecks round half up.
constexpr const char* kPlainDailySql = R"sql(
WITH
rentals AS (
  SELECT entity_id AS id, json_extract(payload_json, '$.point_id') AS point,
    json_extract(payload_json, '$.tariff_type') AS tariff,
    json_extract(payload_json, '$.payment_status') = 'paid' AS paid,
    json_extract(payload_json, '$.payment_method') AS method,
    CAST(json_extract(payload_json, '$.total_amount') * 100 + 0.5 AS INTEGER) AS total,
    json_extract(payload_json, '$.club_card_applied') AS club,
    date(CASE WHEN json_extract(payload_json, '$.tariff_type') IN ('daily', 'night')
         THEN json_extract(payload_json, '$.start_time') ELSE json_extract(payload_json, '$.actual_end_time') END,
         '+3 hours') AS day,
    CAST(json_extract(payload_json, '$.deposit_amount') * 100 + 0.5 AS INTEGER) AS deposit,
    date(json_extract(payload_json, '$.deposit_received_at'), '+3 hours') AS deposit_in,
    date(json_extract(payload_json, '$.deposit_resolved_at'), '+3 hours') AS deposit_out,
    json_extract(payload_json, '$.deposit_status') AS deposit_status,
    json_extract(payload_json, '$.deposit_method') AS deposit_method
  FROM next_entity_cache WHERE entity_type = 'rentals' AND operation <> 'delete'),
cash AS (
  SELECT json_extract(payload_json, '$.type') AS kind,
    CAST(json_extract(payload_json, '$.amount') * 100 + 0.5 AS INTEGER) AS amount,
    json_extract(payload_json, '$.payment_method') AS method, json_extract(payload_json, '$.category') AS category,
    json_extract(payload_json, '$.entity_type') AS linked_type, json_extract(payload_json, '$.entity_id') AS linked_id,
    json_extract(payload_json, '$.point_id') AS point, json_extract(payload_json, '$.date') AS day
  FROM next_entity_cache WHERE entity_type = 'cash_operations' AND operation <> 'delete'),
-- Each paid rental with the sums of its own incomes by method: grouped by
-- the rental, without a join.
rental_money AS (
  SELECT max(day) AS day, max(point) AS point, max(method) AS method, max(total) AS total, max(paid) AS paid,
    sum(income) AS incomes, sum(CASE WHEN income_method = 'cash' THEN income END) AS cash,
    sum(CASE WHEN income_method = 'card' THEN income END) AS card,
    sum(CASE WHEN income_method = 'transfer' THEN income END) AS transfer
  FROM (SELECT id, day, point, method, total, paid, NULL AS income, NULL AS income_method FROM rentals
        UNION ALL
        SELECT linked_id, NULL, NULL, NULL, NULL, NULL, amount, method FROM cash
        WHERE kind = 'income' AND linked_type = 'rentals')
  GROUP BY id),
-- A paid rental's price is booked by its own incomes' methods when they come
-- to it within a kopeck, else by its own method.
rental_payments AS (
  SELECT day, point, CASE WHEN matched THEN coalesce(cash, 0) WHEN method = 'cash' THEN total ELSE 0 END AS cash,
    CASE WHEN matched THEN coalesce(card, 0) WHEN method = 'card' THEN total ELSE 0 END AS card,
    CASE WHEN matched THEN coalesce(transfer, 0) WHEN method = 'transfer' THEN total ELSE 0 END AS transfer
  FROM (SELECT *, incomes IS NOT NULL AND abs(incomes - total) <= 1 AS matched FROM rental_money)
  WHERE paid AND total >= 1),
repairs AS (
  SELECT json_extract(payload_json, '$.point_id') AS point,
    date(coalesce(json_extract(payload_json, '$.issued_at'), json_extract(payload_json, '$.updated_at'), json_extract(payload_json, '$.created_at')),
         '+3 hours') AS day,
    json_extract(payload_json, '$.payment_status') = 'paid' AS paid, json_extract(payload_json, '$.payment_method') AS method,
    CAST(json_extract(payload_json, '$.total_amount') * 100 + 0.5 AS INTEGER) AS total,
    CAST(round((julianday(json_extract(payload_json, '$.issued_at')) - julianday(json_extract(payload_json, '$.created_at'))) * 1440)
         AS INTEGER) AS minutes
  FROM next_entity_cache WHERE entity_type = 'repairs' AND operation <> 'delete'
    AND json_extract(payload_json, '$.status') NOT IN ('cancelled', 'canceled')),
clients AS (
  SELECT date(json_extract(payload_json, '$.created_at'), '+3 hours') AS day, json_extract(payload_json, '$.registration_point_id') AS point,
    json_extract(payload_json, '$.club_card') AS club
  FROM next_entity_cache WHERE entity_type = 'clients' AND operation <> 'delete'
  GROUP BY json_extract(payload_json, '$.phone')),
facts (day, point, clients_added, club_cards_issued, rental_count, loyalty_rental_count, night_rental_count,
       daily_rental_count, repair_count, paid_repair_count, repair_duration_count, rental_revenue_minor,
       repair_paid_minor, repair_unpaid_minor, repair_service_paid_minor, manual_income_minor, expense_minor,
       encashment_minor, cash_income_minor, cash_expense_minor, card_income_minor, transfer_income_minor,
       deposit_received_minor, deposit_returned_minor, deposit_forfeited_minor, repair_duration_minutes) AS (
  SELECT day, point, 0, 0, 1, club, tariff = 'night', tariff = 'daily', 0, 0, 0, CASE WHEN paid THEN total ELSE 0 END,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM rentals
  UNION ALL
  SELECT day, point, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, cash, 0, card, transfer, 0, 0, 0, 0
  FROM rental_payments
  UNION ALL
  SELECT deposit_in, point, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, deposit, 0, 0, 0
  FROM rentals WHERE deposit > 0 AND deposit_in IS NOT NULL
  UNION ALL
  SELECT deposit_out, point, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    CASE WHEN deposit_status = 'forfeited' AND deposit_method = 'cash' THEN deposit ELSE 0 END, 0,
    CASE WHEN deposit_status = 'forfeited' AND deposit_method = 'card' THEN deposit ELSE 0 END, 0, 0,
    CASE WHEN deposit_status = 'returned' THEN deposit ELSE 0 END,
    CASE WHEN deposit_status = 'forfeited' THEN deposit ELSE 0 END, 0
  FROM rentals WHERE deposit > 0 AND deposit_out IS NOT NULL AND deposit_status IN ('returned', 'forfeited')
  UNION ALL
  SELECT day, point, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    CASE WHEN kind = 'income' THEN amount ELSE 0 END,
    CASE WHEN kind = 'expense' AND category <> 'Инкассация' THEN amount ELSE 0 END,
    CASE WHEN kind = 'expense' AND category = 'Инкассация' THEN amount ELSE 0 END,
    CASE WHEN kind = 'income' AND method = 'cash' THEN amount ELSE 0 END,
    CASE WHEN kind = 'expense' AND method = 'cash' THEN amount ELSE 0 END,
    CASE WHEN kind = 'income' AND method = 'card' THEN amount ELSE 0 END,
    CASE WHEN kind = 'income' AND method = 'transfer' THEN amount ELSE 0 END, 0, 0, 0, 0
  FROM cash WHERE linked_type IS NULL
  UNION ALL
  SELECT day, point, 0, 0, 0, 0, 0, 0, 1, paid, minutes IS NOT NULL, 0, CASE WHEN paid THEN total ELSE 0 END,
    CASE WHEN paid THEN 0 ELSE total END, CASE WHEN paid THEN total ELSE 0 END, 0, 0, 0,
    CASE WHEN paid AND method = 'cash' THEN total ELSE 0 END, 0, CASE WHEN paid AND method = 'card' THEN total ELSE 0 END,
    0, 0, 0, 0, coalesce(minutes, 0)
  FROM repairs
  UNION ALL
  SELECT day, point, 1, club, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM clients)
SELECT day || '|' || point, SUM(clients_added), SUM(club_cards_issued), SUM(rental_count), SUM(loyalty_rental_count),
  SUM(night_rental_count), SUM(daily_rental_count), SUM(repair_count), SUM(paid_repair_count),
  SUM(repair_duration_count), SUM(rental_revenue_minor), SUM(repair_paid_minor), SUM(repair_unpaid_minor),
  SUM(repair_service_paid_minor), SUM(manual_income_minor), SUM(expense_minor), SUM(encashment_minor),
  SUM(cash_income_minor), SUM(cash_expense_minor), SUM(card_income_minor), SUM(transfer_income_minor),
  SUM(deposit_received_minor), SUM(deposit_returned_minor), SUM(deposit_forfeited_minor),
  SUM(repair_duration_minutes)
FROM facts GROUP BY day, point
)sql";

// The figure a column of the aggregate sums: "SUM(name)" gives "name".
std::string figureOfColumn(sqlite3_stmt* stmt, int column) {
    // The query gives its sums no alias, so SQLite names each column by its expression.
    // "SUM(expense_minor)" has 18 characters; skipping 4 and keeping 18 - 5 = 13 leaves
    // "expense_minor". An alias or a space inside the brackets would break the cut, and column 0,
    // the key, must not be passed.
    const std::string name = sqlite3_column_name(stmt, column);
    return name.substr(4, name.size() - 5);
}

// A null pointer means that the side has no row for the key and prints "none"; a row without
// figures prints just the key. Names come out in map order, so the two sides can be read next to
// each other.
std::string figuresText(const std::string& key, const std::map<std::string, std::int64_t>* figures) {
    std::string text = key + ":";
    if (figures == nullptr) return text + " none";
    for (const auto& [name, value] : *figures) text += " " + name + "=" + std::to_string(value);
    return text;
}

}  // namespace

// The client count has to be above zero when there are rentals or repairs, because both choose
// their client by a remainder of it.
void seedMoneySeason(EntityCacheStore& store, const MoneySeasonSize& size) {
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < kPoints; ++i) {
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", point(i), "rental_points",
                                       Json{{"name", "Точка " + std::to_string(i)}}, std::nullopt);
        }
        seedClients(store, db, size);
        seedRentals(store, db, size);
        seedCash(store, db, size);
        seedRepairs(store, db, size);
    });
}

// Each source in the query yields rows of one common layout, with zeroes for the figures it does
// not touch, and the last SELECT sums them by day and point. The columns are matched by position,
// so a new figure needs a value at the same place in each part of the union.
DailyFigures plainDailyAggregate(sqlite3* db) {
    DailyFigures figures;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kPlainDailySql, -1, &stmt, nullptr);
    // Rental 15 shows how one row spreads: 705.55 paid in cash without a linked income, and a cash
    // deposit of 3000 forfeited the same day. It adds 70555 to rental revenue, 300000 each to
    // deposits received and forfeited, and 70555 + 300000 = 370555 to cash income.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The entry is created before any figure is looked at, so a day whose sums are all zero
        // stays as an empty row; the comparison treats that like a missing one.
        auto& row = figures[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))];
        for (int c = 1; c < sqlite3_column_count(stmt); ++c) {
            const std::int64_t value = sqlite3_column_int64(stmt, c);
            // Zeroes are left out here and in projectedDailyFigures alike. If only one of them did
            // so, equal rows would compare as different.
            if (value != 0) row[figureOfColumn(stmt, c)] = value;
        }
    }
    sqlite3_finalize(stmt);
    return figures;
}

// Column names are known once the statement is prepared, so it is never stepped. The list
// therefore also holds figures that are zero throughout, which plainDailyAggregate does not
// report.
std::vector<std::string> plainDailyFigureNames(sqlite3* db) {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kPlainDailySql, -1, &stmt, nullptr);
    for (int c = 1; c < sqlite3_column_count(stmt); ++c) names.push_back(figureOfColumn(stmt, c));
    sqlite3_finalize(stmt);
    return names;
}

// Reads the stored table without grouping, so it counts on one row for each date and point: a
// second row with the same key would write over figures of the first and not add to them.
DailyFigures projectedDailyFigures(sqlite3* db) {
    // The key has to be built as in the plain query, day, bar, point; otherwise no row would find
    // its partner.
    std::string sql = "SELECT business_date || '|' || point_id";
    // The keys go into the SQL as column names and are used again in the same order when reading,
    // so key k is found in column k + 1.
    for (std::string_view key : analyticsDailyFactKeys) sql += ", " + std::string(key);
    sql += " FROM next_analytics_daily";
    DailyFigures figures;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto& row = figures[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))];
        for (std::size_t k = 0; k < analyticsDailyFactKeys.size(); ++k) {
            const std::int64_t value = sqlite3_column_int64(stmt, static_cast<int>(k) + 1);
            if (value != 0) row[std::string(analyticsDailyFactKeys[k])] = value;
        }
    }
    sqlite3_finalize(stmt);
    return figures;
}

// An empty result means that the two sides agree. Otherwise the text describes the first three
// differing rows, with the total added when there are more.
std::string dailyFiguresDifference(const DailyFigures& ours, const DailyFigures& plain) {
    std::string text;
    int shown = 0;
    auto note = [&](const std::string& key) {
        const auto a = ours.find(key);
        const auto b = plain.find(key);
        const auto* oursRow = a == ours.end() ? nullptr : &a->second;
        const auto* plainRow = b == plain.end() ? nullptr : &b->second;
        // A missing row and a row without figures mean the same, so a day present on one side with
        // nothing but zeroes is no difference.
        const bool bothEmpty = (oursRow == nullptr || oursRow->empty()) && (plainRow == nullptr || plainRow->empty());
        if (bothEmpty || (oursRow != nullptr && plainRow != nullptr && *oursRow == *plainRow)) return;
        // The counter goes up for each differing row, also for those not printed: with five
        // differences three are described and the text ends in "5 rows differ."
        if (shown++ < 3) text += "ours " + figuresText(key, oursRow) + "; plain " + figuresText(key, plainRow) + ". ";
    };
    for (const auto& [key, row] : ours) note(key);
    // The second pass takes only keys that the first did not see, so no row is counted twice.
    for (const auto& [key, row] : plain)
        if (ours.find(key) == ours.end()) note(key);
    if (shown > 3) text += std::to_string(shown) + " rows differ.";
    return text;
}

}  // namespace nurv::bench
