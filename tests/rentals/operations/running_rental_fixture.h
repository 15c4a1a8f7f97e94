/*
 * Seeds one rental on top of RentalSeedTest, builds matching inputs for the update and close
 * operations, runs them to the end and reads the stored rows back. The inputs repeat the ids,
 * prices and revision of the seeded rows, so a test changes just the field it is about. A refusal
 * travels as a StateError, which the refusal helpers turn into text. Afterwards the expect helpers
 * compare the database with the seeded state, so their numbers must follow any change to the
 * seeds.
 */
#pragma once
// A running rental in the seeded database for the change and close tests:
// two items of 600 ₽ on bikes A and B (rented), bike C available, 1200 ₽
// paid in cash with one income row, from 10:00 to 11:00 UTC, at revision 5;
// plus a contract rule lookup that asks a signature for every category.

#include "rentals/operations/close/build_rental_close_operation.h"
#include "rentals/operations/update/build_rental_update_operation.h"

#include <functional>
#include <string>

#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {

inline const char* const kRunningCashRow = "ca5ca5ca-0000-4000-8000-000000000011";
inline const char* const kOtherRental = "d1d1d1d1-0000-4000-8000-000000000002";
inline const char* const kNewItem = "11111111-0000-4000-8000-000000000003";

class RunningRentalTest : public RentalSeedTest {
protected:
    // The base set-up comes first, because the seeds below write on top of what it prepares. Both
    // bikes are marked rented separately, since seedItem does not touch the bike.
    void SetUp() override {
        RentalSeedTest::SetUp();
        seedBikeRented(kSeedBikeA);
        seedBikeRented(kSeedBikeB);
        seedRunningRental();
    }

    // A paid of 0 gives a null payment method, the status unpaid and no income row. Any positive
    // sum is seeded as paid, so a part payment such as 500 needs its own payment_status in extra.
    // SetUp has already called this once with the defaults.
    void seedRunningRental(const Json& extra = Json::object(), double paid = 1200) {
        Json rental = Json::object({{"id", kSeedRental},
                                    {"point_id", kSeedPoint},
                                    {"client_id", kSeedClient},
                                    {"status", "active"},
                                    {"start_time", "2026-01-01T10:00:00.000Z"},
                                    {"planned_end_time", "2026-01-01T11:00:00.000Z"},
                                    {"tariff_type", "hourly"},
                                    {"total_amount", 1200.0},
                                    {"paid_amount", paid},
                                    {"payment_method", paid > 0 ? Json("cash") : Json()},
                                    {"payment_status", paid > 0 ? "paid" : "unpaid"},
                                    {"comment", "Старый"},
                                    {"deposit_status", "none"},
                                    {"deposit_amount", 0.0},
                                    {"revision", 5}});
        // Copied last, so a key in extra replaces the default as a whole; nested objects are not
        // merged. A revision given here changes the payload alone, as the row itself is still
        // written at 5.
        for (const auto& entry : extra.items()) rental[entry.key()] = entry.value();
        seedRow("rentals", kSeedRental, rental, 5);
        seedItem(kSeedItemA, kSeedBikeA, 600, "active");
        seedItem(kSeedItemB, kSeedBikeB, 600, "active");
        // Keeps the cash rows equal to paid_amount: one row for the full sum, or none.
        if (paid > 0) seedIncome(kRunningCashRow, paid);
    }
    // Items start at revision 2, the number expectNothingButTheIntent uses to see whether an item
    // was rewritten. extra replaces keys as in seedRunningRental.
    void seedItem(const std::string& id, const std::string& bike, double price, const std::string& status,
                  const std::string& rental = kSeedRental, const Json& extra = Json::object()) {
        Json item = Json::object({{"id", id},
                                  {"rental_id", rental},
                                  {"bike_id", bike},
                                  {"price", price},
                                  {"status", status},
                                  {"revision", 2}});
        for (const auto& entry : extra.items()) item[entry.key()] = entry.value();
        seedRow("rental_items", id, item, 2);
    }
    // The row is tied to kSeedRental, so it cannot stand for a payment of the other rental. Each
    // extra row also raises the cash count that expectNothingButTheIntent expects to be 1.
    void seedIncome(const std::string& id, double amount, const std::string& method = "cash") {
        seedRow("cash_operations", id,
                Json::object({{"id", id},
                              {"type", "income"},
                              {"amount", amount},
                              {"payment_method", method},
                              {"entity_type", "rental"},
                              {"entity_id", kSeedRental}}));
    }
    // Another running rental that carries the bike.
    void seedOtherRentalOn(const std::string& bike) {
        // A minimal rental with no client, times or amounts. Its item is also at revision 2, so it
        // does not disturb the item check in expectNothingButTheIntent.
        seedRow("rentals", kOtherRental,
                Json::object({{"id", kOtherRental}, {"point_id", kSeedPoint}, {"status", "active"}, {"revision", 1}}));
        seedItem("11111111-0000-4000-8000-0000000000f1", bike, 100, "active", kOtherRental);
    }

    // A valid change as it stands: revision 5 matches the seeded row and 10:30 falls halfway
    // through the rental. login points at a member of the fixture, so the inputs must not outlive
    // the test.
    RentalUpdateInputs updateInputs() {
        RentalUpdateInputs in;
        in.login = &admin;
        in.administrator = true;
        in.employee = employee;
        in.point = point;
        in.rentalId = kSeedRental;
        in.expectedRevision = 5;
        in.occurredAt = *Instant::parseIso8601("2026-01-01T10:30:00Z");
        // The two lines repeat the seeded items, 600 + 600 = 1200, so the price does not change
        // until a test edits them.
        in.items = {RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(600), std::nullopt, std::nullopt,
                                        std::nullopt},
                    RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), std::nullopt, std::nullopt,
                                        std::nullopt}};
        return in;
    }
    // Like updateInputs, but at 11:00, exactly the planned end, so the rental is neither early nor
    // late by default.
    RentalCloseInputs closeInputs() {
        RentalCloseInputs in;
        in.login = &admin;
        in.administrator = true;
        in.employee = employee;
        in.point = point;
        in.rentalId = kSeedRental;
        in.expectedRevision = 5;
        in.occurredAt = *Instant::parseIso8601("2026-01-01T11:00:00Z");
        in.items = {RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(600), std::nullopt, std::nullopt,
                                        std::nullopt},
                    RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), std::nullopt, std::nullopt,
                                        std::nullopt}};
        return in;
    }

    // Runs the asynchronous operation to its end and returns its string result. A refusal leaves
    // as an exception, so use updateRefusal where one is expected.
    std::string update(RentalUpdateInputs in) {
        return runTask(buildRentalUpdateOperation(store.get(), std::move(in)));
    }
    std::string close(RentalCloseInputs in) { return runTask(buildRentalCloseOperation(store.get(), std::move(in))); }
    // The refusal text of a run, "none" when it passed.
    template <typename Run>
    std::string refusalOf(Run run) {
        // Only StateError counts as a refusal. Any other exception passes through and fails the
        // test instead of looking like a refusal text.
        try {
            run();
        } catch (const StateError& error) {
            return error.what();
        }
        return "none";
    }
    // The lambda moves the inputs out, so it can run once; refusalOf calls it exactly once.
    std::string updateRefusal(RentalUpdateInputs in) {
        return refusalOf([&] { update(std::move(in)); });
    }
    std::string closeRefusal(RentalCloseInputs in) {
        return refusalOf([&] { close(std::move(in)); });
    }
    // Queries the database file directly instead of asking the store. path goes after '$.', so a
    // dotted path reaches a nested value.
    std::string field(const std::string& type, const std::string& id, const std::string& path) {
        return sqlite3Output(file(), "SELECT json_extract(payload_json, '$." + path +
                                         "') FROM next_entity_cache WHERE entity_type = '" + type +
                                         "' AND entity_id = '" + id + "'");
    }
    // Reads the revision column of the row, not the revision inside the payload, which field would
    // return.
    std::string revisionOf(const std::string& type, const std::string& id) {
        return sqlite3Output(file(), "SELECT revision FROM next_entity_cache WHERE entity_type = '" + type +
                                         "' AND entity_id = '" + id + "'");
    }
    // Nothing of a refused change remains: the rental is at 5, no operation,
    // no event, no intent.
    void expectUnchanged() {
        // 5 is the revision that seedRunningRental writes. Items and cash rows are not looked at
        // here.
        EXPECT_EQ(revisionOf("rentals", kSeedRental), "5");
        EXPECT_EQ(count("entity_type='business_operations'"), "0");
        EXPECT_EQ(outboxCount(), "0");
        EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "0");
    }

    // A change waiting for a signature: only its intent was written.
    void expectNothingButTheIntent() {
        // The single cash row is the seeded income, so this holds for a rental seeded as paid and
        // with no further income added.
        EXPECT_EQ(revisionOf("rentals", kSeedRental), "5");
        EXPECT_EQ(count("entity_type='rental_items' AND revision <> 2"), "0");
        EXPECT_EQ(count("entity_type IN ('business_operations', 'client_debts')"), "0");
        EXPECT_EQ(count("entity_type='cash_operations'"), "1");
        EXPECT_EQ(outboxCount(), "0");
        EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "1");
    }

    // The category argument is ignored and a rule is returned for any name, with its other fields
    // left at their defaults.
    ContractRuleLookup signatureEverywhere = [](const std::string&) -> std::optional<ContractCategoryRule> {
        ContractCategoryRule rule;
        rule.requires_signature = true;
        return rule;
    };
};

}  // namespace nurv::testing
