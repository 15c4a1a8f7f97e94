/*
 * Sends entity writes through the store of the fixture database and compares what the projection
 * hook leaves in the daily rows, the stored contributions and the projection state. makeBaseline()
 * comes before the changes under test, apart from the one test that shows what happens without it,
 * because changes are projected only on top of a baseline. Daily rows are looked up by
 * "date|point", with nothing after the bar when no point is known. Payload amounts are in major
 * units and the facts in minor ones, so an amount of 10 is expected as 1000.
 */
#include "analytics/projection/incremental_projection.h"
#include "core/base/errors.h"
#include "core/database/analytics_fact_keys.h"

#include <gtest/gtest.h>

#include <set>

#include "projection_fixture.h"

namespace nurv {
namespace {

using Facts = std::map<std::string, std::int64_t>;

class IncrementalProjectionTest : public testing::ProjectionDatabaseTest {
protected:
    // A completed, paid rental of 10 whose day comes from its end time. Tests that need another
    // price, tariff or payment method pass it in `extra`.
    Json rental(const std::string& end, Json extra = Json::object()) {
        Json payload = {
            {"actual_end_time", end}, {"payment_status", "paid"}, {"total_amount", 10}, {"status", "completed"}};
        // Assigned after the defaults, so a key in `extra` replaces one of the same name:
        // {"total_amount", 6} turns the 10 into 6, and the other defaults stay.
        for (auto& [key, value] : extra.items()) payload[key] = value;
        return payload;
    }
    // Contributions carry the singular source type: rows written as "rentals" are counted here
    // under "rental". Passing the entity type instead would count other rows than intended.
    std::int64_t contributionCount(const std::string& sourceType) {
        return db()
            .queryValue("SELECT COUNT(*) FROM next_analytics_contributions WHERE source_type = ?", {sourceType})
            .get<std::int64_t>();
    }
};

// makeBaseline() is left out on purpose: the write must only leave the reason in the state and
// store no contributions.
TEST_F(IncrementalProjectionTest, WithoutBaselineEveryChangeAsksForARebuild) {
    write("rentals", "r1", rental("2026-03-02T12:00:00"));
    EXPECT_EQ(state()["dirty_reason"], "baseline_required");
    EXPECT_EQ(contributionCount("rental"), 0);
}

TEST_F(IncrementalProjectionTest, RentalMovesBetweenDatesAndStaysCurrent) {
    makeBaseline();
    // A second rental on the same day keeps the 2026-03-02 row alive once r1 moves away, so the
    // test can tell a day that was recomputed from one that was dropped.
    write("rentals", "other", rental("2026-03-02T15:00:00"));
    write("rentals", "r1", rental("2026-03-02T12:00:00"));
    EXPECT_EQ(state()["dirty"], 0);
    // Equal generations show that the projection has caught up with the cache, which a clear dirty
    // flag alone would not.
    EXPECT_EQ(state()["projected_generation"], state()["source_generation"]);
    EXPECT_EQ(dailyRows()["2026-03-02|"].at("rental_count"), 2);
    // The same id with a new end date: the old day must lose the rental as the new one gains it.
    // The old day goes from two rentals to one, and its revenue to 10 * 100 = 1000.
    write("rentals", "r1", rental("2026-03-05T12:00:00"));
    const auto rows = dailyRows();
    EXPECT_EQ(rows.at("2026-03-02|").at("rental_count"), 1);
    EXPECT_EQ(rows.at("2026-03-02|").at("rental_revenue_minor"), 1000);
    EXPECT_EQ(rows.at("2026-03-05|").at("rental_count"), 1);
    EXPECT_EQ(state()["dirty"], 0);
    // The newest row a delete: no contributions, its day re-derived away.
    write("rentals", "r1", rental("2026-03-05T12:00:00"), "delete");
    // A day with no contributions left must lose its row altogether, not keep one full of zeros.
    EXPECT_FALSE(dailyRows().contains("2026-03-05|"));
    EXPECT_EQ(state()["dirty"], 0);
}

TEST_F(IncrementalProjectionTest, ItemMovedBetweenRentalsRecomputesBoth) {
    makeBaseline();
    write("rentals", "a", rental("2026-03-02T12:00:00", {{"tariff_type", "daily"}, {"start_time", "2026-03-02"}}));
    write("rentals", "b", rental("2026-03-03T12:00:00", {{"tariff_type", "daily"}, {"start_time", "2026-03-03"}}));
    write("rental_items", "i1", {{"rental_id", "a"}, {"price", 10}});
    write("rental_items", "i2", {{"rental_id", "a"}, {"price", 10}});
    // One rental of two bikes: one rental, two bikes by the day.
    EXPECT_EQ(dailyRows()["2026-03-02|"].at("rental_count"), 1);
    EXPECT_EQ(dailyRows()["2026-03-02|"].at("daily_rental_count"), 2);
    // The new payload names only b, yet a has lost a bike, so the rental the item belonged to
    // before must be recomputed along with the new one.
    write("rental_items", "i2", {{"rental_id", "b"}, {"price", 10}});
    const auto rows = dailyRows();
    EXPECT_EQ(rows.at("2026-03-02|").at("rental_count"), 1);
    EXPECT_EQ(rows.at("2026-03-03|").at("rental_count"), 1);
    EXPECT_EQ(rows.at("2026-03-03|").at("daily_rental_count"), 1);
    EXPECT_EQ(state()["dirty"], 0);
}

TEST_F(IncrementalProjectionTest, CashOperationRelinkedFromRentalToRepair) {
    makeBaseline();
    // The rental says transfer while its cash operation below says card. The differing methods
    // show which of the two the income was taken from: the linked operation first, the rental's
    // own field once the link is gone.
    write("rentals", "r1", rental("2026-03-02T12:00:00", {{"payment_method", "transfer"}}));
    write("repairs", "rp1", {{"status", "new"}, {"created_at", "2026-03-04T10:00:00"}, {"total_amount", 5}});
    write("cash_operations", "c1",
          {{"type", "income"},
           {"amount", 10},
           {"payment_method", "card"},
           {"entity_type", "rentals"},
           {"entity_id", "r1"},
           {"date", "2026-03-02"}});
    EXPECT_EQ(dailyRows()["2026-03-02|"].at("card_income_minor"), 1000);
    // The type is spelled with a slash here and must reach the same c1 row as "cash_operations";
    // otherwise the card income checked below would remain on the rental.
    write("cash/operations", "c1",
          {{"type", "income"},
           {"amount", 10},
           {"payment_method", "card"},
           {"entity_type", "repairs"},
           {"entity_id", "rp1"},
           {"date", "2026-03-02"}});
    const auto rows = dailyRows();
    // Once the operation belongs to the repair, the rental's 10 is counted as its own transfer,
    // and the card fact is absent from the day instead of standing at zero.
    EXPECT_FALSE(rows.at("2026-03-02|").contains("card_income_minor"));
    EXPECT_EQ(rows.at("2026-03-02|").at("transfer_income_minor"), 1000);
    // The repair counts on the day it was created, 2026-03-04, although the operation linked to it
    // is dated 2026-03-02.
    EXPECT_EQ(rows.at("2026-03-04|").at("repair_count"), 1);
    EXPECT_EQ(state()["dirty"], 0);
}

TEST_F(IncrementalProjectionTest, ACorrectionsRowsOfTheDesksRentalTypesRecomputeTheRental) {
    makeBaseline();
    write("rentals", "r1", rental("2026-03-02T12:00:00", {{"total_amount", 6}, {"payment_method", "cash"}}));
    // Each row points at r1 and differs only in id, direction, entity type and amount, so what is
    // tested is whether each of these entity types leads back to the rental.
    const auto cashRow = [&](const char* id, const char* type, const char* entity, double amount) {
        write("cash_operations", id,
              {{"type", type},
               {"category", "Прокат"},
               {"amount", amount},
               {"payment_method", "cash"},
               {"entity_type", entity},
               {"entity_id", "r1"},
               {"date", "2026-03-02"}});
    };
    cashRow("c1", "income", "rental", 6);
    // The price drops from 6 to 5 while the cash income still says 6. The rows that follow bring
    // the cash to the same figure: 6 - 1 - 1 + 1 = 5.
    write("rentals", "r1", rental("2026-03-02T12:00:00", {{"total_amount", 5}, {"payment_method", "cash"}}));
    EXPECT_EQ(dailyRows()["2026-03-02|"].at("rental_revenue_minor"), 500);
    // The correction's rows arrive after the rental: each recomputes it.
    cashRow("c2", "expense", "rental_financial_split", 1);
    cashRow("c3", "expense", "rental_refund", 1);
    cashRow("c4", "income", "rental_financial_reclassification", 1);
    const auto rows = dailyRows();
    // The rental's own money: its price, and no expense.
    EXPECT_EQ(rows.at("2026-03-02|").at("rental_revenue_minor"), 500);
    EXPECT_EQ(rows.at("2026-03-02|").at("cash_income_minor"), 500);
    // Accepts both a missing fact and a zero one; the count() guard is needed because at() throws
    // on a missing key.
    EXPECT_EQ(rows.at("2026-03-02|").count("expense_minor") ? rows.at("2026-03-02|").at("expense_minor") : 0, 0);
    EXPECT_EQ(state()["dirty"], 0);
}

// A booking's prepayment is an income of its own row's day: the rental the
// booking was issued as earns its price less it, whether the prepayment's
// row came before the rental or after it, and whether the rental names its
// booking as the server does or as the desk's own issue wrote it.
TEST_F(IncrementalProjectionTest, ABookingsPrepaymentCountsOnItsOwnDayAndTheRentalEarnsTheRest) {
    makeBaseline();
    const auto prepayment = [&](const char* id, const char* booking, double amount, const char* day) {
        write("cash_operations", id,
              {{"type", "income"},
               {"category", "Предоплата брони"},
               {"amount", amount},
               {"payment_method", "card"},
               {"entity_type", "booking_prepayment"},
               {"entity_id", booking},
               {"date", day}});
    };
    // The two pairs cover both orders and both field names: b1 is prepaid before its rental, which
    // names it in booking_id, and b2 after its rental, which names it in source_booking_id.
    prepayment("c-pre-1", "b1", 3, "2026-03-01");
    write("rentals", "r1", rental("2026-03-02T12:00:00", {{"total_amount", 6}, {"booking_id", "b1"}}));
    write("rentals", "r2", rental("2026-03-02T13:00:00", {{"total_amount", 4}, {"source_booking_id", "b2"}}));
    prepayment("c-pre-2", "b2", 1, "2026-03-02");
    const auto rows = dailyRows();
    EXPECT_EQ(rows.at("2026-03-01|").at("manual_income_minor"), 300);
    EXPECT_EQ(rows.at("2026-03-01|").at("card_income_minor"), 300);
    // r1 earns 6 - 3 = 3 and r2 earns 4 - 1 = 3, so the day's revenue is 600. The prepayments are
    // counted apart as manual income, 300 on the first day and 100 on the second.
    EXPECT_EQ(rows.at("2026-03-02|").at("rental_revenue_minor"), 600);
    EXPECT_EQ(rows.at("2026-03-02|").at("manual_income_minor"), 100);
    EXPECT_EQ(state()["dirty"], 0);
    // The prepayment's row deleted: the rental earns its whole price again.
    write("cash_operations", "c-pre-1", {{"entity_type", "booking_prepayment"}, {"entity_id", "b1"}}, "delete");
    // The prepayment was all that 2026-03-01 held, so the day goes with it. r1 is back to 6 and r2
    // still earns 3, which makes 900.
    EXPECT_FALSE(dailyRows().contains("2026-03-01|"));
    EXPECT_EQ(dailyRows().at("2026-03-02|").at("rental_revenue_minor"), 900);
}

TEST_F(IncrementalProjectionTest, PayrollAdvanceIsBookedToItsEmployeesPoint) {
    // The employee is written before the baseline because an employee change after it marks the
    // projection dirty, and the operations below would then not be projected.
    write("employees", "e1", {{"name", "Иван Петров"}, {"point_id", "p7"}});
    makeBaseline();
    const Json expense = {{"type", "expense"},        {"amount", 100},      {"date", "2026-03-02"}, {"point_id", "p1"},
                          {"payment_method", "card"}, {"employee_id", "e1"}};
    // Two copies that differ only in category, so the different point and fact they end up under
    // can come from nothing else.
    Json advance = expense;
    advance["category"] = "Аванс";
    Json ordinary = expense;
    ordinary["category"] = "Хозяйственные расходы";
    write("cash_operations", "c1", advance);
    write("cash_operations", "c2", ordinary);
    const auto rows = dailyRows();
    // The row itself names p1, but the advance lands on p7, the point of employee e1. The ordinary
    // expense of the same employee stays on p1.
    EXPECT_EQ(rows.at("2026-03-02|p7").at("payroll_advance_minor"), 10000);
    EXPECT_EQ(rows.at("2026-03-02|p1").at("expense_minor"), 10000);
    EXPECT_FALSE(rows.at("2026-03-02|p1").contains("payroll_advance_minor"));
    EXPECT_EQ(state()["dirty"], 0);
}

TEST_F(IncrementalProjectionTest, SharedDependenciesAndGapsMarkTheProjectionDirty) {
    struct Case {
        std::string type;
        std::string reason;
    };
    for (const Case& c :
         {Case{"bikes", "shared_dependency:bikes"}, Case{"cash/shifts", "shared_dependency:cash_shifts"},
          Case{"employees", "shared_dependency:employees"}}) {
        // A fresh baseline in each round clears the mark left by the round before, so the reason
        // read below belongs to this round's write.
        makeBaseline();
        write(c.type, "x", Json::object());
        EXPECT_EQ(state()["dirty_reason"], c.reason);
    }
    makeBaseline();
    // Raises the revision behind the store's back, so the hook has not seen this change when the
    // next write comes. The statement relies on the bikes row "x" that the loop above wrote.
    db().execute("UPDATE next_entity_cache SET revision = revision + 1 WHERE entity_type = 'bikes'");
    // A rental change would normally be projected in place; here it must ask for a rebuild, since
    // projecting it alone would hide the change that was missed.
    write("rentals", "r1", rental("2026-03-02T12:00:00"));
    EXPECT_EQ(state()["dirty_reason"], "generation_gap");
    // A type outside the sources reads and writes nothing.
    makeBaseline();
    const Json before = state();
    write("settings", "s", Json::object());
    // Compares the whole state and not just the dirty flag, so a moved generation would fail the
    // test too.
    EXPECT_EQ(state(), before);
}

TEST_F(IncrementalProjectionTest, ClientAndRepairChangesRecomputeTheirWholeType) {
    makeBaseline();
    write("clients", "c1", {{"full_name", "A"}, {"created_at", "2026-03-01"}, {"phone", "89001112233"}});
    // The same name and the same number in another notation, so the two rows count as one added
    // client.
    write("clients", "c2", {{"full_name", "A"}, {"created_at", "2026-03-01"}, {"phone", "+7 900 111 22 33"}});
    EXPECT_EQ(dailyRows()["2026-03-01|"].at("clients_added"), 1);
    write("repairs", "rp1",
          {{"status", "done"},
           {"created_at", "2026-03-04T10:00:00"},
           {"total_amount", 5},
           {"payment_status", "paid"},
           {"updated_at", "2026-03-04T11:00:00"}});
    // The service arrives after its repair and makes up the whole price of 5, so the service's
    // paid share equals the repair's, 500 each.
    write("repair_services", "s1", {{"repair_id", "rp1"}, {"service_name", "Fix"}, {"price", 5}});
    const auto rows = dailyRows();
    EXPECT_EQ(rows.at("2026-03-04|").at("repair_paid_minor"), 500);
    EXPECT_EQ(rows.at("2026-03-04|").at("repair_service_paid_minor"), 500);
    EXPECT_EQ(state()["dirty"], 0);
}

// Each stored contribution of a source type, and each a recompute of the
// whole type gives, as "source|fact|date|point|facts".
std::multiset<std::string> contributionTexts(const std::vector<AnalyticsContribution>& contributions) {
    // A multiset ignores the order of the rows but still counts repeats, so a contribution stored
    // twice does not match one computed once.
    std::multiset<std::string> texts;
    for (const AnalyticsContribution& c : contributions) {
        std::string text = c.sourceId + "|" + c.factKey + "|" + c.businessDate + "|" + c.pointId;
        for (const auto& [key, value] : c.facts) {
            // Stored rows have a column for each fact, zeros included, while a computed
            // contribution may leave a fact out. Skipping zeros makes the two texts comparable.
            if (value != 0) text += "|" + key + "=" + std::to_string(value);
        }
        texts.insert(text);
    }
    return texts;
}

TEST_F(IncrementalProjectionTest, AClientChangeLeavesWhatARecomputeOfAllClientsAndRepairsGives) {
    struct Step {
        const char* type;
        const char* id;
        Json payload;
        const char* operation;
        std::int64_t clientsAdded;  // over all days after the step
    };
    // The steps build on each other, so adding or moving one changes the totals after it. By phone
    // number: c1 gives 1; c2 shares its number, still 1; c3 makes 2. c2 then joins c3's number and
    // is deleted, still 2. c4 without name or phone adds nothing, and with c1's number it joins
    // that group. c5 has a number of its own, which makes 3, and still counts by name once its
    // phone is empty.
    const std::vector<Step> steps = {
        {"clients", "c1", {{"full_name", "A"}, {"phone", "89001112233"}, {"created_at", "2026-03-01"}}, "upsert", 1},
        // Same number, written otherwise, with a document: it is kept.
        {"clients",
         "c2",
         {{"full_name", "A"},
          {"phone", "+7 900 111 22 33"},
          {"document_number", "45"},
          {"created_at", "2026-03-02"},
          {"registration_point_id", "p1"}},
         "upsert",
         1},
        // A phone stored as a number.
        {"clients", "c3", {{"full_name", "B"}, {"phone", 79005556677LL}, {"created_at", "2026-03-03"}}, "upsert", 2},
        // The kept row moves to the other number: both groups change.
        {"clients",
         "c2",
         {{"full_name", "A"},
          {"phone", "79005556677"},
          {"document_number", "45"},
          {"created_at", "2026-03-02"},
          {"registration_point_id", "p1"}},
         "upsert",
         2},
        {"clients", "c2", {{"full_name", "A"}, {"phone", "79005556677"}}, "delete", 2},
        {"clients", "c4", {{"created_at", "2026-03-05"}}, "upsert", 2},
        {"clients",
         "c4",
         {{"phone", "8 (900) 111-22-33"}, {"club_card", "Да"}, {"created_at", "2026-03-05"}},
         "upsert",
         2},
        {"repairs",
         "rp1",
         {{"client_id", "c1"},
          {"status", "done"},
          {"created_at", "2026-03-04T10:00:00"},
          {"total_amount", 5},
          {"payment_status", "paid"}},
         "upsert",
         2},
        // A client a repair names: the repairs are recomputed too.
        {"clients", "c1", {{"full_name", "Анна"}, {"phone", "89001112233"}, {"created_at", "2026-03-01"}}, "upsert", 2},
        // A repair naming a client by a padded id, beside one naming a longer
        // id that holds it.
        {"repairs",
         "rp2",
         {{"client_id", " c4 "},
          {"status", "done"},
          {"created_at", "2026-03-04T11:00:00"},
          {"total_amount", 7},
          {"payment_status", "paid"}},
         "upsert",
         2},
        {"repairs",
         "rp3",
         {{"client_id", "c40"},
          {"status", "done"},
          {"created_at", "2026-03-04T12:00:00"},
          {"total_amount", 9},
          {"payment_status", "paid"}},
         "upsert",
         2},
        {"clients",
         "c4",
         {{"full_name", "Пётр"}, {"phone", "8 (900) 111-22-33"}, {"created_at", "2026-03-05"}},
         "upsert",
         2},
        // A phone with an escaped character in the stored text.
        {"clients",
         "c5",
         {{"full_name", "C"}, {"phone", "+7\"900\"0001122"}, {"created_at", "2026-03-06"}},
         "upsert",
         3},
        {"clients", "c5", {{"full_name", "C"}, {"phone", ""}, {"created_at", "2026-03-06"}}, "upsert", 3},
    };
    makeBaseline();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        write(step.type, step.id, step.payload, step.operation);
        SCOPED_TRACE(i);
        // Stops at the first step that leaves the projection dirty, since comparing rows that were
        // not brought up to date would only add misleading failures.
        ASSERT_EQ(state()["dirty"], 0) << state().dump();
        for (const char* type : {"client", "repair"}) {
            std::vector<AnalyticsContribution> stored;
            for (Json row :
                 db().query("SELECT * FROM next_analytics_contributions WHERE source_type = ?", {std::string(type)})) {
                AnalyticsContribution c;
                c.sourceId = row["source_id"].get<std::string>();
                c.factKey = row["fact_key"].get<std::string>();
                c.businessDate = row["business_date"].get<std::string>();
                c.pointId = row["point_id"].get<std::string>();
                // The fact keys double as column names, so a fact added to that list is read and
                // compared here without further changes.
                for (std::string_view fact : analyticsDailyFactKeys)
                    c.facts[std::string(fact)] = row[std::string(fact)].get<std::int64_t>();
                stored.push_back(std::move(c));
            }
            // The loaders compute the whole type from the cache as it is now, which is what the
            // narrower update of a single client must match. Repairs are checked on client steps
            // as well, because a repair can name a client.
            const std::vector<AnalyticsContribution> expected =
                std::string(type) == "client" ? loadClientSources(db()) : loadRepairSources(db());
            EXPECT_EQ(contributionTexts(stored), contributionTexts(expected)) << type;
        }
        std::int64_t added = 0;
        for (const auto& [key, facts] : dailyRows()) {
            // A day may hold only repairs and lack this fact, so it is looked up with find().
            // Summing over the days keeps the total independent of which client of a group
            // supplies the date.
            const auto found = facts.find("clients_added");
            if (found != facts.end()) added += found->second;
        }
        EXPECT_EQ(added, step.clientsAdded);
    }
}

TEST_F(IncrementalProjectionTest, AFailedProjectionIsRecordedAndTheWriteSucceeds) {
    makeBaseline();
    write("rentals", "r1", rental("2026-03-02T12:00:00"));
    // Removing only the daily table lets the projection of r2 begin and then fail, with the cache
    // and the contributions still there to inspect.
    db().execute("DROP TABLE next_analytics_daily");
    write("rentals", "r2", rental("2026-03-03T12:00:00"));
    EXPECT_EQ(state()["dirty_reason"], "incremental_error");
    EXPECT_NE(state()["last_error"].get<std::string>().find("next_analytics_daily"), std::string::npos);
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE entity_id = 'r2'"), 1);
    // The half-done work was rolled back with its savepoint.
    EXPECT_EQ(contributionCount("rental"), 2);
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_analytics_contributions WHERE source_id = 'r2'"), 0);
}

TEST_F(IncrementalProjectionTest, ARefusedWriteLeavesTheAnalyticsTablesAsTheyWere) {
    makeBaseline();
    write("rentals", "r1", rental("2026-03-02T12:00:00"));
    const auto daily = dailyRows();
    const Json before = state();
    const auto contributions = db().query("SELECT * FROM next_analytics_contributions");
    // The throw comes after both rows were written, so the rollback has to undo the cache rows
    // together with whatever was projected. The error must also reach the caller unchanged.
    EXPECT_THROW(store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        store->upsertEntityCacheRow(tx, std::nullopt, "r1", "rentals", rental("2026-03-09T12:00:00"), std::nullopt);
        store->upsertEntityCacheRow(tx, std::nullopt, "c1", "clients",
                                    {{"full_name", "B"}, {"created_at", "2026-03-09"}}, std::nullopt);
        throw StateError("refused");
    }),
                 StateError);
    EXPECT_EQ(dailyRows(), daily);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(db().query("SELECT * FROM next_analytics_contributions"), contributions);
}

}  // namespace
}  // namespace nurv
