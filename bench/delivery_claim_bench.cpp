// Claiming stored commands for delivery: one pass selects the 32 due
// commands at the head of a device's delivery order among 50 000 stored
// ones (45 000 of them settled) and claims each in its own write
// transaction, through the claim functions, beside the same statements in
// plain sqlite3 calls. Time moves 121 s per pass, so every lease has run out
// and each pass meets the same shape of file.

#include "commands/claims/delivery_claims.h"
#include "commands/database/client_pilot_database.h"
#include "commands/fields/pilot_canonical_json.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/json/contract_timestamps.h"
#include "core/platform/memory_data_protector.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kClaimBenchCommands = 50000;
// Commands 1 to 45 000 are stored as applied and never match the due condition; the other 5000 are
// pending and supply the 32 of each pass.
constexpr int kClaimBenchSettled = 45000;
constexpr const char* kClaimBenchOrg = "11111111-1111-4111-8111-111111111111";
constexpr const char* kClaimBenchDevice = "22222222-2222-4222-8222-222222222222";
constexpr const char* kClaimBenchAt = "2026-01-01T00:00:00.000Z";

// Pads the number to twelve digits, so the result is 36 characters for any int: 100001 gives
// 00000000-0000-4000-8000-000000100001.
std::string claimBenchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// A clock that moves only when the bench moves it.
class ClaimBenchClock final : public nurv::Clock {
public:
    nurv::Instant now() const override { return now_; }
    // Derived from the same value as now(), so both readings move together.
    nurv::Duration monotonic() const override { return now_ - nurv::Instant::fromMillisSinceEpoch(0); }
    // Timers run on the system clock, so advance() does not fire them. cancel() goes to the same
    // clock, since the ids come from there.
    nurv::TimerId callAfter(nurv::Duration delay, std::function<void()> callback) override {
        return nurv::Clock::system().callAfter(delay, std::move(callback));
    }
    void cancel(nurv::TimerId id) override { nurv::Clock::system().cancel(id); }
    void advance(nurv::Duration by) { now_ = now_ + by; }

private:
    nurv::Instant now_ = nurv::Instant::fromMillisSinceEpoch(1767225600000);
};

void seedClaimBenchFile(nurv::SqliteDatabase& db) {
    // One transaction holds the whole seed, so the 50 000 inserts share one commit instead of
    // paying for one each.
    db.transaction([&] {
        const std::string metadata = "{}";
        db.execute("INSERT INTO nurv_v3_offline_grants VALUES (?, ?, ?, ?, ?, ?, 'dpapi:v1:AAAA', NULL, ?, ?, ?, ?, ?)",
                   {claimBenchUuid(1), kClaimBenchOrg, kClaimBenchDevice, claimBenchUuid(2), metadata,
                    nurv::sha256HexOfText(metadata), kClaimBenchAt, kClaimBenchAt, kClaimBenchAt, kClaimBenchAt,
                    kClaimBenchAt});
        for (int n = 1; n <= kClaimBenchCommands; ++n) {
            // The offset keeps the operation ids, from 100001 up, clear of ids 1 and 2, which the
            // grant row uses.
            const std::string id = claimBenchUuid(100000 + n);
            const nurv::Json envelope = {{"operation_id", id},
                                         {"contract", "client.create.v3"},
                                         {"organization_id", kClaimBenchOrg},
                                         {"device_id", kClaimBenchDevice},
                                         {"client_sequence", n},
                                         {"dependencies", nurv::Json::array()},
                                         {"payload", {{"client_id", id}, {"full_name", "Клиент"}}}};
            // The stored text and its digest come from this one string, so they agree.
            const std::string text = nurv::encodePilotCanonicalJson(envelope);
            db.execute(
                "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
                "envelope_json, envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, kClaimBenchOrg, kClaimBenchDevice, claimBenchUuid(1), text, nurv::sha256HexOfText(text), n, n,
                 n <= kClaimBenchSettled ? "applied" : "pending", kClaimBenchAt, kClaimBenchAt});
        }
        // The next free order is one past the highest stored one, 50 001. A lower value would hand
        // out an order that a command already has.
        db.execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, ?, ?)",
                   {kClaimBenchOrg, kClaimBenchDevice, kClaimBenchCommands + 1, kClaimBenchAt});
    });
}

// One seeded file per side, so that both meet the same rows.
struct ClaimBenchFile {
    // The order of the members matters: the path is built from the directory, and on destruction
    // the database goes first, then the clock it points to, and last the directory with the file.
    // As the options keep the address of the clock, the object must stay where it was built.
    QTemporaryDir dir;
    std::filesystem::path path;
    ClaimBenchClock clock;
    std::unique_ptr<nurv::ClientPilotDatabase> holder;

    explicit ClaimBenchFile(const char* name) : path(std::filesystem::path(dir.path().toStdString()) / name) {
        nurv::ClientPilotDatabaseOptions options;
        options.databasePath = path.string();
        options.clock = &clock;
        options.protector = std::make_shared<nurv::DpapiProtector>(std::make_shared<nurv::MemoryDataProtector>());
        holder = std::make_unique<nurv::ClientPilotDatabase>(options);
        // Blocks until the database is open, and seeds it through the connection that the open
        // returns.
        seedClaimBenchFile(*QCoro::waitFor(holder->openClientPilotDatabaseShared()));
    }
};

// Selects once, then claims the candidates one after another, each awaited before the next starts.
// A candidate that yields no claim is passed over and shows up as a lower count.
QCoro::Task<int> claimBenchPass(nurv::ClientPilotDatabase* holder) {
    const std::vector<nurv::PilotCommandRecord> candidates =
        co_await nurv::selectDeliveryCandidates(holder, kClaimBenchDevice, kClaimBenchOrg);
    int claimed = 0;
    for (const nurv::PilotCommandRecord& candidate : candidates) {
        const std::optional<nurv::CommandDeliveryClaim> claim =
            co_await nurv::claimDeliveryCandidate(holder, candidate, kClaimBenchDevice, kClaimBenchOrg);
        if (claim) ++claimed;
    }
    co_return claimed;
}

void BM_ClaimPass_ours(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the number
    // of iterations; the file is seeded once, before the first timed loop.
    static ClaimBenchFile file("ours.db");
    for (auto _ : state) {
        // Without this step the clock would stand still, and leases from earlier passes would
        // still be running when their commands come round again.
        file.clock.advance(std::chrono::seconds(121));
        const int claimed = QCoro::waitFor(claimBenchPass(file.holder.get()));
        if (claimed != 32) state.SkipWithError("a pass claimed fewer than 32 commands");
    }
}
BENCHMARK(BM_ClaimPass_ours)->Name("ClaimPass/ours")->Unit(benchmark::kMillisecond);

// The claim's statements, prepared once.
struct ClaimBenchStatements {
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* reselect = nullptr;
    sqlite3_stmt* allocatorInsert = nullptr;
    sqlite3_stmt* allocatorRead = nullptr;
    sqlite3_stmt* allocatorAdvance = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* reread = nullptr;
};

// Due means waiting with no retry time or one already reached, or in flight with a lease that has
// run out. A lease taken at T ends at T + 120 s and the next pass is at T + 121 s, so it counts as
// run out. The time is ?3 in each statement that includes this text.
const std::string kClaimBenchDue =
    "((status IN ('pending', 'retry', 'pending_external') AND (next_retry_at IS NULL OR julianday(next_retry_at) <= "
    "julianday(?3))) OR (status = 'in_flight' AND julianday(lease_expires_at) <= julianday(?3)))";
// The row must still be exactly as it was selected, so a command changed in between matches
// nothing and is not claimed. The retry time is compared with IS because = is never true for NULL.
// The text takes ?5 to ?13, so a statement that includes it must leave those numbers alone.
const std::string kClaimBenchIdentity =
    "operation_id = ?5 AND offline_actor_grant_id = ?6 AND envelope_sha256 = ?7 AND local_sequence = ?8 AND "
    "attempt_count = ?9 AND status = ?10 AND next_delivery_action = ?11 AND updated_at = ?12 AND next_retry_at IS "
    "?13";

// Aborts when the SQL does not compile, so the statements can be used later without a null check.
sqlite3_stmt* claimBenchPrepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
    return statement;
}

void claimBenchText(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy. Callers pass temporaries, such as a fresh
    // claimBenchUuid or a string made from a constant, and these are gone before the statement is
    // stepped.
    sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The order and the attempts are kept as numbers as well, for binding ?4 and for adding one to the
// attempts.
struct ClaimBenchRow {
    std::vector<std::string> texts;  // the identity columns ?5..?13 as text
    std::int64_t order = 0;
    std::int64_t attempts = 0;
};

// Every column of the row read as the holder would read it.
ClaimBenchRow claimBenchReadRow(sqlite3_stmt* statement) {
    ClaimBenchRow row;
    std::string operation, grant, digest, status, action, updated, retry;
    std::int64_t sequence = 0;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        // The columns are matched by name because the query is SELECT *, so their position does
        // not matter.
        const std::string name = sqlite3_column_name(statement, column);
        const unsigned char* text = sqlite3_column_text(statement, column);
        // A NULL column becomes an empty string, which claimBenchBindIdentity turns back into NULL
        // for the retry time. The text is copied here because the integer reads below may
        // invalidate the pointer.
        const std::string value = text ? reinterpret_cast<const char*>(text) : "";
        if (name == "operation_id") operation = value;
        if (name == "offline_actor_grant_id") grant = value;
        if (name == "envelope_sha256") digest = value;
        if (name == "status") status = value;
        if (name == "next_delivery_action") action = value;
        if (name == "updated_at") updated = value;
        if (name == "next_retry_at") retry = value;
        if (name == "local_sequence") sequence = sqlite3_column_int64(statement, column);
        if (name == "delivery_order") row.order = sqlite3_column_int64(statement, column);
        if (name == "attempt_count") row.attempts = sqlite3_column_int64(statement, column);
    }
    // The positions must follow the parameters: index 0 is ?5, the sequence at 3 is ?8, the
    // attempts at 4 are ?9 and the retry time at 8 is ?13.
    row.texts = {operation, grant,   digest, std::to_string(sequence), std::to_string(row.attempts), status,
                 action,    updated, retry};
    return row;
}

void claimBenchBindIdentity(sqlite3_stmt* statement, const ClaimBenchRow& row) {
    for (int i = 0; i < 9; ++i) {
        // The sequence and the attempts are bound as integers. Their texts come from
        // std::to_string, so std::stoll can always read them back.
        if (i == 3 || i == 4) {
            sqlite3_bind_int64(statement, 5 + i, std::stoll(row.texts[i]));
        } else if (i == 8 && row.texts[i].empty()) {
            // An empty retry time stood for NULL when the row was read. Bound as empty text, it
            // would not match the stored NULL and the command could not be claimed.
            sqlite3_bind_null(statement, 5 + i);
        } else {
            claimBenchText(statement, 5 + i, row.texts[i]);
        }
    }
}

void BM_ClaimPass_raw(benchmark::State& state) {
    static ClaimBenchFile file("raw.db");
    static sqlite3* db = nullptr;
    static ClaimBenchStatements s;
    // Opened and prepared on the first call only, after the constructor of the file has created
    // and seeded the database. Later calls reuse the connection and the statements.
    if (db == nullptr) {
        sqlite3_open_v2(file.path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // These settings belong to a connection and not to the file, so this second connection has
        // to set them itself.
        sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON; PRAGMA busy_timeout = 5000;",
                     nullptr, nullptr, nullptr);
        s.select = claimBenchPrepare(db,
                                     "SELECT * FROM nurv_v3_commands WHERE organization_id = ?1 AND device_id = "
                                     "?2 AND " +
                                         kClaimBenchDue + " ORDER BY delivery_order ASC LIMIT 32");
        // Looks for the candidate again inside the write transaction, by its order and its
        // identity, since the selection ran outside it.
        s.reselect = claimBenchPrepare(db,
                                       "SELECT delivery_order FROM nurv_v3_commands WHERE organization_id = ?1 AND "
                                       "device_id = ?2 AND " +
                                           kClaimBenchDue + " AND delivery_order = ?4 AND " + kClaimBenchIdentity +
                                           " ORDER BY delivery_order LIMIT 1");
        // Would start the sequence for a device that has no row yet: one past its highest order,
        // or 1 when it has no commands. The seeded file already holds the row for this device.
        s.allocatorInsert = claimBenchPrepare(
            db,
            "INSERT OR IGNORE INTO nurv_v3_delivery_sequence_state (organization_id, device_id, next_order, "
            "updated_at) SELECT ?1, ?2, COALESCE(MAX(delivery_order), 0) + 1, ?3 FROM nurv_v3_commands WHERE "
            "organization_id = ?1 AND device_id = ?2");
        s.allocatorRead = claimBenchPrepare(
            db, "SELECT next_order FROM nurv_v3_delivery_sequence_state WHERE organization_id = ? AND device_id = ?");
        // Advances only if the value is still the one just read. The plain question marks number
        // themselves 1 to 5 from left to right, which is the order of the binds below.
        s.allocatorAdvance = claimBenchPrepare(
            db,
            "UPDATE nurv_v3_delivery_sequence_state SET next_order = ?, updated_at = ? WHERE organization_id = ? "
            "AND device_id = ? AND next_order = ?");
        // Here ?1 is the new order and ?2 the lease token, while the other statements built on the
        // due condition use them for the organization and the device. Those two therefore move to
        // ?16 and ?17, behind the identity's range.
        s.update = claimBenchPrepare(
            db,
            "UPDATE nurv_v3_commands SET status = 'in_flight', attempt_count = ?14, delivery_order = ?1, "
            "lease_token = ?2, lease_started_at = ?3, lease_expires_at = ?15, next_retry_at = NULL, "
            "last_attempt_at = ?3, updated_at = ?3 WHERE organization_id = ?16 AND device_id = ?17 AND "
            "delivery_order = ?4 AND " +
                kClaimBenchIdentity + " AND " + kClaimBenchDue);
        s.reread = claimBenchPrepare(db, "SELECT * FROM nurv_v3_commands WHERE operation_id = ?");
    }
    std::int64_t token = 0;
    for (auto _ : state) {
        file.clock.advance(std::chrono::seconds(121));
        const std::string now = nurv::formatUtcIsoTimestamp(file.clock.now());
        // The lease is one second shorter than the step of the clock, so it has ended by the next
        // pass.
        const std::string expires = nurv::formatUtcIsoTimestamp(file.clock.now() + std::chrono::seconds(120));
        // The candidates are collected in full before any claim, because a claim rewrites the
        // delivery order that the query walks along.
        std::vector<ClaimBenchRow> candidates;
        claimBenchText(s.select, 1, kClaimBenchOrg);
        claimBenchText(s.select, 2, kClaimBenchDevice);
        claimBenchText(s.select, 3, now);
        while (sqlite3_step(s.select) == SQLITE_ROW) candidates.push_back(claimBenchReadRow(s.select));
        // A stepped statement must be reset before it can be bound again, so each use in this loop
        // ends with a reset.
        sqlite3_reset(s.select);
        int claimed = 0;
        for (const ClaimBenchRow& candidate : candidates) {
            // Takes the write lock at the start, so no other connection can change the row between
            // the second look and the update.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            claimBenchText(s.reselect, 1, kClaimBenchOrg);
            claimBenchText(s.reselect, 2, kClaimBenchDevice);
            claimBenchText(s.reselect, 3, now);
            sqlite3_bind_int64(s.reselect, 4, candidate.order);
            claimBenchBindIdentity(s.reselect, candidate);
            const bool found = sqlite3_step(s.reselect) == SQLITE_ROW;
            sqlite3_reset(s.reselect);
            if (found) {
                claimBenchText(s.allocatorInsert, 1, kClaimBenchOrg);
                claimBenchText(s.allocatorInsert, 2, kClaimBenchDevice);
                claimBenchText(s.allocatorInsert, 3, now);
                sqlite3_step(s.allocatorInsert);
                sqlite3_reset(s.allocatorInsert);
                claimBenchText(s.allocatorRead, 1, kClaimBenchOrg);
                claimBenchText(s.allocatorRead, 2, kClaimBenchDevice);
                sqlite3_step(s.allocatorRead);
                // Read before the reset, after which the column is no longer available.
                const std::int64_t next = sqlite3_column_int64(s.allocatorRead, 0);
                sqlite3_reset(s.allocatorRead);
                sqlite3_bind_int64(s.allocatorAdvance, 1, next + 1);
                claimBenchText(s.allocatorAdvance, 2, now);
                claimBenchText(s.allocatorAdvance, 3, kClaimBenchOrg);
                claimBenchText(s.allocatorAdvance, 4, kClaimBenchDevice);
                sqlite3_bind_int64(s.allocatorAdvance, 5, next);
                sqlite3_step(s.allocatorAdvance);
                sqlite3_reset(s.allocatorAdvance);
                // The command moves to the end of the order. In the first pass the one at 45 001
                // gets 50 001 and the allocator goes to 50 002; after 32 claims the head is 45
                // 033, so the next pass meets other commands.
                sqlite3_bind_int64(s.update, 1, next);
                // The remainder keeps the counter within an int and within the twelve digits of
                // the id.
                claimBenchText(s.update, 2, claimBenchUuid(static_cast<int>(++token % 100000000)));
                claimBenchText(s.update, 3, now);
                sqlite3_bind_int64(s.update, 4, candidate.order);
                claimBenchBindIdentity(s.update, candidate);
                sqlite3_bind_int64(s.update, 14, candidate.attempts + 1);
                claimBenchText(s.update, 15, expires);
                claimBenchText(s.update, 16, kClaimBenchOrg);
                claimBenchText(s.update, 17, kClaimBenchDevice);
                sqlite3_step(s.update);
                sqlite3_reset(s.update);
                // Counts the claim if the update changed its one row. It is read here because the
                // next write would replace the number.
                if (sqlite3_changes(db) == 1) ++claimed;
                // Reads the claimed row back by its operation id, within the same transaction, and
                // decodes all its columns.
                claimBenchText(s.reread, 1, candidate.texts[0]);
                if (sqlite3_step(s.reread) == SQLITE_ROW) benchmark::DoNotOptimize(claimBenchReadRow(s.reread));
                sqlite3_reset(s.reread);
            }
            // Runs even when the candidate was not found again; otherwise the transaction would
            // stay open and the next BEGIN IMMEDIATE would fail.
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        if (claimed != 32) state.SkipWithError("a pass claimed fewer than 32 commands");
    }
}
BENCHMARK(BM_ClaimPass_raw)->Name("ClaimPass/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before the benchmarks run, as QCoro::waitFor spins a Qt
    // event loop.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
