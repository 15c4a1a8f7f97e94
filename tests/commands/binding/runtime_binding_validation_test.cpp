/*
 * Checks the rules that a binding's fields must meet together, working on the field struct and not
 * on document text. Most tests hand a table of edits to expectBindingValidationCases, which
 * applies each to a fresh copy of a valid golden and compares the refusal. Grant and capability
 * are covered by digests stored beside them, so an edit aimed at a check behind the digest
 * comparison has to call rehashBindingParts, or the stale digest is refused first. The last tests
 * cover invalidation, which returns a new binding, and the comparison of key fingerprints with a
 * trusted ring.
 */
#include "runtime_binding_fixture.h"

#include "core/json/contract_timestamps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::bindingFixtureSettings;
using testing::bindingValidationRefusal;
using testing::readBindingFixture;
using testing::rehashBindingParts;

using namespace std::chrono_literals;

// Has the form of a SHA-256 digest but matches none in the fixtures, so rows that use it fail on
// the comparison and not on the form.
const std::string kValidationOtherDigest = std::string(64, 'e');

// One row of a table. The edit changes the copy in place, and expected holds a binding code, a
// "format: " text or "passed" for an edit that must be accepted.
struct BindingValidationCase {
    std::string label;
    std::function<void(ClientPilotRuntimeBindingFields&)> edit;
    std::string expected;
};

// Checks the unedited fields first, so that a later refusal can only come from the edit. If that
// fails, only this helper returns and its rows are skipped.
void expectBindingValidationCases(const std::string& fixture, const std::vector<BindingValidationCase>& cases) {
    const ClientPilotRuntimeBindingFields base = readBindingFixture(fixture).fields();
    ASSERT_EQ(bindingValidationRefusal(base), "passed");
    for (const BindingValidationCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy for each row keeps the edits apart; otherwise the first failing change
        // would hide all later ones.
        ClientPilotRuntimeBindingFields fields = base;
        c.edit(fields);
        EXPECT_EQ(bindingValidationRefusal(fields), c.expected);
    }
}

// One failing change of the valid v1 binding for each check, in check order.
TEST(RuntimeBindingValidationTest, EachCheckRefusesWithItsCode) {
    // The rows on grant identity, permissions and repeated kinds change the grant without renewing
    // its digest and still get their own codes, so those checks come before the digest comparison.
    // From the close mode rows on, edits of grant or capability are rehashed to get past it. Keep
    // this in mind when adding or moving a check.
    expectBindingValidationCases(
        "v1_active",
        {
            {"seal state", [](auto& f) { f.sealState = "sealed"; }, "runtime_binding_seal_state_invalid"},
            {"active with a code", [](auto& f) { f.invalidationCode = "grant_revoked"; },
             "runtime_binding_invalidation_invalid"},
            {"owner id of version 6", [](auto& f) { f.deviceOwnerUserId[14] = '6'; },
             "runtime_binding_device_owner_user_id invalid"},
            {"installation of version 1", [](auto& f) { f.installationId[14] = '1'; },
             "runtime_binding_installation_invalid"},
            {"device key digest", [](auto& f) { f.deviceKeySha256 = "abc"; },
             "runtime_binding_device_key_sha256 invalid"},
            {"final role differs", [](auto& f) { f.finalBootstrap.role = "manager"; },
             "runtime_binding_bootstrap_discontinuity"},
            {"final 1 us before first",
             [](auto& f) { f.finalBootstrap.serverTime = f.firstBootstrap.serverTime - 1us; },
             "runtime_binding_bootstrap_discontinuity"},
            {"grant without point", [](auto& f) { f.grant.pointId.reset(); },
             "runtime_binding_grant_identity_mismatch"},
            {"grant for another point list", [](auto& f) { std::erase(f.grant.pointIds, f.finalBootstrap.pointId); },
             "runtime_binding_grant_identity_mismatch"},
            {"local snapshot differs", [](auto& f) { f.localPermissionSnapshotSha256 = kValidationOtherDigest; },
             "runtime_binding_permission_mismatch"},
            {"permission with a fifth key",
             [](auto& f) {
                 // The added action must be the only fault. The snapshot digest is therefore
                 // computed again and copied to the local one, as a difference between the two
                 // would be refused as a permission mismatch first.
                 f.grant.permissions["rental"]["export"] = true;
                 f.grant.permissionSnapshotSha256 = canonicalJsonSha256(f.grant.permissions);
                 f.localPermissionSnapshotSha256 = f.grant.permissionSnapshotSha256;
             },
             "runtime_binding_keys_invalid"},
            {"booking kind outside the table",
             [](auto& f) { f.grant.allowedCommandKinds.push_back("booking.create.v3"); },
             "runtime_binding_permissions_insufficient"},
            {"grant digest", [](auto& f) { f.grantMetadataSha256 = kValidationOtherDigest; },
             "runtime_binding_grant_hash_mismatch"},
            {"allowed kind twice",
             [](auto& f) { f.grant.allowedCommandKinds.push_back(f.grant.allowedCommandKinds.front()); },
             "runtime_binding_array_not_unique"},
            {"capability digest", [](auto& f) { f.capabilitySnapshotSha256 = kValidationOtherDigest; },
             "runtime_binding_capability_hash_mismatch"},
            {"partial close kind under another mode",
             [](auto& f) {
                 // The capability offers final_preserve_cash_deposit_return, so a grant that also
                 // allows the partial mode goes beyond what the server supports.
                 f.grant.allowedCommandKinds.push_back("rental.close.v3:partial_preserve");
                 rehashBindingParts(f);
             },
             "runtime_binding_capability_incompatible"},
            {"close without a mode kind",
             [](auto& f) {
                 // Leaves the plain close kind in the grant with no kind that says which mode may
                 // be used.
                 std::erase(f.grant.allowedCommandKinds, "rental.close.v3:final_preserve_cash_deposit_return");
                 rehashBindingParts(f);
             },
             "runtime_binding_capability_incompatible"},
            {"partial close kind without the close kind",
             [](auto& f) {
                 // The reverse of the row before: the kind with the mode stays, but the plain
                 // close kind it depends on is gone.
                 std::erase(f.grant.allowedCommandKinds, "rental.close.v3");
                 rehashBindingParts(f);
             },
             "runtime_binding_capability_incompatible"},
            {"legacy transport",
             [](auto& f) {
                 f.capability.preferredTransport = "legacy_sync";
                 rehashBindingParts(f);
             },
             "runtime_binding_capability_incompatible"},
            {"selection mode all",
             [](auto& f) {
                 f.capability.selectionMode = "all";
                 rehashBindingParts(f);
             },
             "runtime_binding_capability_incompatible"},
            {"grant lifetime of 1499 minutes",
             [](auto& f) {
                 // 1499 minutes is one minute less than the 25 hours a grant has to last; 1500 is
                 // accepted in EdgesThatPass.
                 f.capability.offlineGrantTtlMinutes = 1499;
                 rehashBindingParts(f);
             },
             "runtime_binding_capability_incompatible"},
            {"consent v3 without a profile capability",
             [](auto& f) {
                 // The v1 fixture has no profile capability, which this kind requires.
                 // ProfileContextChecks covers the opposite case, a capability without the kind.
                 f.grant.allowedCommandKinds.push_back("consent.record.v3");
                 rehashBindingParts(f);
             },
             "runtime_binding_capability_incompatible"},
            {"capability after the final answer",
             [](auto& f) {
                 // One microsecond is enough, since the capability may not be newer than the final
                 // bootstrap answer. Equal times are accepted.
                 f.capability.serverTime = f.finalBootstrap.serverTime + 1us;
                 rehashBindingParts(f);
             },
             "runtime_binding_server_time_discontinuity"},
            {"grant 1 us short of 25 hours",
             [](auto& f) {
                 // 25 hours are the 24 hours of offline intake plus the delivery reserve of one
                 // hour. OfflineIntakeDeadlineCases shows that exactly 25 hours will do.
                 f.grant.expiresAt = f.finalBootstrap.serverTime + 25h - 1us;
                 rehashBindingParts(f);
             },
             "runtime_binding_grant_lifetime_short"},
            {"issued after not before",
             [](auto& f) {
                 // A grant cannot become valid before it was issued, so issuedAt has to be at or
                 // before notBefore.
                 f.grant.issuedAt = f.grant.notBefore + 1s;
                 rehashBindingParts(f);
             },
             "runtime_binding_grant_time_discontinuity"},
            {"deadline 1 us late", [](auto& f) { f.offlineIntakeDeadline = f.offlineIntakeDeadline + 1us; },
             "runtime_binding_trusted_time_invalid"},
            {"reserve of 3599 s", [](auto& f) { f.deliveryReserveSeconds = 3599; },
             "runtime_binding_trusted_time_invalid"},
            {"tolerance of 121 s", [](auto& f) { f.clockRollbackToleranceSeconds = 121; },
             "runtime_binding_trusted_time_invalid"},
            {"trusted mark before the final answer",
             [](auto& f) { f.trustedServerTimeHighWater = f.finalBootstrap.serverTime - 1us; },
             "runtime_binding_trusted_time_invalid"},
            {"negative uptime", [](auto& f) { f.monotonicUptimeHighWaterMs = -1; },
             "runtime_binding_trusted_time_invalid"},
            {"nil boot session", [](auto& f) { f.bootSessionId = "00000000-0000-0000-0000-000000000000"; },
             "runtime_binding_trusted_time_invalid"},
            {"local wall mark not UTC", [](auto& f) { f.localWallTimeHighWater = f.localWallTimeHighWater.toLocal(); },
             "runtime_binding_trusted_time_invalid"},
            {"another product", [](auto& f) { f.product = "nurv_cloud_windows"; },
             "runtime_binding_client_incompatible"},
            {"65-character version", [](auto& f) { f.clientVersion = std::string(65, '1'); },
             "runtime_binding_client_incompatible"},
            {"version with a trailing blank", [](auto& f) { f.clientVersion += " "; },
             "runtime_binding_client_incompatible"},
            {"schema version 2", [](auto& f) { f.commandSchemaVersion = 2; }, "runtime_binding_client_incompatible"},
            {"consent text digest", [](auto& f) { f.consentTextSha256 = kValidationOtherDigest; },
             "runtime_binding_client_incompatible"},
            {"empty keyring", [](auto& f) { f.consentKeyFingerprints.clear(); }, "runtime_binding_client_incompatible"},
            {"key id in upper case", [](auto& f) { f.consentKeyFingerprints["Consent"] = kValidationOtherDigest; },
             "runtime_binding_keyring_invalid"},
            {"fingerprint in upper case",
             [](auto& f) { f.consentKeyFingerprints.begin()->second = std::string(64, 'E'); },
             "runtime_binding_key_fingerprint invalid"},
        });
}

// A profile capability and the consent.record.v3 kind must come together, and both must belong to
// the same organization. That row borrows the grant's id merely as a value that differs. The last
// row carries the "format: " prefix because the contract's own check of the documents refuses it.
TEST(RuntimeBindingValidationTest, ProfileContextChecks) {
    expectBindingValidationCases(
        "v2_active",
        {
            {"no consent v3 kind",
             [](auto& f) {
                 // The capability stays while the kind that uses it goes. The grant has changed,
                 // so its digest is renewed.
                 std::erase(f.grant.allowedCommandKinds, "consent.record.v3");
                 rehashBindingParts(f);
             },
             "runtime_binding_profile_context_mismatch"},
            {"capability of another organization",
             [](auto& f) { f.profileConsentCapability->organizationId = f.grant.grantId; },
             "runtime_binding_profile_context_mismatch"},
            {"capability over 1 MiB",
             [](auto& f) {
                 // 17 texts of 65,000 characters make 1,105,000 bytes, above the 1,048,576 of 1
                 // MiB, while 16 would come to 1,040,000 before any overhead. Each text has its
                 // correct digest, so size is the only fault.
                 const std::string text(65000, 'x');
                 ConsentDocumentRecord document{"karisto.large", "1", text, sha256HexOfText(text)};
                 for (int i = 0; i < 17; ++i) {
                     // Separate versions keep the copies from being repetitions of one document.
                     document.version = "v" + std::to_string(i);
                     f.profileConsentCapability->documents.push_back(document);
                 }
             },
             "runtime_binding_profile_capability_too_large"},
            {"document text digest wrong",
             [](auto& f) { f.profileConsentCapability->documents.front().textSha256 = kValidationOtherDigest; },
             "format: invalid profile consent capabilities"},
        });
}

// An invalidated binding must carry a code, just as an active one must not. The last two rows fix
// the limit: 80 characters pass and 81 do not. Capitals and hyphens are refused at any length.
TEST(RuntimeBindingValidationTest, InvalidatedBindingNeedsAWellFormedCode) {
    expectBindingValidationCases(
        "v1_invalidated",
        {
            {"no code", [](auto& f) { f.invalidationCode.reset(); }, "runtime_binding_invalidation_invalid"},
            {"upper case", [](auto& f) { f.invalidationCode = "Grant_revoked"; },
             "runtime_binding_invalidation_invalid"},
            {"hyphen", [](auto& f) { f.invalidationCode = "grant-revoked"; }, "runtime_binding_invalidation_invalid"},
            {"81 characters", [](auto& f) { f.invalidationCode = std::string(81, 'a'); },
             "runtime_binding_invalidation_invalid"},
            {"80 characters", [](auto& f) { f.invalidationCode = std::string(80, 'a'); }, "passed"},
        });
}

// The accepted side of limits whose refused side is tested elsewhere. Without these rows a check
// that had become too strict would go unnoticed.
TEST(RuntimeBindingValidationTest, EdgesThatPass) {
    expectBindingValidationCases(
        "v1_active", {
                         {"equal bootstrap times",
                          [](auto& f) {
                              // First answer, capability and final answer all get the same time.
                              // The order of the three is checked without demanding a gap, so
                              // equality has to pass.
                              f.firstBootstrap.serverTime = f.finalBootstrap.serverTime;
                              f.capability.serverTime = f.finalBootstrap.serverTime;
                              rehashBindingParts(f);
                          },
                          "passed"},
                         {"64-character version", [](auto& f) { f.clientVersion = std::string(64, '1'); }, "passed"},
                         {"eight keyring entries",
                          [](auto& f) {
                              // Six more entries on top of the golden's two give eight, the
                              // largest keyring allowed.
                              for (int i = 0; i < 6; ++i)
                                  f.consentKeyFingerprints["k" + std::to_string(i)] = kValidationOtherDigest;
                          },
                          "passed"},
                         {"grant lifetime of 1500 minutes",
                          [](auto& f) {
                              // 1500 minutes are exactly 25 hours, the shortest lifetime accepted.
                              f.capability.offlineGrantTtlMinutes = 1500;
                              rehashBindingParts(f);
                          },
                          "passed"},
                     });
}

// The deadline is the earlier of final + 24 h and expires_at - reserve.
TEST(RuntimeBindingValidationTest, OfflineIntakeDeadlineCases) {
    // The golden's delivery reserve stays as it is, one hour, so the rows need to vary only the
    // grant's expiry and the claimed deadline.
    const ClientPilotRuntimeBindingFields base = readBindingFixture().fields();
    const Instant final = base.finalBootstrap.serverTime;
    struct Case {
        std::string label;
        Duration expiresAfterFinal;
        Duration deadlineAfterFinal;
        std::string expected;
    };
    // With a grant of 48 h the two bounds are 24 h and 48 - 1 = 47 h, so 24 h is right and 47 h is
    // refused. With 25 h both bounds meet at 24 h. With 26 h they are 24 h and 25 h. The deadline
    // must be exact: a microsecond early is refused as well as a late one.
    const std::vector<Case> cases = {
        {"grant of two days, final + 24 h", 48h, 24h, "passed"},
        {"grant of two days, expires - 1 h", 48h, 47h, "runtime_binding_trusted_time_invalid"},
        {"grant of 25 h, expires - 1 h", 25h, 24h, "passed"},
        {"grant of 25 h, 1 us early", 25h, 24h - 1us, "runtime_binding_trusted_time_invalid"},
        {"grant of 26 h, final + 24 h", 26h, 24h, "passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ClientPilotRuntimeBindingFields fields = base;
        fields.grant.expiresAt = final + c.expiresAfterFinal;
        // The accept limit moves along with the expiry, 24 h behind it, so the grant's own window
        // stays in order and the deadline alone decides the result.
        fields.grant.acceptUntil = fields.grant.expiresAt + 24h;
        fields.offlineIntakeDeadline = final + c.deadlineAfterFinal;
        // The expiry is part of the grant metadata, so without a new digest each row would be
        // refused for its hash.
        rehashBindingParts(fields);
        EXPECT_EQ(bindingValidationRefusal(fields), c.expected);
    }
}

// The same fields that pass with the fixture settings are refused under others, so the binding's
// own consent digest is never enough by itself. One added line break in the text already gives a
// different digest.
TEST(RuntimeBindingValidationTest, ConsentTextDigestComesFromTheBuildSettings) {
    const ClientPilotRuntimeBindingFields fields = readBindingFixture().fields();
    EXPECT_EQ(bindingValidationRefusal(fields, ClientContractSettings{}), "runtime_binding_client_incompatible");
    ClientContractSettings other;
    other.clubCardConsentTextSha256 = sha256HexOfText(testing::kBindingFixtureConsentText + "\n");
    EXPECT_EQ(bindingValidationRefusal(fields, other), "runtime_binding_client_incompatible");
}

// Invalidation may change only the seal state and the code. The result is compared both as a value
// and as text with a golden, so a field altered on the way would show up.
TEST(RuntimeBindingValidationTest, InvalidationKeepsEveryOtherField) {
    const ClientPilotRuntimeBinding active = readBindingFixture();
    const ClientPilotRuntimeBinding invalidated =
        invalidateRuntimeBinding(active, "grant_revoked", bindingFixtureSettings());
    EXPECT_EQ(invalidated, readBindingFixture("v1_invalidated"));
    EXPECT_EQ(encodeRuntimeBindingDocument(invalidated), testing::readBindingGolden("v1_invalidated"));

    // A binding that is already invalidated can be invalidated again, and the newer code replaces
    // the older one.
    const ClientPilotRuntimeBinding again =
        invalidateRuntimeBinding(invalidated, "clock_rollback_detected", bindingFixtureSettings());
    EXPECT_EQ(again.fields().invalidationCode, "clock_rollback_detected");
    // Built from the active binding and not from the first invalidation, so the comparison also
    // proves that two passes lost nothing.
    ClientPilotRuntimeBindingFields expected = active.fields();
    expected.sealState = "invalidated";
    expected.invalidationCode = "clock_rollback_detected";
    EXPECT_EQ(again.fields(), expected);

    // The list holds string literals, and each is turned into a std::string for the call. The
    // empty code gets the validation's code here, while the document reader refuses an empty code
    // as a bad text field.
    for (const std::string code : {"Grant_revoked", "grant-revoked", ""}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(testing::bindingRefusalOf(
                      [&] { static_cast<void>(invalidateRuntimeBinding(active, code, bindingFixtureSettings())); }),
                  "runtime_binding_invalidation_invalid");
    }
}

// A binding matches when every key it names is in the trusted ring with the same fingerprint. The
// ring may hold more: "consent-2027" is not in the binding and does no harm, so new keys can be
// added without breaking stored bindings.
TEST(RuntimeBindingValidationTest, KeyringComparison) {
    const ClientPilotRuntimeBinding binding = readBindingFixture();
    const std::map<std::string, std::string> trusted = {
        {"consent-2026.a", "public-key-a"}, {"consent-2026.b", "public-key-b"}, {"consent-2027", "public-key-c"}};
    const std::map<std::string, std::string> fingerprints = fingerprintConsentKeys(trusted);
    // A fingerprint is the SHA-256 of the key's text, stored under the same key id.
    EXPECT_EQ(fingerprints.at("consent-2026.a"), sha256HexOfText("public-key-a"));
    EXPECT_TRUE(keyringMatches(binding, fingerprints));

    // Taking away a key that the binding names breaks the match, although its other key is still
    // there.
    std::map<std::string, std::string> missing = fingerprints;
    missing.erase("consent-2026.b");
    EXPECT_FALSE(keyringMatches(binding, missing));
    // The key id is still present but stands for another key, so comparing ids alone would not be
    // enough.
    std::map<std::string, std::string> changed = fingerprints;
    changed["consent-2026.a"] = sha256HexOfText("another key");
    EXPECT_FALSE(keyringMatches(binding, changed));
}

}  // namespace
}  // namespace nurv
