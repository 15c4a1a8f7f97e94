/*
 * Runs the store, read and mutation check of the runtime binding, which is kept as one sealed row
 * of nurv_v3_meta, against real pilot files. Setup writes the grant of a golden binding first,
 * since a store is refused unless a grant row with the same id and digest exists. Tests write
 * through a database holder and look at the row through the sqlite3 program, so they compare what
 * was committed. A refusal test compares both the "code: message" text and the row left behind.
 * The path, holder, grant id and grant digest are shared fixture state that prepare() replaces
 * together.
 */
#include "commands/storage/runtime_binding_storage.h"

#include "binding/runtime_binding_fixture.h"
#include "commands/database/pilot_caused_problem.h"
#include "commands/database/pilot_value_protector.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"
#include "core/text/base64.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;

// "code: message" of a pilot database refusal, "passed" when none.
template <typename Fn>
std::string bindingStoreOutcome(Fn action) {
    try {
        action();
    } catch (const NurvV3PilotDatabaseException& problem) {
        return problem.code() + ": " + problem.message();
    } catch (const std::exception& error) {
        // Other standard exceptions get their own prefix, so a wrong exception type fails the
        // comparison with its text shown instead of ending the test early.
        return std::string("other: ") + error.what();
    }
    return "passed";
}

std::string bindingStoreUpper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF. Digits stay as they are: "3fa9" becomes "3FA9".
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The payout test of a history that agrees with every binding.
RuntimeBindingPayoutHistory bindingStoreAgreeingHistory(bool hasHistory) {
    // The check does nothing, so it accepts whatever binding it is given, and the history answer
    // is fixed by the argument without looking at the database. Refusals seen with it therefore
    // come from the presence of history, not from a failed comparison.
    RuntimeBindingPayoutHistory history;
    history.check = [](SqliteDatabase&, const ClientPilotRuntimeBinding&) {};
    history.hasHistory = [hasHistory](SqliteDatabase&) { return hasHistory; };
    return history;
}

// Holds one current pilot file and the grant arguments that go with it. A test that needs another
// golden calls prepare() again, after which store(), storedRow() and portableHolder() all work on
// the new file.
class RuntimeBindingStorageTest : public testing::PilotDatabaseTest {
protected:
    void SetUp() override {
        PilotDatabaseTest::SetUp();
        options.settings = testing::bindingFixtureSettings();
        v1 = prepare("pilot.db", "v1_active");
    }

    // A new pilot file holding the grant of the golden binding `name`; the
    // golden's text back.
    std::string prepare(const std::string& fileName, const std::string& name) {
        file = tempPath(fileName);
        const std::string text = testing::readBindingGolden(name);
        // EXPECT is used because ASSERT macros return without a value and do not compile in a
        // function that returns a string. With an empty text the parse below throws.
        EXPECT_FALSE(text.empty());
        const Json body = Json::parse(text)["body"];
        grantId = body["grant"]["metadata"]["grant_id"].get<std::string>();
        grantSha = body["grant"]["metadata_sha256"].get<std::string>();
        holder = holderFor(file);
        std::shared_ptr<SqliteDatabase> db = runTask(holder->openClientPilotDatabaseShared());
        // The row's digest is computed again from the metadata, while grantSha comes from the
        // golden itself. The two have to be equal for a store to find its exact grant.
        insertGrant(*db, body["grant"]["metadata"]);
        return text;
    }

    void insertGrant(SqliteDatabase& db, const Json& metadata) {
        // The same canonical text goes into metadata_json and into the digest, so the two columns
        // of the row agree whatever metadata the caller passes.
        const std::string text = encodeCanonicalJson(metadata);
        db.execute(
            "INSERT INTO nurv_v3_offline_grants (grant_id, organization_id, device_id, user_id, metadata_json, "
            "metadata_sha256, protected_secret, secret_cleared_at, issued_at, not_before, expires_at, accept_until, "
            "stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)",
            {metadata["grant_id"], metadata["organization_id"], metadata["device_id"], metadata["user_id"], text,
             sha256HexOfText(text), protector->protect("grant-secret-value"), metadata["issued_at"],
             metadata["not_before"], metadata["expires_at"], metadata["expires_at"], metadata["issued_at"]});
    }

    // Opens the current file with the same options except for the value protector. It and `holder`
    // therefore see the same row but seal and open it in different forms. The path is taken at the
    // time of the call, so call it after prepare().
    std::unique_ptr<ClientPilotDatabase> portableHolder(std::shared_ptr<DataProtector> sealer) {
        ClientPilotDatabaseOptions portable = optionsFor(file);
        portable.valueProtector = std::make_shared<PortableSecretProtector>(std::move(sealer));
        return std::make_unique<ClientPilotDatabase>(portable);
    }

    // Passes the grant id and digest of the last prepared golden, so a text of another grant needs
    // a direct call instead. `cas` is the SHA-256 of the plain binding text expected in the row,
    // not of its sealed value; without it no earlier binding is named.
    void store(ClientPilotDatabase& target, const std::string& text, std::optional<std::string> cas = std::nullopt) {
        runTask(storeProtectedRuntimeBinding(&target, text, std::move(cas), grantId, grantSha, options));
    }

    // The binding row as committed to the file.
    std::vector<std::string> storedRow() {
        // Gives one "value|updated_at" line, or an empty vector when there is no binding row.
        return testing::sqlite3Lines(file,
                                     "SELECT value || '|' || updated_at FROM nurv_v3_meta "
                                     "WHERE key = 'client_pilot_runtime_binding'");
    }

    std::filesystem::path file;
    std::string v1;
    // These two follow the last prepare() call, whereas v1 keeps the text of the first golden.
    std::string grantId;
    std::string grantSha;
    RuntimeBindingStorageOptions options;
    std::unique_ptr<ClientPilotDatabase> holder;
};

TEST_F(RuntimeBindingStorageTest, AStoredBindingIsSealedAndReadsBackExactly) {
    store(*holder, v1);
    const std::vector<std::string> row = storedRow();
    ASSERT_EQ(row.size(), 1U);
    EXPECT_TRUE(row[0].starts_with("dpapi:v1:"));
    // The grant id stands in the plain document, so finding it in the row would mean the text was
    // stored unsealed.
    EXPECT_EQ(row[0].find(grantId), std::string::npos);
    EXPECT_TRUE(row[0].ends_with("|" + formatUtcIsoTimestamp(clock.now())));
    EXPECT_EQ(runTask(readStoredRuntimeBinding(holder.get(), options)), std::optional<std::string>(v1));
    std::shared_ptr<SqliteDatabase> db = runTask(holder->openClientPilotDatabaseShared());
    // The check runs inside a transaction on the connection it is handed, and returns the opened
    // binding text to the mutation.
    EXPECT_EQ(db->transaction([&] { return requireRuntimeBindingForMutation(*holder, *db, options); }), v1);
}

TEST_F(RuntimeBindingStorageTest, ThePortableFormSealsWithTheDataProtector) {
    std::unique_ptr<ClientPilotDatabase> portable = portableHolder(memoryProtector);
    store(*portable, v1);
    const std::vector<std::string> row = storedRow();
    ASSERT_EQ(row.size(), 1U);
    ASSERT_TRUE(row[0].starts_with("portable-secret:v1:"));
    // The prefix "portable-secret:v1:" is 19 characters long, so the payload runs from index 19 up
    // to the separator before updated_at. With the separator at index 119 that gives 100
    // characters.
    const std::string payload = row[0].substr(19, row[0].find('|') - 19);
    // Not the document in base64: the bytes are sealed.
    EXPECT_NE(decodeBase64(payload), v1);
    EXPECT_NE(payload, encodeBase64Url(v1));
    EXPECT_EQ(runTask(readStoredRuntimeBinding(portable.get(), options)), std::optional<std::string>(v1));

    PortableSecretProtector form(memoryProtector);
    EXPECT_EQ(form.unprotect(form.protect("текст")), "текст");
    // Two different errors come back here. A value with the right prefix whose bytes the protector
    // did not seal is a StateError, while a value with the other form's prefix is a FormatError.
    EXPECT_THROW(form.unprotect("portable-secret:v1:" + encodeBase64Url("\xff\xfe")), StateError);
    EXPECT_THROW(form.unprotect(protector->protect("x")), FormatError);
}

TEST_F(RuntimeBindingStorageTest, AValueOfTheOtherProtectorIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* name;
        bool writtenPortable;
        std::string expectedRead;
    };
    const std::string refusal = "runtime_binding_unprotectable: Protected runtime binding cannot be unprotected.";
    for (const Case& c :
         std::vector<Case>{{"dpapi read as portable", false, refusal}, {"portable read as dpapi", true, refusal}}) {
        SCOPED_TRACE(c.name);
        // Without this the second case would start with the row sealed by the first one, which its
        // writer cannot open.
        testing::sqlite3Lines(file, "DELETE FROM nurv_v3_meta WHERE key = 'client_pilot_runtime_binding';");
        std::unique_ptr<ClientPilotDatabase> portable = portableHolder(memoryProtector);
        ClientPilotDatabase& writer = c.writtenPortable ? *portable : *holder;
        ClientPilotDatabase& reader = c.writtenPortable ? *holder : *portable;
        store(writer, v1);
        const std::vector<std::string> before = storedRow();
        EXPECT_EQ(bindingStoreOutcome([&] { runTask(readStoredRuntimeBinding(&reader, options)); }), c.expectedRead);
        // The digest is the right one for the stored text, so the refusal comes from the seal and
        // not from the comparison. A row that cannot be opened is not overwritten.
        EXPECT_EQ(bindingStoreOutcome([&] { store(reader, v1, sha256HexOfText(v1)); }),
                  "runtime_binding_unprotectable: Existing runtime binding cannot be unprotected.");
        std::shared_ptr<SqliteDatabase> db = runTask(reader.openClientPilotDatabaseShared());
        EXPECT_EQ(bindingStoreOutcome(
                      [&] { db->transaction([&] { requireRuntimeBindingForMutation(reader, *db, options); }); }),
                  "runtime_binding_unprotectable: Protected runtime binding cannot authorize a mutation.");
        EXPECT_EQ(storedRow(), before);
    }
    // Another user's seal of the same form does not open either.
    std::unique_ptr<ClientPilotDatabase> stranger = portableHolder(std::make_shared<MemoryDataProtector>("other"));
    std::unique_ptr<ClientPilotDatabase> portable = portableHolder(memoryProtector);
    // The last case left a row sealed by the same portable form and protector, so this store meets
    // a row that it can open.
    store(*portable, v1);
    EXPECT_EQ(bindingStoreOutcome([&] { runTask(readStoredRuntimeBinding(stranger.get(), options)); }), refusal);
}

TEST_F(RuntimeBindingStorageTest, CompareAndSwapReplacesOnlyTheBindingItNames) {
    store(*holder, v1);
    const std::string changed = "runtime_binding_changed: Runtime binding changed before its trusted-time update.";
    // The matching digest replaces the row and moves its time.
    clock.advance(std::chrono::seconds(5));
    store(*holder, v1, sha256HexOfText(v1));
    ASSERT_EQ(storedRow().size(), 1U);
    // The same text is stored again, so the time moved by five seconds is the visible sign that
    // the row was written.
    EXPECT_TRUE(storedRow()[0].ends_with("|" + formatUtcIsoTimestamp(clock.now())));

    const std::vector<std::string> before = storedRow();
    // The digest of the text plus one space is well formed but names a binding that is not stored.
    // It gets the "changed" refusal, not the one for a malformed digest.
    EXPECT_EQ(bindingStoreOutcome([&] { store(*holder, v1, sha256HexOfText(v1 + " ")); }), changed);
    EXPECT_EQ(storedRow(), before);

    testing::sqlite3Lines(file, "DELETE FROM nurv_v3_meta WHERE key = 'client_pilot_runtime_binding';");
    // Naming a digest demands that a binding is there: a missing row counts as a change, and the
    // store does not create one.
    EXPECT_EQ(bindingStoreOutcome([&] { store(*holder, v1, sha256HexOfText(v1)); }), changed);
    EXPECT_TRUE(storedRow().empty());
}

TEST_F(RuntimeBindingStorageTest, ARewriteBetweenReadAndSealWritesNothing) {
    store(*holder, v1);
    const std::optional<std::string> seen = runTask(readStoredRuntimeBinding(holder.get(), options));
    ASSERT_TRUE(seen);
    // Another writer replaces the row by a different sealing of its own.
    testing::sqlite3Lines(file, "UPDATE nurv_v3_meta SET value = '" + protector->protect(*seen + "\n") +
                                    "' WHERE key = 'client_pilot_runtime_binding';");
    const std::vector<std::string> rewritten = storedRow();
    // The replaced row opens under the same protector but its text is one newline longer. The
    // digest is compared with the row as it is now, so the one from the earlier read no longer
    // matches.
    EXPECT_EQ(bindingStoreOutcome([&] { store(*holder, v1, sha256HexOfText(*seen)); }),
              "runtime_binding_changed: Runtime binding changed before its trusted-time update.");
    EXPECT_EQ(storedRow(), rewritten);
}

TEST_F(RuntimeBindingStorageTest, RefusedStoresLeaveTheFileUnchanged) {
    store(*holder, v1);
    Json otherGrant = Json::parse(v1);
    otherGrant["body"]["grant"]["metadata"]["grant_id"] = testing::pilotTestUuid(9);
    // The changed grant id would leave the document's own digests stale. Once resealed it is a
    // valid document of another grant, which the last case relies on to get past the payload
    // check.
    const std::string foreignGrant = testing::resealBindingDocument(otherGrant);
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> cas;
        std::string grant;
        std::string grantSha;
        std::string expected;
    };
    // A well-formed digest of unrelated text, so it passes the shape check and fails on the
    // comparison with the document.
    const std::string hash = sha256HexOfText("x");
    // Each row but the last departs from an accepted call in one argument. The last changes
    // document, grant id and digest together so that they agree with each other, which leaves the
    // absent grant row as the one reason to refuse.
    const std::vector<Case> cases = {
        {"grant id not a UUID", v1, std::nullopt, "grant", grantSha, "uuid_invalid: grantId is not a canonical UUID."},
        {"grant hash upper case", v1, std::nullopt, grantId, bindingStoreUpper(grantSha),
         "runtime_binding_grant_hash_invalid: Runtime binding grant hash is invalid."},
        {"cas short", v1, std::string("abc"), grantId, grantSha,
         "runtime_binding_cas_invalid: Runtime binding compare-and-swap hash is invalid."},
        {"not a document", "{}", std::nullopt, grantId, grantSha,
         "runtime_binding_payload_invalid: Runtime binding payload is invalid."},
        {"another grant's document", foreignGrant, std::nullopt, grantId, grantSha,
         "runtime_binding_payload_invalid: Runtime binding payload is invalid."},
        {"grant digest of another assertion", v1, std::nullopt, grantId, hash,
         "runtime_binding_payload_invalid: Runtime binding payload is invalid."},
        {"no grant row", foreignGrant, std::nullopt, testing::pilotTestUuid(9),
         Json::parse(foreignGrant)["body"]["grant"]["metadata_sha256"].get<std::string>(),
         "runtime_binding_exact_grant_missing: Exact immutable grant metadata is unavailable for this binding."},
    };
    const std::vector<std::string> before = storedRow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bindingStoreOutcome([&] {
                      // Called directly because store() would put in the fixture's own grant id
                      // and digest.
                      runTask(storeProtectedRuntimeBinding(holder.get(), c.text, c.cas, c.grant, c.grantSha, options));
                  }),
                  c.expected);
        EXPECT_EQ(storedRow(), before);
    }
}

TEST_F(RuntimeBindingStorageTest, AGrantRowWithAnotherDigestIsNotTheExactGrant) {
    // A file whose row for the same grant id holds other metadata.
    file = tempPath("other-grant.db");
    holder = holderFor(file);
    std::shared_ptr<SqliteDatabase> db = runTask(holder->openClientPilotDatabaseShared());
    Json metadata = Json::parse(v1)["body"]["grant"]["metadata"];
    // The id stays the same, but insertGrant() computes the digest from the edited metadata, so it
    // differs from grantSha. Matching the grant id alone is not enough for a store.
    metadata["role"] = "other";
    insertGrant(*db, metadata);
    EXPECT_EQ(bindingStoreOutcome([&] { store(*holder, v1); }),
              "runtime_binding_exact_grant_missing: Exact immutable grant metadata is unavailable for this binding.");
    EXPECT_TRUE(storedRow().empty());
}

TEST_F(RuntimeBindingStorageTest, PayoutHistoryDecidesReadsAndStoresWithoutABinding) {
    // No binding and no history: nothing.
    EXPECT_EQ(runTask(readStoredRuntimeBinding(holder.get(), options)), std::nullopt);
    std::shared_ptr<SqliteDatabase> db = runTask(holder->openClientPilotDatabaseShared());
    EXPECT_EQ(bindingStoreOutcome([&] { db->transaction([&] { requireRuntimeBindingForMutation(*holder, *db); }); }),
              "runtime_binding_missing: Runtime mutation requires an active protected SQLite binding.");

    RuntimeBindingStorageOptions withHistory = options;
    // With history present a missing binding is no longer an empty answer for a reader but a
    // refusal, because the history has no binding to be checked against.
    withHistory.payoutHistory = bindingStoreAgreeingHistory(true);
    EXPECT_EQ(bindingStoreOutcome([&] { runTask(readStoredRuntimeBinding(holder.get(), withHistory)); }),
              "cash_payout_checkpoint_missing: Payout history has no protected parent binding.");

    // A binding with a checkpoint cannot be the first one stored.
    const std::string v3 = prepare("pilot3.db", "v3_active");
    // The history check accepts everything here, so the refusal comes from storing a first binding
    // over existing history.
    EXPECT_EQ(bindingStoreOutcome([&] {
                  runTask(storeProtectedRuntimeBinding(holder.get(), v3, std::nullopt, grantId, grantSha, withHistory));
              }),
              "cash_payout_checkpoint_missing: New login cannot adopt unbound payout history.");
    EXPECT_TRUE(storedRow().empty());

    // The fail-closed default refuses a checkpoint it cannot compute.
    EXPECT_EQ(bindingStoreOutcome([&] { store(*holder, v3); }),
              "cash_payout_checkpoint_mismatch: Payout history differs from protected intent checkpoint; do not pay "
              "again.");
    EXPECT_TRUE(storedRow().empty());
}

}  // namespace
}  // namespace nurv
