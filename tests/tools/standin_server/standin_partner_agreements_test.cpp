// The stand-in's partner agreement paths over HTTP: the template, a
// preparation refused without requisites and then answered once per
// operation id with a document whose digest holds, a signing address on the
// account site and a six-digit PIN, the agreement listed and read, and the
// partner's journal entry of the change with the record before it.

#include <gtest/gtest.h>

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include "support/standin_http.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

#include "standin_partner_signing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

namespace nurv::testing {
namespace {

class StandinPartnerAgreementsTest : public TempDirTest {
protected:
    // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body, so no test runs
    // against a server that did not start.
    void SetUp() override {
        TempDirTest::SetUp();
        standin = std::make_unique<StandinProcess>(tempPath("standin"));
        ASSERT_TRUE(standin->start()) << standin->failureText();
        const StandinAnswer login =
            call("POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}});
        admin = {{"Authorization", "Bearer " + login.body.value("access_token", "")}};
    }
    // The process goes before the base tear-down because it was started on a path that tempPath
    // gave out. Resetting an empty pointer does nothing, so this also holds when SetUp stopped
    // early.
    void TearDown() override {
        standin.reset();
        TempDirTest::TearDown();
    }
    // The defaults mean no JSON body and no extra headers. A GET that needs headers passes
    // std::nullopt explicitly to reach the fourth argument.
    StandinAnswer call(const std::string& method, const std::string& path, const std::optional<Json>& body = {},
                       const std::map<std::string, std::string>& extra = {}) {
        return callStandin(standin->baseUrl(), method, path, body, extra);
    }

    std::unique_ptr<StandinProcess> standin;
    std::map<std::string, std::string> admin;
    // Has to be the seeded partner that the "partner" login belongs to, since the later tests read
    // this id's settlements and dashboard with that login's token.
    const std::string partnerId = "5eed00a1-0000-4000-8000-000000000001";
};

// Takes the partner through revisions 1, 2 and 3. The first patch leaves the requisites null and
// the second fills them, so the prepare calls meet one obstacle at a time: missing requisites,
// then an outdated revision, then none.
TEST_F(StandinPartnerAgreementsTest, APreparationIsAnsweredOnceWithACheckableDocument) {
    const StandinAnswer draft = call("GET", "/api/partner-agreements/template", std::nullopt, admin);
    ASSERT_EQ(draft.status, 200);
    // The template is expected with its placeholder still unfilled, so the literal braces are
    // searched for.
    EXPECT_NE(draft.body.value("text", "").find("{{partner_share_percent}}"), std::string::npos);

    const std::string text(120, 'x');
    // Base request for the prepare calls. It is copied to `current`, where only the operation id
    // and the expected revision change between calls.
    const Json body{{"operation_id", "7d7d7d7d-0000-4000-8000-000000000001"},
                    {"partner_id", partnerId},
                    {"expected_partner_revision", 1},
                    {"text", text},
                    {"operator_name", "ООО «Велопрокат»"},
                    {"identity_checked", true},
                    {"identity_check_note", "Паспорт проверен"}};
    // The revision is also the last digit of the operation id, which gives each patch its own id.
    // That works for one-digit revisions only, as a second digit would make the id too long. A
    // patch that expects revision 1 leaves the partner at 2.
    const auto patchPartner = [&](int revision, Json requisites) {
        const Json change{{"operation_id", "7c7c7c7c-0000-4000-8000-00000000000" + std::to_string(revision)},
                          {"expected_revision", revision},
                          {"phone", "+7 900"},
                          {"contact_details", ""},
                          {"admin_comment", ""},
                          {"requisites", std::move(requisites)}};
        return call("PATCH", "/api/partner-rentals/partners/" + partnerId, change, admin).status;
    };
    // nullptr is sent as JSON null, so the partner reaches revision 2 with no requisites.
    ASSERT_EQ(patchPartner(1, nullptr), 200);
    Json current = body;
    // Names the revision the patch has just produced, so that the refusal can only come from the
    // requisites.
    current["expected_partner_revision"] = 2;
    const StandinAnswer refused = call("POST", "/api/partner-agreements/prepare", current, admin);
    ASSERT_EQ(refused.status, 409) << refused.body.dump();
    EXPECT_EQ(refused.body.at("detail").value("code", ""), "partner_requisites_required");

    ASSERT_EQ(patchPartner(2, Json{{"recipient", "ИП Кузнецов"}, {"bank_name", "Т-Банк"}}), 200);
    current["operation_id"] = "7d7d7d7d-0000-4000-8000-000000000002";
    // The requisites are there now, but the request still expects revision 2 while the second
    // patch moved the partner to 3, so the revision is what stops it.
    const StandinAnswer stale = call("POST", "/api/partner-agreements/prepare", current, admin);
    EXPECT_EQ(stale.body.at("detail").value("code", ""), "partner_revision_conflict");
    current["operation_id"] = "7d7d7d7d-0000-4000-8000-000000000003";
    current["expected_partner_revision"] = 3;
    const StandinAnswer prepared = call("POST", "/api/partner-agreements/prepare", current, admin);
    ASSERT_EQ(prepared.status, 200) << prepared.body.dump();
    const Json document = prepared.body.at("document");
    EXPECT_EQ(document.value("text", ""), text);
    // The digest is computed again from the document as received, written with sorted keys. Key
    // order is part of what is hashed, so another serialization of the same values would give a
    // different digest.
    EXPECT_EQ(prepared.body.value("document_sha256", ""),
              sha256HexOfText(canonicalJsonText(document, CanonicalJsonRules::sortedKeys)));
    // rfind from position 0 can match only at the very start, which makes this a prefix check: it
    // gives 0 on a match and npos otherwise. The token that follows is left unchecked.
    EXPECT_EQ(prepared.body.value("signing_url", "")
                  .rfind("https://account.standin.local/account/partner-agreement#token=", 0),
              0U);
    // regex_match has to cover the whole text. Leading zeros count, so "004217" passes and "4217"
    // does not, which is why the PIN is handled as text and not as a number.
    EXPECT_TRUE(std::regex_match(prepared.body.value("pin", ""), std::regex("^\\d{6}$")));
    // The identical request under the same operation id must return the identical body, PIN and
    // signing address included. A second preparation would show up as a difference here.
    EXPECT_EQ(call("POST", "/api/partner-agreements/prepare", current, admin).body, prepared.body);

    const std::string contractId = prepared.body.value("contract_id", "");
    const StandinAnswer listed =
        call("GET", "/api/partner-agreements?partner_id=" + partnerId + "&limit=100&offset=0", std::nullopt, admin);
    // One agreement after four prepare calls: the two refusals and the repeat have added none of
    // their own.
    ASSERT_EQ(listed.body.at("items").size(), 1U);
    EXPECT_EQ(listed.body.at("items").at(0).value("state", ""), "awaiting_signature");
    const StandinAnswer read = call("GET", "/api/partner-agreements/" + contractId, std::nullopt, admin);
    EXPECT_EQ(read.body.value("document_sha256", ""), prepared.body.value("document_sha256", ""));
    // The PIN comes with the answer to prepare and to its repeat. A later read leaves it out, even
    // for the administrator.
    EXPECT_FALSE(read.body.contains("pin"));

    const StandinAnswer history =
        call("GET", "/api/partner-rentals/partners/" + partnerId + "/history?limit=100&offset=0", std::nullopt, admin);
    // Entry 0 is the newest change, the step from revision 2 to 3, and not the patch with null
    // requisites that came before it.
    const Json entry = history.body.at("items").at(0);
    EXPECT_EQ(entry.value("action", ""), "partner_patch");
    EXPECT_EQ(entry.at("result").at("previous").value("revision", 0), 2);
    EXPECT_EQ(entry.at("result").value("revision", 0), 3);
    EXPECT_EQ(entry.at("result").at("requisites").value("bank_name", ""), "Т-Банк");
}

// The partner's money as the server keeps it: the seeded partner's finished
// rentals accrue its half, a withdrawal needs the signed agreement and the
// balance, a payout no more than what is outstanding.
TEST_F(StandinPartnerAgreementsTest, TheAgreementIsSignedWithItsPinAndTheBalanceHoldsPayoutsAndRequests) {
    // The partner's token is used for the partner's own reads, withdrawals and signature, and the
    // administrator's for preparing the agreement and paying out.
    const StandinAnswer partnerLogin =
        call("POST", "/api/auth/login", Json{{"login", "partner"}, {"password", "velo-partner"}});
    const std::map<std::string, std::string> partner{
        {"Authorization", "Bearer " + partnerLogin.body.value("access_token", "")}};
    EXPECT_EQ(call("GET", "/api/partner-rentals/capabilities", std::nullopt, admin)
                  .body.value("partner_agreement_version", 0),
              1);
    // Five paid day rentals of the partner's bikes, 9 000 ₽, half of it his.
    const StandinAnswer settlements =
        call("GET", "/api/partner-rentals/settlements?partner_id=" + partnerId, std::nullopt, partner);
    // Amounts travel as decimal strings with two places and are compared as text, so "9000" would
    // not match.
    EXPECT_EQ(settlements.body.value("paid_rent_net", ""), "9000.00");
    // The share is 5000 basis points: 9000.00 × 5000 / 10000 = 4500.00. Nothing is paid out yet,
    // so the outstanding sum equals the accrued one.
    EXPECT_EQ(settlements.body.value("accrued", ""), "4500.00");
    EXPECT_EQ(settlements.body.value("outstanding", ""), "4500.00");
    const StandinAnswer dashboard =
        call("GET", "/api/partner-rentals/dashboard?partner_id=" + partnerId, std::nullopt, partner);
    ASSERT_EQ(dashboard.status, 200);
    // The months (how many depends on the day the seed moves to) add up.
    double monthly = 0;
    for (const Json& month : dashboard.body.at("months")) {
        const std::string text = month.value("paid_rent_net", "0");
        double value = 0;
        // from_chars reads a decimal point whatever the locale is. On text it cannot parse it
        // leaves `value` at 0, so a malformed amount shows up as a total that is too small.
        std::from_chars(text.data(), text.data() + text.size(), value);
        monthly += value;
    }
    EXPECT_DOUBLE_EQ(monthly, 9000) << dashboard.body.dump();
    std::int64_t rentals = 0;
    for (const Json& bike : dashboard.body.at("bikes")) rentals += bike.value("completed_rentals", 0);
    EXPECT_EQ(rentals, 5);
    // The newest month asked as the period: its rentals only, the balance whole.
    const Json newest = dashboard.body.at("months").back();
    const std::string month = newest.value("month", "");
    // The form is YYYY-MM. The length is checked first because substr and stoi below throw on text
    // that is too short.
    ASSERT_EQ(month.size(), 7u);
    const int year = std::stoi(month.substr(0, 4));
    const int number = std::stoi(month.substr(5, 2));
    char next[32];
    // The period ends on the first day of the following month, and December rolls over into the
    // next year: "2026-12" gives "2027-01", "2026-05" gives "2026-06".
    std::snprintf(next, sizeof next, "%04d-%02d", number == 12 ? year + 1 : year, number == 12 ? 1 : number + 1);
    const StandinAnswer ofMonth = call("GET",
                                       "/api/partner-rentals/dashboard?partner_id=" + partnerId + "&from=" + month +
                                           "-01T00:00:00Z&to=" + next + "-01T00:00:00Z",
                                       std::nullopt, partner);
    ASSERT_EQ(ofMonth.status, 200);
    double paidInMonth = 0;
    std::int64_t rentalsInMonth = 0;
    for (const Json& bike : ofMonth.body.at("bikes")) {
        const std::string text = bike.value("paid_rent_net", "0");
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        paidInMonth += value;
        rentalsInMonth += bike.value("completed_rentals", 0);
    }
    // Both sides are rounded to whole kopecks before they are compared, because the bikes' amounts
    // were added up as doubles and may differ from the month's figure in the last bits.
    EXPECT_EQ(std::to_string(std::llround(paidInMonth * 100)),
              std::to_string(std::llround(std::stod(newest.value("paid_rent_net", "0")) * 100)))
        << ofMonth.body.dump();
    EXPECT_GT(rentalsInMonth, 0);
    // Fewer than five shows that the period was applied, since a server ignoring `from` and `to`
    // would return all the rentals. This relies on the seeded rentals being spread over more than
    // one month.
    EXPECT_LT(rentalsInMonth, 5);

    // The caller supplies the operation id, and each call below uses a new one, so no request can
    // pass for a repeat of another.
    const auto withdraw = [&](const std::string& id, const char* amount) {
        return call("POST", "/api/partner-rentals/withdrawal-requests",
                    Json{{"operation_id", id}, {"amount", amount}, {"occurred_at", "2026-12-28T10:00:00.000Z"}},
                    partner);
    };
    // 100.00 is well within the 4500.00 outstanding, so the amount cannot be the reason for this
    // refusal.
    const StandinAnswer unsigned_ = withdraw("7a7a7a7a-0000-4000-8000-000000000001", "100.00");
    EXPECT_EQ(unsigned_.status, 409);
    EXPECT_EQ(unsigned_.body.at("detail").value("code", ""), "partner_agreement_required");
    // Readiness names the blocker by the code the application turns into its phrase.
    const StandinAnswer unsignedReadiness =
        call("GET", "/api/partner-rentals/payout-readiness?partner_id=" + partnerId, std::nullopt, partner);
    // The default is the opposite of the expected value, so a missing field fails the check. The
    // check after signing uses false for the same reason.
    EXPECT_EQ(unsignedReadiness.body.value("can_request_withdrawal", true), false);
    EXPECT_EQ(unsignedReadiness.body.at("blockers"), Json::array({"partner_agreement_required"}))
        << unsignedReadiness.body.dump();

    // A wrong PIN signs nothing; the right one does.
    StandinAnswer refusedSigning;
    // The returned answer is that of the preparation, while the signing answer arrives through the
    // pointer. Seven zeros can never equal a six-digit PIN, so the refusal does not depend on
    // which PIN was drawn.
    const StandinAnswer firstPreparation =
        prepareAndSignPartnerAgreement(standin->baseUrl(), admin, partner, &refusedSigning, "0000000");
    ASSERT_EQ(firstPreparation.status, 200) << firstPreparation.body.dump();
    EXPECT_EQ(refusedSigning.status, 403);
    StandinAnswer signedAnswer;
    // The second run gets the same preparation and signs it, which shows that one wrong PIN does
    // not use the agreement up.
    const StandinAnswer prepared = prepareAndSignPartnerAgreement(standin->baseUrl(), admin, partner, &signedAnswer);
    EXPECT_EQ(prepared.body, firstPreparation.body) << "one preparation per operation id";
    const std::string contract = prepared.body.value("contract_id", "");
    const std::string pin = prepared.body.value("pin", "");
    ASSERT_EQ(signedAnswer.status, 200) << signedAnswer.body.dump();
    EXPECT_EQ(signedAnswer.body.value("state", ""), "signed");
    EXPECT_FALSE(signedAnswer.body.contains("pin"));
    const Json receipt = signedAnswer.body.at("receipt");
    EXPECT_EQ(receipt.value("method", ""), "qr_pin_explicit_confirmation");
    // Digest and version tie the receipt to the exact document that was prepared.
    EXPECT_EQ(receipt.value("document_sha256", ""), prepared.body.value("document_sha256", ""));
    EXPECT_EQ(receipt.value("version", 0), prepared.body.value("version", 0));
    // The PIN is right this time, so the answer is 409 and not the 403 of a wrong PIN: the
    // agreement's state is what refuses a second signature.
    EXPECT_EQ(call("POST", "/api/partner-agreements/" + contract + "/sign", Json{{"pin", pin}}, partner).status, 409);
    const StandinAnswer readiness =
        call("GET", "/api/partner-rentals/payout-readiness?partner_id=" + partnerId, std::nullopt, partner);
    EXPECT_EQ(readiness.body.at("agreement").value("state", ""), "signed");
    EXPECT_EQ(readiness.body.value("can_request_withdrawal", false), true);

    // 4 000 asked: 500 left that no other payout may take.
    const StandinAnswer above = withdraw("7a7a7a7a-0000-4000-8000-000000000002", "4500.01");
    // One kopeck more than the 4500.00 outstanding. With the agreement signed, only the amount is
    // left to refuse.
    EXPECT_EQ(above.body.at("detail").value("code", ""), "partner_withdrawal_unavailable") << above.body.dump();
    // The operation id given here comes back below as the payout's withdrawal_request_id, so the
    // two literals have to stay equal.
    ASSERT_EQ(withdraw("7a7a7a7a-0000-4000-8000-000000000003", "4000.00").status, 200);
    // `request` is the id of the withdrawal being paid, or null for a payout that belongs to none.
    // The three calls below differ in amount and in this link.
    const auto pay = [&](const std::string& id, const char* amount, const Json& request) {
        return call("POST", "/api/partner-rentals/partners/" + partnerId + "/payouts",
                    Json{{"operation_id", id},
                         {"point_id", "5eed0001-0000-4000-8000-000000000001"},
                         {"amount", amount},
                         {"payment_method", "card"},
                         {"occurred_at", "2026-12-28T11:00:00.000Z"},
                         {"comment", "Выплата партнёру"},
                         {"shift_id", nullptr},
                         {"withdrawal_request_id", request}},
                    admin);
    };
    EXPECT_EQ(pay("7b7b7b7b-0000-4000-8000-000000000001", "4500.01", nullptr).body.at("detail").value("code", ""),
              "partner_payout_exceeds_outstanding");
    // 600.00 fits into the outstanding 4500.00 but not into what the open request leaves free:
    // 4500.00 - 4000.00 = 500.00. The code therefore differs from the one for exceeding the whole
    // balance.
    EXPECT_EQ(pay("7b7b7b7b-0000-4000-8000-000000000002", "600.00", nullptr).body.at("detail").value("code", ""),
              "partner_payout_reserved");
    // Naming the request lets the payout use the sum reserved for it. Without the link the same
    // 4000.00 would run into the 500.00 limit.
    ASSERT_EQ(pay("7b7b7b7b-0000-4000-8000-000000000003", "4000.00", "7a7a7a7a-0000-4000-8000-000000000003").status,
              200);
    EXPECT_EQ(call("GET", "/api/partner-rentals/settlements?partner_id=" + partnerId, std::nullopt, partner)
                  .body.value("outstanding", ""),
              "500.00");

    // The journal: the five accruals and the payout, whose partner amounts
    // make the closing balance; a period holds its own events between the
    // balances before and after it.
    const auto kopecks = [](const Json& money) { return std::llround(std::stod(money.get<std::string>()) * 100); };
    const StandinAnswer journal =
        call("GET", "/api/partner-rentals/settlements?partner_id=" + partnerId, std::nullopt, partner);
    std::map<std::string, int> kinds;
    long long moved = 0;
    for (const Json& item : journal.body.at("items")) {
        ++kinds[item.value("kind", "")];
        // Summed in integer kopecks so that the total can be compared exactly. at() throws when
        // the amount is missing, where a default would quietly count as zero.
        moved += kopecks(item.at("partner_amount"));
        if (item.value("kind", "") == "payout") {
            EXPECT_EQ(item.value("partner_amount", ""), "-4000.00");
        } else {
            EXPECT_EQ(item.value("share_bps", 0), 5000) << item.dump();
        }
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"payout", 1}, {"rental_payment", 5}})) << journal.body.dump();
    // The five accruals bring 450000 kopecks and the payout takes 400000, which leaves 50000, the
    // 500.00 of the closing balance.
    EXPECT_EQ(moved, 50000);
    // With no period given the journal covers the whole history, so it opens at zero and closes at
    // the sum of its items.
    EXPECT_EQ(journal.body.value("opening_outstanding", ""), "0.00");
    EXPECT_EQ(journal.body.value("closing_outstanding", ""), "500.00");
    // The payout is dated 11:00, so a window from 10:59 to 11:01 holds it and none of the
    // accruals.
    const StandinAnswer payoutMinute = call("GET",
                                            "/api/partner-rentals/settlements?partner_id=" + partnerId +
                                                "&from=2026-12-28T10:59:00Z&to=2026-12-28T11:01:00Z",
                                            std::nullopt, partner);
    ASSERT_EQ(payoutMinute.body.at("items").size(), 1u) << payoutMinute.body.dump();
    EXPECT_EQ(payoutMinute.body.at("items")[0].value("kind", ""), "payout");
    // Only the difference of 400000 kopecks is checked, not the opening sum itself, so the check
    // holds whichever accruals fall before that minute.
    EXPECT_EQ(kopecks(payoutMinute.body.at("opening_outstanding")) - 400000,
              kopecks(payoutMinute.body.at("closing_outstanding")));
    const StandinAnswer later = call("GET",
                                     "/api/partner-rentals/settlements?partner_id=" + partnerId +
                                         "&from=2099-01-01T00:00:00Z&to=2099-02-01T00:00:00Z",
                                     std::nullopt, partner);
    // A period after the last event has no items, yet it carries the balance through: opening and
    // closing are both the current 500.00, not zero.
    EXPECT_TRUE(later.body.at("items").empty());
    EXPECT_EQ(later.body.value("opening_outstanding", ""), "500.00");
    EXPECT_EQ(later.body.value("closing_outstanding", ""), "500.00");
    // Every month says how many rentals it holds: five in all.
    std::int64_t monthRentals = 0;
    // The answer is kept in a named variable because the loop walks a reference into its body.
    const StandinAnswer months =
        call("GET", "/api/partner-rentals/dashboard?partner_id=" + partnerId, std::nullopt, partner);
    for (const Json& month : months.body.at("months")) monthRentals += month.value("completed_rentals", 0);
    EXPECT_EQ(monthRentals, 5);
}

// A partner's bike issued with its odometer reading and closed with the
// return reading: the partner's dashboard counts the distance between them.
TEST_F(StandinPartnerAgreementsTest, TheDashboardCountsTheDistanceBetweenTheReadings) {
    const std::string bike = "5eed0005-0000-4000-8000-000000000022";
    const std::string rental = "0c0c0c0c-0000-4000-8000-0000000000c1";
    const std::string item = "0c0c0c0c-0000-4000-8000-0000000000c2";
    // Rental commands are sent as a device and not as a user. The registration returns the id and
    // key that make up the headers for submit, and it names the same point as the rental.
    const StandinAnswer device =
        call("POST", "/api/sync/register-device",
             Json{{"installation_id", "install-partner-bikes"}, {"point_id", "5eed0001-0000-4000-8000-000000000002"}},
             admin);
    const std::map<std::string, std::string> desk{{"X-Device-Id", device.body.value("device_id", "")},
                                                  {"X-Device-Key", device.body.value("api_key", "")}};
    int sent = 0;
    // The kind and id are written into the payload before the hash is taken, because the hash
    // covers them, and the same id serves as the operation id. The counter is appended as one
    // digit, which keeps the ids well-formed for up to nine commands.
    const auto submit = [&](const std::string& kind, Json payload) {
        payload["kind"] = kind;
        payload["id"] = "0d0d0d0d-0000-4000-8000-00000000000" + std::to_string(++sent);
        const Json command{{"event_id", "0e0e0e0e-0000-4000-8000-00000000000" + std::to_string(sent)},
                           {"operation_id", payload.at("id")},
                           {"kind", kind},
                           {"operation", "create"},
                           {"payload", payload},
                           {"payload_hash", canonicalJsonSha256(payload)},
                           {"revision", 1}};
        const StandinAnswer answer =
            call("POST", "/api/operations/v1/commands/submit", Json{{"commands", {command}}}, desk);
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        const Json results = answer.body.value("results", Json::array());
        // An answer without results becomes an empty object. The outcome then reads as "" and the
        // caller's ASSERT prints what came back.
        return results.empty() ? Json::object() : results.at(0);
    };
    const Json items = Json::array({{{"item_id", item}, {"bike_id", bike}, {"price", 300}}});
    const Json issued = submit("rental_create", {{"rental_id", rental},
                                                 {"point_id", "5eed0001-0000-4000-8000-000000000002"},
                                                 {"client_id", "5eed0004-0000-4000-8000-000000000001"},
                                                 {"start_time", "2026-06-01T10:00:00Z"},
                                                 {"planned_end_time", "2026-06-02T10:00:00Z"},
                                                 {"total_amount", 300},
                                                 {"paid_amount", 300},
                                                 {"payment_status", "paid"},
                                                 {"occurred_at", "2026-06-01T10:00:00Z"},
                                                 {"items", items},
                                                 {"odometer_readings", {{{"item_id", item}, {"start_km", "120"}}}}});
    ASSERT_EQ(issued.value("outcome", ""), "applied") << issued.dump();
    // Closing has to name the revision that issuing produced, so it uses the one returned, or 1 if
    // there was none. The final reading is written with a decimal comma, "135,5", and has to be
    // understood as 135.5.
    const Json closed = submit(
        "rental_close", {{"rental_id", rental},
                         {"point_id", "5eed0001-0000-4000-8000-000000000002"},
                         {"expected_revision", issued.value("rental_revision", 1)},
                         {"total_amount", 300},
                         {"paid_amount", 300},
                         {"payment_status", "paid"},
                         {"occurred_at", "2026-06-02T10:00:00Z"},
                         {"items", items},
                         {"odometer_readings", {{{"item_id", item}, {"start_km", "120"}, {"end_km", "135,5"}}}}});
    ASSERT_EQ(closed.value("outcome", ""), "applied") << closed.dump();
    const StandinAnswer partnerLogin =
        call("POST", "/api/auth/login", Json{{"login", "partner"}, {"password", "velo-partner"}});
    const std::map<std::string, std::string> partner{
        {"Authorization", "Bearer " + partnerLogin.body.value("access_token", "")}};
    const StandinAnswer dashboard =
        call("GET", "/api/partner-rentals/dashboard?partner_id=" + partnerId, std::nullopt, partner);
    ASSERT_EQ(dashboard.status, 200);
    // -1 stands for a bike that is not listed or has no distance, which keeps both apart from a
    // real distance of 0.
    double distance = -1;
    for (const Json& entry : dashboard.body.at("bikes")) {
        if (entry.value("id", "") == bike) distance = entry.value("distance_km", -1.0);
    }
    // 135.5 - 120 = 15.5. Losing the part after the comma would give 15.
    EXPECT_DOUBLE_EQ(distance, 15.5) << dashboard.body.dump();
}

}  // namespace
}  // namespace nurv::testing
