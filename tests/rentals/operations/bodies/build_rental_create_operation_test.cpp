// Rental creation on a seeded database: one rental per rental id however
// often it is sent, every refusal leaves no row behind, a contract rule
// stores only the intent, and items are priced against the stored registry.

#include "rentals/operations/bodies/build_rental_create_operation.h"

#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/changes/actions/rental_item_row_pieces.h"
#include "rentals/operations/bodies/rental_operation_idempotency.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/store/odometer_readings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedRental;

// 650 is the price that the "price off the tariff" case puts on an item. 600 is what the registry
// gives, the same as the 60000 kopecks in the pricing snapshots.
const std::string kPriceRefusal =
    std::string(
        "Стоимость позиции (650 ₽) не совпадает с тарифом "
        "категории ") +
    "(600 ₽). Прокат не сохранён: обнови тарифы и проверь стоимость.";

// Runs the creation against the fixture's seeded store and turns refusals into text. The bike rows
// start at revision 3, which the checks below use as the mark of an untouched bike.
class RentalCreateTest : public testing::RentalSeedTest {
protected:
    std::string create(const RentalCreateInputs& in) {
        return testing::runTask(buildRentalCreateOperation(store.get(), in));
    }
    // Covers both error types a creation is refused with here. A contract intent is thrown as a
    // RentalOperationResult, which is not caught, so tests that expect one call create()
    // themselves.
    std::string refusal(const RentalCreateInputs& in) {
        try {
            create(in);
        } catch (const StateError& error) {
            return error.what();
        } catch (const FormatError& error) {
            return error.what();
        }
        return "none";
    }
    // Nothing of a refused creation is left.
    void expectNothingWritten() {
        // Each kind of row is counted by itself, so a failure names the part that was left over.
        EXPECT_EQ(count("entity_type='rentals'"), "0");
        EXPECT_EQ(count("entity_type='rental_items'"), "0");
        EXPECT_EQ(count("entity_type='cash_operations'"), "0");
        EXPECT_EQ(count("entity_type='business_operations'"), "0");
        // Giving out a bike raises its revision from 3 to 4, so a revision other than 3 would
        // betray a bike that was changed before the refusal.
        EXPECT_EQ(count("entity_type='bikes' AND revision <> 3"), "0");
        EXPECT_EQ(outboxCount(), "0");
    }
};

// The second send differs only in its time, as a retry made five minutes later would, and has to
// find the stored rental instead of making another.
TEST_F(RentalCreateTest, SentTwiceStoresOneRentalAndOneEvent) {
    RentalCreateInputs in = createInputs();
    // Two items at 600 make 1200, so this one payment covers the rental in full and its status
    // becomes paid.
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(1200), "card", "Rental", ""}};
    in.deposit = RentalDepositInput{Money::fromRoubles(500), "cash"};
    const std::string first = create(in);
    // The time is not part of what identifies the action, as the last test in this file shows, so
    // moving it must not turn the retry into a conflict.
    in.occurredAt = *Instant::parseIso8601("2026-01-01T10:05:00Z");
    const std::string second = create(in);
    EXPECT_EQ(first, second);
    // The operation id depends on the rental id alone. Neither time nor prices enter it, which is
    // why a retry arrives at the same id without having to remember it.
    EXPECT_EQ(first, uuidFromSha256(std::string("rental-create:") + kSeedRental));
    EXPECT_EQ(count("entity_type='rentals'"), "1");
    EXPECT_EQ(outboxCount(), "1");
    EXPECT_EQ(count("entity_type='business_operations'"), "1");
    // The deposit is a cash row of its own type, apart from the income of 1200. Both rows keep the
    // date of the first send.
    EXPECT_EQ(
        testing::sqlite3Output(file(),
                               "SELECT json_extract(payload_json,'$.type'), json_extract(payload_json,'$.amount'), "
                               "json_extract(payload_json,'$.date') FROM next_entity_cache WHERE "
                               "entity_type='cash_operations' ORDER BY 1"),
        "income|1200.0|2026-01-01\nrental_deposit_receive|500.0|2026-01-01");
    const Json rental = payloadOf("rentals", kSeedRental);
    EXPECT_EQ(rental["deposit_status"], "held");
    EXPECT_EQ(rental["tariff_type"], "hourly");
    EXPECT_EQ(rental["payment_status"], "paid");
    // The bike's row changes along with the rental: the status becomes rented and the revision
    // goes up by one, from 3 to 4.
    const Json bike = payloadOf("bikes", kSeedBikeA);
    EXPECT_EQ(bike["status"], "rented");
    EXPECT_EQ(bike["revision"], 4);
    // Each item carries the snapshot it was priced from.
    EXPECT_EQ(testing::sqlite3Output(file(),
                                     "SELECT json_extract(payload_json,'$.pricing_snapshot.tariff_id'), "
                                     "json_extract(payload_json,'$.pricing_snapshot.gross_amount_kopecks') "
                                     "FROM next_entity_cache WHERE entity_type='rental_items' ORDER BY 1"),
              "ct_adult_hourly|60000\nct_adult_hourly|60000");
    // The same id with another price is another action.
    in.items[0].price = Money::fromRoubles(700);
    // 700 is off the tariff as well, but the refusal names the used id. The comparison with the
    // stored action therefore comes before the price check.
    EXPECT_EQ(refusal(in), "This rental business operation id is already used by another action.");
}

// An item of a partner's bike keeps the terms it was issued under and its
// start reading; the company's own bike has no terms. The close asks the
// return reading of exactly such items.
TEST_F(RentalCreateTest, AnItemKeepsItsPartnersTermsAndItsStartReading) {
    // The partner's fields are added to the stored card of the first bike only, so the second item
    // shows what happens without a partner.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.partner_id', 'p-1', '$.partner_name', "
        "'ООО Велопарк', '$.partner_share_bps', 4000, '$.partner_terms_version', 2) WHERE entity_id = ?",
        {std::string(kSeedBikeA)});
    RentalPaymentSummary paid;
    paid.payment_status = "paid";
    const std::string at = "2026-01-01T10:00:00.000Z";
    // The item rows have to be written before the readings are handled, since the start reading
    // ends up in the item's own row. One transaction holds both steps.
    db().transaction([&] {
        for (const auto& [item, bike] :
             {std::pair{testing::kSeedItemA, kSeedBikeA}, std::pair{testing::kSeedItemB, kSeedBikeB}}) {
            writeActiveRentalItem(store->entityCache(), db(),
                                  Json{{"item_id", item}, {"bike_id", bike}, {"price", 600}}, kSeedRental, paid, at,
                                  testing::kSeedPoint);
        }
        // Besides checking, this call stores the reading: the item written above had none and
        // carries one afterwards. The text "120" comes back as "120.00", with two decimals.
        validateOdometerReadings(
            db(),
            Json{{"rental_id", kSeedRental},
                 {"odometer_readings", Json::array({Json{{"item_id", testing::kSeedItemA}, {"start_km", "120"}}})}});
    });
    const Json partner = payloadOf("rental_items", testing::kSeedItemA);
    EXPECT_EQ(partner.value("odometer_start_km", Json()), "120.00");
    // The terms are copied from the bike's card into the item, so the item can be read without
    // going back to a card that may have changed since.
    EXPECT_EQ(partner.value("partner_terms", Json()), Json::object({{"partner_id", "p-1"},
                                                                    {"partner_name", "ООО Велопарк"},
                                                                    {"partner_share_bps", 4000},
                                                                    {"partner_terms_version", 2}}));
    // For a bike without a partner the key is left out altogether, not stored as null.
    EXPECT_FALSE(payloadOf("rental_items", testing::kSeedItemB).contains("partner_terms"));
    const std::vector<CachedEntityRecord> items = {
        *store->entityCache().findCachedEntityById("rental_items", testing::kSeedItemA),
        *store->entityCache().findCachedEntityById("rental_items", testing::kSeedItemB)};
    // Both items go in and only the one with partner terms comes out, together with its stored
    // start reading, against which a return reading can be set.
    const Json asked = buildOdometerReadingRequests(items, {});
    // ASSERT and not EXPECT, because the lines below index the first entry and must not run on an
    // empty list.
    ASSERT_EQ(asked.size(), 1u) << asked.dump();
    EXPECT_EQ(asked[0].value("item_id", Json()), testing::kSeedItemA);
    EXPECT_EQ(asked[0].value("start_km", Json()), "120.00");
}

TEST_F(RentalCreateTest, ACardDepositHoldsTheDepositWithoutACashRow) {
    RentalCreateInputs in = createInputs();
    in.deposit = RentalDepositInput{Money::fromRoubles(500), "card"};
    create(in);
    const Json rental = payloadOf("rentals", kSeedRental);
    EXPECT_EQ(rental["deposit_status"], "held");
    EXPECT_EQ(rental["deposit_method"], "card");
    // The rental holds the deposit just as with cash, but no cash row is written for it. In the
    // first test the same 500 paid in cash gives a rental_deposit_receive row.
    EXPECT_EQ(count("entity_type='cash_operations'"), "0");
}

TEST_F(RentalCreateTest, RefusalsLeaveNoRow) {
    // A change receives the fixture as well as the inputs, because some refusals come from the
    // request (a stale revision, a wrong price) and others from what is stored (a rented bike, no
    // registry).
    const struct {
        const char* name;
        std::function<void(testing::RentalSeedTest&, RentalCreateInputs&)> change;
        std::string refusal;
    } cases[] = {
        {"stale bike revision", [](auto&, RentalCreateInputs& in) { in.items[1].bike_revision = 2; },
         std::string("Bike ") + kSeedBikeB + " revision changed before rental creation: expected 2, actual 3."},
        {"rented bike", [](testing::RentalSeedTest& t, RentalCreateInputs&) { t.seedBikeRented(kSeedBikeB); },
         std::string("Bike ") + kSeedBikeB + " is not available for rental."},
        {"empty tariff type", [](auto&, RentalCreateInputs& in) { in.tariffType = "  "; }, "Выберите тариф проката."},
        {"end before start", [](auto&, RentalCreateInputs& in) { in.plannedEnd = in.start; },
         "Плановое окончание проката должно быть позже его начала."},
        {"price off the tariff", [](auto&, RentalCreateInputs& in) { in.items[0].price = Money::fromRoubles(650); },
         kPriceRefusal},
        {"no registry stored", [](testing::RentalSeedTest& t, RentalCreateInputs&) { t.dropRegistry(); },
         "Сначала синхронизируй категории и тарифы."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes its inputs anew, so an altered price or revision does not carry over
        // into the next one.
        RentalCreateInputs in = createInputs();
        c.change(*this, in);
        EXPECT_EQ(refusal(in), c.refusal);
        // This has to run before the bike and the registry are put back, since seeding again would
        // hide a bike row changed by the refused creation.
        expectNothingWritten();
        // The rented bike and the dropped registry are changes to the database and would outlast
        // their case. Both are restored after every case, whether it touched them or not, so the
        // cases can stand in any order.
        seedBike(kSeedBikeB, "available");
        storeRegistry(kInventoryCategoryRegistryKeyV2);
    }
}

// A creation refused for what a person sees changed meanwhile (the bike given
// out, its card changed, not yet synchronized) reads in the words that say
// what to do on the screen that shows it, never as the program's fault.
TEST_F(RentalCreateTest, ARefusalOfAChangedBikeIsShownInWordsThatSayWhatToDo) {
    // A revision that is too old and one that is absent are told apart: 2 against the stored 3
    // means the card changed elsewhere, while no revision means the bike never came from the
    // server.
    const struct {
        const char* name;
        std::function<void(testing::RentalSeedTest&, RentalCreateInputs&)> change;
        std::string shown;
    } cases[] = {
        {"rented bike", [](testing::RentalSeedTest& t, RentalCreateInputs&) { t.seedBikeRented(kSeedBikeB); },
         "Выбранный велосипед уже недоступен для выдачи: его выдали или сняли с проката. Нажмите «Синх» и выберите "
         "другой велосипед."},
        {"stale bike revision", [](auto&, RentalCreateInputs& in) { in.items[1].bike_revision = 2; },
         "Карточка выбранного велосипеда уже изменилась на другом устройстве. Данные не сохранены: нажмите «Синх», "
         "снова выберите инвентарь и повторите действие."},
        {"bike not synchronized", [](auto&, RentalCreateInputs& in) { in.items[1].bike_revision.reset(); },
         "Для выбранного велосипеда нет актуальной серверной ревизии. Нажмите «Синх», снова выберите инвентарь и "
         "повторите действие."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RentalCreateInputs in = createInputs();
        c.change(*this, in);
        std::vector<std::string> log;
        try {
            create(in);
            // A creation that is not refused throws nothing and would otherwise pass unnoticed
            // here.
            ADD_FAILURE() << "created";
        } catch (const StateError& error) {
            // The person sees only the worded text. The error's own text goes to the callback, one
            // line made of the action name, a space and the original message.
            EXPECT_EQ(personRefusalShown(error, "rental:create", [&log](const std::string& l) { log.push_back(l); }),
                      c.shown);
            // Stops the test here if the log is empty, as the next line reads its first entry.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], std::string("rental:create ") + error.what());
        }
        expectNothingWritten();
        // Only the bike needs restoring, since no case here touches the registry.
        seedBike(kSeedBikeB, "available");
    }
}

TEST_F(RentalCreateTest, OnlyTheCompatibilityCopyOfTheRegistryStillPrices) {
    // The registry is first removed and then stored under the compatibility key alone, so prices
    // can come from nowhere else. If that copy were not read, the creation would be refused as it
    // is with no registry at all.
    dropRegistry();
    storeRegistry(kInventoryCategoryRegistryKeyV1Compat);
    create(createInputs());
    // Both items must carry the revision of that copy, 7, in their snapshots.
    EXPECT_EQ(
        count("entity_type='rental_items' AND json_extract(payload_json,'$.pricing_snapshot.registry_revision')=7"),
        "2");
}

TEST_F(RentalCreateTest, ASignatureRuleStoresOnlyTheContractIntent) {
    // An empty answer means the category has no rule. Only "adult" asks for a signature.
    const ContractRuleLookup rules = [](const std::string& category) -> std::optional<ContractCategoryRule> {
        if (category != "adult") return std::nullopt;
        ContractCategoryRule rule;
        rule.requires_signature = true;
        rule.auto_show_qr = true;
        return rule;
    };
    RentalCreateInputs in = createInputs();
    // The inputs hold a pointer to the lookup, so it is a named local that outlives the create()
    // calls below. A temporary would leave the pointer dangling.
    in.contractRules = &rules;
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(1200), "cash", "Rental", ""}};
    // The intent arrives as a thrown result and not as a return value, so a normal return from
    // create() is the failure here.
    try {
        create(in);
        FAIL() << "no contract intent was handed back";
    } catch (const RentalOperationResult& result) {
        EXPECT_EQ(result.intent().kind, "rental_create");
        EXPECT_EQ(result.intent().rental_id, kSeedRental);
        EXPECT_STREQ(result.what(), "Заявка сохранена локально. До подписи договора прокат и оплата не оформлены.");
    }
    // The 1200 given in cash must not be booked either: until the contract is signed there is no
    // rental, no payment and no event to send.
    expectNothingWritten();
    // The intent lies in a table of its own, which is why the counts over the entity cache above
    // stay at zero while this row exists.
    EXPECT_EQ(testing::sqlite3Output(file(), "SELECT kind, rental_id FROM next_rental_contract_intents"),
              std::string("rental_create|") + kSeedRental);
    // Without an actor no contract can be prepared.
    actorId.reset();
    // The rule still asks for a signature, but this time an ordinary error comes out and no intent
    // is handed back, so refusal() can read it.
    EXPECT_EQ(refusal(in), "Для оформления договора нужен действующий сотрудник.");
}

// Two sends count as the same action when these texts are equal. What may differ between retries
// has to be left out, and what remains must always be written in the same form.
TEST(RentalOperationIdentityTest, KeepsOnlyWhatARetryMayNotChange) {
    // The payload mixes what is kept with what is not: a time, readings, a promotion, a bike
    // revision, a snapshot, an unknown key, and the number 7 where an item object belongs.
    const Json payload = Json::parse(R"({"id":"op","kind":"rental_create","occurred_at":"t","comment":null,
        "odometer_readings":[1],"promotion":{"a":1},"total_amount":1500,
        "items":[{"item_id":"i","bike_id":"b","price":1500,"bike_revision":3,"pricing_snapshot":null},7],
        "cash_entries":[{"id":"c","amount":5,"extra":1}]})");
    // The keys come out in a fixed order, with the comment after the total although the payload
    // has it before. Missing cash fields are filled with null, so leaving one out equals sending
    // null. The item that is not an object is dropped, and so are the bike revision and the
    // snapshot, which a retry may bring in a newer state.
    EXPECT_EQ(rentalOperationIdentity(payload).dump(),
              R"({"kind":"rental_create","total_amount":1500,"comment":null,)"
              R"("items":[{"item_id":"i","bike_id":"b","price":1500}],)"
              R"("cash_entries":[{"id":"c","amount":5,"payment_method":null,"category":null,"comment":null,)"
              R"("entity_type":null,"entity_id":null}]})");
}

}  // namespace
}  // namespace nurv
