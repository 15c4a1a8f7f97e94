// The shadow observation queue over a temporary main database file and its
// upload to the fake server: eviction at the cap, exact, failed and partial
// acknowledgements, and stored rows that no longer pass the checks.

#include "rules/outbox/shadow_observation_outbox.h"

#include "core/net/http_test_support.h"
#include "core/sqlite/sqlite_database.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace nurv::testing {
namespace {

// Drives the queue of shadow observations from enqueue to upload and looks at the table rows left
// behind. Observations go in directly or through the sink, which defers its write to the loop's
// next turn; a flush then sends a batch to the fake server and deletes the rows its
// acknowledgement names. The fixture ties the parts together with one fake clock and a counter
// that hands out predictable ids. Because time and ids rise together, a test can tell from the
// smallest id left which rows were evicted or sent.
std::string shadowOutboxTestId(int n) {
    char text[40];
    // Twelve zero-padded digits make text order equal number order, which the min(operation_id)
    // queries rely on. The id has 36 characters and fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Gives one of two valid shapes. "legacyOnly" has a reason and null candidate fields; any other
// classification has a null reason and the candidate fields filled. Mixing the two is refused at
// enqueue.
Json shadowOutboxObservation(const char* classification = "legacyOnly") {
    const bool legacyOnly = std::string(classification) == "legacyOnly";
    return Json{{"contract_version", 2},
                {"platform", "windows"},
                {"action", "rental.view"},
                {"classification", classification},
                {"legacy_outcome", "allow"},
                {"legacy_only_reason", legacyOnly ? Json("candidateUnavailable") : Json(nullptr)},
                {"candidate_status", legacyOnly ? Json(nullptr) : Json("evaluated")},
                {"candidate_outcome", legacyOnly ? Json(nullptr) : Json("allow")},
                {"candidate_ruleset_revision", legacyOnly ? Json(nullptr) : Json(3)},
                {"candidate_content_sha256", legacyOnly ? Json(nullptr) : Json(std::string(64, 'b'))}};
}

// Gives every test its own database file, server and id counter, so row counts and ids start
// afresh.
class ShadowObservationOutboxTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        database = std::make_unique<MainDatabase>(location);
        // The id source increments first, so the first observation gets id 1. It captures the
        // fixture, which outlives the outbox.
        outbox =
            std::make_unique<ShadowObservationOutbox>(*database, clock, [this] { return shadowOutboxTestId(++next); });
    }
    void TearDown() override {
        // The outbox works on a reference to the database and so goes first. The connection is
        // then closed before the base class tears down the directory that holds the file.
        outbox.reset();
        if (database && database->filePath()) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    // Reads the database by its file path and not through the outbox, so a check does not depend
    // on the code under test. The path must be known, as it is dereferenced unchecked.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    std::string enqueue(const Json& observation = shadowOutboxObservation()) {
        // One millisecond per enqueue gives each row its own moment, so age order is the order of
        // the calls.
        clock.advance(std::chrono::milliseconds(1));
        return outbox->enqueueShadowObservation(observation);
    }
    // Passes the operation ids of the request, in the order sent, to the given function and
    // returns its JSON with the status. Calling it again replaces the earlier answer.
    void answerWith(std::function<Json(const std::vector<std::string>&)> answer, int status = 200) {
        server.route("POST", kShadowObservationsPath, [answer, status](const RecordedRequest& request) {
            std::vector<std::string> ids;
            const Json body = request.json();
            for (const Json& record : body.at("observations")) ids.push_back(record.at("operation_id"));
            return FakeResponse::json(status, answer(ids));
        });
    }
    // Accepted and duplicate counts add up to the number of ids: 64 ids with 1 duplicate give 63
    // and 1. The duplicates must not exceed the ids, since the subtraction is unsigned.
    static Json ackOf(const std::vector<std::string>& ids, std::size_t duplicates = 0) {
        return Json{{"format", "nurv.shadow_observation_ack.v1"},
                    {"acknowledged_operation_ids", ids},
                    {"accepted_count", ids.size() - duplicates},
                    {"duplicate_count", duplicates},
                    {"server_time", "2026-12-17T10:00:00.000Z"}};
    }
    // Runs one upload to its end and returns its error instead of throwing; null means success.
    std::exception_ptr flush() {
        StartedTask<void> task(outbox->flushShadowObservations(&api, "desk-7", "device-secret"));
        EXPECT_TRUE(spinUntil([&] { return task.done(); }));
        return task.error();
    }

    int next = 0;
    FakeClock clock;
    FakeHttpServer server{&clock};
    // Member order matters: the client needs the server's address and the clock, so both are
    // declared above it.
    ApiClient api{configFor(server.baseUrl()), fixedInstallationId, clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ShadowObservationOutbox> outbox;
};

// 512 rows fit without loss; the 513th pushes out id 1 and leaves id 2 as the oldest.
TEST_F(ShadowObservationOutboxTest, AtTheCapAnEnqueueEvictsExactlyTheOldest) {
    for (int i = 0; i < 512; ++i) enqueue();
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"512"});
    const std::string newest = enqueue();
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"512"});
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox WHERE operation_id = '" +
                   shadowOutboxTestId(1) + "'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT min(operation_id) FROM nurv_shadow_observation_outbox"),
              std::vector<std::string>{shadowOutboxTestId(2)});
    // The new row itself must survive the eviction, with no upload attempt counted yet.
    EXPECT_EQ(rows("SELECT classification || ' ' || legacy_only_reason || ' ' || attempt_count FROM "
                   "nurv_shadow_observation_outbox WHERE operation_id = '" +
                   newest + "'"),
              std::vector<std::string>{"legacyOnly candidateUnavailable 0"});
}

TEST_F(ShadowObservationOutboxTest, SixHundredRowsOfAnOlderBuildLoseTheOldestEightyNine) {
    // The queue starts empty, so the final count rests on the rows inserted here and the one
    // enqueue.
    EXPECT_TRUE(outbox->loadPendingShadowObservations().empty());
    // Rows beyond the cap, as an older build could leave them, all of one
    // moment: the ids decide their order.
    const std::shared_ptr<SqliteDatabase> db = database->open();
    db->transaction([&] {
        for (int i = 1; i <= 600; ++i) {
            db->execute(
                "INSERT INTO nurv_shadow_observation_outbox (operation_id, observed_at, contract_version, platform, "
                "action, classification, legacy_outcome, legacy_only_reason, created_at, updated_at) VALUES (?, "
                "'2020-01-01T00:00:00.000Z', 2, 'windows', 'rental.view', 'legacyOnly', 'allow', 'candidateError', "
                "'2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z')",
                {shadowOutboxTestId(i)});
        }
    });
    // The next id becomes 1001, clear of the inserted 1 to 600. With it there are 601 rows; 601 -
    // 512 = 89 go, which leaves id 90 as the smallest.
    next = 1000;
    enqueue();
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"512"});
    EXPECT_EQ(rows("SELECT min(operation_id) FROM nurv_shadow_observation_outbox"),
              std::vector<std::string>{shadowOutboxTestId(90)});
}

TEST_F(ShadowObservationOutboxTest, ARefusedObservationIsNotStored) {
    EXPECT_TRUE(outbox->loadPendingShadowObservations().empty());
    Json bad = shadowOutboxObservation();
    // An unknown key refuses the whole observation; it is not stripped and stored without it.
    bad["user"] = "anna";
    EXPECT_THROW(outbox->enqueueShadowObservation(bad), FormatError);
    Json matchWithoutCandidate = shadowOutboxObservation();
    // Only the classification changes, so a "match" arrives with null candidate fields and a
    // legacy reason, which contradict it.
    matchWithoutCandidate["classification"] = "match";
    EXPECT_THROW(outbox->enqueueShadowObservation(matchWithoutCandidate), FormatError);
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"0"});
}

TEST_F(ShadowObservationOutboxTest, TheSinkStoresWhatPassesAndLogsOneLineForWhatDoesNot) {
    std::vector<std::string> log;
    const auto sink = shadowObservationSink(
        *outbox, [&log](const std::string& line) { log.push_back(line); }, clock);
    sink(shadowOutboxObservation());
    Json unresolved = shadowOutboxObservation();
    unresolved["action"] = "unresolved";
    sink(unresolved);
    // Advancing by zero runs the work that is due now without moving the time; before this the
    // sink has written nothing.
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"1"});
    EXPECT_EQ(log, std::vector<std::string>{
                       "NURV shadow telemetry enqueue skipped: Invalid redacted NURV shadow observation."});
}

// Mended: the sink runs on the click's path, so it touches no database
// there: the write comes on the loop's next turn. With the main database
// write-locked by another connection it waits only its short busy wait,
// logs the skipped observation and gives the connection its own wait back;
// a sink that is gone writes nothing.
TEST_F(ShadowObservationOutboxTest, TheSinkWritesAfterTheClickAndWaitsBrieflyForALockedDatabase) {
    std::vector<std::string> log;
    auto sink = shadowObservationSink(
        *outbox, [&log](const std::string& line) { log.push_back(line); }, clock);
    // Keeps hold of the main connection so its busy timeout can be read after the skipped writes.
    const std::shared_ptr<SqliteDatabase> main = database->open();
    EXPECT_TRUE(outbox->loadPendingShadowObservations().empty());

    SqliteOpenOptions own;
    // Asks for a separate connection; a lock taken on the shared one would not block the outbox.
    own.ownConnection = true;
    std::shared_ptr<SqliteDatabase> other = SqliteDatabase::open(*database->filePath(), own);
    // IMMEDIATE takes the write lock at once, without waiting for a first write.
    other->executeScript("BEGIN IMMEDIATE");
    sink(shadowOutboxObservation());
    sink(shadowOutboxObservation());
    EXPECT_TRUE(log.empty()) << "nothing is written on the click's path";
    clock.advance(std::chrono::milliseconds(0));
    // Both queued observations fail separately, each with its own line.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("NURV shadow telemetry enqueue skipped: ", 0), 0u) << log[0];
    // A short wait left in place would make later, unrelated writes on this connection give up too
    // early.
    EXPECT_EQ(main->queryValue("PRAGMA busy_timeout").get<int>(), 5000);
    other->executeScript("COMMIT");

    // With the lock gone the same sink works again: still no row right after the call, one row
    // after the turn, and no further log line.
    sink(shadowOutboxObservation());
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"0"});
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"1"});
    EXPECT_EQ(log.size(), 2u);

    sink(shadowOutboxObservation());
    // Destroys the sink while its write is still pending; the pending turn must notice this and
    // drop the observation.
    sink = nullptr;
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"1"});
}

TEST_F(ShadowObservationOutboxTest, AnExactAcknowledgementDeletesTheBatchSentWithTheDeviceHeaders) {
    EXPECT_EQ(flush(), nullptr);  // an empty queue sends nothing
    EXPECT_EQ(server.requestCount(kShadowObservationsPath), 0u);
    // 70 rows exceed one batch: the 64 oldest are sent in a single request and 6 stay for a later
    // flush.
    for (int i = 0; i < 70; ++i) enqueue();
    // An id the server already knew counts as delivered: one duplicate among the 64 does not keep
    // its row in the queue.
    answerWith([](const std::vector<std::string>& ids) { return ackOf(ids, 1); });
    EXPECT_EQ(flush(), nullptr);
    ASSERT_EQ(server.requestCount(kShadowObservationsPath), 1u);
    const RecordedRequest sent = server.requests().back();
    EXPECT_EQ(sent.header("x-device-id"), "desk-7");
    EXPECT_EQ(sent.header("x-device-key"), "device-secret");
    EXPECT_EQ(sent.json().at("format"), "nurv.shadow_observation_batch.v1");
    EXPECT_EQ(sent.json().at("observations").size(), 64u);
    EXPECT_EQ(sent.json().at("observations")[0].at("operation_id"), shadowOutboxTestId(1));
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_shadow_observation_outbox"), std::vector<std::string>{"6"});
}

TEST_F(ShadowObservationOutboxTest, AFailedOrIncompleteAcknowledgementMarksTheBatchAndKeepsWhatWasNotNamed) {
    for (int i = 0; i < 3; ++i) enqueue();
    // A server error deletes nothing; the three rows get one attempt and an error code, and stay
    // for the next flush.
    answerWith([](const std::vector<std::string>&) { return Json{{"detail", "down"}}; }, 503);
    EXPECT_NE(flush(), nullptr);
    EXPECT_EQ(rows("SELECT attempt_count || ' ' || last_error_code FROM nurv_shadow_observation_outbox"),
              (std::vector<std::string>(3, "1 transport_or_ack_failed")));

    // Two of three named: still a failure, the two named rows go.
    answerWith([](const std::vector<std::string>& ids) { return ackOf({ids[0], ids[2]}); });
    const std::exception_ptr incomplete = flush();
    ASSERT_NE(incomplete, nullptr);
    try {
        std::rethrow_exception(incomplete);
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "NURV shadow acknowledgement is incomplete.");
    }
    // The row that was not named has now failed twice, once with the 503 and once here.
    EXPECT_EQ(rows("SELECT operation_id || ' ' || attempt_count FROM nurv_shadow_observation_outbox"),
              std::vector<std::string>{shadowOutboxTestId(2) + " 2"});
}

TEST_F(ShadowObservationOutboxTest, AStoredRowThatNoLongerPassesIsDeletedAtLoad) {
    enqueue();
    // The update has no WHERE clause, so it must run before the second enqueue; that way it spoils
    // the first row alone.
    database->open()->execute("UPDATE nurv_shadow_observation_outbox SET action = 'rental.fly'");
    enqueue();
    const std::vector<ShadowObservationRecord> records = outbox->loadPendingShadowObservations();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].operation_id, shadowOutboxTestId(2));
    // Loading does more than skip the bad row: it removes it, so it cannot take up room in the
    // queue again.
    EXPECT_EQ(rows("SELECT operation_id FROM nurv_shadow_observation_outbox"),
              std::vector<std::string>{shadowOutboxTestId(2)});
}

TEST_F(ShadowObservationOutboxTest, AcknowledgementsOfAnotherFormAreRefused) {
    const std::vector<std::string> sent = {shadowOutboxTestId(1), shadowOutboxTestId(2)};
    const std::string invalid = "Invalid NURV shadow acknowledgement.";
    // An empty message means the answer is accepted. Wrong form, such as an extra key, a time
    // without a zone or a negative count, gives the "invalid" text; a well-formed answer that does
    // not cover the batch gives the incomplete one. With accepted_count 1 and no duplicates the
    // sum is 1 for two ids sent.
    const struct {
        const char* what;
        std::function<void(Json&)> change;
        std::string message;
    } cases[] = {
        {"exact", [](Json&) {}, ""},
        {"extra key", [](Json& a) { a["note"] = 1; }, invalid},
        {"other format", [](Json& a) { a["format"] = "nurv.shadow_observation_ack.v2"; }, invalid},
        {"no zone", [](Json& a) { a["server_time"] = "2026-12-17T10:00:00"; }, invalid},
        {"negative count", [](Json& a) { a["duplicate_count"] = -1; }, invalid},
        {"counts short", [](Json& a) { a["accepted_count"] = 1; }, kShadowAckIncomplete},
        {"one named twice",
         [&](Json& a) {
             // Two entries but one distinct id: the ids are compared with those sent, not merely
             // counted. The case after it wraps an id in blanks, which are trimmed before
             // comparing.
             a["acknowledged_operation_ids"] = Json::array({sent[0], sent[0]});
         },
         kShadowAckIncomplete},
        {"upper case named", [&](Json& a) { a["acknowledged_operation_ids"][0] = " " + sent[0] + " "; }, ""},
    };
    for (const auto& c : cases) {
        Json answer = ackOf(sent);
        c.change(answer);
        std::string message;
        try {
            // An accepted answer yields both ids sent; if it throws instead, the message is kept
            // for the comparison below.
            EXPECT_EQ(readShadowAcknowledgement(answer, sent).size(), 2u) << c.what;
        } catch (const FormatError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace nurv::testing
