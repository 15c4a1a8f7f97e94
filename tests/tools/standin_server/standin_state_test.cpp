// The stand-in's organisation as its seed makes it, and what the pushed
// events and submitted commands do to it, read back with the application's
// own readers of those answers.

#include "standin_state.h"
#include "standin_operations.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/shift_record.h"
#include "core/base/text.h"
#include "core/json/canonical_json.h"
#include "core/json/lenient_values.h"
#include "core/startup/demo_epoch.h"
#include "rentals/operations/scope/require_open_shift_for_action.h"
#include "sync/transport/operations_v1_submit.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

#include "support/fake_clock.h"
#include "support/standin_process.h"
#include "support/standin_seed_ids.h"
#include "support/temp_dir.h"

#include "standin_seeded_state.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace nurv::testing {
namespace {

using StandinStateTest = StandinSeededTest;

using standin::StandinState;
using standin::StoredEntity;

TEST_F(StandinStateTest, TheSeedPlaysAnOrganisationWhoseRentalsRunNow) {
    const Instant now = standinNow();
    // Thirty clients with Cyrillic names and Russian mobile numbers.
    const std::vector<StoredEntity> clients = all("clients");
    ASSERT_EQ(clients.size(), 30u);
    for (const StoredEntity& c : clients) {
        const std::string name = c.payload.at("full_name");
        EXPECT_TRUE(QString::fromStdString(name).contains(QRegularExpression(QStringLiteral("^[А-ЯЁ][а-яё]+ "))))
            << name;
        EXPECT_TRUE(c.payload.at("phone").get<std::string>().starts_with("+79")) << c.id;
    }
    // Twenty bikes at the first point and four at the second, each in one of
    // the three categories of the catalogue, which the application's own
    // reader accepts.
    const InventoryCategoryCatalog catalog = parseInventoryCategoryCatalog(seed.at("inventory_categories"));
    std::set<std::string> categoryIds;
    for (const InventoryCategory& category : catalog.categories) {
        EXPECT_FALSE(category.tariffs.empty()) << category.id;
        categoryIds.insert(category.id);
    }
    EXPECT_EQ(categoryIds.size(), 3u);
    std::set<std::string> used;
    const std::vector<StoredEntity> bikes = all("bikes");
    ASSERT_EQ(bikes.size(), 24u);
    std::map<std::string, int> bikesByPoint;
    for (const StoredEntity& b : bikes) {
        used.insert(b.payload.at("category").get<std::string>());
        ++bikesByPoint[b.payload.at("point_id").get<std::string>()];
    }
    EXPECT_EQ(bikesByPoint[seedId(SeedKind::point, 1)], 20);
    EXPECT_EQ(bikesByPoint[seedId(SeedKind::point, 2)], 4);
    EXPECT_EQ(used, categoryIds);
    // Rentals: running, overdue and closed as of now, the times moved from
    // the seed's anchor.
    int running = 0, overdue = 0, closed = 0;
    for (const StoredEntity& r : all("rentals")) {
        const bool open = r.payload.at("actual_end_time").is_null();
        EXPECT_LT(at(r.payload, "start_time"), now) << r.id;
        if (!open) {
            ++closed;
            EXPECT_LT(at(r.payload, "actual_end_time"), now) << r.id;
        } else {
            ++(at(r.payload, "planned_end_time") < now ? overdue : running);
        }
    }
    EXPECT_EQ(running, 3);
    EXPECT_EQ(overdue, 2);
    EXPECT_EQ(closed, 8) << "three of the last days, five of the partner's bikes over the months";
    const std::vector<StoredEntity> bookings = all("bookings");
    ASSERT_EQ(bookings.size(), 1u);
    EXPECT_GT(at(bookings[0].payload, "start_time"), now);
    EXPECT_EQ(bookings[0].payload.at("source"), "website");
    // The two days before closed, today's shift open at the first point with
    // its drawer: the opening cash and today's cash rows; a closed shift for
    // each day of the second point's partner rentals.
    const std::vector<StoredEntity> shifts = all("cash_shifts");
    ASSERT_EQ(shifts.size(), 8u);
    EXPECT_EQ(shifts[0].payload.at("status"), "open");
    EXPECT_EQ(shifts[0].payload.at("point_id"), seed.at("primary_point_id"));
    EXPECT_EQ(shifts[0].payload.at("opening_cash_amount"), 5000);
    EXPECT_EQ(shifts[1].payload.at("status"), "closed");
    EXPECT_EQ(all("cash_operations").size(), 16u);
    // Repairs in every status.
    std::set<std::string> repairStatuses;
    for (const StoredEntity& r : all("repairs")) repairStatuses.insert(r.payload.at("status").get<std::string>());
    EXPECT_EQ(repairStatuses,
              (std::set<std::string>{"new", "accepted", "in_progress", "ready", "issued", "cancelled"}));
    EXPECT_EQ(all("rental_points").size(), 2u);
    EXPECT_FALSE(seed.at("expense_categories").empty());
    // The feed numbers every seeded row once, revision 1.
    const std::vector<StoredEntity> feed = state->changesAfter(0, 100000);
    ASSERT_EQ(static_cast<std::int64_t>(feed.size()), state->cursor());
    for (std::size_t i = 0; i < feed.size(); ++i) {
        EXPECT_EQ(feed[i].sequence, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(feed[i].revision, 1);
    }
}

TEST_F(StandinStateTest, AccountsSignInWithTheDemoPasswordsOnlyAndSecretsAreKeptAsDigests) {
    const std::optional<Json> admin = state->accountByLogin(" Admin ");
    const std::optional<Json> cashier = state->accountByLogin("kassir");
    const std::optional<Json> super = state->accountByLogin("super");
    ASSERT_TRUE(admin && cashier && super);
    EXPECT_EQ(admin->at("user").at("role"), "admin");
    // The cashier's role is one the shift checks let open and close shifts.
    EXPECT_EQ(cashier->at("user").at("role"), "employee");
    EXPECT_EQ(super->at("user").at("role"), "super_admin");
    EXPECT_TRUE(StandinState::passwordMatches(*super, "velo-super"));
    EXPECT_TRUE(StandinState::passwordMatches(*admin, "velo-admin"));
    EXPECT_TRUE(StandinState::passwordMatches(*cashier, "velo-kassa"));
    EXPECT_FALSE(StandinState::passwordMatches(*cashier, "velo-admin"));
    EXPECT_FALSE(StandinState::passwordMatches(*cashier, ""));
    EXPECT_FALSE(state->accountByLogin("nobody"));

    const auto [access, refresh] = state->openSession("u-kassir", standinNow());
    EXPECT_EQ(state->userOfAccessToken(access, standinNow()), "u-kassir");
    const auto [deviceId, deviceKey] = state->registerDevice("u-kassir", "install-1", "", "");
    state->save();
    std::ifstream stream(tempPath("state.json"));
    const std::string saved((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    for (const std::string& secret : {access, refresh, deviceKey, std::string("velo-kassa")}) {
        EXPECT_EQ(saved.find(secret), std::string::npos) << "a secret in the state file";
    }
    // A refresh retires the old pair: its access token is taken for the
    // calls already on their way (the grace), refused after it, and at once
    // when the new pair is refreshed in turn.
    const auto renewed = state->refreshSession(refresh, standinNow());
    ASSERT_TRUE(renewed);
    EXPECT_EQ(state->userOfAccessToken(renewed->first, standinNow()), "u-kassir");
    EXPECT_EQ(state->userOfAccessToken(access, standinNow()), "u-kassir");
    EXPECT_EQ(state->userOfAccessToken(access, standinNow() + standin::kRetiredAccessGrace - std::chrono::seconds(1)),
              "u-kassir");
    EXPECT_FALSE(state->userOfAccessToken(access, standinNow() + standin::kRetiredAccessGrace));
    const auto next = state->refreshSession(renewed->second, standinNow());
    ASSERT_TRUE(next);
    EXPECT_FALSE(state->userOfAccessToken(access, standinNow()));
    EXPECT_FALSE(state->userOfAccessToken(renewed->first, standinNow() + standin::kRetiredAccessGrace));
    EXPECT_EQ(state->userOfAccessToken(next->first, standinNow()), "u-kassir");
    EXPECT_FALSE(state->refreshSession("forged", standinNow()));
    // A device of this installation that shows its key keeps its id and key:
    // a request still on its way with the key is taken.
    EXPECT_EQ(state->registerDevice("u-kassir", "install-1", deviceId, deviceKey), std::make_pair(deviceId, deviceKey));
    EXPECT_TRUE(state->deviceKeyMatches(deviceId, deviceKey));
    const auto other = state->registerDevice("u-kassir", "install-2", deviceId, "wrong");
    EXPECT_NE(other.first, deviceId);
    EXPECT_NE(other.second, deviceKey);
    EXPECT_FALSE(state->deviceKeyMatches(other.first, deviceKey));
    EXPECT_TRUE(isDemoEpoch(standin::newDemoEpoch(standinNow())));
}

// A desk that lost the answer to its refresh sends the spent token again: it
// gets the same pair while that pair is the session's and the grace lasts,
// and nothing once the pair has been refreshed itself or the grace is over.
TEST_F(StandinStateTest, ASpentRefreshTokenSentAgainGetsTheSamePairWithinTheGrace) {
    const struct {
        const char* name;
        Duration after;
        bool pairRefreshedMeanwhile;
        bool samePair;
    } cases[] = {{"at once", Duration::zero(), false, true},
                 {"at the end of the grace", standin::kRefreshRetryGrace, false, true},
                 {"after the grace", standin::kRefreshRetryGrace + std::chrono::seconds(1), false, false},
                 {"after the pair was refreshed", std::chrono::seconds(5), true, false}};
    for (const auto& c : cases) {
        const auto [access, refresh] = state->openSession("u-kassir", standinNow());
        const auto given = state->refreshSession(refresh, standinNow());
        ASSERT_TRUE(given) << c.name;
        if (c.pairRefreshedMeanwhile) {
            ASSERT_TRUE(state->refreshSession(given->second, standinNow()));
        }
        const auto again = state->refreshSession(refresh, standinNow() + c.after);
        EXPECT_EQ(again.has_value(), c.samePair) << c.name;
        if (again) {
            EXPECT_EQ(*again, *given) << c.name;
        }
        // The retired access token is taken as long as its refresh could be
        // answered again, and never past its own grace.
        EXPECT_EQ(state->userOfAccessToken(access, standinNow()).has_value(), c.samePair) << c.name;
        EXPECT_FALSE(state->userOfAccessToken(access, standinNow() + standin::kRetiredAccessGrace)) << c.name;
    }
}

// An access token is taken for its lifetime from its issue and refused from
// then on; a refresh gives a pair of a new lifetime.
TEST_F(StandinStateTest, AnAccessTokenIsRefusedOnceItsLifetimeIsOver) {
    const auto [access, refresh] = state->openSession("u-kassir", standinNow());
    const struct {
        Duration after;
        bool taken;
    } cases[] = {{Duration::zero(), true},
                 {standin::kAccessTokenLifetime - std::chrono::seconds(1), true},
                 {standin::kAccessTokenLifetime, false},
                 {standin::kAccessTokenLifetime * 10, false}};
    for (const auto& c : cases)
        EXPECT_EQ(state->userOfAccessToken(access, standinNow() + c.after).has_value(), c.taken) << c.after.count();
    const Instant later = standinNow() + standin::kAccessTokenLifetime * 2;
    const auto renewed = state->refreshSession(refresh, later);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(state->userOfAccessToken(renewed->first, later), "u-kassir");
}

TEST_F(StandinStateTest, PushedEventsBecomeTheNextChangesOnceAndBadOnesChangeNothing) {
    const std::int64_t before = state->cursor();
    const Json payload{
        {"id", seedId(SeedKind::client, 1)}, {"full_name", "Иванов Пётр Сергеевич"}, {"phone", "+79160000001"}};
    const Json event{
        {"id", "ev-1"},          {"entity_type", "clients"}, {"entity_id", seedId(SeedKind::client, 1)},
        {"operation", "upsert"}, {"payload", payload},       {"payload_hash", canonicalJsonSha256(payload)}};
    Json badHash = event;
    badHash["id"] = "ev-2";
    badHash["payload_hash"] = std::string(64, '0');
    const Json answer = standin::applyPushedEvents(*state, {{"events", {event, badHash}}}, standinNow());
    EXPECT_EQ(answer.at("applied"), Json::array({"ev-1"}));
    ASSERT_EQ(answer.at("errors").size(), 1u);
    EXPECT_EQ(answer.at("errors")[0].at("event_id"), "ev-2");
    EXPECT_EQ(answer.at("errors")[0].at("reason"), "payload_hash_mismatch");

    const std::vector<StoredEntity> next = state->changesAfter(before, 10);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].id, seedId(SeedKind::client, 1));
    EXPECT_EQ(next[0].revision, 2);
    EXPECT_EQ(next[0].sequence, before + 1);
    EXPECT_EQ(next[0].payload.at("phone"), "+79160000001");

    const Json again = standin::applyPushedEvents(*state, {{"events", {event}}}, standinNow());
    EXPECT_EQ(again.at("duplicates"), Json::array({"ev-1"}));
    EXPECT_EQ(state->cursor(), before + 1);
}

TEST_F(StandinStateTest, ARentalCreateIsCarriedOutAndOtherKindsAreRefusedByName) {
    const std::int64_t before = state->cursor();
    const Json create = command("e-1", "rental_create", rentalCreate());
    const Json unknown = command("e-2", "repair_create", Json::object());
    Json tampered = command("e-3", "rental_create", rentalCreate());
    tampered["payload"]["total_amount"] = 1;
    const Json answer =
        standin::applySubmittedCommands(*state, {{"commands", {create, unknown, tampered}}}, standinNow());
    // The application's reader takes every result as the answer to its own
    // command.
    const std::vector<OperationCommandResult> results =
        readOperationCommandResults(answer, {submissionOf(create), submissionOf(unknown), submissionOf(tampered)});
    EXPECT_EQ(results[0].outcome, "applied");
    EXPECT_EQ(results[0].result->at("rental_id"), "rent-new");
    EXPECT_EQ(results[1].outcome, "rejected");
    EXPECT_NE(describeOperationResultError(results[1]).find("repair_create"), std::string::npos);
    EXPECT_EQ(results[2].outcome, "rejected");

    const std::optional<StoredEntity> rental = state->entity("rentals", "rent-new");
    ASSERT_TRUE(rental);
    EXPECT_EQ(rental->revision, 1);
    EXPECT_EQ(rental->payload.at("status"), "active");
    EXPECT_EQ(rental->payload.at("client_id"), seedId(SeedKind::client, 10));
    EXPECT_EQ(state->entity("rental_items", "ri-new")->payload.at("rental_id"), "rent-new");
    EXPECT_EQ(state->entity("bikes", seedId(SeedKind::bike, 9))->payload.at("status"), "rented");
    EXPECT_EQ(state->entity("bikes", seedId(SeedKind::bike, 9))->revision, 2);
    EXPECT_TRUE(state->entity("cash_operations", "cash-new"));
    // The operation itself is served as applied, with its result.
    const std::optional<StoredEntity> operation = state->entity("business_operations", "op-e-1");
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->payload.at("status"), "applied");
    EXPECT_EQ(operation->payload.at("result").at("rental_id"), "rent-new");
    EXPECT_FALSE(state->entity("business_operations", "op-e-2"));
    EXPECT_EQ(state->cursor(), before + 5);

    // Sent again (its answer was lost): the same result, nothing applied twice.
    const Json again = standin::applySubmittedCommands(*state, {{"commands", {create}}}, standinNow());
    EXPECT_EQ(readOperationCommandResults(again, {submissionOf(create)})[0].outcome, "duplicate_applied");
    EXPECT_EQ(again.at("results")[0].at("result"), answer.at("results")[0].at("result"));
    EXPECT_EQ(state->cursor(), before + 5);
}

// The generic push carries business operations as events: a rental creation
// is carried out as its command, another kind is refused by name and writes
// nothing, a repeat is a duplicate.
TEST_F(StandinStateTest, APushedRentalCreationIsCarriedOutAndOtherOperationsAreRefused) {
    const std::int64_t before = state->cursor();
    const auto event = [](const std::string& id, const Json& command) {
        return Json{{"id", id},
                    {"entity_type", "business_operations"},
                    {"entity_id", command.at("operation_id")},
                    {"operation", "upsert"},
                    {"payload", command.at("payload")},
                    {"payload_hash", command.at("payload_hash")},
                    {"revision", 1}};
    };
    const Json create = event("ev-create", command("e-1", "rental_create", rentalCreate()));
    const Json repair = event("ev-repair", command("e-2", "repair_create", Json::object()));
    const Json answer = standin::applyPushedEvents(*state, {{"events", {create, repair}}}, standinNow());
    EXPECT_EQ(answer.at("applied"), Json::array({"ev-create"}));
    ASSERT_EQ(answer.at("errors").size(), 1u) << answer.dump();
    EXPECT_NE(answer.at("errors")[0].dump().find("repair_create"), std::string::npos) << answer.dump();

    ASSERT_TRUE(state->entity("rentals", "rent-new"));
    EXPECT_EQ(state->entity("rentals", "rent-new")->revision, 1);
    EXPECT_EQ(state->entity("bikes", seedId(SeedKind::bike, 9))->payload.at("status"), "rented");
    EXPECT_EQ(state->entity("business_operations", "op-e-1")->payload.at("status"), "applied");
    EXPECT_FALSE(state->entity("business_operations", "op-e-2"));
    EXPECT_EQ(state->cursor(), before + 5);

    const Json again = standin::applyPushedEvents(*state, {{"events", {create}}}, standinNow());
    EXPECT_EQ(again.at("duplicates"), Json::array({"ev-create"}));
    EXPECT_EQ(state->cursor(), before + 5);
}

// Laid down at any hour, the seed's open shift is today's and usable by the
// desk's own rule, its day keeps its order, and what happened before the
// anchor lies in the past: shortly after midnight (the tests' zone is
// Moscow's) moving the day whole would open the shift the day before.
TEST_F(StandinStateTest, TheSeededShiftIsTodaysWhateverTheHourTheSeedIsLaid) {
    const Instant anchor = Instant::parseIso8601(seed.at("seed_anchor").get<std::string>()).value();
    for (const char* hour : {"2027-01-02T21:09:00Z", "2027-01-02T21:00:20Z", "2027-01-03T00:30:00Z",
                             "2027-01-03T01:14:00Z", "2026-12-17T10:30:00Z", "2027-01-02T20:30:00Z"}) {
        SCOPED_TRACE(hour);
        const Instant now = Instant::parseIso8601(hour).value();
        StandinState laid = StandinState::create(tempPath(std::string("laid-") + hour + ".json"),
                                                 standin::stateFromSeed(seed, now, "20270102-0a1b2c3d"));
        const std::optional<StoredEntity> open =
            laid.entity("cash_shifts", seed.at("tables").at("cash_shifts").at(0).at("id").get<std::string>());
        ASSERT_TRUE(open);
        ASSERT_EQ(open->payload.at("status"), "open");
        CachedEntityRecord record;
        record.entity_type = "cash_shifts";
        record.entity_id = open->id;
        record.payload = open->payload;
        FakeClock clock(now);
        EXPECT_TRUE(openShiftStillUsable(openShiftFromCashShiftEntity(record, {}), clock)) << open->payload.dump();
        EXPECT_EQ(open->payload.at("date"), formatDateYmd(now.toLocal()));
        // Every seeded time against where it landed: the order kept, the
        // past still past and the future still to come.
        std::vector<std::pair<Instant, Instant>> moved;
        for (const auto& [type, rows] : seed.at("tables").items()) {
            for (const Json& row : rows) {
                const std::optional<StoredEntity> landed = laid.entity(type, row.at("id").get<std::string>());
                ASSERT_TRUE(landed) << type;
                for (const auto& [key, value] : row.items()) {
                    if (!value.is_string() || !value.get<std::string>().ends_with("Z")) continue;
                    const std::optional<Instant> from = Instant::parseIso8601(value.get<std::string>());
                    if (from) moved.emplace_back(*from, at(landed->payload, key.c_str()));
                }
            }
        }
        ASSERT_GT(moved.size(), 100u);
        std::sort(moved.begin(), moved.end());
        for (std::size_t i = 0; i < moved.size(); ++i) {
            const std::string from = moved[i].first.toIso8601();
            if (i > 0) {
                EXPECT_LE(moved[i - 1].second, moved[i].second) << from;
            }
            if (moved[i].first <= anchor) {
                EXPECT_LE(moved[i].second, now) << from;
            } else {
                EXPECT_GT(moved[i].second, now - std::chrono::minutes(1)) << from;
            }
        }
    }
}

TEST_F(StandinStateTest, ASeedWithoutAccountsOrTablesIsRefused) {
    for (const char* missing : {"accounts", "tables", "seed_anchor"}) {
        Json broken = seed;
        broken.erase(missing);
        EXPECT_THROW(standin::stateFromSeed(broken, standinNow(), "20261217-0a1b2c3d"), std::runtime_error) << missing;
    }
}

}  // namespace
}  // namespace nurv::testing
