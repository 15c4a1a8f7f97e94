// The shadow evaluation's costs on the window's thread: one candidate
// decision over a snapshot of 2000 rules (re-validated each time) beside
// QJsonDocument reading the same payload, and one enqueue into a full
// observation queue beside the plain DELETE and INSERT in sqlite3.

#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "rules/evaluation/rule_evaluation.h"
#include "rules/outbox/shadow_observation_outbox.h"
#include "rules/snapshot/rule_snapshot_document.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Times two operations, a rule decision and an enqueue into a full queue, each next to a plain
// counterpart. The decision pair shares benchSnapshotPayload: one side parses it into a snapshot
// once and then evaluates a request repeatedly, the other reads its text as JSON on every pass.
// The queue pair shares ShadowQueueBench, which fills a temporary database to capacity before the
// loop, so that every timed insertion works against a full queue. The raw side then writes to the
// same table through its own sqlite3 connection.
constexpr int kBenchRules = 2000;

nurv::Json benchRule(int i) {
    char id[32];
    // Four digits with leading zeros keep the ids unique and in numeric order when sorted as text:
    // rule 7 becomes "rental.rule.0007".
    std::snprintf(id, sizeof id, "rental.rule.%04d", i);
    return nurv::Json{{"id", id},
                      {"title", "Правило"},
                      {"description", "Правило проката"},
                      {"domain", "rental"},
                      {"action", i % 4 < 2 ? "rental.close" : "rental.edit"},
                      {"priority", i % 1000},
                      {"effect", "allow"},
                      {"condition",
                       {{"roles", nurv::Json::array({"employee"})},
                        {"statuses", nurv::Json::array()},
                        {"point_ids", nurv::Json::array()},
                        {"required_permissions", nurv::Json::array()}}},
                      {"enabled", true},
                      {"valid_from", nullptr},
                      {"valid_until", nullptr},
                      {"knowledge_article_ids", nurv::Json::array()}};
}

// The four dates are fixed and ordered: published, effective an hour later, stale after a week and
// expired after two. The benchmark's request must lie between effective and stale.
nurv::Json benchSnapshotPayload() {
    nurv::Json rules = nurv::Json::array();
    for (int i = 0; i < kBenchRules; ++i) rules.push_back(benchRule(i));
    return nurv::Json{{"snapshot_id", "0f8e4a52-6d1b-4c3e-9a7f-2b5c8d9e0a11"},
                      {"ruleset_revision", 3},
                      {"schema_version", 1},
                      {"evaluator_min_version", 1},
                      {"evaluator_max_version", 1},
                      {"published_at", "2025-03-01T09:00:00.000Z"},
                      {"effective_at", "2025-03-01T10:00:00.000Z"},
                      {"stale_at", "2025-03-08T10:00:00.000Z"},
                      {"expires_at", "2025-03-15T10:00:00.000Z"},
                      {"previous_revision", 2},
                      {"rollback_of", nullptr},
                      {"author_id", "anna"},
                      {"reviewer_id", "boris"},
                      {"reason", "Правила проката"},
                      {"rules", rules}};
}

// Building and parsing the payload happens before the loop, so a pass times only the evaluation of
// a snapshot already loaded.
void RuleCandidate2000Ours(benchmark::State& state) {
    nurv::LoadedRuleSnapshot loaded;
    loaded.snapshot = nurv::parseRuleSnapshotPayload(benchSnapshotPayload());
    loaded.content_sha256 = std::string(64, 'c');
    loaded.loaded_at = *nurv::Instant::parseIso8601("2025-03-01T10:00:00Z");
    nurv::ProtectedActionRequest request;
    request.action = "rental.close";
    request.role = "employee";
    request.status = "active";
    request.time = *nurv::Instant::parseIso8601("2025-03-02T10:00:00Z");
    // A fixed time, one day after the snapshot takes effect and six days before it goes stale, so
    // the result does not hang on the day of the run.
    const nurv::Instant now = *nurv::Instant::parseIso8601("2025-03-02T10:00:00Z");
    for (auto _ : state) {
        const nurv::CandidateRuleEvaluation evaluation = nurv::evaluateRuleCandidate(loaded, request, now);
        // Any other status would mean that something else than a full decision was timed.
        // SkipWithError does not leave the loop by itself, hence the break.
        if (evaluation.status != nurv::ShadowCandidateStatus::evaluated) {
            state.SkipWithError(("not evaluated: " + std::to_string(static_cast<int>(evaluation.status))).c_str());
            break;
        }
        benchmark::DoNotOptimize(evaluation);
    }
}
BENCHMARK(RuleCandidate2000Ours)->Name("RuleCandidate2000/ours")->Unit(benchmark::kMicrosecond);

void RuleCandidate2000Raw(benchmark::State& state) {
    // The text is made once outside the loop, so the passes time the JSON reading alone, with no
    // rule checked or chosen.
    const QByteArray text = QByteArray::fromStdString(benchSnapshotPayload().dump());
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(RuleCandidate2000Raw)->Name("RuleCandidate2000/raw")->Unit(benchmark::kMicrosecond);

// These values match the ones written out in the raw INSERT below; change both together, or the
// two sides store different rows.
nurv::Json benchObservation() {
    return nurv::Json{{"contract_version", 2},
                      {"platform", "windows"},
                      {"action", "rental.view"},
                      {"classification", "legacyOnly"},
                      {"legacy_outcome", "allow"},
                      {"legacy_only_reason", "candidateUnavailable"},
                      {"candidate_status", nullptr},
                      {"candidate_outcome", nullptr},
                      {"candidate_ruleset_revision", nullptr},
                      {"candidate_content_sha256", nullptr}};
}

// Members are destroyed in reverse order, so the outbox goes before the database it refers to, and
// the directory with the file goes last.
struct ShadowQueueBench {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::ShadowObservationOutbox> outbox;

    ShadowQueueBench() {
        nurv::AppDataLocation location;
        location.buildOverride = dir.path().toStdString();
        database = std::make_unique<nurv::MainDatabase>(location);
        outbox = std::make_unique<nurv::ShadowObservationOutbox>(*database, nurv::Clock::system());
        // Fills the queue up to its capacity, so the first timed enqueue already finds it full.
        for (std::size_t i = 0; i < nurv::kShadowOutboxCapacity; ++i)
            outbox->enqueueShadowObservation(benchObservation());
    }
};

void ShadowEnqueueAtCapOurs(benchmark::State& state) {
    ShadowQueueBench bench;
    // Making the observation is part of the timed work here, while the raw side binds only an id
    // and a time.
    for (auto _ : state) benchmark::DoNotOptimize(bench.outbox->enqueueShadowObservation(benchObservation()));
}
BENCHMARK(ShadowEnqueueAtCapOurs)->Name("ShadowEnqueueAtCap/ours")->Unit(benchmark::kMicrosecond);

void ShadowEnqueueAtCapRaw(benchmark::State& state) {
    ShadowQueueBench bench;
    const std::string path = *bench.database->filePath();
    // Closes the database object's connection before sqlite3 opens the same file. The bench object
    // stays in scope, as its directory holds that file.
    bench.database->open()->close();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* evict = nullptr;
    sqlite3_stmt* insert = nullptr;
    // Removes the row with the earliest observed_at, and the id settles ties. Rows inserted by the
    // loop share one time, so among them the one ending in 001 goes before the one ending in 002.
    sqlite3_prepare_v2(db,
                       "DELETE FROM nurv_shadow_observation_outbox WHERE operation_id IN (SELECT operation_id FROM "
                       "nurv_shadow_observation_outbox ORDER BY observed_at, operation_id LIMIT 1)",
                       -1, &evict, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO nurv_shadow_observation_outbox (operation_id, observed_at, contract_version, "
                       "platform, action, classification, legacy_outcome, legacy_only_reason, created_at, updated_at) "
                       "VALUES (?1, ?2, 2, 'windows', 'rental.view', 'legacyOnly', 'allow', 'candidateUnavailable', "
                       "?2, ?2)",
                       -1, &insert, nullptr);
    long long n = 0;
    for (auto _ : state) {
        char id[40];
        // Twelve padded digits after the 24 fixed characters make 36, which with the closing zero
        // fits the 40 bytes. The counter starts again with each call of this function, but so does
        // the queue, so ids do not repeat.
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012lld", ++n);
        // Takes the write lock at the start and puts both statements into one transaction, so a
        // pass pays for one commit and the row count is back at capacity when it ends.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(evict);
        // A stepped statement has to be reset before it can run again on the next pass.
        sqlite3_reset(evict);
        // The id lives in a buffer local to this pass while the binding outlives it, so sqlite
        // makes its own copy; the time below is a literal and needs none.
        sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "2026-01-01T00:00:00.000Z", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Both statements are finalized first, because sqlite3_close refuses to close a connection
    // that still has some.
    sqlite3_finalize(evict);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(ShadowEnqueueAtCapRaw)->Name("ShadowEnqueueAtCap/raw")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
