/*
 * Checks when a stored offline grant gives up its secret to an action, and when the secret is
 * erased from the file instead. A new database with one protected grant is made for each test, and
 * the tables call restart() to get the same for each case. The use() helper turns a whole attempt
 * into one text, which is then compared alongside the protected_secret and secret_cleared_at
 * columns. The line drawn throughout is between a refusal that is final, which clears the secret,
 * and a failure that may pass, which keeps it.
 */
#include "commands/database/offline_grant_secrets.h"

#include "commands/database/pilot_caused_problem.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "core/secrets/dpapi_protector.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace nurv {
namespace {

using std::chrono::seconds;
using testing::kPilotGrant;

constexpr const char* kGrantTestSecret = "grant-secret-7f3a";

// The parsed value is used unchecked, so the text must be a valid timestamp.
Instant grantTestAt(const char* text) { return *Instant::parseIso8601(text); }

// Writes through the pointer, so the target must live until the task has finished.
QCoro::Task<void> grantTestRecordSecret(std::string* seen, std::string secret) {
    *seen = std::move(secret);
    co_return;
}

QCoro::Task<void> grantTestFailingAction(std::string) {
    // The co_return below is not reached but makes this a coroutine, so the exception is held in
    // the task and surfaces when it is awaited, not at the call.
    throw StateError("action failed");
    co_return;
}

class OfflineGrantSecretsTest : public testing::PilotDatabaseTest {
protected:
    void SetUp() override {
        PilotDatabaseTest::SetUp();
        holder = holderFor(tempPath("grants.db"));
        db = testing::runTask(holder->openClientPilotDatabaseShared());
        // Valid from 2025-12-31, expires 2026-01-02, accepted until 2026-01-03.
        testing::insertPilotGrant(*db, kPilotGrant, protector->protect(kGrantTestSecret));
    }

    // The outcome of one use of the grant: the secret the action saw, or
    // the code of the refusal, or the failure's text.
    std::string use(const std::string& grantId = kPilotGrant) {
        // The action captures this local by reference, which holds because runTask finishes before
        // the function returns.
        std::string seen;
        auto action = [&seen](std::string secret) { return grantTestRecordSecret(&seen, std::move(secret)); };
        try {
            testing::runTask(withOfflineGrantSecret(holder.get(), action, grantId));
        } catch (const NurvV3PilotDatabaseException& problem) {
            // The coded type is caught before std::exception, or its code would be lost in the
            // general text. The prefixes keep a served secret, a code and another error apart.
            return problem.code();
        } catch (const std::exception& error) {
            return std::string("error: ") + error.what();
        }
        return "secret: " + seen;
    }
    // A fresh file and holder for the next case of a table.
    void restart() {
        // The database and its holder are released before TearDown, so nothing here still has the
        // old file open.
        db.reset();
        holder.reset();
        TearDown();
        SetUp();
    }
    bool secretKept() {
        // Has no WHERE clause, so it relies on the table holding a single grant.
        return db->queryValue("SELECT protected_secret IS NOT NULL FROM nurv_v3_offline_grants").get<int>() == 1;
    }
    Json clearedAt() { return db->queryValue("SELECT secret_cleared_at FROM nurv_v3_offline_grants"); }
    void replaceGrant(const std::string& secret, const std::string& metadata) {
        // Recreated under its id: the durable-row guard allows no replace.
        db->executeScript("DROP TRIGGER nurv_v3_offline_grant_identity_immutable");
        // Leaves metadata_sha256 as it was, so new metadata no longer matches its digest until the
        // caller updates that too.
        db->execute("UPDATE nurv_v3_offline_grants SET protected_secret = ?, metadata_json = ?", {secret, metadata});
    }

    std::unique_ptr<ClientPilotDatabase> holder;
    std::shared_ptr<SqliteDatabase> db;
};

TEST_F(OfflineGrantSecretsTest, TheValidityWindowDecidesWhenAGrantServesAndWhenItDies) {
    struct Case {
        const char* name;
        const char* now;
        std::string outcome;
        bool kept;
    };
    // The start of the window is included and its end is not. Too early, the grant is refused but
    // keeps its secret, since it can still become valid. Between expires_at and accept_until, as
    // at noon on 2026-01-02, it still serves existing commands. At accept_until exactly, midnight
    // on 2026-01-03, it is refused and the secret erased.
    for (const Case& c : {
             Case{"a second before not_before", "2025-12-30T23:59:59.000Z", "offline_grant_unavailable", true},
             Case{"at not_before", "2025-12-31T00:00:00.000Z", std::string("secret: ") + kGrantTestSecret, true},
             Case{"past expires_at, drained", "2026-01-02T12:00:00.000Z", std::string("secret: ") + kGrantTestSecret,
                  true},
             Case{"at accept_until", "2026-01-03T00:00:00.000Z", "offline_grant_unavailable", false},
         }) {
        SCOPED_TRACE(c.name);
        restart();
        clock.setNow(grantTestAt(c.now));
        EXPECT_EQ(use(), c.outcome);
        EXPECT_EQ(secretKept(), c.kept);
        if (!c.kept) {
            EXPECT_EQ(clearedAt(), formatUtcIsoTimestamp(clock.now()));
        }
    }
}

TEST_F(OfflineGrantSecretsTest, ANewCommandNeedsAGrantBeforeItsExpiry) {
    clock.setNow(grantTestAt("2026-01-02T12:00:00.000Z"));
    // Noon on 2026-01-02 lies after expires_at but before accept_until, so the same row is refused
    // for a new command and accepted for draining. The refusal must not clear the secret, which
    // existing commands still need.
    const Json row = *db->queryOne("SELECT * FROM nurv_v3_offline_grants");
    EXPECT_FALSE(
        testing::runTask(selectUsableOfflineGrant(holder.get(), row, CommandFactoryMode::createCommand)).has_value());
    EXPECT_TRUE(testing::runTask(selectUsableOfflineGrant(holder.get(), row, CommandFactoryMode::drainExistingCommand))
                    .has_value());
    EXPECT_TRUE(secretKept());
}

TEST_F(OfflineGrantSecretsTest, ADefiniteRefusalClearsTheSecretForGood) {
    const std::string metadata = R"({"grant_id":")" + std::string(kPilotGrant) + R"("})";
    // Protects under a different key, so its output has the right form and fails only when it is
    // opened.
    DpapiProtector otherUser(std::make_shared<MemoryDataProtector>("other"));
    struct Case {
        const char* name;
        std::string secret;
        std::string metadata;
    };
    for (const Case& c : {
             Case{"no prefix", "plain-secret", metadata},
             Case{"empty secret", "", metadata},
             Case{"bad base64", "dpapi:v1:!!!", metadata},
             Case{"bytes of another user", otherUser.protect(kGrantTestSecret), metadata},
             Case{"metadata altered after storing", "", R"({"grant_id":"changed"})"},
             Case{"metadata holding the secret", "",
                  R"({"grant_id":")" + std::string(kPilotGrant) + R"(","note":")" + kGrantTestSecret + R"("})"},
         }) {
        SCOPED_TRACE(c.name);
        restart();
        // An empty secret in the table stands for the properly protected one, except in the case
        // that protects an empty text. The branches here and below go by the case's name, so
        // renaming a case changes what it tests.
        const bool protectedOwn = c.secret.empty() && std::string(c.name) != "empty secret";
        const std::string secret = protectedOwn                            ? protector->protect(kGrantTestSecret)
                                   : std::string(c.name) == "empty secret" ? protector->protect("")
                                                                           : c.secret;
        replaceGrant(secret, c.metadata);
        if (std::string(c.name) != "metadata altered after storing") {
            // The digest is brought in line with the metadata, so the other cases are refused for
            // their own reason. Only the altered metadata keeps the old digest.
            db->execute("UPDATE nurv_v3_offline_grants SET metadata_sha256 = ?", {sha256HexOfText(c.metadata)});
        }
        try {
            // Called directly instead of through use(), which would reduce the exception to its
            // code and hide the message and cause.
            testing::runTask(withOfflineGrantSecret(
                holder.get(), [](std::string) -> QCoro::Task<void> { co_return; }, kPilotGrant));
            ADD_FAILURE();
        } catch (const PilotCausedProblem& problem) {
            EXPECT_EQ(problem.code(), "offline_grant_unprotectable");
            EXPECT_EQ(problem.message(), "Protected offline grant is corrupt or cannot be unprotected.");
            EXPECT_TRUE(problem.cause());
            // The secret never reaches the problem's text.
            EXPECT_EQ(std::string(problem.what()).find(kGrantTestSecret), std::string::npos);
        }
        EXPECT_FALSE(secretKept());
        EXPECT_EQ(clearedAt(), formatUtcIsoTimestamp(clock.now()));
        // A second use finds nothing usable.
        EXPECT_EQ(use(), "offline_grant_unavailable");
    }
}

// Mended: a protector that cannot answer now (its key unreadable) is no
// refusal of the value. The secret stays and the failure reaches the
// caller, so the grant's commands are delivered once the key is back.
// EACCES is 13, the number the system protector also gives refused bytes:
// only the protector's refusal clears the secret, never a code.
TEST_F(OfflineGrantSecretsTest, AProtectorThatCannotAnswerNowKeepsTheSecret) {
    for (const int code : {ENOENT, EACCES}) {
        SCOPED_TRACE(code);
        memoryProtector->setFailureCode(code);
        // The failure arrives as a plain error with its number, not as a code of the grant.
        EXPECT_EQ(use(), "error: DPAPI unprotect failed: " + std::to_string(code));
        EXPECT_TRUE(secretKept());
        EXPECT_TRUE(clearedAt().is_null());
        memoryProtector->setFailureCode(std::nullopt);
        // The same stored value opens once the protector answers again, with no new grant stored.
        EXPECT_EQ(use(), std::string("secret: ") + kGrantTestSecret);
    }

    // The protector's refusal of the bytes still clears it.
    memoryProtector->setRefusing(true);
    // Only the kind of failure has changed since the loop above, and this time the secret goes.
    EXPECT_EQ(use(), "offline_grant_unprotectable");
    EXPECT_FALSE(secretKept());
}

TEST_F(OfflineGrantSecretsTest, IdsAreCheckedAndTheActionsFailurePassesOn) {
    // A malformed id is refused for its form; a well-formed one that names no grant is
    // unavailable.
    EXPECT_EQ(use("not-a-uuid"), "uuid_invalid");
    EXPECT_EQ(use("88888888-8888-4888-8888-888888888888"), "offline_grant_unavailable");
    try {
        // The action fails after the secret was opened. Its own exception comes out unwrapped, and
        // the grant stays usable.
        testing::runTask(withOfflineGrantSecret(holder.get(), grantTestFailingAction, kPilotGrant));
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "action failed");
    }
    EXPECT_TRUE(secretKept());
}

TEST(OfflineGrantRefusalTest, DefiniteRefusalsAreToldApartFromPassingFailures) {
    // The exception's type decides, not its text: a format error and the protector's refusal are
    // definite.
    EXPECT_TRUE(isDefiniteUnprotectRefusal(std::make_exception_ptr(FormatError("Value is not protected by DPAPI"))));
    EXPECT_TRUE(
        isDefiniteUnprotectRefusal(std::make_exception_ptr(UnprotectRefusedError("DPAPI unprotect failed: 13"))));
    EXPECT_TRUE(isDefiniteUnprotectRefusal(
        std::make_exception_ptr(UnprotectRefusedError("DPAPI unprotect failed: " + std::to_string(EBADMSG)))));
    // The same texts from a protector that could not answer (13 is EACCES).
    EXPECT_FALSE(isDefiniteUnprotectRefusal(std::make_exception_ptr(StateError("DPAPI unprotect failed: 13"))));
    EXPECT_FALSE(isDefiniteUnprotectRefusal(
        std::make_exception_ptr(StateError("DPAPI unprotect failed: " + std::to_string(EBADMSG)))));
    EXPECT_FALSE(isDefiniteUnprotectRefusal(std::make_exception_ptr(StateError("DPAPI unprotect failed: 2"))));
    // The number 130 begins with 13, so a check that looked for that text would be caught here.
    EXPECT_FALSE(isDefiniteUnprotectRefusal(std::make_exception_ptr(StateError("DPAPI unprotect failed: 130"))));
    EXPECT_FALSE(isDefiniteUnprotectRefusal(std::make_exception_ptr(std::runtime_error("other"))));
}

}  // namespace
}  // namespace nurv
