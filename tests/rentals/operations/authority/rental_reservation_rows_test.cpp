/*
 * Stores rental commands and bike reservation rows in a test database, then checks which bikes the
 * reservation read returns or which refusal it raises. storeRental hands back the digest that
 * reserve has to put in the row, since a row counts only when it agrees with its command. The
 * first table starts from two sound rentals, makes a change and compares the outcome as one string
 * from idsOf. The second fixture reuses these helpers for the read that goes through a runner,
 * where the runner's scope and the binding loaded after the body decide whether the result is
 * handed back.
 */
#include "command_fixtures.h"
#include "commands/envelope/command_envelope.h"
#include "core/errors/errors_pilot.h"
#include "delivery_step_seed.h"
#include "pilot_seed_fixture.h"
#include "rental_reservation_runtime_fixture.h"
#include "rentals/operations/authority/nurv_v3_rental_reservations.h"
#include "support/async_test.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::kPilotOrg;
using testing::pilotTestUuid;
using testing::runTask;

const std::string kOtherOrg = "77777777-7777-4777-8777-777777777777";

// The bikes of the reservation table: bike n is pilotTestUuid(500 + n).
std::string bike(int n) { return pilotTestUuid(500 + n); }
// Rentals count from 400 and bikes from 500, so rental(1) is 401 and bike(1) is 501; the two would
// first meet at rental(101).
std::string rental(int n) { return pilotTestUuid(400 + n); }

// A "rental.create.v3" envelope of the command fixtures: the rental fixture's
// payload for this rental and these two bikes, its evidence operations as
// dependencies.
Json reservationEnvelope(const std::string& operationId, std::int64_t sequence, const std::string& rentalId,
                         const std::string& firstBike, const std::string& secondBike,
                         const std::string& organizationId = kPilotOrg) {
    // The base is a close command, so contract and payload must both be replaced; what is not set
    // here keeps the fixture's value.
    Json envelope = testing::readCommandFixture("envelope/rental_close_command.json");
    envelope["operation_id"] = operationId;
    envelope["contract"] = "rental.create.v3";
    envelope["organization_id"] = organizationId;
    envelope["device_id"] = testing::kPilotDevice;
    envelope["client_sequence"] = sequence;
    envelope["expected_revision"] = nullptr;
    envelope["dependencies"] = {"00000000-0000-4000-8000-000000000008", "00000000-0000-4000-8000-000000000007"};
    Json payload = testing::readCommandFixture("contracts/rental_create_payload.json");
    payload["rental_id"] = rentalId;
    // The items are changed in place and keep the rest of their fixture fields.
    payload["items"][0]["bike_id"] = firstBike;
    payload["items"][1]["bike_id"] = secondBike;
    envelope["payload"] = payload;
    return envelope;
}

// "a, b, …" of the set, or the text of what the read raised.
std::string idsOf(const std::function<std::set<std::string>()>& read) {
    try {
        // A std::set is walked in ascending order, so the text does not depend on insertion order;
        // seedTwoRentals stores bike 2 before bike 1 and the text still starts with bike 1.
        std::string out;
        for (const std::string& id : read()) out += (out.empty() ? "" : ", ") + id;
        return out.empty() ? "(none)" : out;
    } catch (const std::exception& error) {
        // A refusal becomes text as well, so one outcome field can expect either a list or an
        // error. The whole string is compared, including the exception name and code where what()
        // carries them.
        return error.what();
    }
}

class RentalReservationRowsTest : public testing::PilotSeedTest {
protected:
    // Stores the rental's command; its envelope digest.
    std::string storeRental(const std::string& operationId, std::int64_t sequence, const std::string& rentalId,
                            const std::string& firstBike, const std::string& secondBike,
                            const std::string& organizationId = kPilotOrg) {
        // The command row and the envelope get the same operation, sequence and organization.
        // Cases that want an identity refusal break one side afterwards.
        testing::SeedCommand command;
        command.operationId = operationId;
        command.sequence = sequence;
        command.organizationId = organizationId;
        return seed->commandWithEnvelope(
            command, reservationEnvelope(operationId, sequence, rentalId, firstBike, secondBike, organizationId));
    }

    void reserve(const std::string& organizationId, const std::string& bikeId, const std::string& operationId,
                 const std::string& rentalId, const std::string& envelopeSha256) {
        // Values are bound by position with no column names, so their order here must follow the
        // table's columns.
        db->execute("INSERT INTO nurv_v3_rental_bike_reservations VALUES (?, ?, ?, ?, ?)",
                    {organizationId, bikeId, operationId, rentalId, envelopeSha256});
    }

    // Two rentals of kPilotOrg: the first reserves bikes 2 and 1, the second bike 3.
    void seedTwoRentals() {
        firstSha = storeRental(pilotTestUuid(101), 1, rental(1), bike(1), bike(2));
        // Bike 4 is an item of this command but gets no row. It is therefore absent from the
        // expected list, and cases can reserve it with a wrong digest or rental, knowing that the
        // bike itself is not what fails.
        secondSha = storeRental(pilotTestUuid(102), 2, rental(2), bike(3), bike(4));
        reserve(kPilotOrg, bike(2), pilotTestUuid(101), rental(1), firstSha);
        reserve(kPilotOrg, bike(1), pilotTestUuid(101), rental(1), firstSha);
        reserve(kPilotOrg, bike(3), pilotTestUuid(102), rental(2), secondSha);
    }

    std::string readRows(const std::string& organizationId) {
        // The task runs inside idsOf, so an exception raised during the read ends up in the
        // outcome too.
        return idsOf([&] { return runTask(readReservationRows(holder.get(), organizationId)); });
    }

    // Both digests are those of the latest seedTwoRentals call. Rows added for operation 102 use
    // secondSha when something other than the digest is to be wrong.
    std::string firstSha;
    std::string secondSha;
};

TEST_F(RentalReservationRowsTest, EachReservationIsProvenAgainstItsStoredCommand) {
    const std::string both = bike(1) + ", " + bike(2) + ", " + bike(3);
    // The outcomes separate three stages: no command is found for the row's organization and
    // operation, the command found is not a sound creation under that identity, or the command is
    // sound but the row disagrees with it.
    const std::string missing = "Reservation command is missing";
    const std::string identity = "Reservation command identity is invalid";
    const std::string mismatch = "Reservation does not match its command";
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string organization;
        std::string outcome;
    };
    // The changes capture this and run in the loop, after seedTwoRentals. They read secondSha at
    // that moment; a copy taken while the table is built would hold no digest yet.
    const std::vector<Case> cases = {
        {"valid rows, ordered", [] {}, kPilotOrg, both},
        {"organization id with spaces around", [] {}, std::string(" ") + kPilotOrg + " ", both},
        {"an organization without reservations", [] {}, kOtherOrg, "(none)"},
        {"organization id not a UUID", [] {}, "organization",
         "NurvV3PilotDatabaseException(uuid_invalid): organizationId is not a canonical UUID."},
        {"the command belongs to another organization",
         [this] {
             // Digest, rental and bike all agree with this command; only its organization differs.
             // The outcome is "missing", so the lookup goes by organization as well as by
             // operation.
             const std::string sha = storeRental(pilotTestUuid(103), 3, rental(3), bike(5), bike(6), kOtherOrg);
             reserve(kPilotOrg, bike(5), pilotTestUuid(103), rental(3), sha);
         },
         kPilotOrg, missing},
        {"the command is no rental creation",
         [this] {
             testing::SeedCommand update;
             update.operationId = pilotTestUuid(103);
             update.sequence = 3;
             const std::string sha = seed->command(update);
             reserve(kPilotOrg, bike(5), pilotTestUuid(103), rental(3), sha);
         },
         kPilotOrg, identity},
        {"the stored digest is not the envelope's",
         [this] { testing::tamperStoredCommand(*db, pilotTestUuid(102), "envelope_sha256", std::string(64, 'a')); },
         kPilotOrg, identity},
        {"the stored envelope is no JSON",
         [this] { testing::tamperStoredCommand(*db, pilotTestUuid(102), "envelope_json", "{\"contract\":"); },
         kPilotOrg, identity},
        {"the stored envelope is of another operation",
         [this] {
             // Text and digest are replaced together, so they still fit each other and the refusal
             // comes from operation 109 inside the envelope. The reservation row keeps secondSha,
             // which no longer fits either, yet the outcome is the identity text: the command is
             // proven before the row is compared with it.
             const testing::SeedEnvelopeText other =
                 testing::seedEnvelopeText(reservationEnvelope(pilotTestUuid(109), 2, rental(2), bike(3), bike(4)));
             testing::tamperStoredCommand(*db, pilotTestUuid(102), "envelope_json", other.text);
             testing::tamperStoredCommand(*db, pilotTestUuid(102), "envelope_sha256", other.sha256);
         },
         kPilotOrg, identity},
        {"the stored envelope is of another organization",
         [this] {
             // Only the organization inside the envelope changes. The command's own column still
             // says kPilotOrg, so the command is found and then refused for its content, unlike
             // the case where the column differs.
             const testing::SeedEnvelopeText other = testing::seedEnvelopeText(
                 reservationEnvelope(pilotTestUuid(102), 2, rental(2), bike(3), bike(4), kOtherOrg));
             testing::tamperStoredCommand(*db, pilotTestUuid(102), "envelope_json", other.text);
             testing::tamperStoredCommand(*db, pilotTestUuid(102), "envelope_sha256", other.sha256);
         },
         kPilotOrg, identity},
        {"the reservation's digest is another",
         [this] { reserve(kPilotOrg, bike(4), pilotTestUuid(102), rental(2), std::string(64, 'b')); }, kPilotOrg,
         mismatch},
        {"the reservation names another rental",
         [this] { reserve(kPilotOrg, bike(4), pilotTestUuid(102), rental(1), secondSha); }, kPilotOrg, mismatch},
        {"the bike is not among the command's items",
         [this] { reserve(kPilotOrg, bike(9), pilotTestUuid(102), rental(2), secondSha); }, kPilotOrg, mismatch},
        {"another organization's reservations are not read",
         [this] { reserve(kOtherOrg, bike(9), pilotTestUuid(102), rental(2), std::string(64, 'b')); }, kPilotOrg, both},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, rows1.db, rows2.db and so on, keeps one case's rows and
        // tampering out of the next.
        reseed("rows" + std::to_string(++n) + ".db");
        seedTwoRentals();
        c.change();
        // Taken after the change, so the comparison covers the read alone; refused reads are held
        // to it as well.
        const std::string before = testing::pilotRowsSnapshot(file);
        EXPECT_EQ(readRows(c.organization), c.outcome);
        // A read writes nothing.
        EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
    }
}

TEST_F(RentalReservationRowsTest, TwoReservationsOfOneOperationReadItsCommandOnce) {
    seedTwoRentals();
    int commandReads = 0;
    // Tracing starts after the seeding, so only statements of the read are counted. The lambda
    // captures nothing, as SQLite takes a plain function pointer, and reaches the counter through
    // the context argument.
    sqlite3_trace_v2(
        db->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* counter, void*, void* sql) {
            // This matches the literal query text: a line break or a second space after FROM would
            // bring the count to 0.
            if (std::string(static_cast<const char*>(sql)).find("FROM nurv_v3_commands") != std::string::npos)
                ++*static_cast<int*>(counter);
            return 0;
        },
        &commandReads);
    const std::set<std::string> reserved =
        db->transaction([&] { return collectReservedBikeIds(*db, kPilotOrg); }, TransactionMode::deferred);
    // SQLite holds a pointer to the local commandReads. Without this call, a statement run after
    // the test body would write to a variable that is gone.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
    EXPECT_EQ(reserved, (std::set<std::string>{bike(1), bike(2), bike(3)}));
    // Three rows of two operations.
    EXPECT_EQ(commandReads, 2);
}

class RentalReservedBikeRunnerTest : public RentalReservationRowsTest {
protected:
    // The fixture binding's organization reserves bikes 1 and 2 of one rental.
    void seedBindingRental() {
        // The grant's organization is used and not kPilotOrg, which serves below as the foreign
        // one.
        organization = binding.fields().grant.organizationId;
        const std::string sha = storeRental(pilotTestUuid(201), 1, rental(1), bike(1), bike(2), organization);
        reserve(organization, bike(1), pilotTestUuid(201), rental(1), sha);
        reserve(organization, bike(2), pilotTestUuid(201), rental(1), sha);
    }

    const ClientPilotRuntimeBinding binding = testing::cacheBinding();
    // Set by seedBindingRental, which must run before a test uses it.
    std::string organization;
};

// A runner that accepts: it hands the body this organization and user.
ReservedBikeReadRunner acceptingRunner(std::string organizationId, std::string userId) {
    // The ids are captured by value because the runner is stored and called after this function
    // has returned.
    return
        [organizationId, userId](V3LocalReadBody<std::set<std::string>> body) { return body(organizationId, userId); };
}

TEST_F(RentalReservedBikeRunnerTest, AnAcceptingRunnerRunsTheReservationBodyForTheGrantsScope) {
    seedBindingRental();
    const OfflineActorGrant& grant = binding.fields().grant;
    const ClientPilotRuntimeBinding otherAuthority = ClientPilotRuntimeBinding::make(
        [&] {
            ClientPilotRuntimeBindingFields fields = binding.fields();
            // Swapping between 'a' and 'b' changes the id whatever it starts with and leaves a hex
            // digit in place.
            fields.installationId[0] = fields.installationId[0] == 'a' ? 'b' : 'a';
            return fields;
        }(),
        testing::bindingFixtureSettings());
    // Both refusals have the same code and differ only in their message: this one is for a runner
    // whose scope is not the grant's, the next for a binding that changed or vanished while the
    // body ran.
    const std::string scopeChanged =
        "NurvV3ClientPilotMutationException(rental_reservations_authority_changed): Rental scope changed.";
    const std::string authorityChanged =
        "NurvV3ClientPilotMutationException(rental_reservations_authority_changed): Rental authority changed during "
        "read.";
    struct Case {
        const char* name;
        std::vector<std::optional<ClientPilotRuntimeBinding>> answers;
        ReservedBikeReadRunner runner;
        bool withDatabase;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"the grant's scope",
         {binding},
         acceptingRunner(grant.organizationId, grant.userId),
         true,
         bike(1) + ", " + bike(2)},
        {"another user", {binding}, acceptingRunner(grant.organizationId, testing::kPilotUser), true, scopeChanged},
        {"another organization", {binding}, acceptingRunner(kPilotOrg, grant.userId), true, scopeChanged},
        {"another authority after the body",
         {binding, otherAuthority},
         acceptingRunner(grant.organizationId, grant.userId),
         true,
         authorityChanged},
        {"no binding after the body",
         {binding, std::nullopt},
         acceptingRunner(grant.organizationId, grant.userId),
         true,
         authorityChanged},
        {"no pipeline database",
         {binding},
         acceptingRunner(grant.organizationId, grant.userId),
         false,
         "NurvV3ClientPilotMutationException(runtime_read_unavailable): NURV v3 local read model is unavailable."},
        {"this client's runner",
         {binding},
         nullptr,
         true,
         "NurvV3ClientPilotMutationException(runtime_read_unavailable): NURV v3 local read model is unavailable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new provider for each case starts again at the first answer. The runtime gets only its
        // address, so it must live until the read has ended.
        testing::SteppedProvider answers{c.answers, {}};
        RentalReservationRuntime runtime =
            testing::reservationRuntime(&answers, binding, c.withDatabase ? holder.get() : nullptr);
        // reservationRuntime does not set localRead. With a nullptr runner the read refuses with
        // the same text as without a database.
        runtime.localRead = c.runner;
        EXPECT_EQ(idsOf([&] { return runTask(readReservedBikeIds(runtime)); }), c.outcome);
    }
}

TEST_F(RentalReservedBikeRunnerTest, TheBodysRefusalsReachTheCaller) {
    seedBindingRental();
    const OfflineActorGrant& grant = binding.fields().grant;
    // The runner accepts, so the refusal can only be the body's own. One bad row fails the whole
    // read: bikes 1 and 2 are sound but are not returned, and the text arrives unwrapped.
    reserve(organization, bike(7), pilotTestUuid(201), rental(1), std::string(64, 'c'));
    testing::SteppedProvider answers{{binding}, {}};
    RentalReservationRuntime runtime = testing::reservationRuntime(&answers, binding, holder.get());
    runtime.localRead = acceptingRunner(grant.organizationId, grant.userId);
    EXPECT_EQ(idsOf([&] { return runTask(readReservedBikeIds(runtime)); }), "Reservation does not match its command");
}

}  // namespace
}  // namespace nurv
