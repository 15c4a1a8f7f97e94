#include "season_cache.h"

#include <string>

namespace nurv::bench {

void seedSeasonCache(EntityCacheStore& store) {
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
    });
}

}  // namespace nurv::bench
