/*
 * Fills an entity cache with a fixed season of shop data: points, bikes, clients, closed rentals
 * with their items and cash operations, workshop services and repairs. Values come from loop
 * indexes and constant texts and dates, without clock or random numbers, so each run writes the
 * same rows. Rows refer to each other by ids built from a prefix and a number, such as p3 or
 * rn-17, so a changed prefix or count must fit the loops that refer to it. seedSeasonCache writes
 * everything in one transaction, and seedSeasonUserAccess then links a user to the same points in
 * another.
 */
#include "season_cache.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace nurv::bench {

namespace {

const char* const kServiceWorks[] = {
    "Настройка тормозов",  "Замена камеры",        "Замена покрышки",    "Настройка переключателей",
    "Замена цепи",         "Чистка и смазка цепи", "Правка колеса",      "Замена троса",
    "Переборка втулки",    "Переборка каретки",    "Замена педалей",     "Замена колодок",
    "Прокачка гидравлики", "Замена спиц",          "Полное обслуживание"};
// Categories are paired with works by position, not by meaning. As 5 divides the 15 works, a work
// keeps the same category under each of its numbers.
const char* const kServiceCategories[] = {"Тормоза", "Колёса", "Трансмиссия", "Общее", "Подвеска"};
constexpr int kServiceWorkCount = sizeof kServiceWorks / sizeof kServiceWorks[0];
constexpr int kServiceCategoryCount = sizeof kServiceCategories / sizeof kServiceCategories[0];

// Prices run from 200 to 1150 in steps of 50 and repeat after 20 services; service 23 costs 200 +
// 3 * 50 = 350. The catalogue, the repair lines and the repair totals share this function, so they
// agree.
int servicePrice(int service) { return 200 + service % 20 * 50; }

// The number grows each time the list of works starts again, which keeps names distinct: service
// 17 takes the work at index 2 with №2.
std::string serviceName(int service) {
    return std::string(kServiceWorks[service % kServiceWorkCount]) + " №" +
           std::to_string(service / kServiceWorkCount + 1);
}

// The catalogue of services the workshop sells.
void seedSeasonServices(EntityCacheStore& store, SqliteDatabase& db) {
    // Labour time cycles through 15 to 120 minutes in steps of 15; service 9 gets 30.
    for (int i = 0; i < kSeasonServices; ++i) {
        store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "sv-" + std::to_string(i), "services",
                                   Json{{"name", serviceName(i)},
                                        {"description", "Работа мастерской"},
                                        {"category", kServiceCategories[i % kServiceCategoryCount]},
                                        {"price", servicePrice(i)},
                                        {"labor_minutes", 15 + i % 8 * 15},
                                        {"created_at", "2026-04-01T09:00:00Z"}},
                                   std::nullopt);
    }
}

// The season's repairs, one after another over the season's 183 days, each
// with two service lines: the newest are still in work or ready, the
// others issued two days after they came in (one in 30 cancelled).
void seedSeasonRepairs(EntityCacheStore& store, SqliteDatabase& db) {
    constexpr int kSeasonDays = 183;
    for (int i = 0; i < kSeasonRepairs; ++i) {
        const std::string n = std::to_string(i);
        const std::string id = "rp-" + n;
        // Multiplying before the integer division matters, since dividing first would give day 0
        // for every repair. Days run from 0 to 182, and the repair halfway through the season
        // falls on day 91, which is 1 July.
        const int day = i * kSeasonDays / kSeasonRepairs;
        // Days never fall as i grows, so the last kSeasonOpenRepairs indexes are the newest
        // repairs.
        const bool open = i >= kSeasonRepairs - kSeasonOpenRepairs;
        // Counted at the repair's point, so that every point has each status
        // and payment method.
        const int atPoint = i / kSeasonPoints;
        // Picks the 30th, 60th and so on of each point's repairs. Those positions have odd atPoint
        // values, so cancelled repairs have card as payment method; they also keep the paid status
        // and full amount, which depend on open alone.
        const bool cancelled = !open && atPoint % 30 == 29;
        // The second service lies three further on, so the two differ unless kSeasonServices is 1
        // or 3. They have to differ because the service number is part of the line's id, and equal
        // ids would name the same row.
        const int first = i * 7 % kSeasonServices;
        const int second = (i * 7 + 3) % kSeasonServices;
        const int total = servicePrice(first) + servicePrice(second);
        // The hour runs from 10 to 17, and closing is at 17:00 two days later, so a repair closes
        // after it was created.
        const std::string createdAt = seasonTime(day, 10 + i % 8);
        const std::string closedAt = seasonTime(day + 2, 17);
        Json repair{{"client_id", "cl-" + std::to_string(i * 13 % kSeasonClients)},
                    {"point_id", "p" + std::to_string(i % kSeasonPoints)},
                    {"master_id", "e" + std::to_string(i % 30)},
                    {"bike_description", "Велосипед клиента " + n},
                    {"problem_description", "Скрипят тормоза, спускает колесо"},
                    {"work_description", ""},
                    {"total_amount", total},
                    {"paid_amount", open ? 0 : total},
                    {"payment_method", atPoint % 2 == 0 ? "cash" : "card"},
                    {"payment_status", open ? "unpaid" : "paid"},
                    {"status", open        ? (atPoint % 2 == 0 ? "in_progress" : "ready")
                               : cancelled ? "cancelled"
                                           : "issued"},
                    {"created_at", createdAt},
                    {"updated_at", open ? createdAt : closedAt}};
        // Open and cancelled repairs have no issued_at member at all, rather than a null one.
        if (!open && !cancelled) repair["issued_at"] = closedAt;
        // The time passed with the row equals its updated_at. The payload is moved away here, so
        // the lines below use the local values and not repair.
        store.upsertEntityCacheRow(db, open ? createdAt : closedAt, id, "repairs", std::move(repair), std::nullopt);
        // Each line has quantity 1 and the catalogue price, so the two lines add up to the
        // repair's total_amount.
        for (const int service : {first, second}) {
            store.upsertEntityCacheRow(db, createdAt, id + "-s" + std::to_string(service), "repair_services",
                                       Json{{"repair_id", id},
                                            {"service_id", "sv-" + std::to_string(service)},
                                            {"service_name", serviceName(service)},
                                            {"qty", 1},
                                            {"price", servicePrice(service)},
                                            {"created_at", createdAt}},
                                       std::nullopt);
        }
    }
}

}  // namespace

// Counts days from 1 April 2026, with day 0 being that date, and lets the calendar carry over
// month ends: day 31 at hour 9 gives 2026-05-02T09:00:00Z. The hour is printed as given, so
// callers keep it within 0 to 23.
std::string seasonTime(int day, int hour) {
    using namespace std::chrono;
    const year_month_day date{sys_days{2026y / April / 1} + days{day}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:00:00Z", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), hour);
    return text;
}

void seedSeasonCache(EntityCacheStore& store) {
    // The one transaction spans all the loops and both helpers, which therefore write through the
    // db handle given here.
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < kSeasonPoints; ++i) {
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "p" + std::to_string(i), "rental_points",
                                       Json{{"name", "Точка " + std::to_string(i)}}, std::nullopt);
        }
        for (int i = 0; i < kSeasonBikes; ++i) {
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "b" + n, "bikes",
                                       Json{{"name", "Велосипед " + n},
                                            {"category", i % 5 == 0 ? "kids" : "adult"},
                                            {"status", "Available"},
                                            {"point_id", "p" + std::to_string(i % kSeasonPoints)},
                                            {"price", 350},
                                            {"inventory_number", n}},
                                       std::nullopt);
        }
        for (int i = 0; i < kSeasonClients; ++i) {
            const std::string n = std::to_string(i);
            // The phone number pads the index to seven digits, so client 42 gets +79160000042. An
            // index of more than seven digits would make the unsigned subtraction wrap and the
            // string constructor throw.
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "cl-" + n, "clients",
                                       Json{{"full_name", "Клиентов Клиент " + n},
                                            {"phone", "+7916" + std::string(7 - n.size(), '0') + n},
                                            {"balance", i % 500},
                                            {"bonus_balance", i % 70},
                                            {"club_card", i % 3 == 0},
                                            {"email", "client" + n + "@example.org"},
                                            {"address", "ул. Береговая, д. " + std::to_string(i % 90)},
                                            {"document_number", "45 0" + n},
                                            {"registration_point_id", "p" + std::to_string(i % 4)},
                                            {"created_at", "2025-04-01T09:00:00Z"},
                                            {"updated_at", "2026-04-01T09:00:00Z"}},
                                       std::nullopt);
        }
        for (int i = 0; i < kSeasonRentals; ++i) {
            const std::string n = std::to_string(i);
            // Rentals name points p0 to p3 by a literal 4, so those ids exist only while
            // kSeasonPoints is at least 4. Employee and tariff ids are bare references, as no such
            // rows are written here.
            store.upsertEntityCacheRow(db, "2026-05-01T18:05:00Z", "rn-" + n, "rentals",
                                       Json{{"client_id", "cl-" + std::to_string(i % kSeasonClients)},
                                            {"status", "closed"},
                                            {"point_id", "p" + std::to_string(i % 4)},
                                            {"employee_id", "e" + std::to_string(i % 30)},
                                            {"tariff_id", "t" + std::to_string(i % 12)},
                                            {"start_time", "2026-05-01T10:00:00Z"},
                                            {"planned_end_time", "2026-05-01T18:00:00Z"},
                                            {"deposit", 3000},
                                            {"total_amount", 700 + i % 300},
                                            {"created_at", "2026-05-01T09:55:00Z"},
                                            {"updated_at", "2026-05-01T18:05:00Z"}},
                                       std::nullopt);
        }
        for (int i = 0; i < kSeasonItems; ++i) {
            const std::string n = std::to_string(i);
            // Item i belongs to rental i and repeats its tariff and amount: for i = 1234 both
            // amounts are 700 + 34 = 734. This needs no more items than rentals, and at least 800
            // bikes for the bike ids to resolve.
            store.upsertEntityCacheRow(db, "2026-05-01T18:05:00Z", "ri-" + n, "rental_items",
                                       Json{{"rental_id", "rn-" + n},
                                            {"bike_id", "b" + std::to_string(i % 800)},
                                            {"tariff_id", "t" + std::to_string(i % 12)},
                                            {"price", 700 + i % 300},
                                            {"status", "returned"},
                                            {"start_time", "2026-05-01T10:00:00Z"},
                                            {"end_time", "2026-05-01T18:00:00Z"},
                                            {"odometer_start", i % 9000},
                                            {"odometer_end", i % 9000 + 12},
                                            {"created_at", "2026-05-01T09:55:00Z"}},
                                       std::nullopt);
        }
        for (int i = 0; i < kSeasonCash; ++i) {
            const std::string n = std::to_string(i);
            // Operation i pays for rental i with the same amount formula. Fifty operations in a
            // row share a cash shift, so operation 120 belongs to sh-2.
            store.upsertEntityCacheRow(db, "2026-05-01T18:05:00Z", "co-" + n, "cash_operations",
                                       Json{{"type", "income"},
                                            {"amount", 700 + i % 300},
                                            {"payment_method", i % 2 == 0 ? "cash" : "card"},
                                            {"rental_id", "rn-" + n},
                                            {"point_id", "p" + std::to_string(i % 4)},
                                            {"cash_shift_id", "sh-" + std::to_string(i / 50)},
                                            {"employee_id", "e" + std::to_string(i % 30)},
                                            {"date", "2026-05-01"},
                                            {"comment", "Прокат"},
                                            {"created_at", "2026-05-01T18:05:00Z"}},
                                       std::nullopt);
        }
        seedSeasonServices(store, db);
        seedSeasonRepairs(store, db);
    });
}

// Gives the user one access row for each point that seedSeasonCache writes, using the same p ids.
// The row id joins user and point, so a repeated call for the same user upserts the same ids.
void seedSeasonUserAccess(EntityCacheStore& store, const std::string& userId) {
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < kSeasonPoints; ++i) {
            const std::string point = "p" + std::to_string(i);
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", userId + "-" + point, "user_accessible_points",
                                       Json{{"user_id", userId}, {"point_id", point}}, std::nullopt);
        }
    });
}

}  // namespace nurv::bench
