// Reads {"initial": [writes], "steps": [writes]} on stdin, where a write is
// {"type", "id", "payload", "operation"}. In a main database of its own it
// writes the initial rows, rebuilds the projection in full on the projection
// worker, then applies each step through the entity cache store with the
// analytics hook (the incremental path). It writes on stdout the daily rows
// after the rebuild and, per step, the daily rows and state the incremental
// path left and the daily totals a fresh rebuild computes from the same
// cache.

#include "analytics/projection/analytics_sql_support.h"
#include "analytics/projection/incremental_projection.h"
#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/tasks/worker_tasks.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <iostream>
#include <iterator>
#include <string>

namespace {

using nurv::Json;

// "date|point" to the non-zero facts of each daily row.
Json storedDailyRows(nurv::SqliteDatabase& db) {
    Json rows = Json::object();
    for (const Json& row : db.query("SELECT * FROM next_analytics_daily ORDER BY business_date, point_id")) {
        Json facts = Json::object();
        // Copies only known fact columns, so the table's other columns stay out of the output, and
        // skips nulls and zeros so that an absent fact and a zero one look the same.
        for (std::string_view key : nurv::analyticsDailyFactKeys) {
            const Json& value = row[std::string(key)];
            if (value.is_number_integer() && value.get<std::int64_t>() != 0) facts[std::string(key)] = value;
        }
        rows[row["business_date"].get<std::string>() + "|" + row["point_id"].get<std::string>()] = facts;
    }
    return rows;
}

// Gives a rebuild's packed result the same shape as storedDailyRows, zeros left out as well, so
// the two outputs can be compared key by key.
Json packedDailyRows(const nurv::AnalyticsRebuildResult& result) {
    Json rows = Json::object();
    for (std::int64_t i = 0; i < result.dailyCount; ++i) {
        Json facts = Json::object();
        for (std::size_t k = 0; k < nurv::analyticsDailyFactKeys.size(); ++k) {
            std::uint64_t bits = 0;
            // Rows have a fixed size and facts take eight bytes each: fact 3 of row 2 starts at 2
            // * kPackedFactRowBytes + 24.
            const std::size_t at = static_cast<std::size_t>(i) * nurv::kPackedFactRowBytes + k * 8;
            // The lowest byte is stored first, so reading starts from the last: bytes 01 02
            // followed by six zeros give 0x0201, or 513. The cast below restores negative values.
            for (int b = 7; b >= 0; --b) bits = (bits << 8) | result.dailyValues[at + static_cast<std::size_t>(b)];
            const auto value = static_cast<std::int64_t>(bits);
            if (value != 0) facts[std::string(nurv::analyticsDailyFactKeys[k])] = value;
        }
        // Dates and points alternate in one list, so row i has its date at 2 * i and its point
        // right after it.
        rows[result.dailyStrings[2 * i] + "|" + result.dailyStrings[2 * i + 1]] = facts;
    }
    return rows;
}

// One transaction per write, so each step is projected by itself. A write without an id, type or
// payload throws; a missing operation means "upsert".
void applyWrite(nurv::EntityCacheStore& store, const Json& write) {
    store.runEntityCacheTransaction([&](nurv::SqliteDatabase& tx) {
        store.upsertEntityCacheRow(tx, std::nullopt, write.at("id").get<std::string>(),
                                   write.at("type").get<std::string>(), write.at("payload"), std::nullopt,
                                   write.value("operation", std::string("upsert")));
    });
}

QCoro::Task<Json> freshRebuild(std::shared_ptr<nurv::SqliteDatabase> db) {
    QCoro::Task<std::optional<nurv::AnalyticsRebuildRequest>> capture =
        nurv::captureAnalyticsSourceRows(std::move(db), &nurv::Clock::system());
    std::optional<nurv::AnalyticsRebuildRequest> request = co_await std::move(capture);
    // With no captured rows there is nothing to compute, and the step's "rebuild" is null instead
    // of an empty object.
    if (!request) co_return Json();
    QCoro::Task<nurv::AnalyticsRebuildResult> compute =
        nurv::computeAnalyticsProjection(std::move(*request), nurv::ProjectionCheckpoint(), nurv::CancellationToken());
    nurv::AnalyticsRebuildResult result = co_await std::move(compute);
    co_return packedDailyRows(result);
}

// Both arguments are taken by value, so the coroutine owns them across its suspensions.
QCoro::Task<Json> run(Json input, std::string folder) {
    nurv::AppDataLocation location;
    location.appDataEnv = folder;
    location.platformSupportDir = std::filesystem::path(folder) / "platform";
    nurv::MainDatabase database(location);
    nurv::EntityCacheStore store(database, nurv::Clock::system(), nurv::analyticsProjectionHook());
    store.openPrepared();
    // These writes come before any baseline, so the hook does not project them; the rebuild
    // awaited below does, and gives the steps something to build on.
    for (const Json& write : input.at("initial")) applyWrite(store, write);
    nurv::AnalyticsSqlSupport support(database, nurv::analyticsProjectionWorker());
    QCoro::Task<void> ready = support.ensureAnalyticsProjectionReady();
    co_await std::move(ready);
    Json output = Json::object();
    output["after_rebuild"] = storedDailyRows(*database.open());
    output["steps"] = Json::array();
    // The fresh rebuild's figures go only to the output. The next step continues from the rows the
    // incremental path left, so a deviation can carry on into later steps.
    for (const Json& write : input.at("steps")) {
        applyWrite(store, write);
        Json step = Json::object();
        const std::shared_ptr<nurv::SqliteDatabase> db = database.open();
        step["incremental"] = storedDailyRows(*db);
        step["state"] = db->queryOne("SELECT dirty, dirty_reason, last_error FROM next_analytics_projection_state")
                            .value_or(Json());
        QCoro::Task<Json> rebuild = freshRebuild(db);
        Json rebuilt = co_await std::move(rebuild);
        step["rebuild"] = std::move(rebuilt);
        output["steps"].push_back(std::move(step));
    }
    // Closes the database while its folder still exists; main's temporary directory is removed
    // only after this coroutine has finished.
    database.open()->close();
    co_return output;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application and any date handling, so local times do not depend on the
    // machine's zone.
    qputenv("TZ", "Europe/Moscow");
    QCoreApplication app(argc, argv);
    // Reads to the end of input. The extra parentheses around the first iterator keep the line
    // from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    QTemporaryDir folder;
    // Runs the event loop until the coroutine is done, which is why the application object has to
    // exist by now.
    const Json output = QCoro::waitFor(run(Json::parse(text), folder.path().toStdString()));
    std::cout << output.dump() << std::endl;
    return 0;
}
