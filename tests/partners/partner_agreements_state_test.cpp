// The partner agreements list against the fake server: pages of 100 and 40,
// another partner's agreement refused, 403 deleting every saved copy of the
// partner while a 401 keeps them, a 502 showing the saved copies by version,
// a 400 keeping the list, and a sign-out in flight changing nothing.

#include "partners/states/partner_agreements_state.h"

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include "partner_fixture.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {
namespace {

// Pads the number to the twelve digits of the last group: 7 becomes 000000000007 and 101 becomes
// 000000000101. An int is always short enough for the padding to stay positive.
std::string listContractId(int n) {
    std::string digits = std::to_string(n);
    return "22222222-3333-4444-8555-" + std::string(12 - digits.size(), '0') + digits;
}

// One number sets both the contract id and the version, so a test can tell from the version which
// item it got. The partner can be replaced to make a foreign agreement.
Json listedAgreement(int n, const std::string& partnerId = kPartnerId) {
    return Json{{"contract_type", "partner_agreement.v1"},
                {"contract_id", listContractId(n)},
                {"partner_id", partnerId},
                {"version", n},
                {"state", "signed"},
                {"document_sha256", std::string(64, 'a')}};
}

// Items run from `from` to from + count - 1: listPage(101, 40) gives 101 to 140, which continues
// listPage(1, 100) without a gap.
Json listPage(int from, int count) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) items.push_back(listedAgreement(from + i));
    return Json{{"items", items}};
}

// A verified signed agreement of `version` as the server returns it.
Json signedListAgreement(int version) {
    const Json document{{"type", "partner_agreement.v1"}, {"partner", {{"id", kPartnerId}}}, {"text", "Договор"}};
    // The digest is taken over the canonical text with sorted keys, so it depends on the
    // document's content and not on the order in which its keys were written.
    const std::string digest = sha256HexOfText(canonicalJsonText(document, CanonicalJsonRules::sortedKeys));
    Json answer = listedAgreement(version);
    // Replaces the filler digest of the list item. The receipt below repeats the id, partner,
    // version and digest from the same values, so all parts of the answer agree.
    answer["document_sha256"] = digest;
    answer["document"] = document;
    answer["receipt"] = Json{{"id", "aaaaaaaa-bbbb-4ccc-8ddd-000000000001"},
                             {"operation_id", "aaaaaaaa-bbbb-4ccc-8ddd-000000000002"},
                             {"contract_id", listContractId(version)},
                             {"partner_id", kPartnerId},
                             {"version", version},
                             {"document_sha256", digest},
                             {"accepted_at", "2026-12-02T09:00:00Z"},
                             {"method", "qr_pin_explicit_confirmation"}};
    return answer;
}

class PartnerAgreementsStateTest : public PartnerClientTest {
protected:
    std::shared_ptr<PartnerAgreementsState> screen() {
        auto state = makePartnerAgreementsState(client.get(), kPartnerId, true);
        // The copy store gets the fixture's fake clock by pointer, so it follows the tests' time
        // and not the machine's.
        state->copies->clock = &clock;
        return state;
    }
    // Fills the store through the ordinary read and not by writing rows, so each copy is one that
    // the reading code has accepted itself. Each version needs its own route, as its contract id
    // is part of the path.
    void saveCopies(const std::shared_ptr<PartnerAgreementsState>& state) {
        for (int version : {1, 2}) {
            const Json answer = signedListAgreement(version);
            server.route("GET", "/api/partner-agreements/" + listContractId(version), FakeResponse::json(200, answer));
            run(readPartnerAgreement(state->copies, readPartnerAgreementRecord(answer), true));
        }
    }
    // Compares the start of the key with substr instead of LIKE, so an underscore in the prefix is
    // matched literally and not as a wildcard.
    std::size_t copyRows(const std::shared_ptr<PartnerAgreementsState>& state) {
        return sqlite3Lines(*database->filePath(),
                            "select key from app_meta where substr(key, 1, " +
                                std::to_string(partnerAgreementCopyKeyPrefix(*state->copies).size()) + ") = '" +
                                partnerAgreementCopyKeyPrefix(*state->copies) + "'")
            .size();
    }
};

TEST_F(PartnerAgreementsStateTest, PagesOf100AskForMoreAndAForeignAgreementChangesNothing) {
    server.route("GET", "/api/partner-agreements", FakeResponse::json(200, listPage(1, 100)));
    auto state = screen();
    run(loadPartnerAgreements(state));
    EXPECT_EQ(state->agreements.size(), 100u);
    // A full page of 100 means there may be more, while the 40 of the next page end the list.
    EXPECT_TRUE(state->hasMore);
    EXPECT_FALSE(state->loading);
    server.route("GET", "/api/partner-agreements", FakeResponse::json(200, listPage(101, 40)));
    run(loadPartnerAgreements(state, true));
    // The offset equals the number of agreements already shown, so the second page starts right
    // after the first.
    EXPECT_EQ(server.requests().back().target,
              std::string("/api/partner-agreements?partner_id=") + kPartnerId + "&limit=100&offset=100");
    EXPECT_EQ(state->agreements.size(), 140u);
    EXPECT_FALSE(state->hasMore);

    // Two good items and one of another partner: the whole page is refused, not just the foreign
    // item, and the 140 agreements already shown stay.
    Json mixed = listPage(1, 2);
    mixed["items"].push_back(listedAgreement(3, "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e00"));
    server.route("GET", "/api/partner-agreements", FakeResponse::json(200, mixed));
    run(loadPartnerAgreements(state));
    EXPECT_EQ(state->agreements.size(), 140u);
    EXPECT_EQ(state->message, "Не удалось проверить список договоров.");

    server.route("GET", "/api/partner-agreements", FakeResponse::json(400, Json::object()));
    run(loadPartnerAgreements(state));
    EXPECT_EQ(state->agreements.size(), 140u);
    EXPECT_EQ(state->message, "Не удалось загрузить договоры.");
}

TEST_F(PartnerAgreementsStateTest, RefusedAccessDeletesTheCopiesAndAnUnreachableServerShowsThem) {
    auto state = screen();
    saveCopies(state);
    ASSERT_EQ(copyRows(state), 2u);
    server.route("GET", "/api/partner-agreements", FakeResponse::json(502, Json::object()));
    run(loadPartnerAgreements(state));
    ASSERT_EQ(state->agreements.size(), 2u);
    // The copies were saved as 1 and then 2 but appear as 2 and then 1, so the list puts the
    // highest version first.
    EXPECT_EQ(state->agreements[0].version, 2);
    EXPECT_EQ(state->agreements[1].version, 1);
    EXPECT_TRUE(state->savedCopiesShown);
    // Saved copies offer no next page, since there is no server to ask for it.
    EXPECT_FALSE(state->hasMore);
    EXPECT_EQ(state->message, "Нет связи. Доступны ранее сохранённые подписанные договоры.");

    // A 401: the session ended; the copies stay.
    server.route("GET", "/api/partner-agreements", FakeResponse::json(401, Json::object()));
    run(loadPartnerAgreements(state));
    EXPECT_EQ(copyRows(state), 2u);
    // A 403 states that this user has no right to the agreements, so both the list on screen and
    // the stored copies must go. The copies were still there after the 502 and the 401, so this
    // answer is what removes them.
    server.route("GET", "/api/partner-agreements", FakeResponse::json(403, Json::object()));
    run(loadPartnerAgreements(state));
    EXPECT_TRUE(state->agreements.empty());
    EXPECT_EQ(state->message, "Нет доступа к договорам.");
    EXPECT_EQ(copyRows(state), 0u);
}

TEST_F(PartnerAgreementsStateTest, ASignOutInFlightLeavesTheListAsItWas) {
    server.route("GET", "/api/partner-agreements", FakeResponse::json(200, listPage(1, 3)));
    auto state = screen();
    run(loadPartnerAgreements(state));
    // The delay runs on the fake clock, so the answer is still on its way when the user signs out
    // below.
    server.route("GET", "/api/partner-agreements",
                 FakeResponse::json(200, listPage(10, 5)).withDelay(std::chrono::seconds(2)));
    // A QCoro task starts running when it is called, so the request already belongs to the
    // signed-in user before the actor is cleared.
    QCoro::Task<void> load = loadPartnerAgreements(state);
    actor.clear();
    settleOnClock(clock, std::move(load));
    // Had the late answer been applied, the list would hold five agreements starting with version
    // 10.
    EXPECT_EQ(state->agreements.size(), 3u);
    EXPECT_EQ(state->agreements[0].version, 1);
}

}  // namespace
}  // namespace nurv::testing
