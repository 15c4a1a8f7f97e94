/*
 * Checks which authoritative entities are accepted and with which exact message the others are
 * refused, then reads the cash payout adjudication reference directly. Two builders give a valid
 * reference and the entity around it; the cases copy them, spoil one property and turn the outcome
 * into text. An entity of the adjudication type has its payload held to the strict contract of the
 * reference, while a client entity may carry another object or null.
 */
#include "commands/envelope/authoritative_entity.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

const char* const kEntityTestId = "9a0b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d";

// The id repeats the constant that entityTestEntity writes as entity_id, because the two must
// agree. The hash is 64 lower-case hex digits; the same length in capitals is refused below.
Json entityTestRef() {
    return Json::object({{"format", "nurv.rental_cash_payout_adjudication_ref.v1"},
                         {"id", kEntityTestId},
                         {"organization_id", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"},
                         {"point_id", "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e"},
                         {"rental_id", "6a7b8c9d-0e1f-4a0b-8d3e-5e6f708192a3"},
                         {"request_hash", std::string(64, 'c')}});
}

// Revision 1 is the default because the reference is accepted at 1 and refused at 2, whereas a
// client entity passes at 0 and 7.
Json entityTestEntity(const Json& payload, int revision = 1) {
    return Json::object({{"entity_type", kCashPayoutAdjudicationRefsEntityType},
                         {"entity_id", kEntityTestId},
                         {"revision", revision},
                         {"payload", payload}});
}

// Catches just ContractFormatError, so an exception of another type fails the test instead of
// passing for a refusal.
std::string entityTestRefusal(const Json& value) {
    try {
        static_cast<void>(parseAuthoritativeEntity(value));
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(AuthoritativeEntityTest, RefusalsOfTheEntityAndItsAdjudicationReference) {
    Json otherId = entityTestRef();
    // Differs in the last digit, d to e, so the UUID stays well formed and the mismatch with
    // entity_id is what gets refused.
    otherId["id"] = "9a0b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2e";
    Json versionZero = entityTestRef();
    // The third group starts with 0 instead of 4, which spoils the version digit alone.
    versionZero["rental_id"] = "6a7b8c9d-0e1f-0a0b-8d3e-5e6f708192a3";
    Json upperHash = entityTestRef();
    upperHash["request_hash"] = std::string(64, 'C');
    Json extraKey = entityTestRef();
    extraKey["note"] = "x";
    Json plain = entityTestEntity(Json::object({{"name", "Иван"}}), 7);
    plain["entity_type"] = "client";
    Json badType = plain;
    badType["entity_type"] = "Client";
    Json badRevision = plain;
    badRevision["revision"] = -1;
    Json missing = plain;
    missing.erase("payload");
    struct Row {
        const char* name;
        Json value;
        const char* result;
    };
    // Faults of the reference share one message constant, so the row name tells them apart. The
    // last four rows break the entity around the payload and get messages of their own.
    const Row rows[] = {
        {"reference", entityTestEntity(entityTestRef()), "accepted"},
        {"plain entity", plain, "accepted"},
        {"plain null payload",
         Json::object({{"entity_type", "client"}, {"entity_id", kEntityTestId}, {"revision", 0}, {"payload", nullptr}}),
         "accepted"},
        {"revision 2", entityTestEntity(entityTestRef(), 2), kCashPayoutAdjudicationRefInvalid},
        {"null payload", entityTestEntity(nullptr), kCashPayoutAdjudicationRefInvalid},
        {"id differs", entityTestEntity(otherId), kCashPayoutAdjudicationRefInvalid},
        {"version digit 0", entityTestEntity(versionZero), kCashPayoutAdjudicationRefInvalid},
        {"upper-case hash", entityTestEntity(upperHash), kCashPayoutAdjudicationRefInvalid},
        {"extra key", entityTestEntity(extraKey), kCashPayoutAdjudicationRefInvalid},
        {"not an object", Json::array(), "authoritative entity must be an object"},
        {"missing payload", missing, "object keys do not match its contract"},
        {"entity type syntax", badType, "entity_type has invalid syntax"},
        {"revision range", badRevision, "revision must be in 0..2147483647"},
    };
    for (const Row& row : rows) EXPECT_EQ(entityTestRefusal(row.value), row.result) << row.name;
}

TEST(AuthoritativeEntityTest, ReferenceExpectationsAreComparedOnlyWhenGiven) {
    const Json ref = entityTestRef();
    const CashPayoutAdjudicationRef checked = readCashPayoutAdjudicationRef(ref, kEntityTestId, 1);
    EXPECT_EQ(checked.object(), ref);
    EXPECT_EQ(checked.requestHash(), std::string(64, 'c'));
    EXPECT_NO_THROW(readCashPayoutAdjudicationRef(ref, kEntityTestId, 1, std::string(kEntityTestId),
                                                  std::string("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d")));
    // The organization id that passed as the second optional expectation is refused as the third,
    // which shows that the third is compared with a different field. The omitted expectations are
    // skipped.
    EXPECT_THROW(readCashPayoutAdjudicationRef(ref, kEntityTestId, 1, std::nullopt, std::nullopt,
                                               std::string("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d")),
                 ContractFormatError);
}

}  // namespace
}  // namespace nurv
