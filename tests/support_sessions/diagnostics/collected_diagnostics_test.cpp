// The collected diagnostics on a main database file with seeded outbox and
// reconciliation rows and a seeded debug log: the log tail's byte and line
// windows, the sync and rental line picks, the size budget and the key
// order.

#include "support/diagnostics/collected_diagnostics.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/files/debug_log.h"
#include "core/sqlite/sqlite_database.h"
#include "core/update/update_version.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

std::vector<std::string> diagnosticsKeys(const Json& json) {
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    return keys;
}

class CollectedDiagnosticsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        db = database->open();
        outbox = std::make_unique<OutboxRepository>(
            *database, [] { return std::optional<std::string>(); }, clock);
    }
    std::string logPath() { return (database->filePath()->parent_path() / kDebugLogFileName).string(); }
    void writeLog(const std::string& text) { std::ofstream(logPath(), std::ios::binary) << text; }
    void addEvent(const std::string& id, const std::string& status, const std::string& created,
                  const std::optional<std::string>& nextAttempt = std::nullopt) {
        db->execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
            "status, created_at, updated_at, attempt_count, last_error, next_attempt_at, local_sequence) "
            "VALUES (?, 'Cash/Operations', 'op 1', '{}', 'h', ?, ?, ?, 2, ?, ?, ?)",
            {id, status, created, created, "HTTP 500 body: {\"password\": \"x\"}",
             nextAttempt ? Json(*nextAttempt) : Json(nullptr), ++sequence});
    }

    int sequence = 0;
    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::shared_ptr<SqliteDatabase> db;
    std::unique_ptr<OutboxRepository> outbox;
};

TEST_F(CollectedDiagnosticsTest, TheLogTailKeepsItsByteAndLineWindows) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t lines;
        std::string first;
        std::string last;
    };
    // 262144 bytes exactly: 4096 lines of 63 characters and a line feed.
    std::string exact;
    for (int i = 0; i < 4096; ++i) {
        std::string line = "line " + std::to_string(i);
        line.resize(63, '.');
        exact += line + "\n";
    }
    std::string longer = "x" + exact;  // 262145 bytes: the first piece is cut
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "l" + std::to_string(i) + "\r\n";
    const std::vector<Case> cases = {
        {"exact", exact, 2000, std::string("line 2096").append(54, '.'), std::string("line 4095").append(54, '.')},
        {"one byte more", longer, 2000, std::string("line 2096").append(54, '.'),
         std::string("line 4095").append(54, '.')},
        {"3000 short lines", many, 2000, "l1000", "l2999"},
        {"no final line break", "a\nb", 2, "a", "b"},
    };
    for (const Case& c : cases) {
        writeLog(c.text);
        const std::vector<std::string> lines = readDebugLogTail(*database);
        ASSERT_EQ(lines.size(), c.lines) << c.name;
        EXPECT_EQ(lines.front(), c.first) << c.name;
        EXPECT_EQ(lines.back(), c.last) << c.name;
    }
    // Whole-file reads keep the first line only while the file fits.
    std::string small = "first\nsecond\n";
    small.resize(262144, 'z');
    writeLog(small);
    EXPECT_EQ(readDebugLogTail(*database).front(), "first");
    writeLog(small + "y");
    EXPECT_EQ(readDebugLogTail(*database).front(), "second");
}

TEST_F(CollectedDiagnosticsTest, WithoutALogBothListsAreEmptyAndThereIsNoWarning) {
    writeAppMetaValue(*database, "next_sync_cursor", "417");
    const Json result = collectSupportDiagnostics(*outbox, *database, clock);
    EXPECT_EQ(diagnosticsKeys(result),
              (std::vector<std::string>{"status", "schema_version", "app_version", "reported_at", "outbox",
                                        "recent_unresolved", "unresolved_total", "reconciliation_total",
                                        "reconciliation_tasks", "sync_cursor", "snapshot_at", "snapshot_version",
                                        "sync_diagnostics", "log_window", "rental_diagnostics"}));
    EXPECT_EQ(result["status"], "diagnostics_collected");
    EXPECT_EQ(result["schema_version"], 2);
    EXPECT_EQ(result["app_version"], installedAppVersion);
    EXPECT_EQ(result["sync_diagnostics"], Json::array());
    EXPECT_EQ(result["rental_diagnostics"], Json::array());
    EXPECT_EQ(result["sync_cursor"], "417");
    EXPECT_TRUE(result["snapshot_at"].is_null());
    EXPECT_EQ(result["log_window"], Json::parse(R"({"maximum_lines":2000,"maximum_bytes":262144,"tail_only":true})"));
}

TEST_F(CollectedDiagnosticsTest, OutboxEventsAndTasksAreRedactedAndOrdered) {
    addEvent("ev-2", "Pending", "2026-01-02T00:00:00.000Z", "2026-01-02T00:05:00.000Z");
    addEvent("ev 1", "Failed", "2026-01-01T00:00:00.000Z");
    addEvent("ev-3", "Applied", "2026-01-01T00:00:00.000Z");
    db->execute(
        "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, "
        "created_at, updated_at, state, attempts, last_error) VALUES ('ev-9', 'rentals', 'r', 'op-9', 'x', "
        "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', 'Blocked', 2, 'Causing statement: SELECT')");
    db->execute(
        "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, "
        "created_at, updated_at, state) VALUES ('ev-8', 'rentals', 'r', 'op-8', 'x', "
        "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', 'Resolved')");
    const Json result = collectSupportDiagnostics(*outbox, *database, clock);
    EXPECT_EQ(result["outbox"], Json::parse(R"({"total":3,"unresolved":2,"by_status":{"Applied":1,"Failed":1,
        "Pending":1},"unresolved_by_status":{"Failed":1,"Pending":1}})"));
    EXPECT_EQ(result["unresolved_total"], 2);
    const Json& recent = result["recent_unresolved"];
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(diagnosticsKeys(recent[0]),
              (std::vector<std::string>{"event_id", "entity_type", "entity_id", "operation", "status", "created_at",
                                        "attempt_count", "next_attempt_at", "failure_class", "last_error"}));
    EXPECT_EQ(recent[0]["event_id"], "");  // a blank in the id
    EXPECT_EQ(recent[0]["entity_type"], "cash_operations");
    EXPECT_EQ(recent[0]["entity_id"], "");
    EXPECT_EQ(recent[0]["status"], "failed");
    EXPECT_TRUE(recent[0]["next_attempt_at"].is_null());
    EXPECT_EQ(recent[0]["last_error"], "HTTP 500");
    EXPECT_EQ(recent[1]["event_id"], "ev-2");
    EXPECT_EQ(recent[1]["next_attempt_at"], "2026-01-02T00:05:00.000Z");
    EXPECT_EQ(result["reconciliation_total"], 1);
    ASSERT_EQ(result["reconciliation_tasks"].size(), 1u);
    EXPECT_EQ(result["reconciliation_tasks"][0]["last_error"], "[SQL statement and parameters omitted]");
    EXPECT_EQ(result["reconciliation_tasks"][0]["state"], "blocked");
}

TEST_F(CollectedDiagnosticsTest, LinesAreSortedIntoSyncAndRentalDiagnostics) {
    writeLog(
        "[t] sync: pull done token=abc\n"
        "[t] rental_submit: start password=secret\n"
        "[t] unrelated\n"
        "[t] SNAPSHOT applied\n"
        "[t] busy:error Bike 0f8e2a10-1b2c-4d5e-8f90-a1b2c3d4e5f6 is not available\n");
    const Json result = collectSupportDiagnostics(*outbox, *database, clock);
    EXPECT_EQ(result["sync_diagnostics"], Json::parse(R"(["[t] SNAPSHOT applied", "[t] sync: pull done token=abc"])"));
    EXPECT_EQ(result["rental_diagnostics"], Json::parse(R"(["[t] rental_submit: start password=[redacted]",
                "[t] busy:error Bike 0f8e2a10-1b2c-4d5e-8f90-a1b2c3d4e5f6 is not available"])"));
}

TEST_F(CollectedDiagnosticsTest, OverBudgetDropsTheOldestSyncLinesFirst) {
    Json payload = Json::object();
    payload["status"] = "diagnostics_collected";
    Json sync = Json::array();
    for (int i = 0; i < 160; ++i) sync.push_back("sync line " + std::to_string(i) + std::string(300, 's'));
    Json rental = Json::array();
    for (int i = 0; i < 120; ++i) rental.push_back("rental line " + std::to_string(i) + std::string(520, 'r'));
    payload["sync_diagnostics"] = sync;
    payload["rental_diagnostics"] = rental;
    const Json limited = limitDiagnosticPayload(payload);
    EXPECT_LE(limited.dump().size(), kDiagnosticsPayloadBudget);
    const Json& omitted = limited.at("omitted_for_size");
    EXPECT_EQ(omitted.at("sync_diagnostics"), 160);
    const std::int64_t rentalDropped = omitted.at("rental_diagnostics");
    EXPECT_GT(rentalDropped, 0);
    EXPECT_EQ(limited["rental_diagnostics"].size(), 120u - static_cast<std::size_t>(rentalDropped));
    // The newest rental lines stay: the last items went.
    EXPECT_EQ(limited["rental_diagnostics"][0], rental[0]);
    // One item fewer would have fitted no more: the loop stops at the budget.
    Json fuller = limited;
    fuller["rental_diagnostics"].push_back(rental[limited["rental_diagnostics"].size()]);
    EXPECT_GT(fuller.dump().size(), kDiagnosticsPayloadBudget);
    EXPECT_EQ(diagnosticsKeys(limited).back(), "omitted_for_size");

    // The kept size is the text's own: for lists of other lengths, Cyrillic
    // and escaped characters, the result fits and one item more would not.
    for (const std::size_t width : {1u, 37u, 211u, 997u}) {
        Json mixed = Json::object();
        mixed["status"] = "diagnostics_collected";
        Json lines = Json::array();
        for (int i = 0; i < 400; ++i)
            lines.push_back("строка \"" + std::to_string(i) + "\"\t" + std::string(width, 'x'));
        mixed["recent_unresolved"] = lines;
        const Json cut = limitDiagnosticPayload(mixed);
        const std::size_t kept = cut["recent_unresolved"].size();
        EXPECT_LE(cut.dump().size(), kDiagnosticsPayloadBudget) << width;
        if (kept < lines.size()) {
            Json more = cut;
            more["recent_unresolved"].push_back(lines[kept]);
            more["omitted_for_size"]["recent_unresolved"] = cut["omitted_for_size"]["recent_unresolved"].get<int>() - 1;
            EXPECT_GT(more.dump().size(), kDiagnosticsPayloadBudget) << width;
        }
    }

    Json unbounded = Json::object();
    unbounded["blob"] = std::string(70000, 'b');
    try {
        limitDiagnosticPayload(unbounded);
        FAIL() << "over budget";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Diagnostic metadata exceeds safe budget");
    }
    EXPECT_EQ(limitDiagnosticPayload(Json{{"status", "x"}}).contains("omitted_for_size"), false);
}

}  // namespace
}  // namespace nurv::testing
