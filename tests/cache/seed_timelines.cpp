#include "seeded_entity_cache.h"

#include <cstdio>
#include <string>

namespace nurv::testing {

namespace {

// A cache time stored without fractional seconds: cursors must carry it as
// stored, not rewritten.
constexpr const char* kTiedCachedAt = "2026-05-01T10:00:00Z";

std::string numbered(const char* prefix, int n) {
    char text[48];
    std::snprintf(text, sizeof text, "%s-%03d", prefix, n);
    return text;
}

std::string minuteOf(int day, int n) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-04-%02dT%02d:%02d:00Z", day, 8 + n / 60, n % 60);
    return text;
}

void put(EntityCacheStore& store, SqliteDatabase& db, const char* type, const std::string& id, Json payload,
         const std::string& cachedAt = kTiedCachedAt) {
    payload["id"] = id;
    store.writeEntityCacheRecord(db, cachedAt, id, type, "upsert", payload);
}

void seedRepairTimelines(EntityCacheStore& store, SqliteDatabase& db) {
    // 50 finished repairs at one point.
    for (int i = 0; i < 50; ++i) {
        put(store, db, "repairs", numbered("tl-fifty", i),
            {{"point_id", "pt-fifty"},
             {"status", "closed"},
             {"bike_description", numbered("Байк", i)},
             {"updated_at", minuteOf(10, i)}});
    }
    // 51 at another, all tied on timeline time, revision and cache time: the
    // page edge falls inside the tie.
    for (int i = 0; i < 51; ++i) {
        put(store, db, "repairs", numbered("tl-tied", i),
            {{"point_id", "pt-tied"},
             {"status", "Выдан "},
             {"bike_description", numbered("Байк", i)},
             {"updated_at", "2026-04-11T09:00:00Z"}});
    }
    // 60 newest rows marked deleted in their payload, then 52 finished ones:
    // the first slice of 100 holds only 40 matches.
    for (int i = 0; i < 60; ++i) {
        put(store, db, "repairs", numbered("tl-sparse-gone", i),
            {{"point_id", "pt-sparse"},
             {"status", "closed"},
             {"deleted", true},
             {"bike_description", numbered("Удалён", i)},
             {"updated_at", minuteOf(13, i)}});
    }
    for (int i = 0; i < 52; ++i) {
        put(store, db, "repairs", numbered("tl-sparse", i),
            {{"point_id", "pt-sparse"},
             {"status", "closed"},
             {"bike_description", numbered("Байк", i)},
             {"updated_at", minuteOf(12, i)}});
    }
    // Finished by a closing time alone; and one reopened after its closing,
    // which stays open.
    put(store, db, "repairs", "tl-mixed-issued",
        {{"point_id", "pt-mixed"}, {"status", "ready"}, {"issued_at", "2026-04-14T10:00:00Z"}});
    put(store, db, "repairs", "tl-mixed-reopened",
        {{"point_id", "pt-mixed"},
         {"status", "in work"},
         {"closed_at", "2026-04-14T09:00:00Z"},
         {"reopened_at", "2026-04-14T09:30:00Z"}});
    // The same order twice (a local copy and the server's), finished and open.
    for (const char* lifecycle : {"closed", "open"}) {
        const bool closed = std::string(lifecycle) == "closed";
        for (const char* copy : {"local", "server"}) {
            Json payload = {{"point_id", "pt-twins"},
                            {"client_id", "cl-ivanov"},
                            {"master_id", "emp-master"},
                            {"bike_description", std::string("Двойник ") + lifecycle},
                            {"total_amount", 700},
                            {"status", closed ? "closed" : "in work"},
                            {"created_at", "2026-04-15T10:00:00Z"}};
            if (std::string(copy) == "server") payload["server_id"] = 77;
            put(store, db, "repairs", std::string("tl-twin-") + lifecycle + "-" + copy, payload);
        }
    }
}

void seedRentalTimelines(EntityCacheStore& store, SqliteDatabase& db) {
    // Closed rentals seen from "Набережная" (pt-river, where bike-kid stands).
    put(store, db, "rentals", "tl-rent-own",
        {{"point_id", "pt-river"}, {"status", "closed"}, {"start_time", "2026-04-20T10:00:00Z"}});
    put(store, db, "rentals", "tl-rent-by-bike",
        {{"point_id", ""}, {"status", "closed"}, {"start_time", "2026-04-20T11:00:00Z"}});
    put(store, db, "rental_items", "tl-rent-by-bike-1", {{"rental_id", "tl-rent-by-bike"}, {"bike_id", "bike-kid"}});
    put(store, db, "rentals", "tl-rent-elsewhere",
        {{"point_id", "pt-center"}, {"status", "closed"}, {"start_time", "2026-04-20T12:00:00Z"}});
    put(store, db, "rental_items", "tl-rent-elsewhere-1",
        {{"rental_id", "tl-rent-elsewhere"}, {"bike_id", "bike-kid"}});
    put(store, db, "rentals", "tl-rent-unknown-point",
        {{"point_id", "pt-nowhere"}, {"status", "closed"}, {"start_time", "2026-04-20T13:00:00Z"}});
    put(store, db, "rental_items", "tl-rent-unknown-point-1",
        {{"rental_id", "tl-rent-unknown-point"}, {"bike_id", "bike-zircon"}});
    // Only a voided item: one record without item.
    put(store, db, "rentals", "tl-rent-void",
        {{"point_id", "pt-river"}, {"status", "closed"}, {"start_time", "2026-04-20T14:00:00Z"}});
    put(store, db, "rental_items", "tl-rent-void-1",
        {{"rental_id", "tl-rent-void"}, {"bike_id", "bike-kid"}, {"status", "Voided"}});
    // Three live items, written out of their id order.
    put(store, db, "rentals", "tl-rent-three",
        {{"point_id", "pt-river"},
         {"status", "returned"},
         {"total_amount", 900},
         {"start_time", "2026-04-20T15:00:00Z"}});
    for (const char* item : {"tl-rent-three-c", "tl-rent-three-a", "tl-rent-three-b"}) {
        put(store, db, "rental_items", item, {{"rental_id", "tl-rent-three"}, {"bike_id", "bike-kid"}});
    }
    // A running rental at another point: every point's open list holds it.
    put(store, db, "rentals", "tl-rent-running",
        {{"point_id", "pt-center"}, {"status", "active"}, {"start_time", "2026-04-21T09:00:00Z"}});
    put(store, db, "rental_items", "tl-rent-running-1", {{"rental_id", "tl-rent-running"}, {"bike_id", "bike-zircon"}});
}

}  // namespace

void seedTimelineRows(EntityCacheStore& store, SqliteDatabase& db) {
    seedRepairTimelines(store, db);
    seedRentalTimelines(store, db);
}

}  // namespace nurv::testing
