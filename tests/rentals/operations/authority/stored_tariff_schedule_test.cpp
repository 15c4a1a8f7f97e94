// The tariff hooks: a version ends at its effective_to, a schedule's JSON
// form is a fresh copy of the verified document, and a stored schedule is
// read in the scope and at the trusted time of the binding it is given.

#include "rentals/operations/authority/stored_tariff_schedule.h"

#include "commands/binding/runtime_binding_validation.h"
#include "core/base/errors.h"
#include "rentals/operations/authority/canonical_utc_time.h"
#include "runtime_binding_fixture.h"
#include "tariff_authority_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace nurv {
namespace {

using namespace std::chrono_literals;

Instant storedScheduleTime(const char* text) { return *readCanonicalUtcTime(text).instant; }

// A signed schedule of the binding fixture's organization and point, valid
// from `observed` until `until`.
Json bindingScopedSchedule(const testing::TariffScheduleSigner& signer, const ClientPilotRuntimeBinding& binding,
                           const char* observed, const char* until) {
    const ClientPilotBootstrap& scope = binding.fields().finalBootstrap;
    Json document = testing::unsignedScheduleJson();
    document["organization_id"] = scope.organizationId;
    document["point_id"] = scope.pointId;
    document["observed_at"] = observed;
    document["valid_until"] = until;
    Json entry = testing::scheduleEntryJson(testing::kAuthorityTariff, 1, observed);
    entry["tariff"]["organization_id"] = scope.organizationId;
    entry["tariff"]["point_ids"] = Json::array({scope.pointId});
    document["entries"] = Json::array({entry});
    return signer.sign(document);
}

ClientPilotRuntimeBinding bindingTrustedUntil(const ClientPilotRuntimeBinding& binding, Duration later) {
    ClientPilotRuntimeBindingFields fields = binding.fields();
    fields.trustedServerTimeHighWater = fields.trustedServerTimeHighWater + later;
    fields.localWallTimeHighWater = fields.localWallTimeHighWater + later;
    return ClientPilotRuntimeBinding::make(fields, testing::bindingFixtureSettings());
}

std::string storedScheduleOutcome(const SignatureKeyring& keys, const Json& document,
                                  const ClientPilotRuntimeBinding& binding) {
    try {
        const TariffSchedule schedule = parseStoredTariffSchedule(keys, document, binding);
        return "ok " + schedule.point_id;
    } catch (const FormatError& error) {
        return error.what();
    }
}

TEST(StoredTariffScheduleTest, AVersionEndsAtItsEffectiveTo) {
    TariffVersion version = parseTariffVersion(testing::tariffVersionJson());
    const Instant at = storedScheduleTime("2026-05-01T12:00:00Z");
    EXPECT_TRUE(isTariffVersionOpenAt(version, at)) << "open-ended";
    version.effective_to = at;
    EXPECT_FALSE(isTariffVersionOpenAt(version, at));
    version.effective_to = at + std::chrono::microseconds(1);
    EXPECT_TRUE(isTariffVersionOpenAt(version, at));
    EXPECT_FALSE(isTariffVersionOpenAt(version, at + std::chrono::microseconds(1)));
}

TEST(StoredTariffScheduleTest, TheJsonFormIsAFreshCopyOfTheVerifiedDocument) {
    const testing::TariffScheduleSigner signer;
    const Json signedDocument = signer.sign(testing::unsignedScheduleJson());
    const TariffSchedule schedule =
        parseTariffSchedule(signer.keyring(), signedDocument, testing::kAuthorityOrganization, testing::kAuthorityPoint,
                            storedScheduleTime("2026-05-01T10:00:00Z"));
    Json first = tariffScheduleToJson(schedule);
    const Json second = tariffScheduleToJson(schedule);
    // Equal as a value: the copy's keys stand in their canonical order.
    EXPECT_EQ(nlohmann::json::parse(first.dump()), nlohmann::json::parse(signedDocument.dump()));
    EXPECT_EQ(encodeCanonicalJson(first), encodeCanonicalJson(signedDocument));
    EXPECT_EQ(first["signature_hex"], signedDocument["signature_hex"]);
    EXPECT_EQ(first["key_id"], "tariff-test");
    first["entries"].clear();
    first["signature_hex"] = "changed";
    EXPECT_EQ(second, tariffScheduleToJson(schedule)) << "changing one copy changes neither the other nor the schedule";
    EXPECT_EQ(second["entries"].size(), 1u);

    TariffSchedule damaged = schedule;
    damaged.document = "[1,2]";
    EXPECT_THROW(tariffScheduleToJson(damaged), nlohmann::json::type_error);
}

TEST(StoredTariffScheduleTest, AStoredScheduleIsReadInTheBindingsScopeAndTrustedTime) {
    const testing::TariffScheduleSigner signer;
    const ClientPilotRuntimeBinding binding = testing::readBindingFixture();
    const std::string point = binding.fields().finalBootstrap.pointId;
    // The fixture binding trusts 2026-07-18T09:30:00.000Z.
    const Json current = bindingScopedSchedule(signer, binding, "2026-07-18T08:00:00Z", "2026-07-18T10:00:00Z");
    EXPECT_EQ(storedScheduleOutcome(signer.keyring(), current, binding), "ok " + point);

    // A binding loaded later trusts a later time: the same stored schedule
    // has ended for it, also without the server.
    const ClientPilotRuntimeBinding later = bindingTrustedUntil(binding, 30min);
    EXPECT_EQ(storedScheduleOutcome(signer.keyring(), current, later), "Schedule outside trusted time window");
    const Json ending = bindingScopedSchedule(signer, binding, "2026-07-18T08:00:00Z", "2026-07-18T09:30:00Z");
    EXPECT_EQ(storedScheduleOutcome(signer.keyring(), ending, binding), "Schedule outside trusted time window");

    // Another organization's schedule, or another signing key, is refused.
    const Json otherScope = signer.sign(testing::unsignedScheduleJson());
    EXPECT_EQ(storedScheduleOutcome(signer.keyring(), otherScope, binding), "Schedule scope mismatch");
    const testing::TariffScheduleSigner stranger(9);
    EXPECT_EQ(storedScheduleOutcome(stranger.keyring(), current, binding), "Invalid schedule signature");
}

}  // namespace
}  // namespace nurv
