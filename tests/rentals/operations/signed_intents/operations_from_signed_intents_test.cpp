// Changes that waited for a signed contract, recorded from the stored
// intent: the context checks before anything is read, the rebuilt update
// and close staged with the contract reference and the intent queued, a
// second run that adds nothing, and the decoding of stored entries.

#include "rentals/operations/signed_intents/operations_from_signed_intents.h"
#include "core/base/errors.h"
#include "core/platform/memory_data_protector.h"
#include "rentals/operations/contracts/rental_contract_intent_store.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/signed_intents/signed_intent_entries.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedItemA;
using testing::kSeedRental;
using testing::sqlite3Output;

// Used for both the document and its receipt in signedIntentOf, so that the two agree on which
// text was accepted.
const char* const kOperationsFromSignedIntentsDigest =
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// Adds a contract intent store to the running rental fixture, on the same database and clock. A
// test first lets an operation stop for a signature, stores a signed offer on the intent it left,
// and then replays that intent.
class OperationsFromSignedIntentsTest : public testing::RunningRentalTest {
protected:
    void SetUp() override {
        RunningRentalTest::SetUp();
        // The base set-up has to run first, because the database dereferenced here is created by
        // it.
        intents = std::make_unique<RentalContractIntentStore>(
            *database, DpapiProtector(std::make_shared<MemoryDataProtector>()), clock);
    }
    void TearDown() override {
        // Released before the base tears down the database this store was given.
        intents.reset();
        RunningRentalTest::TearDown();
    }

    // The intent a change needing a signature leaves, with the client's
    // signature stored on it.
    template <typename Run>
    RentalContractIntent signedIntentOf(Run run, const std::string& state = "signed") {
        std::string intentId;
        // An operation that needs a signature does not return normally: it throws a result that
        // carries the stored intent, and the id is taken from there.
        try {
            run();
        } catch (const RentalOperationResult& result) {
            intentId = result.intent().intent_id;
        }
        // An empty id means the operation went through without asking for a signature. A fatal
        // assertion cannot be used here, since GoogleTest allows those only in functions returning
        // void.
        EXPECT_FALSE(intentId.empty());
        // The receipt repeats the contract, rental, version and digest of the offer around it, so
        // both describe one signed document. Its accepted_at is the time the update test later
        // finds as signed_at on the rental.
        Json answer = Json::object({{"contract_id", "contract-1"},
                                    {"rental_id", kSeedRental},
                                    {"state", state},
                                    {"document_sha256", kOperationsFromSignedIntentsDigest},
                                    {"version", 1},
                                    {"document", Json::object({{"text", "Договор"}})},
                                    {"receipt", Json::object({{"id", "receipt-1"},
                                                              {"contract_id", "contract-1"},
                                                              {"rental_id", kSeedRental},
                                                              {"version", 1},
                                                              {"document_sha256", kOperationsFromSignedIntentsDigest},
                                                              {"accepted_at", "2026-01-01T10:40:00Z"}})}});
        intents->storeContractOffer(intentId, "actor-1", parseRentalContractOffer(answer));
        // Read back from the store, so the tests replay what was saved and decoded and not the
        // object that was thrown.
        return intents->loadContractIntent(intentId, "actor-1");
    }
    // An update that changes a price, adds a card payment of 100 and, under rules that ask for a
    // signature everywhere, has to wait for the client. The comment of blanks is there to show
    // that it ends up empty on the rental.
    RentalUpdateInputs pricedUpdate() {
        RentalUpdateInputs in = updateInputs();
        in.contractRules = &signatureEverywhere;
        in.items[0].price = Money::fromRoubles(700);
        in.comment = "  ";
        in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(100), "card", "", ""}};
        return in;
    }
    // Runs the intent against the fixture's present actor, employee and point, so a test can alter
    // one of them between calls. No shift is passed by default, which matches intents made without
    // one.
    std::string replay(const RentalContractIntent& intent,
                       const std::optional<EmployeeShiftRecord>& shift = std::nullopt) {
        return testing::runTask(buildOperationFromSignedIntent(store.get(), &admin, employee, intent, point, shift));
    }
    // Selects without a condition, so it gives a plain state only while the table holds a single
    // intent.
    std::string intentState() { return sqlite3Output(file(), "SELECT state FROM next_rental_contract_intents"); }

    std::unique_ptr<RentalContractIntentStore> intents;
};

TEST_F(OperationsFromSignedIntentsTest, ASignedUpdateIsStagedOnceAndQueuesItsIntent) {
    const RentalContractIntent intent = signedIntentOf([&] { update(pricedUpdate()); });
    const std::string operationId = replay(intent);
    // The operation takes its id from the stored payload and not from a fresh one, which is what
    // lets a second run recognise its own work.
    EXPECT_EQ(operationId, intent.payload.at("id"));
    EXPECT_EQ(intentState(), "queued");
    EXPECT_EQ(outboxCount(), "1");
    EXPECT_EQ(field("rental_items", kSeedItemA, "price"), "700.0");
    EXPECT_EQ(field("rentals", kSeedRental, "rental_contract.state"), "signed");
    EXPECT_EQ(field("rentals", kSeedRental, "rental_contract.signed_at"), "2026-01-01T10:40:00Z");
    EXPECT_TRUE(field("rentals", kSeedRental, "comment").empty());
    const Json staged = payloadOf("business_operations", operationId);
    EXPECT_EQ(staged.at("partner_rental_contract"), "partner_rentals.v1");
    EXPECT_EQ(staged.at("rental_contract").at("id"), "contract-1");
    EXPECT_EQ(staged.at("paid_amount"), 1300.0);

    // The same intent object is replayed although its stored row is already queued. The call must
    // answer with the same id, add no second event and leave the rental's revision where the first
    // run put it.
    EXPECT_EQ(replay(intent), operationId);
    EXPECT_EQ(outboxCount(), "1");
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
}

TEST_F(OperationsFromSignedIntentsTest, ASignedCloseIsStagedAndAnAppliedOfferCountsAsSigned) {
    const RentalContractIntent intent = signedIntentOf(
        [&] {
            RentalCloseInputs in = closeInputs();
            in.contractRules = &signatureEverywhere;
            // With this line at 650, the expected total of 1250 leaves 600 for the rest of the
            // rental. An old price kept for this item would show up in that sum.
            in.items[1].price = Money::fromRoubles(650);
            in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(50), "cash", "", ""}};
            close(in);
        },
        "applied");
    const std::string operationId = replay(intent);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1250.0");
    EXPECT_EQ(intentState(), "queued");
    // The draft above has an empty category, while the stored cash row must carry "Rental". The
    // row is found by its amount, so 50 must not occur in another cash operation of this test.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.category') FROM next_entity_cache WHERE "
                            "entity_type = 'cash_operations' AND json_extract(payload_json, '$.amount') = 50"),
              "Rental");
    EXPECT_EQ(replay(intent), operationId);
    EXPECT_EQ(outboxCount(), "1");
}

// Each attempt changes one thing and expects the refusal for it. The intent is copied anew before
// most changes, so an earlier change cannot be the cause of a later refusal.
TEST_F(OperationsFromSignedIntentsTest, AChangedContextOrAnUnsignedIntentIsRefusedWithNothingWritten) {
    const RentalContractIntent intent = signedIntentOf([&] { update(pricedUpdate()); });
    const std::string unavailable = "Подписанная заявка недоступна в текущем контексте.";
    // The intent was made without a shift, so an open shift at replay counts as a changed context
    // just as a missing one would.
    EmployeeShiftRecord shift;
    shift.local_shift_id = "5f5f5f5f-0000-4000-8000-000000000001";
    EXPECT_EQ(refusalOf([&] { replay(intent, shift); }), unavailable);
    RentalContractIntent other = intent;
    other.kind = "rental_admin_correction";
    EXPECT_EQ(refusalOf([&] { replay(other); }), unavailable);
    other = intent;
    // The offer is held by value inside the intent, so this leaves the signed original untouched.
    other.offer->state = "awaiting_signature";
    EXPECT_EQ(refusalOf([&] { replay(other); }), unavailable);
    other = intent;
    other.payload["point_id"] = "a0a0a0a0-0000-4000-8000-000000000002";
    EXPECT_EQ(refusalOf([&] { replay(other); }), unavailable);
    // Here the intent is unchanged and the person at work is another. The actor is put back
    // afterwards, because otherwise the payload case below would be refused for the actor and
    // would not reach the rebuild.
    actorId = "actor-2";
    EXPECT_EQ(refusalOf([&] { replay(intent); }), unavailable);
    actorId = "actor-1";
    // A payload changed after signing is caught by the rebuild.
    other = intent;
    // Context, kind and signature all still fit, so only rebuilding the operation can notice that
    // 800 is not the 700 that was signed. That is why the message differs from the ones above.
    other.payload["items"][0]["price"] = 800.0;
    EXPECT_EQ(refusalOf([&] { replay(other); }), "Условия подписанной заявки изменились.");
    expectNothingButTheIntent();
    // Refusals must not use up the intent: it stays signed and can still be replayed in the right
    // context.
    EXPECT_EQ(intentState(), "signed");
}

TEST_F(OperationsFromSignedIntentsTest, ACreationIntentChecksItsShiftAndActor) {
    RentalContractIntent intent;
    intent.kind = "rental_create";
    intent.actor_id = "actor-1";
    intent.rental_id = kSeedRental;
    intent.offer = RentalContractOffer{};
    intent.offer->state = "signed";
    // The payload holds just the fields the context checks compare and no rental lines, so this
    // intent can serve only for refusals that come before the rental is rebuilt.
    intent.payload = Json::object({{"point_id", testing::kSeedPoint},
                                   {"employee_id", testing::kSeedEmployee},
                                   {"shift_id", "5f5f5f5f-0000-4000-8000-000000000001"}});
    // Captures the intent by reference, so the change of actor further down is seen by the next
    // call.
    const auto create = [&](const std::optional<EmployeeShiftRecord>& shift) {
        return refusalOf([&] {
            testing::runTask(createRentalFromSignedIntent(store.get(), &admin, true, employee, intent, point, shift));
        });
    };
    EXPECT_EQ(create(std::nullopt), "Контекст сотрудника, точки или смены изменился.");
    // The shift is still missing at this point, yet the message is now about the actor. This fixes
    // the order of the checks: ownership of the intent is settled before its shift is compared.
    intent.actor_id = "actor-2";
    EXPECT_EQ(create(std::nullopt), "Подписанная заявка этого сотрудника не найдена.");
}

// A booking's activation and an administrator's correction that waited for
// a signature are refused before anything is read from their payload when
// the intent is not theirs, not signed, not this actor's, or its booking,
// point, employee or shift changed.
TEST_F(OperationsFromSignedIntentsTest, ABookingActivationAndACorrectionCheckTheirIntentFirst) {
    // Makes an intent that passes the context checks for either kind, so each case below breaks a
    // single condition. The null shift_id agrees with the std::nullopt shift handed to both
    // operations.
    const auto signedIntent = [](const char* kind) {
        RentalContractIntent intent;
        intent.kind = kind;
        intent.actor_id = "actor-1";
        intent.rental_id = kSeedRental;
        intent.offer = RentalContractOffer{};
        intent.offer->state = "signed";
        intent.payload = Json::object({{"booking_id", "booking-1"},
                                       {"point_id", testing::kSeedPoint},
                                       {"employee_id", testing::kSeedEmployee},
                                       {"shift_id", nullptr}});
        return intent;
    };
    BookingRecord booking;
    booking.local_booking_id = "booking-1";
    const auto activate = [&](const RentalContractIntent& intent, const BookingRecord& which) {
        return refusalOf([&] {
            testing::runTask(
                activateBookingFromSignedIntent(store.get(), &admin, which, employee, intent, point, std::nullopt));
        });
    };
    const auto correct = [&](const RentalContractIntent& intent) {
        return refusalOf([&] {
            testing::runTask(correctRentalFromSignedIntent(store.get(), &admin, employee, intent, point, std::nullopt));
        });
    };
    // Kept as named strings because the cases below hold bare pointers into them; they must live
    // until the loop is done.
    const std::string bookingUnavailable = "Подписанная заявка брони недоступна.";
    const std::string bookingChanged = "Контекст выдачи брони изменился.";
    const std::string correctionUnavailable = "Подписанная корректировка недоступна в текущем контексте.";
    // One change to the intent and the refusal it must cause in each operation. An activation
    // tells an unusable intent apart from a changed context, while a correction answers both with
    // the same text.
    struct Case {
        const char* what;
        std::function<void(RentalContractIntent&)> change;
        const char* activation;
        const char* correction;
    };
    const Case cases[] = {
        {"another kind", [](RentalContractIntent& i) { i.kind = "rental_update"; }, bookingUnavailable.c_str(),
         correctionUnavailable.c_str()},
        {"not signed", [](RentalContractIntent& i) { i.offer->state = "awaiting_signature"; },
         bookingUnavailable.c_str(), correctionUnavailable.c_str()},
        {"no offer", [](RentalContractIntent& i) { i.offer.reset(); }, bookingUnavailable.c_str(),
         correctionUnavailable.c_str()},
        {"another actor", [](RentalContractIntent& i) { i.actor_id = "actor-2"; }, bookingUnavailable.c_str(),
         correctionUnavailable.c_str()},
        {"another point",
         [](RentalContractIntent& i) { i.payload["point_id"] = "a0a0a0a0-0000-4000-8000-000000000002"; },
         bookingChanged.c_str(), correctionUnavailable.c_str()},
        {"a shift since",
         [](RentalContractIntent& i) { i.payload["shift_id"] = "5f5f5f5f-0000-4000-8000-000000000001"; },
         bookingChanged.c_str(), correctionUnavailable.c_str()},
    };
    for (const Case& c : cases) {
        // A fresh intent for every case and operation, so changes do not pile up.
        RentalContractIntent booked = signedIntent("booking_activate");
        c.change(booked);
        EXPECT_EQ(activate(booked, booking), c.activation) << c.what;
        RentalContractIntent corrected = signedIntent("rental_admin_correction");
        c.change(corrected);
        EXPECT_EQ(correct(corrected), c.correction) << c.what;
    }
    // The reverse of the cases above: the intent is intact and still names "booking-1", but the
    // booking being handed out is another one.
    BookingRecord another;
    another.local_booking_id = "booking-2";
    EXPECT_EQ(activate(signedIntent("booking_activate"), another), bookingChanged);
    // Asked once at the end, this covers every refusal above: none of them may have written
    // anything.
    expectUnchanged();
}

TEST(SignedIntentEntriesTest, EntriesDecodeWithTheirDefaults) {
    // The amount is a text with a decimal comma, which must be read as 12.5. No category is given,
    // so the second argument of cashEntryFromPayload decides it, and an empty default stays empty.
    const Json entry = Json::object({{"id", "c-1"}, {"amount", "12,5"}, {"payment_method", "cash"}});
    EXPECT_EQ(cashEntryFromPayload(entry, "Rental").category, "Rental");
    EXPECT_EQ(cashEntryFromPayload(entry, "").category, "");
    EXPECT_EQ(cashEntryFromPayload(entry, "").amount.roubles(), 12.5);
    EXPECT_THROW(cashEntryFromPayload(Json::array(), ""), FormatError);
    const RentalItemPriceLine line =
        itemPriceLineFromPayload(Json::object({{"item_id", "i"}, {"bike_id", "b"}, {"price", 5}}));
    // A missing revision stays absent and does not become 0, so it cannot be mistaken for a real
    // revision.
    EXPECT_FALSE(line.bike_revision.has_value());
    EXPECT_THROW(itemPriceLineFromPayload(Json::object({{"bike_revision", "3"}})), FormatError);
    // A missing key reads as the text "null", not as an empty string, so callers cannot detect
    // absence by testing for emptiness.
    EXPECT_EQ(payloadText(Json::object(), "x"), "null");
    // The same unreadable time is an error for the strict reader and an empty optional for the
    // lenient one. The choice of reader decides whether a bad time stops the replay.
    EXPECT_THROW(payloadStrictTime(Json::object({{"t", "yesterday"}}), "t"), FormatError);
    EXPECT_FALSE(payloadTimeOrNone(Json::object({{"t", "yesterday"}}), "t").has_value());
    // The third argument makes the list optional: with it a missing list is read as empty, without
    // it a missing list is an error.
    EXPECT_EQ(payloadList(Json::object(), "cash_entries", true), Json::array());
    EXPECT_THROW(payloadList(Json::object(), "items"), FormatError);
}

// A revision beyond the whole number range is refused like a text, not cast.
TEST(SignedIntentEntriesTest, RevisionsBeyondTheIntegerRangeAreRefused) {
    // A fraction is cut off towards zero, not rounded: 7.9 gives 7. The next line takes the lowest
    // 64-bit value, written as a subtraction because its positive part does not fit a signed
    // literal.
    EXPECT_EQ(payloadInteger(Json::object({{"r", 7.9}}), "r"), 7);
    EXPECT_EQ(payloadInteger(Json::object({{"r", -9223372036854775807LL - 1}}), "r"), INT64_MIN);
    // 9223372036854775808.0 is 2^63, one above the largest signed value. That largest value has no
    // exact double and rounds up to 2^63, so a bound that lets equality through would accept it.
    // Converting such a double to an integer is undefined in C++, and the unsigned maximum would
    // turn into -1.
    for (const Json& value : {Json(1e300), Json(-1e300), Json(9223372036854775808.0),
                              Json(std::numeric_limits<double>::quiet_NaN()), Json(18446744073709551615ULL)}) {
        SCOPED_TRACE(value.dump());
        EXPECT_THROW(payloadInteger(Json::object({{"r", value}}), "r"), FormatError);
    }
}

}  // namespace
}  // namespace nurv
