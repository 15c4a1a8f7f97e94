// The joined rental and repair lists and the rental and repair timelines of
// the entity cache over a season's data (10000 rentals of 1 to 3 items,
// 10000 repairs with their lines), each beside a plain sqlite3 read that
// decodes the same rows' payloads with the same queries. The two sides'
// results are not compared: the plain side is the floor of the read (the
// same rows read and decoded), not joined into the lists' records.

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/rental_timelines.h"
#include "cache/lists/repair_timelines.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// Measures each list and timeline read of the entity cache twice, once through the cache's own
// readers and once through hand-written SQL. The first benchmark to ask for the cache seeds one
// temporary database, and every later benchmark reads that same database, so none of them may
// write to it. The cache side goes through an EntityCacheListReader on the seeded store, while the
// raw side opens its own read-only connection to the same file. Set-up stands before each timing
// loop, so neither seeding nor connecting is counted. The sizes below shape both sides, because
// the raw limits and batches were chosen for this seed.
constexpr int kRentals = 10000;
constexpr int kRepairs = 10000;
constexpr int kClients = 3000;
constexpr int kBikes = 800;
constexpr int kPoints = 4;

// Pads to two digits, so 7 gives "07" and 12 gives "12". It is meant for values from 0 to 99, the
// range of months, days, hours and minutes.
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Day and minute spread over a season, so the timelines have an order.
std::string seasonTime(int i) {
    // Days stop at 28, so each of the five months accepts them all. For i = 500 the month is 05,
    // the day 1 + 24 = 25, the hour 8 + 17 % 12 = 13 and the minute 1. Day, hour and minute
    // together repeat only after 28 * 12 * 60 = 20160 rows, so 10000 rentals get 10000 different
    // times.
    return "2026-" + two(5 + i % 5) + "-" + two(1 + i % 28) + "T" + two(8 + i / 28 % 12) + ":" + two(i / 336 % 60) +
           ":00Z";
}

// Members are destroyed in reverse order: the store goes before the database it refers to, and the
// temporary directory goes last, once nothing here holds the file in it.
struct SeededCache {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;

    SeededCache() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.filePath("platform").toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        // About 58800 rows are written inside this one transaction call, and each put hands on the
        // same db handle.
        store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            // Takes the payload by value because it adds the id to it; the caller's rental object
            // stays as it was. The id therefore stands both in the row's key and inside the
            // payload.
            const auto put = [&](const char* type, const std::string& id, nurv::Json payload) {
                payload["id"] = id;
                store->upsertEntityCacheRow(db, std::nullopt, id, type, payload, std::nullopt);
            };
            for (int p = 0; p < kPoints; ++p)
                put("rental_points", "p" + std::to_string(p), {{"name", "Точка " + std::to_string(p)}});
            // The phone is padded to seven digits after its prefix: client 42 gets five zeros and
            // then 42. The subtraction is unsigned, so a client number longer than seven digits
            // would wrap round to a huge count.
            for (int c = 0; c < kClients; ++c) {
                const std::string n = std::to_string(c);
                put("clients", "cl-" + n,
                    {{"full_name", "Клиентов Клиент " + n}, {"phone", "+7916" + std::string(7 - n.size(), '0') + n}});
            }
            // Bikes take the points in turn, which gives 200 to each, and every seventh is rented.
            for (int b = 0; b < kBikes; ++b) {
                put("bikes", "b" + std::to_string(b),
                    {{"name", "Велосипед " + std::to_string(b)},
                     {"category", "adult"},
                     {"status", b % 7 == 0 ? "rented" : "free"},
                     {"point_id", "p" + std::to_string(b % kPoints)},
                     {"price", 350}});
            }
            // Every tenth rental is active, so 1000 are active and 9000 closed. Clients repeat
            // after 3000 rentals, so each has three or four.
            for (int i = 0; i < kRentals; ++i) {
                const std::string id = "rn-" + std::to_string(i);
                const bool open = i % 10 == 0;
                nurv::Json rental = {{"client_id", "cl-" + std::to_string(i % kClients)},
                                     {"status", open ? "active" : "closed"},
                                     {"point_id", "p" + std::to_string(i % kPoints)},
                                     {"employee_id", "e" + std::to_string(i % 30)},
                                     {"tariff_type", "hourly"},
                                     {"start_time", seasonTime(i)},
                                     {"planned_end_time", seasonTime(i)},
                                     {"deposit", 3000},
                                     {"total_amount", 700 + i % 300},
                                     {"created_at", seasonTime(i)}};
                // Only closed rentals have the closed_at key at all; active ones lack it rather
                // than holding a null.
                if (!open) rental["closed_at"] = seasonTime(i);
                put("rentals", id, rental);
                // A rental has one, two or three items by i % 3, 19999 in all. The step of 97
                // keeps the bikes of one rental apart: rental 5 takes bikes 5, 102 and 199.
                for (int k = 0; k < 1 + i % 3; ++k) {
                    put("rental_items", id + "-" + std::to_string(k),
                        {{"rental_id", id},
                         {"bike_id", "b" + std::to_string((i + k * 97) % kBikes)},
                         {"price", 250},
                         {"status", k == 2 && i % 9 == 0 ? "cancelled" : "active"}});
                }
            }
            // Repairs follow the same one in ten rule for open ones. Each has one service line,
            // and the even-numbered ones also have one part line, so there are 10000 service and
            // 5000 part rows.
            for (int i = 0; i < kRepairs; ++i) {
                const std::string id = "rp-" + std::to_string(i);
                const bool open = i % 10 == 0;
                put("repairs", id,
                    {{"client_id", "cl-" + std::to_string(i % kClients)},
                     {"point_id", "p" + std::to_string(i % kPoints)},
                     {"bike_description", "Велосипед клиента " + std::to_string(i)},
                     {"status", open ? "in work" : "closed"},
                     {"total_amount", 1500 + i % 700},
                     {"created_at", seasonTime(i)},
                     {"updated_at", seasonTime(i)}});
                put("repair_services", id + "-s",
                    {{"repair_id", id}, {"service_name", "Регулировка"}, {"qty", 1}, {"price", 800}});
                if (i % 2 == 0) put("repair_parts", id + "-p", {{"repair_id", id}, {"part_id", "part-1"}, {"qty", 1}});
            }
        });
    }

    // Gives the raw side the path of the file the store writes to, so both sides read the same
    // rows.
    std::string databaseFile() const { return database->open()->path().string(); }
};

SeededCache& cache() {
    // Built on the first call and kept until the program ends. Callers ask for it before their
    // timing loop, which keeps the seeding out of the measured time.
    static SeededCache seeded;
    return seeded;
}

// Plain sqlite3 over one connection: every row of a query decoded.
class RawReader {
public:
    // Without the create flag a wrong path cannot leave a new empty database behind.
    explicit RawReader(const std::string& file) { sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr); }
    ~RawReader() { sqlite3_close(db_); }
    // A copy would hold the same handle, and both destructors would close it.
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    // Returns the entity ids; binds the texts in order.
    std::vector<std::string> read(const std::string& sql, const std::vector<std::string>& values = {}) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        // SQLite numbers parameters from 1, hence i + 1. SQLITE_STATIC makes SQLite keep the
        // pointer instead of copying the text, so the values must live until the statement is
        // finalized; the caller's argument does.
        for (std::size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_text(stmt, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_STATIC);
        }
        std::vector<std::string> ids;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Every query passed here must select the entity id first and the payload second.
            // SQLite's text pointers hold only until the next step, so the id is copied at once.
            ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            // With false as the last argument, malformed JSON gives a discarded value instead of
            // an exception.
            nurv::Json payload = nurv::Json::parse(text, nullptr, false);
            // Nothing uses the payload, so without this the compiler could drop the decoding that
            // the benchmark is there to measure.
            benchmark::DoNotOptimize(payload);
        }
        sqlite3_finalize(stmt);
        return ids;
    }
    std::vector<std::string> readType(const char* type) {
        return read(
            "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = ? AND operation <> 'delete' "
            "ORDER BY changed_at DESC, revision DESC, cached_at DESC",
            {type});
    }
    // The limit is pasted in as text because read binds strings only; it is an int from this code,
    // so it needs no quoting.
    std::vector<std::string> readSlice(const char* type, const char* lifecycle, int limit) {
        return read(
            "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = ? AND operation <> "
            "'delete' AND lifecycle_key = ? ORDER BY timeline_at DESC, revision DESC, cached_at DESC, "
            "entity_type DESC, entity_id DESC LIMIT " +
                std::to_string(limit),
            {type, lifecycle});
    }
    void readChildren(const char* type, const std::vector<std::string>& parents) {
        // Goes through the parents in groups of up to 400, one query each: 900 parents give 400,
        // 400 and 100. An empty list runs no query, which also avoids an empty IN list.
        for (std::size_t start = 0; start < parents.size(); start += 400) {
            const std::size_t count = std::min<std::size_t>(400, parents.size() - start);
            std::string sql =
                "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = ? AND "
                "operation <> 'delete' AND parent_id IN (";
            // The type comes first, then the parents, in the order of the question marks.
            std::vector<std::string> values = {type};
            for (std::size_t i = 0; i < count; ++i) {
                sql += i == 0 ? "?" : ", ?";
                values.push_back(parents[start + i]);
            }
            // The returned ids are dropped; reading and decoding the child rows is the work wanted
            // here.
            read(sql + ") ORDER BY parent_id ASC, entity_id ASC", values);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

void rentalLookupsRaw(RawReader& raw) {
    raw.readType("rental_points");
    raw.readType("clients");
    raw.readType("bikes");
}

// The seed writes no users, employees, parts or services, so these four reads run their query but
// decode nothing.
void repairLookupsRaw(RawReader& raw) {
    rentalLookupsRaw(raw);
    raw.readType("users");
    raw.readType("employees");
    raw.readType("parts");
    raw.readType("services");
}

void rentalListOurs(benchmark::State& state) {
    nurv::EntityCacheListReader reader(*cache().store);
    for (auto _ : state) benchmark::DoNotOptimize(nurv::listCachedRentalsWithItems(reader));
}

void rentalListRaw(benchmark::State& state) {
    // The connection is opened once, outside the loop, so an iteration pays for preparing and
    // running statements but not for opening the file.
    RawReader raw(cache().databaseFile());
    for (auto _ : state) {
        rentalLookupsRaw(raw);
        raw.readType("rental_items");
        benchmark::DoNotOptimize(raw.readType("rentals"));
    }
}

void repairListOurs(benchmark::State& state) {
    nurv::EntityCacheListReader reader(*cache().store);
    for (auto _ : state) benchmark::DoNotOptimize(nurv::listCachedRepairs(reader));
}

void repairListRaw(benchmark::State& state) {
    RawReader raw(cache().databaseFile());
    for (auto _ : state) {
        repairLookupsRaw(raw);
        raw.readType("repair_services");
        raw.readType("repair_parts");
        benchmark::DoNotOptimize(raw.readType("repairs"));
    }
}

// A point's first page of closed rentals and every running rental, through
// one pass's memo.
void rentalTimelineOurs(benchmark::State& state) {
    nurv::EntityCacheListReader reader(*cache().store);
    // Matches the seeded point with the id p1, both in id and in name.
    const nurv::RentalPoint point{0, "Точка 1", std::string("p1")};
    for (auto _ : state) {
        // A new memo in every iteration: the two loads below may share what it holds, but nothing
        // in it carries over to make the next iteration cheaper.
        nurv::EntityQueryMemo memo = reader.newMemo();
        benchmark::DoNotOptimize(nurv::loadTerminalRentalTimelinePage(reader, point, &memo));
        benchmark::DoNotOptimize(nurv::loadAllOpenRentals(reader, &memo));
    }
}

void rentalTimelineRaw(benchmark::State& state) {
    RawReader raw(cache().databaseFile());
    for (auto _ : state) {
        rentalLookupsRaw(raw);
        // The point's rentals are every fourth: two slices of 100 hold its 50.
        for (int slice = 0; slice < 2; ++slice) {
            const std::vector<std::string> closed = raw.readSlice("rentals", "terminal", 101);
            raw.readChildren("rental_items", closed);
        }
        const std::vector<std::string> open = raw.readSlice("rentals", "open", 1001);
        // Each group of 500 is split again by readChildren, so 1000 open rentals take four item
        // queries, of 400, 100, 400 and 100 parents.
        for (std::size_t start = 0; start < open.size(); start += 500) {
            raw.readChildren("rental_items",
                             std::vector<std::string>(
                                 open.begin() + static_cast<std::ptrdiff_t>(start),
                                 open.begin() + static_cast<std::ptrdiff_t>(std::min(open.size(), start + 500))));
        }
    }
}

void repairTimelineOurs(benchmark::State& state) {
    nurv::EntityCacheListReader reader(*cache().store);
    const nurv::RentalPoint point{0, "Точка 1", std::string("p1")};
    for (auto _ : state) {
        nurv::EntityQueryMemo memo = reader.newMemo();
        benchmark::DoNotOptimize(nurv::loadAllOpenRepairs(reader, &memo, point));
        benchmark::DoNotOptimize(nurv::loadTerminalRepairTimelinePage(reader, point, &memo));
    }
}

void repairTimelineRaw(benchmark::State& state) {
    RawReader raw(cache().databaseFile());
    for (auto _ : state) {
        repairLookupsRaw(raw);
        // Here the point is filtered in the SQL itself, unlike the rental slices, which span all
        // points. The entity type is written into the query, so the point is the one bound value.
        const std::vector<std::string> open = raw.read(
            "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'repairs' AND "
            "operation <> 'delete' AND point_id = ? AND lifecycle_key = 'open' ORDER BY timeline_at DESC, "
            "revision DESC, cached_at DESC, entity_type DESC, entity_id DESC LIMIT 501",
            {"p1"});
        raw.readChildren("repair_services", open);
        raw.readChildren("repair_parts", open);
        const std::vector<std::string> closed = raw.read(
            "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'repairs' AND "
            "operation <> 'delete' AND point_id = ? AND lifecycle_key = 'terminal' ORDER BY timeline_at "
            "DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC LIMIT 101",
            {"p1"});
        // Up to 101 closed repairs are read and decoded, but the child lines are fetched for the
        // first 50 alone. The minimum keeps the end iterator inside the vector when fewer come
        // back.
        const std::vector<std::string> page(closed.begin(), closed.begin() + std::min<std::size_t>(50, closed.size()));
        raw.readChildren("repair_services", page);
        raw.readChildren("repair_parts", page);
    }
}

}  // namespace

// Five runs of each side, compared by their medians: a side slower than
// benchmark's minimum time is otherwise timed by its first run alone, on
// fresh memory that faults in page by page, while the faster side is timed
// on repeats; and the machine the benchmarks run on is shared.
BENCHMARK(rentalListOurs)->Name("RentalList10000/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rentalListRaw)->Name("RentalList10000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(repairListOurs)->Name("RepairList10000/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(repairListRaw)->Name("RepairList10000/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rentalTimelineOurs)->Name("RentalTimeline/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rentalTimelineRaw)->Name("RentalTimeline/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(repairTimelineOurs)->Name("RepairTimeline/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(repairTimelineRaw)->Name("RepairTimeline/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
