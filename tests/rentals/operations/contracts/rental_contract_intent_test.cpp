/*
 * Takes contract intents through their stored life in a real database: an upsert makes the row,
 * offers from the server move it from state to state, and a signed offer is finally attached to
 * the operation's payload. Server answers are built as JSON, go through parseRentalContractOffer
 * and reach the row through the store, which applies the rules on versions, receipts and owners.
 * Some tests change rows by SQL to set up a state directly, or read the raw text with sqlite3 to
 * see what really lies on disk. The tests at the end need no database and cover the total amount
 * and the words for states.
 */
#include "rentals/operations/contracts/rental_contract_intent.h"

#include "core/base/errors.h"
#include "core/platform/memory_data_protector.h"
#include "rentals/operations/contracts/rental_contract_intent_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "operations_fixture.h"

namespace nurv {
namespace {

using testing::sqlite3Output;

// The letter r is no hex digit, so this is not a UUID; the calls tested here take the rental id as
// plain text.
const char* const kRentalContractIntentRental = "rrrrrrrr-0000-4000-8000-000000000001";
const char* const kRentalContractIntentDigest = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// Another price changes the payload's text and with it the terms: createPayload(600) against a
// stored 500 stands for a different contract. The kind and the rental id in it must agree with the
// arguments of the upsert.
Json createPayload(double price = 500) {
    return Json::object({{"id", "op-1"},
                         {"kind", "rental_create"},
                         {"rental_id", kRentalContractIntentRental},
                         {"client_id", "client-1"},
                         {"occurred_at", "2026-01-01T10:00:00.000Z"},
                         {"items", Json::array({Json::object({{"item_id", "i1"}, {"price", price}})})}});
}

// The receipt repeats the answer's contract, rental, version and digest, since one that does not
// match is refused. Tests that need a bad receipt build a good one and change a single field.
Json offerAnswer(int version, const std::string& state, bool withReceipt = false) {
    Json answer = Json::object({{"contract_id", "contract-1"},
                                {"rental_id", kRentalContractIntentRental},
                                {"state", state},
                                {"document_sha256", kRentalContractIntentDigest},
                                {"version", version},
                                {"document", Json::object({{"text", "Договор"}})}});
    if (withReceipt) {
        answer["receipt"] = Json::object({{"id", "receipt-1"},
                                          {"contract_id", "contract-1"},
                                          {"rental_id", kRentalContractIntentRental},
                                          {"version", version},
                                          {"document_sha256", kRentalContractIntentDigest},
                                          {"accepted_at", "2026-01-01T10:05:00Z"}});
    }
    return answer;
}

// The log collects the lines the store writes, so a test can check that a skipped row was
// reported.
class RentalContractIntentTest : public testing::OperationsDatabaseTest {
protected:
    void SetUp() override {
        OperationsDatabaseTest::SetUp();
        protector = std::make_shared<MemoryDataProtector>();
        intents = std::make_unique<RentalContractIntentStore>(*database, DpapiProtector(protector), clock,
                                                              [this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        // The store was built on the database, so it goes before the base class tears that down.
        intents.reset();
        OperationsDatabaseTest::TearDown();
    }
    // Actor and rental are fixed here; a test that needs others calls upsertRentalContractIntent
    // itself, also inside a transaction.
    RentalContractIntent upsert(const std::string& intentId, const Json& payload, const Json& projection,
                                const std::string& kind = "rental_create") {
        return db().transaction([&] {
            return upsertRentalContractIntent(db(), "actor-1", intentId, kind, payload, projection,
                                              kRentalContractIntentRental, clock.now());
        });
    }
    // Returns "none" when the action succeeds, which one test also uses to show that an offer is
    // accepted.
    std::string refusal(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }

    std::shared_ptr<MemoryDataProtector> protector;
    std::unique_ptr<RentalContractIntentStore> intents;
    std::vector<std::string> log;
};

TEST_F(RentalContractIntentTest, UpsertingTwiceKeepsOneRowAndItsDigestIsOfTheStoredText) {
    const RentalContractIntent first = upsert("intent-1", createPayload(), Json::object({{"auto_show_qr", true}}));
    // A new intent id with the same terms does not make a second row: the live intent comes back
    // under its old id. The caller therefore has to go on with the returned id, not with the one
    // it passed.
    const RentalContractIntent second = upsert("intent-2", createPayload(), Json::object({{"auto_show_qr", true}}));
    EXPECT_EQ(first.intent_id, "intent-1");
    EXPECT_EQ(second.intent_id, "intent-1");
    EXPECT_EQ(first.state, "awaiting_contract_online");
    // Closed before the file is read from outside, so that the check sees what was written to
    // disk.
    db().close();
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "1");
    const std::string stored = sqlite3Output(file(), "SELECT payload_json FROM next_rental_contract_intents");
    // Position 1 is just after the opening brace. createPayload begins with "id", while
    // "client_id" is the first key in the alphabet, so it can stand there only if the keys were
    // sorted.
    EXPECT_EQ(stored.find("\"client_id\""), 1U) << "keys are sorted";
    const std::string digest = sqlite3Output(file(), "SELECT payload_sha256 FROM next_rental_contract_intents");
    // Computes the hash outside the program from the stored text. tr removes the line end that
    // sqlite3 prints after the value, which would change the hash, and cut keeps the 64 hex digits
    // without the name column of sha256sum.
    const std::string command = "sqlite3 '" + file().string() +
                                "' \"SELECT payload_json FROM next_rental_contract_intents\" | tr -d '\\n' | "
                                "sha256sum | cut -c1-64";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[80] = {};
    const std::size_t read = std::fread(buffer, 1, 64, pipe);
    ::pclose(pipe);
    EXPECT_EQ(digest, std::string(buffer, read));
    EXPECT_EQ(sqlite3Output(file(), "SELECT occurred_at FROM next_rental_contract_intents"),
              "2026-01-01T10:00:00.000Z");
}

TEST_F(RentalContractIntentTest, ALiveIntentOnOtherTermsIsRefusedUntilItIsQueued) {
    upsert("intent-1", createPayload(), Json::object());
    const std::string other =
        "По этой операции уже сохранён договор на других условиях. Открой «Прокат → Незавершённые договоры»: "
        "продолжи его или отмени.";
    // Only the price differs, 600 against the stored 500.
    EXPECT_EQ(refusal([&] { upsert("intent-2", createPayload(600), Json::object()); }), other);
    // The payload is the same and the projection differs, so both are part of the terms.
    EXPECT_EQ(refusal([&] { upsert("intent-2", createPayload(), Json::object({{"x", 1}})); }), other);
    // A queued intent no longer blocks the operation: the terms refused above are now accepted and
    // make a row of their own.
    db().execute("UPDATE next_rental_contract_intents SET state = 'queued'");
    EXPECT_EQ(upsert("intent-2", createPayload(600), Json::object()).intent_id, "intent-2");
}

TEST_F(RentalContractIntentTest, MismatchedArgumentsAreRefused) {
    const std::string mismatch = "Не совпали данные заявки на договор.";
    // The payload's own kind is still rental_create, so the argument contradicts it.
    EXPECT_EQ(refusal([&] { upsert("i", createPayload(), Json::object(), "rental_update"); }), mismatch);
    EXPECT_EQ(refusal([&] { upsert("i", createPayload(), Json::object(), "rental_extend"); }), mismatch);
    Json otherRental = createPayload();
    otherRental["rental_id"] = "other";
    EXPECT_EQ(refusal([&] { upsert("i", otherRental, Json::object()); }), mismatch);
    // Calls the function directly because the helper always passes actor-1. An actor of blanks
    // alone counts as missing.
    EXPECT_EQ(refusal([&] {
                  db().transaction([&] {
                      upsertRentalContractIntent(db(), "  ", "i", "rental_create", createPayload(), Json::object(),
                                                 kRentalContractIntentRental, clock.now());
                  });
              }),
              mismatch);
}

TEST_F(RentalContractIntentTest, OfferValidation) {
    const auto offerRefusal = [&](const Json& answer) { return refusal([&] { parseRentalContractOffer(answer); }); };
    // Versions start at 1, so 0 makes the whole offer invalid.
    EXPECT_EQ(offerRefusal(offerAnswer(0, "awaiting_signature")), "Некорректное предложение договора");
    Json upper = offerAnswer(1, "awaiting_signature");
    // Still 64 hex digits, but in capitals: only the lower-case form is accepted, so equal digests
    // are also equal as text.
    upper["document_sha256"] = std::string(64, 'A');
    EXPECT_EQ(offerRefusal(upper), "Некорректное предложение договора");
    // The parser refuses a state it does not know. This is stricter than
    // rentalContractStateOfWord, which turns "anything" into awaitingSignature.
    EXPECT_EQ(offerRefusal(offerAnswer(1, "pending")), "Некорректное предложение договора");
    EXPECT_EQ(offerRefusal(offerAnswer(1, "signed")), "Не совпала квитанция подписания договора");
    // The offer is at version 2 and its receipt at version 1: a signature under an earlier text
    // must not count for the present one.
    Json otherVersion = offerAnswer(2, "signed", true);
    otherVersion["receipt"]["version"] = 1;
    EXPECT_EQ(offerRefusal(otherVersion), "Не совпала квитанция подписания договора");
    Json missing = offerAnswer(1, "signed", true);
    missing.erase("contract_id");
    EXPECT_EQ(offerRefusal(missing), "Отсутствует поле contract_id");
    EXPECT_EQ(offerRefusal(offerAnswer(1, "signed", true)), "none");
    const Json summary = contractSummaryOfOffer(parseRentalContractOffer(offerAnswer(3, "applied", true)));
    // The comparison fixes the order of the keys too, and it is not alphabetical as in the stored
    // payload.
    EXPECT_EQ(summary.dump(), R"({"id":"contract-1","version":3,"document_sha256":")" +
                                  std::string(kRentalContractIntentDigest) + R"(","receipt_id":"receipt-1"})");
    // An expired offer without a receipt parses well; it is the summary that demands a signature.
    EXPECT_EQ(refusal([&] { contractSummaryOfOffer(parseRentalContractOffer(offerAnswer(3, "expired"))); }),
              "Договор ещё не подписан клиентом.");
}

TEST_F(RentalContractIntentTest, StoringOffersFollowsTheVersionRules) {
    upsert("intent-1", createPayload(), Json::object());
    // Version 3 with a receipt is the base for the steps below; each is judged against this stored
    // offer.
    intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(3, "signed", true)));
    EXPECT_EQ(refusal([&] {
                  intents->storeContractOffer("intent-1", "actor-1",
                                              parseRentalContractOffer(offerAnswer(2, "awaiting_signature")));
              }),
              "Сервер вернул устаревшую версию договора");
    // The version is the same, 3, but the receipt is gone. Accepting this would turn a signed
    // contract back into an unsigned one.
    EXPECT_EQ(refusal([&] {
                  intents->storeContractOffer("intent-1", "actor-1",
                                              parseRentalContractOffer(offerAnswer(3, "awaiting_signature")));
              }),
              "Подписанная версия договора не может потерять квитанцию.");
    // Both refusals left the stored row as it was.
    EXPECT_EQ(intents->loadContractIntent("intent-1", "actor-1").state, "signed");
    // A cancellation of the same version is accepted without a receipt, unlike the
    // awaiting_signature answer above.
    const RentalContractIntent cancelled =
        intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(3, "cancelled")));
    EXPECT_EQ(cancelled.state, "cancelled");
    // Version 4 would be new enough, so the version is not the obstacle; the message is about
    // whose intent it is.
    EXPECT_EQ(refusal([&] {
                  intents->storeContractOffer("intent-1", "actor-2",
                                              parseRentalContractOffer(offerAnswer(4, "awaiting_signature")));
              }),
              "Договор относится к другой заявке.");
}

TEST_F(RentalContractIntentTest, CancelledIntentsWithAPromotionWaitForTheRelease) {
    // The projection names a promotion reservation. Cancelling a rental_create has to wait until
    // that is released, so the intent stops in cancelled_release_pending and does not close at
    // once.
    upsert("intent-1", createPayload(), Json::object({{"promotion", Json::object({{"reservation_id", "r"}})}}));
    EXPECT_EQ(
        intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(1, "cancelled"))).state,
        "cancelled_release_pending");
    // The same reservation under rental_update does not hold the intent back: it goes straight to
    // cancelled.
    Json update = createPayload();
    update["kind"] = "rental_update";
    upsert("intent-2", update, Json::object({{"promotion", Json::object({{"reservation_id", "r"}})}}), "rental_update");
    EXPECT_EQ(
        intents->storeContractOffer("intent-2", "actor-1", parseRentalContractOffer(offerAnswer(1, "cancelled"))).state,
        "cancelled");
}

TEST_F(RentalContractIntentTest, TheSigningCodeIsKeptProtectedAndDroppedOnceSigned) {
    upsert("intent-1", createPayload(), Json::object());
    Json answer = offerAnswer(1, "awaiting_signature");
    answer["pin"] = "4821";
    answer["signing_url"] = "https://sign.example.invalid/s/token-secret";
    intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(answer));
    // The second answer has the same version but no code and no link. The store carries over those
    // it already has; otherwise a plain refresh would lose them.
    const RentalContractIntent refreshed = intents->storeContractOffer(
        "intent-1", "actor-1", parseRentalContractOffer(offerAnswer(1, "awaiting_signature")));
    EXPECT_EQ(refreshed.offer->raw["pin"], "4821");
    EXPECT_EQ(intents->loadContractIntent("intent-1", "actor-1").offer->raw["signing_url"],
              "https://sign.example.invalid/s/token-secret");
    db().close();
    const std::string stored = sqlite3Output(file(), "SELECT offer_json FROM next_rental_contract_intents");
    // The calls above returned both values readable, yet neither may appear in the stored text:
    // they are protected on writing and opened on reading. The "dpapi:v1:" mark shows that
    // protected values are there and were not just dropped.
    EXPECT_EQ(stored.find("4821"), std::string::npos);
    EXPECT_EQ(stored.find("token-secret"), std::string::npos);
    EXPECT_NE(stored.find("dpapi:v1:"), std::string::npos);
    EXPECT_EQ(std::stoi(sqlite3Output(file(),
                                      "SELECT COUNT(*) FROM next_rental_contract_intents WHERE offer_json "
                                      "LIKE '%4821%'")),
              0);

    // After signing, the code and the link are no longer carried over. The check is for the key
    // names, so even a protected value left behind would fail it.
    intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(1, "signed", true)));
    const std::string signedText = sqlite3Output(file(), "SELECT offer_json FROM next_rental_contract_intents");
    EXPECT_EQ(signedText.find("\"pin\""), std::string::npos);
    EXPECT_EQ(signedText.find("signing_url"), std::string::npos);
}

TEST_F(RentalContractIntentTest, ListingSkipsAnUnreadableRowAndFindsTheLatestSignedIntent) {
    upsert("intent-1", createPayload(), Json::object());
    Json second = createPayload();
    second["rental_id"] = "rrrrrrrr-0000-4000-8000-000000000002";
    second["occurred_at"] = "2026-01-02T10:00:00.000Z";
    // The helper always passes the first rental, so the second one needs a direct call.
    db().transaction([&] {
        upsertRentalContractIntent(db(), "actor-1", "intent-2", "rental_create", second, Json::object(),
                                   "rrrrrrrr-0000-4000-8000-000000000002", clock.now());
    });
    Json signed2 = offerAnswer(1, "signed", true);
    signed2["rental_id"] = "rrrrrrrr-0000-4000-8000-000000000002";
    // The receipt names the rental as well and has to follow the change, or the offer would not
    // parse.
    signed2["receipt"]["rental_id"] = "rrrrrrrr-0000-4000-8000-000000000002";
    intents->storeContractOffer("intent-2", "actor-1", parseRentalContractOffer(signed2));
    intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(1, "signed", true)));
    // Intent-1 was signed last and intent-2 is still found, so the order of signing does not
    // decide; intent-2 has the later occurred_at, 2 January against 1 January. The blanks around
    // the client id are ignored.
    EXPECT_EQ(intents->findSignedRentalCreateIntentForClient("actor-1", " client-1 ")->intent_id, "intent-2");
    // A client id of blanks finds nothing; it does not act as a search without a client.
    EXPECT_FALSE(intents->findSignedRentalCreateIntentForClient("actor-1", "  ").has_value());
    EXPECT_FALSE(intents->findSignedRentalCreateIntentForClient("actor-2", "client-1").has_value());

    // Puts a version 0 into the row, which the offer parser refuses, so the row can no longer be
    // read as an intent.
    db().execute("UPDATE next_rental_contract_intents SET offer_json = '{\"version\":0}' WHERE intent_id = ?",
                 {"intent-2"});
    // Listing leaves the broken row out and logs one line that names it, so a single bad row does
    // not hide the others. Loading the same row by its id throws instead.
    const std::vector<RentalContractIntent> listed = intents->listOpenContractIntents("actor-1");
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0].intent_id, "intent-1");
    ASSERT_EQ(log.size(), 1U);
    EXPECT_NE(log[0].find("intent-2"), std::string::npos);
    EXPECT_THROW(intents->loadContractIntent("intent-2", "actor-1"), FormatError);
    EXPECT_EQ(refusal([&] { intents->loadContractIntent("missing", "actor-1"); }),
              "Заявка недоступна этому сотруднику.");
}

TEST_F(RentalContractIntentTest, AttachingASignedContractChecksTheStoredIntent) {
    upsert("intent-1", createPayload(), Json::object());
    const RentalContractIntent signedIntent =
        intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(2, "signed", true)));
    Json payload = createPayload();
    // The payload is changed in place: it gains the contract version and the summary with the
    // receipt's id. This happens only after the stored intent has been found to match it.
    db().transaction([&] { attachSignedContractToPayload(*store, db(), signedIntent, payload); });
    EXPECT_EQ(payload["partner_rental_contract"], "partner_rentals.v1");
    EXPECT_EQ(payload["rental_contract"]["receipt_id"], "receipt-1");

    const std::string changed = "Условия или подпись договора изменились. Обнови предложение.";
    // 501 against the signed 500: the client agreed to other terms, so the contract must not be
    // attached to this payload.
    Json repriced = createPayload(501);
    EXPECT_EQ(refusal([&] {
                  db().transaction([&] { attachSignedContractToPayload(*store, db(), signedIntent, repriced); });
              }),
              changed);
    // The payload fits again and only the current user differs, so this refusal is about the
    // owner.
    actorId = "actor-2";
    Json same = createPayload();
    EXPECT_EQ(
        refusal([&] { db().transaction([&] { attachSignedContractToPayload(*store, db(), signedIntent, same); }); }),
        "Сохранённая заявка договора недоступна.");
}

TEST_F(RentalContractIntentTest, ReissueBodiesRepeatUntilANewerVersionArrives) {
    upsert("intent-1", createPayload(), Json::object());
    const RentalContractIntent intent =
        intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(1, "expired")));
    const Json first = intents->reissueRequestBody(intent);
    EXPECT_EQ(first["expected_version"], 1);
    // Until a newer version arrives the whole body is repeated, operation_id included, so that a
    // request repeated after a lost answer is still the same operation.
    EXPECT_EQ(intents->reissueRequestBody(intent), first);
    // Version 2 ends that reissue and the next body gets a new operation_id. The intent passed
    // below still holds version 1, so the stored row decides, not the caller's copy.
    intents->storeContractOffer("intent-1", "actor-1", parseRentalContractOffer(offerAnswer(2, "awaiting_signature")));
    EXPECT_NE(intents->reissueRequestBody(intent)["operation_id"], first["operation_id"]);
}

TEST(ContractIntentTotalTest, Table) {
    RentalContractIntent intent;
    // A total given as text is read as well: 1500.5 is 150050 kopecks.
    intent.payload = Json::parse(R"({"total_amount":"1500.5"})");
    EXPECT_EQ(contractIntentTotalAmount(intent), Money::fromKopecks(150050));
    // Without a total the prices are added up, numbers and texts alike: 100 + 250.5 = 350.5, which
    // is 35050 kopecks.
    intent.payload = Json::parse(R"({"items":[{"price":100},{"price":"250.5"}]})");
    EXPECT_EQ(contractIntentTotalAmount(intent), Money::fromKopecks(35050));
    // One unreadable price leaves no amount at all; a sum of 100 would look like a real total.
    intent.payload = Json::parse(R"({"items":[{"price":100},{"price":"x"}]})");
    EXPECT_EQ(contractIntentTotalAmount(intent), std::nullopt);
    // An empty list gives no amount, which is different from an amount of zero.
    intent.payload = Json::parse(R"({"items":[]})");
    EXPECT_EQ(contractIntentTotalAmount(intent), std::nullopt);
}

TEST(ContractStateTest, Words) {
    // "cancelled" shares the state superseded, so the exact word cannot be recovered from the
    // state alone.
    EXPECT_EQ(rentalContractStateOfWord("cancelled"), RentalContractState::superseded);
    EXPECT_EQ(rentalContractStateOfWord("anything"), RentalContractState::awaitingSignature);
    EXPECT_EQ(rentalContractStateWord(RentalContractState::awaitingSignature), "awaiting_signature");
    // The enumerator ends in an underscore because signed is a C++ keyword; the word itself has
    // none.
    EXPECT_EQ(rentalContractStateWord(RentalContractState::signed_), "signed");
}

}  // namespace
}  // namespace nurv
