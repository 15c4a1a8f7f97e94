#include "commands/host/runtime/payout_history_checkpoint.h"

#include "command_fixtures.h"
#include "commands/database/pilot_value_protector.h"
#include "core/errors/errors_pilot.h"
#include "runtime_host_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;
using testing::RuntimeHostTest;

// The code of a payout refusal, "passed" when there is none.
std::string payoutOutcome(const std::function<void()>& action) {
    try {
        action();
    } catch (const NurvV3CashPayoutIntentException& problem) {
        return problem.code();
    } catch (const NurvV3PilotDatabaseException& problem) {
        return problem.code() + ": " + problem.message();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "passed";
}

class PayoutHistoryTest : public RuntimeHostTest {
public:
    std::optional<CashPayoutCheckpoint> compute(const std::optional<Json>& extra = std::nullopt) {
        std::shared_ptr<SqliteDatabase> db = openFile(file);
        return db->transaction([&] { return computePayoutHistoryCheckpoint(*db, extra); });
    }
    std::string check(const ClientPilotRuntimeBinding& b) {
        std::shared_ptr<SqliteDatabase> db = openFile(file);
        return payoutOutcome([&] { db->transaction([&] { checkPayoutHistoryCheckpoint(*db, b); }); });
    }
    // Reserves the intents and writes the binding that names them in one
    // transaction, as the pipeline's reservation does.
    void reserve(const std::vector<Json>& rows, const ClientPilotRuntimeBinding& b) {
        std::unique_ptr<ClientPilotDatabase> holder = holderFor(file);
        std::shared_ptr<SqliteDatabase> db = runTask(holder->openClientPilotDatabaseShared());
        const std::string sealed = holder->valueProtector().protect(encodeRuntimeBindingDocument(b));
        db->transaction([&] {
            for (const Json& row : rows) {
                SqlParams params;
                for (const char* column : kIntentColumns) params.push_back(row.at(column));
                db->execute(
                    "INSERT INTO nurv_v3_cash_payout_intents (operation_id, organization_id, receive_event_id, "
                    "permit_id, permit_json, permit_sha256, intent_json, intent_sha256, reserved_at, verified_at, "
                    "confirmed_at, attention_at, attention_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    params);
            }
            db->execute("UPDATE nurv_v3_meta SET value = ? WHERE key = 'client_pilot_runtime_binding'", {sealed});
        });
    }
    static ClientPilotRuntimeBinding bindingNaming(const std::optional<CashPayoutCheckpoint>& checkpoint) {
        return testing::runtimeHostBinding(
            [&](ClientPilotRuntimeBindingFields& f) { f.cashPayoutCheckpoint = checkpoint; });
    }

    static constexpr const char* kIntentColumns[] = {
        "operation_id",  "organization_id", "receive_event_id", "permit_id",   "permit_json",
        "permit_sha256", "intent_json",     "intent_sha256",    "reserved_at", "verified_at",
        "confirmed_at",  "attention_at",    "attention_code"};
};

TEST_F(PayoutHistoryTest, AnEmptyHistoryHasNoCheckpoint) {
    EXPECT_EQ(compute(), std::nullopt);
    EXPECT_EQ(check(binding), "passed");
    EXPECT_EQ(check(bindingNaming(CashPayoutCheckpoint(3, std::string(64, 'a')))),
              "cash_payout_checkpoint_mismatch: Payout history differs from protected intent checkpoint; do not pay "
              "again.");
}

TEST_F(PayoutHistoryTest, TheCheckpointCountsAndDigestsEveryRowInOperationOrder) {
    const Json first = intentRow(1);
    const Json second = intentRow(2);
    insertIntent(second);
    insertIntent(first);
    const std::optional<CashPayoutCheckpoint> checkpoint = compute();
    ASSERT_TRUE(checkpoint.has_value());
    EXPECT_EQ(checkpoint->count(), 2);
    const Json document = {{"format", "nurv.cash_payout_checkpoint.v1"}, {"intents", Json::array({first, second})}};
    EXPECT_EQ(checkpoint->sha256(), testing::oracleCanonicalSha256(document));
    // Another order of the same rows is another digest.
    const Json swapped = {{"format", "nurv.cash_payout_checkpoint.v1"}, {"intents", Json::array({second, first})}};
    EXPECT_NE(checkpoint->sha256(), testing::oracleCanonicalSha256(swapped));

    EXPECT_EQ(check(bindingNaming(checkpoint)), "passed");
    EXPECT_EQ(check(bindingNaming(CashPayoutCheckpoint(2, std::string(64, 'a')))).substr(0, 31),
              "cash_payout_checkpoint_mismatch");
    EXPECT_EQ(check(binding).substr(0, 31), "cash_payout_checkpoint_mismatch");
}

TEST_F(PayoutHistoryTest, ARepeatedIdentityNeedsAttention) {
    insertIntent(intentRow(1));
    const Json stored = intentRow(1);
    struct Case {
        std::string label;
        std::function<Json()> extra;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"a new intent", [] { return intentRow(2); }, "passed"},
        {"the same permit under another operation",
         [&] {
             Json row = stored;
             row["operation_id"] = testing::pilotTestUuid(399);
             return row;
         },
         "cash_payout_attention_required"},
        {"the same operation with another permit",
         [&] {
             Json row = intentRow(2);
             row["operation_id"] = stored["operation_id"];
             return row;
         },
         "cash_payout_attention_required"},
        {"the same receive event under another permit",
         [&] {
             Json permit = Json::parse(intentRow(2)["permit_json"].get<std::string>());
             permit["payload"]["receive_event_id"] = stored["receive_event_id"];
             const std::string text = encodeCanonicalJson(permit);
             Json row = intentRow(2);
             row["permit_json"] = text;
             row["permit_sha256"] = sha256HexOfText(text);
             row["receive_event_id"] = stored["receive_event_id"];
             return row;
         },
         "cash_payout_attention_required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(payoutOutcome([&] { static_cast<void>(compute(c.extra())); }), c.outcome);
    }
}

TEST_F(PayoutHistoryTest, EachDefectOfARowIsCorrupt) {
    struct Case {
        std::string label;
        std::function<void(Json&)> edit;
        std::string outcome;
    };
    auto setBoth = [](const char* time) {
        return [time](Json& row) {
            row["reserved_at"] = time;
            row["verified_at"] = time;
        };
    };
    const std::vector<Case> cases = {
        {"the row as written", [](Json&) {}, "passed"},
        {"reserved at the permit's issue", setBoth("2025-03-01T09:00:00.000Z"), "passed"},
        {"reserved with microseconds", setBoth("2025-03-01T09:10:00.000001Z"), "passed"},
        {"reserved at the permit's prepare-before", setBoth("2025-03-01T09:30:00.250Z"), "cash_payout_intent_corrupt"},
        {"reserved before the permit's issue", setBoth("2025-03-01T08:59:59.999Z"), "cash_payout_intent_corrupt"},
        {"reserved in the +00:00 form", setBoth("2025-03-01T09:10:00.000+00:00"), "cash_payout_intent_corrupt"},
        {"verified differing by format only", [](Json& row) { row["verified_at"] = "2025-03-01T09:10:00.000+00:00"; },
         "cash_payout_intent_corrupt"},
        {"confirmed after reserving", [](Json& row) { row["confirmed_at"] = "2025-03-01T09:40:00.000Z"; }, "passed"},
        {"confirmed before reserving", [](Json& row) { row["confirmed_at"] = "2025-03-01T09:09:59.999Z"; },
         "cash_payout_intent_corrupt"},
        {"attention with its code",
         [](Json& row) {
             row["attention_at"] = "2025-03-01T09:20:00.000Z";
             row["attention_code"] = "payout_unconfirmed";
         },
         "passed"},
        {"an attention code without its time", [](Json& row) { row["attention_code"] = "payout_unconfirmed"; },
         "cash_payout_intent_corrupt"},
        {"an attention code of another form",
         [](Json& row) {
             row["attention_at"] = "2025-03-01T09:20:00.000Z";
             row["attention_code"] = "Payout";
         },
         "cash_payout_intent_corrupt"},
        {"an upper-case operation id", [](Json& row) { row["operation_id"] = "ABCDEF00-0000-4000-8000-000000000301"; },
         "cash_payout_intent_corrupt"},
        {"an organization other than the permit's",
         [](Json& row) { row["organization_id"] = testing::pilotTestUuid(9); }, "cash_payout_intent_corrupt"},
        {"a permit id other than the permit's", [](Json& row) { row["permit_id"] = testing::pilotTestUuid(8); },
         "cash_payout_intent_corrupt"},
        {"a permit text not canonical",
         [](Json& row) {
             const std::string text = Json::parse(row["permit_json"].get<std::string>()).dump(1);
             row["permit_json"] = text;
             row["permit_sha256"] = sha256HexOfText(text);
         },
         "cash_payout_intent_corrupt"},
        {"an intent text not canonical",
         [](Json& row) {
             const std::string text = "{\"n\": 1}";
             row["intent_json"] = text;
             row["intent_sha256"] = sha256HexOfText(text);
         },
         "cash_payout_intent_corrupt"},
        {"an intent that is no object",
         [](Json& row) {
             row["intent_json"] = "[1]";
             row["intent_sha256"] = sha256HexOfText("[1]");
         },
         "cash_payout_intent_corrupt"},
        {"an intent digest of another text", [](Json& row) { row["intent_sha256"] = sha256HexOfText("{}"); },
         "cash_payout_intent_corrupt"},
        {"an upper-case permit digest",
         [](Json& row) {
             std::string digest = row["permit_sha256"].get<std::string>();
             for (char& ch : digest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             row["permit_sha256"] = digest;
         },
         "cash_payout_intent_corrupt"},
    };
    EXPECT_EQ(intentRow(1)["operation_id"], "00000000-0000-4000-8000-000000000301");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Json row = intentRow(1);
        c.edit(row);
        EXPECT_EQ(payoutOutcome([&] { static_cast<void>(readCashPayoutIntentRow(row)); }), c.outcome);
    }
}

TEST_F(PayoutHistoryTest, AnIntentTableOfAnotherShapeIsRefused) {
    std::shared_ptr<SqliteDatabase> db = openFile(file);
    db->execute("DROP TRIGGER nurv_v3_cash_payout_intent_no_delete");
    EXPECT_EQ(payoutOutcome([&] { db->transaction([&] { static_cast<void>(computePayoutHistoryCheckpoint(*db)); }); }),
              "cash_payout_schema_invalid");
}

TEST_F(PayoutHistoryTest, AReadCarriesTheCheckpointAndASealNeverLowersIt) {
    reserve({intentRow(1), intentRow(2)}, binding);
    const std::optional<CashPayoutCheckpoint> two = compute();
    ASSERT_TRUE(two.has_value());
    binding = bindingNaming(two);
    reserve({}, binding);
    writeFirstAnchor(binding);

    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    const std::optional<ClientPilotRuntimeBinding> read = load(host);
    ASSERT_TRUE(read.has_value()) << (log.empty() ? "" : log.front());
    ASSERT_TRUE(read->fields().cashPayoutCheckpoint.has_value());
    EXPECT_EQ(read->fields().cashPayoutCheckpoint->count(), 2);
    EXPECT_EQ(anchorRead().record->cashPayoutCheckpoint->count(), 2);

    // An anchor that already counted three intents refuses the binding of two.
    SecureHighWaterBindingMarks marks = highWaterMarksOf(*read);
    marks.cashPayoutCheckpoint = CashPayoutCheckpoint(3, two->sha256());
    runTask(writeSecureHighWaterAnchor(slot.get(), activeHighWaterFromBinding(marks, 7)));
    const std::optional<std::string> anchorBefore = anchorText();
    const std::vector<std::string> rowBefore = metaRow();
    log.clear();
    EXPECT_EQ(load(host), std::nullopt);
    EXPECT_EQ(log, std::vector<std::string>{"nurv_v3:client_pilot protected_read_denied reason=binding_mismatch"});
    std::string sealRefusal;
    try {
        static_cast<void>(runTask(writeSealedAnchor(slot.get(), *read, anchorRead(), {})));
    } catch (const NurvV3ClientPilotSecureHighWaterException& problem) {
        sealRefusal = problem.code();
    }
    EXPECT_EQ(sealRefusal, "secure_high_water_cash_payout_checkpoint_reset");
    EXPECT_EQ(anchorText(), anchorBefore);
    EXPECT_EQ(metaRow(), rowBefore);
}

}  // namespace
}  // namespace nurv
