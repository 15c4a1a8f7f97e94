// The store of partner changes that reach the server exactly once, over a
// temporary main database and the fake server: one stored body per key,
// repeats of that body, stated refusals and their discard into the archive.

#include "partners/stores/partner_operation_store.h"

#include "core/sqlite/sqlite_database.h"
#include "partner_fixture.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <vector>

namespace nurv::testing {
namespace {

// Submits one kind of change, the partner profile, and looks at the stored rows directly in the
// database, without relying on the store's own reading.
class PartnerOperationStoreTest : public PartnerClientTest {
protected:
    void SetUp() override {
        PartnerClientTest::SetUp();
        // Needs the client that the base SetUp creates, so it must come after it.
        store = std::make_unique<PartnerOperationStore>(*client, kPartnerId);
    }
    // The operation id is what tells one operation from another; bodies with the same id and phone
    // are equal.
    Json body(const std::string& operationId, const std::string& phone = "+7 900") const {
        return Json{{"operation_id", operationId}, {"expected_revision", 3}, {"phone", phone}};
    }
    // The last argument decides whether an answer confirms the change. The body expects revision
    // 3, so only revision 4 counts as done.
    QCoro::Task<Json> submit(Json sent) {
        return store->submitPartnerOperation(kPartnerProfileOperation, "PATCH", path, std::move(sent),
                                             [](const Json& answer) { return answer.value("revision", 0) == 4; });
    }
    // The prefix also matches the rejected marker and the archived bodies, so the row count covers
    // everything the store keeps.
    std::vector<Json> metaRows() {
        return database->open()->query(
            "SELECT key, value FROM app_meta WHERE key LIKE 'partner.online.v1.%' ORDER BY key");
    }
    // Worked out anew at each call from the client's current user, so a changed actor gives
    // another key.
    std::string key() const { return partnerOperationKey(*client, kPartnerId, kPartnerProfileOperation); }

    std::string path = std::string("/api/partner-rentals/partners/") + kPartnerId;
    std::unique_ptr<PartnerOperationStore> store;
};

// A broken connection leaves the outcome unknown, so the body must stay stored until an answer
// confirms it.
TEST_F(PartnerOperationStoreTest, TheSameBodyTwiceIsOneRowAndTwoSends) {
    server.route("PATCH", path, FakeResponse::reset());
    EXPECT_NE(failureOf(submit(body("op-1"))), "none");
    EXPECT_EQ(metaRows().size(), 1u);
    EXPECT_EQ(encodeJsonWithSortedKeys(store->readPendingPartnerOperation(kPartnerProfileOperation).value()),
              encodeJsonWithSortedKeys(body("op-1")));
    // Another body is refused before anything is sent.
    EXPECT_EQ(failureOf(submit(body("op-2"))), "Сначала проверь предыдущую сохранённую операцию.");
    // The count is still 1: the store compares with the pending body before it sends.
    EXPECT_EQ(server.requestCount(), 1u);

    server.route("PATCH", path, FakeResponse::json(200, partnerRecordJson(4)));
    EXPECT_EQ(run(submit(body("op-1"))).value("revision", 0), 4);
    EXPECT_EQ(server.requestCount(), 2u);
    // Repeats must match byte for byte, and sorted keys make the encoding independent of how the
    // body was built.
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    // The confirmed answer removes the row, which frees the key for the next operation.
    EXPECT_TRUE(metaRows().empty());
    EXPECT_EQ(server.requests()[1].body.toStdString(), encodeJsonWithSortedKeys(body("op-1")));
}

TEST_F(PartnerOperationStoreTest, ARepeatFromAReopenedDialogSendsTheSameBytes) {
    server.route("PATCH", path, FakeResponse::reset());
    EXPECT_NE(failureOf(submit(body("op-1"))), "none");
    // The dialog opened again offers the stored body as it reads it back.
    const Json stored = store->readPendingPartnerOperation(kPartnerProfileOperation).value();
    server.route("PATCH", path, FakeResponse::json(200, partnerRecordJson(4)));
    EXPECT_EQ(run(submit(stored)).value("revision", 0), 4);
    ASSERT_EQ(server.requestCount(), 2u);
    // Reading the stored body and submitting it again must not change a byte, or the repeat would
    // be taken for a different operation.
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    EXPECT_EQ(server.requests()[0].body.toStdString(), encodeJsonWithSortedKeys(body("op-1")));
}

// The status is 200, but revision 5 is not the expected 4. That proves neither success nor
// refusal, so the body is kept for another try.
TEST_F(PartnerOperationStoreTest, AnAnswerTheTestRefusesKeepsTheBody) {
    server.route("PATCH", path, FakeResponse::json(200, partnerRecordJson(5)));
    EXPECT_EQ(failureOf(submit(body("op-1"))), "Ответ сервера не подтверждает сохранённую операцию.");
    EXPECT_EQ(metaRows().size(), 1u);
}

// A body is marked as refused only for status 409 with a known code inside detail. An unknown
// code, an HTML page, a code at the top level or another status leaves the outcome open.
TEST_F(PartnerOperationStoreTest, OnlyAStated409MarksTheBodyRejected) {
    struct Case {
        FakeResponse answer;
        bool rejected;
    };
    const auto coded = [](int status, const std::string& code) {
        return FakeResponse::json(status, Json{{"detail", {{"code", code}, {"message", "нет"}}}});
    };
    const std::vector<Case> cases{
        {coded(409, "contract_incomplete"), true},
        {coded(409, "partner_revision_conflict"), true},
        {coded(409, "partner_other_code"), false},
        {FakeResponse::text(409, "<html>conflict</html>", "text/html"), false},
        {coded(422, "partner_requisites_required"), false},
        {FakeResponse::json(409, Json{{"code", "contract_incomplete"}}), false},
        {FakeResponse::json(500, Json::object()), false},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string operationId = "op-" + std::to_string(++index);
        // Clears the body left by the previous case; otherwise the new operation id would be
        // refused before sending.
        database->open()->execute("DELETE FROM app_meta WHERE key LIKE 'partner.online.v1.%'");
        server.route("PATCH", path, c.answer);
        EXPECT_NE(failureOf(submit(body(operationId))), "none");
        // The marker sits beside the body under the same key plus a suffix. The body itself stays
        // in every case, refused or not.
        EXPECT_EQ(readAppMetaValue(*database, key() + ".rejected").has_value(), c.rejected) << index;
        EXPECT_TRUE(readAppMetaValue(*database, key()).has_value()) << index;
    }
}

TEST_F(PartnerOperationStoreTest, ARefusalAfterSigningInAgainMarksNothing) {
    server.route("PATCH", path, [this](const RecordedRequest&) {
        // Signing in again inside the handler puts the switch after the body was stored and sent,
        // but before the client gets the answer.
        signInAgain();
        return FakeResponse::json(409, Json{{"detail", {{"code", "contract_incomplete"}}}});
    });
    EXPECT_NE(failureOf(submit(body("op-1"))), "none");
    EXPECT_FALSE(readAppMetaValue(*database, key() + ".rejected").has_value());
    // An answer that arrives after the switch is not returned either.
    server.route("PATCH", path, [this](const RecordedRequest&) {
        signInAgain();
        return FakeResponse::json(200, partnerRecordJson(4));
    });
    // This answer would pass the revision test, yet it is withheld because the sign-in changed
    // during the request. The row stays under the same key, so the operation can be repeated.
    EXPECT_EQ(failureOf(submit(body("op-1"))), "Учётная запись изменилась.");
    EXPECT_TRUE(readAppMetaValue(*database, key()).has_value());
}

TEST_F(PartnerOperationStoreTest, DiscardMovesTheRefusedBodyToItsArchiveKeyOnce) {
    // Without a marker there is nothing to discard, as a body with an unknown outcome may already
    // have taken effect on the server.
    EXPECT_EQ(failureText([&] { store->discardRejectedPartnerOperation(kPartnerProfileOperation); }),
              "Нет подтверждённого отказа. Повтори проверку исходной операции.");
    server.route("PATCH", path, FakeResponse::json(409, Json{{"detail", {{"code", "contract_incomplete"}}}}));
    EXPECT_NE(failureOf(submit(body("op-1"))), "none");
    store->discardRejectedPartnerOperation(kPartnerProfileOperation);
    const std::vector<Json> rows = metaRows();
    // A single row remains, so the body was moved and its marker removed together.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("key", ""), key() + ".archive.op-1");
    EXPECT_EQ(rows[0].value("value", ""), encodeJsonWithSortedKeys(body("op-1")));
    EXPECT_EQ(failureText([&] { store->discardRejectedPartnerOperation(kPartnerProfileOperation); }),
              "Нет подтверждённого отказа. Повтори проверку исходной операции.");
    // A new body may be stored now.
    server.route("PATCH", path, FakeResponse::json(200, partnerRecordJson(4)));
    // With op-1 still under the main key, this other body would be refused before sending.
    run(submit(body("op-2")));
}

// The marker belongs to op-1, but the main key now holds op-9. Discarding must fail and leave both
// rows, or a body that was never refused would be archived.
TEST_F(PartnerOperationStoreTest, DiscardFailsWhenTheRefusedBodyWasReplaced) {
    server.route("PATCH", path, FakeResponse::json(409, Json{{"detail", {{"code", "contract_incomplete"}}}}));
    EXPECT_NE(failureOf(submit(body("op-1"))), "none");
    writeAppMetaValue(*database, key(), encodeJsonWithSortedKeys(body("op-9")));
    EXPECT_NE(failureText([&] { store->discardRejectedPartnerOperation(kPartnerProfileOperation); }), "none");
    EXPECT_EQ(metaRows().size(), 2u);
}

// The sign-in is checked before the body is stored, so neither a row nor a request is left behind.
TEST_F(PartnerOperationStoreTest, SignedOutStoresNothing) {
    actor.clear();
    EXPECT_EQ(failureOf(submit(body("op-1"))), "Нужен вход в учётную запись.");
    EXPECT_TRUE(metaRows().empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

// Each part of the key is changed alone while the others stay fixed, so a part dropped from the
// key would make two of these equal.
TEST_F(PartnerOperationStoreTest, KeysDifferPerServerUserPartnerAndKind) {
    const std::string first = key();
    // A match at position 0 means the key starts with the prefix, which the LIKE search in
    // metaRows depends on.
    EXPECT_EQ(first.rfind("partner.online.v1.", 0), 0u);
    EXPECT_EQ(first.size(), std::string("partner.online.v1.").size() + 64);
    EXPECT_NE(first, partnerOperationKey(*client, kPartnerId, kPartnerAgreementOperation));
    EXPECT_NE(first, partnerOperationKey(*client, "other-partner", kPartnerProfileOperation));
    actor = "admin-2";
    EXPECT_NE(first, key());
    // Restored so that the next comparison differs by server only.
    actor = "admin-1";
    // Used only to work out a key, so it sends nothing and does without the first argument.
    const PartnerRentalsApiClient other(
        nullptr, database.get(), [this] { return actor; }, "https://other.example",
        [] { return std::string("admin-1:1"); });
    EXPECT_NE(first, partnerOperationKey(other, kPartnerId, kPartnerProfileOperation));
    // The same inputs give the same key again, which is how a stored body is found later.
    EXPECT_EQ(first, key());
}

}  // namespace
}  // namespace nurv::testing
