// Writes a season's data folder for the cold-start measurement: the main
// database with 200000 cached entities (clients, rentals and their items,
// cash operations) as the server sends them, through the entity cache's own
// writes, in the demo data folder below the given APPDATA folder. A folder
// that already holds the database is left as it is.
// Usage: nurv_season_seed <APPDATA folder>.

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <APPDATA folder>\n", argv[0]);
        return 2;
    }
    nurv::AppDataLocation location;
    location.appDataEnv = argv[1];
    nurv::MainDatabase database(location);
    if (std::filesystem::exists(database.expectedFilePath())) return 0;
    nurv::EntityCacheStore store(database);

    constexpr int kClients = 40000;
    constexpr int kRentals = 60000;
    constexpr int kItems = 60000;
    constexpr int kCash = 40000;
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        for (int i = 0; i < kClients; ++i) {
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(db, "2026-04-01T09:00:00Z", "cl-" + n, "clients",
                                       nurv::Json{{"full_name", "Клиентов Клиент " + n},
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
        for (int i = 0; i < kRentals; ++i) {
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(db, "2026-05-01T18:05:00Z", "rn-" + n, "rentals",
                                       nurv::Json{{"client_id", "cl-" + std::to_string(i % kClients)},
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
        for (int i = 0; i < kItems; ++i) {
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(db, "2026-05-01T18:05:00Z", "ri-" + n, "rental_items",
                                       nurv::Json{{"rental_id", "rn-" + n},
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
        for (int i = 0; i < kCash; ++i) {
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(db, "2026-05-01T18:05:00Z", "co-" + n, "cash_operations",
                                       nurv::Json{{"type", "income"},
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
    });
    std::printf("seeded %d cached entities into %s\n", kClients + kRentals + kItems + kCash,
                database.expectedFilePath().string().c_str());
    return 0;
}
