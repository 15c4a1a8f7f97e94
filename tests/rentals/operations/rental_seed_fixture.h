/*
 * Rental tests derive from RentalSeedTest, whose SetUp writes the seed rows into the fixture's
 * database and fills the administrator, employee and point members. createInputs() packs those
 * members into the inputs of a create operation, and the count helpers read the result back with
 * SQL on the database file. Rows and inputs refer to each other through the shared id constants,
 * so a changed id changes on both sides. The other helpers alter the seed after SetUp and before
 * the operation under test.
 */
#pragma once
// A small seeded main database for the rental operation bodies: one point,
// two bikes of the "adult" registry category, a client, a booking of three
// items, and the category registry in app_meta; plus the scope an
// administrator works in without a shift.

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "rentals/operations/bodies/build_rental_create_operation.h"

#include <string>

#include "category_registry_fixture.h"
#include "operations_fixture.h"

namespace nurv::testing {

inline const char* const kSeedPoint = "a0a0a0a0-0000-4000-8000-000000000001";
inline const char* const kSeedEmployee = "eeeeeeee-0000-4000-8000-000000000001";
inline const char* const kSeedClient = "c1c1c1c1-0000-4000-8000-000000000001";
inline const char* const kSeedBikeA = "b1b1b1b1-0000-4000-8000-000000000001";
inline const char* const kSeedBikeB = "b1b1b1b1-0000-4000-8000-000000000002";
inline const char* const kSeedBikeC = "b1b1b1b1-0000-4000-8000-000000000003";
inline const char* const kSeedBooking = "b0b0b0b0-0000-4000-8000-000000000001";
// The position matters: SetUp pairs each item with the bike at the same index, A, B and then C.
inline const char* const kSeedBookingItems[] = {"22222222-0000-4000-8000-000000000001",
                                                "22222222-0000-4000-8000-000000000002",
                                                "22222222-0000-4000-8000-000000000003"};
inline const char* const kSeedRental = "d1d1d1d1-0000-4000-8000-000000000001";
inline const char* const kSeedItemA = "11111111-0000-4000-8000-000000000001";
inline const char* const kSeedItemB = "11111111-0000-4000-8000-000000000002";

// Two bikes (kSeedBikeA, kSeedBikeB) of "adult" for one hour from 10:00 UTC
// at the registry's 600 ₽ each, for kSeedClient.
inline RentalCreateInputs seedRentalCreateInputs(const LoginRecord* login, EmployeeRecord employee, RentalPoint point) {
    RentalCreateInputs in;
    in.login = login;
    in.shiftlessPermitted = true;
    in.clientId = kSeedClient;
    in.employee = std::move(employee);
    in.point = std::move(point);
    in.rentalId = kSeedRental;
    in.tariffType = "hourly";
    // One hour exactly, and the operation happens at the moment the rental starts, so no case
    // begins late or in the past. Two bikes at 600 make 1200 in all.
    in.start = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    in.plannedEnd = *Instant::parseIso8601("2026-01-01T11:00:00Z");
    in.occurredAt = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    in.items = {RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(600), 3, std::nullopt, std::nullopt},
                RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), 3, std::nullopt, std::nullopt}};
    return in;
}

class RentalSeedTest : public OperationsDatabaseTest {
public:
    void SetUp() override {
        // The base class goes first, since the rows below need its database.
        OperationsDatabaseTest::SetUp();
        admin.role = "super_admin";
        admin.login = "anna";
        admin.fullName = "Анна Смирнова";
        // The same number as employee.id below, so the login and the employee record stand for one
        // person; change them together.
        admin.employeeId = 7;
        employee.id = 7;
        employee.name = "Анна";
        employee.local_ref = kSeedEmployee;
        point = RentalPoint{1, "Набережная", std::string(kSeedPoint)};
        // All three bikes are seeded because each booking item points at one. The create inputs
        // take A and B only, which leaves C free for a test that needs another bike.
        for (const char* bike : {kSeedBikeA, kSeedBikeB, kSeedBikeC}) seedBike(bike, "available");
        seedRow("clients", kSeedClient, Json::object({{"id", kSeedClient}, {"name", "Иван"}}));
        storeRegistry(kInventoryCategoryRegistryKeyV2);
        // The revision is given twice, inside the document and as the last argument for the row;
        // both have to say 2.
        seedRow("bookings", kSeedBooking,
                Json::object({{"id", kSeedBooking},
                              {"point_id", kSeedPoint},
                              {"client_id", kSeedClient},
                              {"status", "reserved"},
                              {"total_amount", 1000.0},
                              {"prepayment_amount", 100.0},
                              {"payment_method", "cash"},
                              {"revision", 2}}),
                2);
        const char* const bikes[] = {kSeedBikeA, kSeedBikeB, kSeedBikeC};
        for (int i = 0; i < 3; ++i) {
            seedRow("booking_items", kSeedBookingItems[i],
                    Json::object({{"id", kSeedBookingItems[i]}, {"booking_id", kSeedBooking}, {"bike_id", bikes[i]}}));
        }
    }

    // The revision goes into both the document and the row from one argument, so the two can't
    // drift apart. It is 3 unless a test asks for another.
    void seedBike(const std::string& id, const std::string& status, std::int64_t revision = 3) {
        seedRow("bikes", id,
                Json::object({{"id", id},
                              {"point_id", kSeedPoint},
                              {"category", "adult"},
                              {"status", status},
                              {"revision", revision}}),
                revision);
    }

    // Changes only the status; the revision stays at the default 3, so the bike does not look
    // newer than in the seed.
    void seedBikeRented(const std::string& id) { seedBike(id, "rented"); }
    // The pattern takes out the registry under each key with this prefix, not just the one that
    // SetUp stores, so no older or newer key can stand in for it.
    void dropRegistry() { db().execute("DELETE FROM app_meta WHERE key LIKE 'inventory_categories.registry.%'"); }

    // Replaces the row if the key is already there, so it can be called again. A different key
    // adds a second copy beside the one from SetUp.
    void storeRegistry(const char* key) {
        db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                     {key, inventoryCategoryCatalogToJson(sampleRegistry()).dump()});
    }

    // Copies the employee and the point but passes the address of admin. Changes to the first two
    // have to be made before this call, while a later change to admin still shows in the inputs,
    // which must not outlive the fixture.
    RentalCreateInputs createInputs() { return seedRentalCreateInputs(&admin, employee, point); }

    // The condition is put into the statement as it stands, so it has to be valid SQL with its own
    // quotes. The result is text, to be compared with "1" and not with 1.
    std::string count(const std::string& where) {
        return sqlite3Output(file(), "SELECT COUNT(*) FROM next_entity_cache WHERE " + where);
    }
    // Counts all queued events whatever their status; SetUp itself adds none directly, as it
    // writes only seed rows and the registry.
    std::string outboxCount() { return sqlite3Output(file(), "SELECT COUNT(*) FROM next_outbox_events"); }

    LoginRecord admin;
    EmployeeRecord employee;
    RentalPoint point;
};

}  // namespace nurv::testing
