// Verified copies of signed partner agreements against the fake server and
// a temporary main database: one kept row for two online reads, a differing
// copy refused, 403/404 deleting it, a 401 (the session, not the agreement)
// keeping it, 5xx and time-outs falling back to it, another partner refused
// unsent, the listing by version, and one user's copies hidden from another.

#include "partners/stores/partner_agreement_copies.h"

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include "partner_fixture.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {
namespace {

constexpr const char* kContractIds[] = {"11111111-2222-4333-8444-000000000001", "11111111-2222-4333-8444-000000000002",
                                        "11111111-2222-4333-8444-000000000003"};

Json agreementDocument(int version) {
    return Json{{"type", "partner_agreement.v1"},
                {"partner", {{"id", kPartnerId}, {"name", "ИП Кузнецов"}}},
                {"text", "Договор о партнёрском прокате, редакция " + std::to_string(version)}};
}

std::string agreementDigest(int version) {
    return sha256HexOfText(canonicalJsonText(agreementDocument(version), CanonicalJsonRules::sortedKeys));
}

Json signedAgreement(int version, const std::string& receiptId = "aaaaaaaa-bbbb-4ccc-8ddd-000000000001") {
    const std::string contract = kContractIds[version - 1];
    return Json{{"contract_type", "partner_agreement.v1"},
                {"contract_id", contract},
                {"partner_id", kPartnerId},
                {"version", version},
                {"state", "signed"},
                {"document_sha256", agreementDigest(version)},
                {"document", agreementDocument(version)},
                {"issued_at", "2026-12-01T10:00:00Z"},
                {"expires_at", "2027-12-01T10:00:00Z"},
                {"receipt",
                 {{"id", receiptId},
                  {"operation_id", "aaaaaaaa-bbbb-4ccc-8ddd-0000000000ff"},
                  {"contract_id", contract},
                  {"partner_id", kPartnerId},
                  {"version", version},
                  {"document_sha256", agreementDigest(version)},
                  {"accepted_at", "2026-12-02T09:00:00Z"},
                  {"method", "qr_pin_explicit_confirmation"}}}};
}

class PartnerAgreementCopiesTest : public PartnerClientTest {
protected:
    std::shared_ptr<PartnerAgreementCopyStore> store() {
        auto made = makePartnerAgreementCopyStore(client.get(), kPartnerId);
        made->clock = &clock;
        return made;
    }
    void answer(int version, FakeResponse response) {
        server.route("GET", std::string("/api/partner-agreements/") + kContractIds[version - 1], std::move(response));
    }
    PartnerAgreementRecord record(int version) { return readPartnerAgreementRecord(signedAgreement(version)); }
    std::vector<std::string> copyKeys() {
        return sqlite3Lines(*database->filePath(),
                            "select key from app_meta where key like 'partner.agreement.read.v1.%' order by key");
    }
};

TEST_F(PartnerAgreementCopiesTest, TwoOnlineReadsKeepOneCopyAndADifferentOneIsRefused) {
    answer(1, FakeResponse::json(200, signedAgreement(1)));
    auto copies = store();
    for (int read = 0; read < 2; ++read) {
        const PartnerAgreementReadResult result = run(readPartnerAgreement(copies, record(1), true));
        EXPECT_FALSE(result.fromSavedCopy);
        EXPECT_EQ(result.document.at("receipt").value("method", ""), "qr_pin_explicit_confirmation");
    }
    ASSERT_EQ(copyKeys().size(), 1u);
    EXPECT_EQ(copyKeys()[0], partnerAgreementCopyKeyPrefix(*copies) + kContractIds[0]);
    answer(1, FakeResponse::json(200, signedAgreement(1, "aaaaaaaa-bbbb-4ccc-8ddd-000000000009")));
    EXPECT_EQ(failureOf(readPartnerAgreement(copies, record(1), true)),
              "Подписанная копия изменилась. Перезапись запрещена.");
    EXPECT_EQ(run(readPartnerAgreement(copies, record(1), false)).document.at("receipt").value("id", ""),
              "aaaaaaaa-bbbb-4ccc-8ddd-000000000001");
}

TEST_F(PartnerAgreementCopiesTest, ServerAnswersDecideWhetherTheCopyIsShownKeptOrDeleted) {
    auto copies = store();
    answer(1, FakeResponse::json(200, signedAgreement(1)));
    run(readPartnerAgreement(copies, record(1), true));
    // Out of reach: the saved copy.
    answer(1, FakeResponse::json(503, Json::object()));
    EXPECT_TRUE(run(readPartnerAgreement(copies, record(1), true)).fromSavedCopy);
    // A refusal of another kind passes on and keeps the copy.
    answer(1, FakeResponse::json(409, Json{{"detail", {{"code", "busy"}}}}));
    EXPECT_NE(failureOf(readPartnerAgreement(copies, record(1), true)), "none");
    // 401: the session is gone, not the agreement; the copy stays.
    answer(1, FakeResponse::json(401, Json::object()));
    EXPECT_NE(failureOf(readPartnerAgreement(copies, record(1), true)),
              "Договор недоступен. Сохранённая копия удалена.");
    EXPECT_EQ(copyKeys().size(), 1u);
    // An answer later than 12 s: the saved copy.
    answer(1, FakeResponse::json(200, signedAgreement(1)).withDelay(std::chrono::seconds(20)));
    EXPECT_TRUE(settleOnClock(clock, readPartnerAgreement(copies, record(1), true)).fromSavedCopy);
    clock.advance(std::chrono::minutes(10));
    // 404: the agreement is gone for this user; so is its copy.
    answer(1, FakeResponse::json(404, Json::object()));
    EXPECT_EQ(failureOf(readPartnerAgreement(copies, record(1), true)),
              "Договор недоступен. Сохранённая копия удалена.");
    EXPECT_TRUE(copyKeys().empty());
    answer(1, FakeResponse::json(503, Json::object()));
    EXPECT_EQ(failureOf(readPartnerAgreement(copies, record(1), true)),
              "Подписанная копия ещё не сохранена. Открой договор через интернет.");

    PartnerAgreementRecord foreign = record(1);
    foreign.partner_id = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e00";
    const std::size_t sent = server.requestCount();
    EXPECT_EQ(failureOf(readPartnerAgreement(copies, foreign, true)), "Договор другого партнёра.");
    EXPECT_EQ(server.requestCount(), sent);
}

TEST_F(PartnerAgreementCopiesTest, VerificationRefusesWhatTheReceiptOrDigestDoesNotConfirm) {
    const char* refused = "Не удалось подтвердить подпись и содержимое партнёрского договора.";
    std::vector<std::function<void(Json&)>> changes{
        [](Json& a) { a["state"] = "awaiting_signature"; },
        [](Json& a) { a["document"]["text"] = "Другой текст"; },
        [](Json& a) { a["document"]["partner"]["id"] = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e00"; },
        [](Json& a) { a["receipt"]["method"] = "pin"; },
        [](Json& a) { a["receipt"]["id"] = "receipt-1"; },
        [](Json& a) { a["receipt"]["accepted_at"] = "вчера"; },
        [](Json& a) { a["receipt"]["version"] = 2; }};
    for (const auto& change : changes) {
        Json answerJson = signedAgreement(1);
        change(answerJson);
        EXPECT_EQ(failureText([&] { verifySignedPartnerAgreement(record(1), answerJson); }), refused);
    }
    Json bad = signedAgreement(1);
    bad["contract_type"] = "other";
    EXPECT_EQ(failureText([&] { readPartnerAgreementRecord(bad); }), "Некорректные реквизиты партнёрского договора.");
    // The answer is read as an agreement record first, then needs its
    // document and receipt as objects.
    const std::vector<std::pair<std::function<void(Json&)>, const char*>> malformed{
        {[](Json& a) { a["contract_type"] = "other"; }, "Некорректные реквизиты партнёрского договора."},
        {[](Json& a) { a.erase("contract_type"); }, "Некорректные реквизиты партнёрского договора."},
        {[](Json& a) { a["document"] = "текст"; }, "Некорректный ответ сервера"},
        {[](Json& a) { a["receipt"] = Json::array(); }, "Некорректный ответ сервера"},
        {[](Json& a) { a = Json::array(); }, "Некорректный ответ сервера"}};
    for (const auto& [change, said] : malformed) {
        Json answerJson = signedAgreement(1);
        change(answerJson);
        EXPECT_EQ(failureText([&] { verifySignedPartnerAgreement(record(1), answerJson); }), said);
    }
}

TEST_F(PartnerAgreementCopiesTest, SavedCopiesAreListedByVersionForTheirOwnUserOnly) {
    auto copies = store();
    for (int version : {2, 1, 3}) {
        answer(version, FakeResponse::json(200, signedAgreement(version)));
        run(readPartnerAgreement(copies, record(version), true));
    }
    std::vector<std::int64_t> versions;
    for (const PartnerAgreementRecord& saved : listSavedPartnerAgreements(*copies)) versions.push_back(saved.version);
    EXPECT_EQ(versions, (std::vector<std::int64_t>{3, 2, 1}));

    actor = "admin-2";
    auto other = store();
    EXPECT_TRUE(listSavedPartnerAgreements(*other).empty());
    deleteSavedPartnerAgreements(*other);
    EXPECT_EQ(copyKeys().size(), 3u);
    actor = "admin-1";
    deleteSavedPartnerAgreements(*copies);
    EXPECT_TRUE(copyKeys().empty());
    actor.clear();
    EXPECT_EQ(failureText([&] { listSavedPartnerAgreements(*copies); }), "Нет активной сессии.");
}

}  // namespace
}  // namespace nurv::testing
