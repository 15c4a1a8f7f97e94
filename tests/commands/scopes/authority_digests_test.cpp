/*
 * Pins what two SHA-256 digests of a client pilot binding cover: the client directory authority
 * and the rental history navigation scope. Each digest has a matching function that returns the
 * JSON record behind it, so the tests can look at keys and values as well as at the hash. Changed
 * bindings come from scopesEditedBinding, which edits the fixture's fields, rehashes the grant
 * parts and builds the binding again. Comparing digests before and after one edit then shows which
 * record holds the edited fact.
 */
#include "commands/scopes/authority_digests.h"

#include "binding/runtime_binding_fixture.h"
#include "command_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::bindingFixtureSettings;
using testing::bindingRefusalOf;
using testing::readBindingFixture;
using testing::rehashBindingParts;

// Gives the keys in the order the object iterates them. The lists expected below are not
// alphabetical, so comparing with them pins the order in which the fields were inserted as well as
// their names.
std::vector<std::string> scopesRecordKeys(const Json& record) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    return keys;
}

// The fixture binding with one change to its fields, its grant digests
// computed again as a writer would.
ClientPilotRuntimeBinding scopesEditedBinding(const std::function<void(ClientPilotRuntimeBindingFields&)>& edit) {
    // A copy of the fields, so the edit does not reach into the binding returned by
    // readBindingFixture.
    ClientPilotRuntimeBindingFields fields = readBindingFixture("v1_active").fields();
    edit(fields);
    // Has to stand between the edit and make. Run before the edit, it would leave digests of the
    // old grant, and the directory digest could not follow a new expiry, which reaches it only
    // through grantMetadataSha256.
    rehashBindingParts(fields);
    return ClientPilotRuntimeBinding::make(fields, bindingFixtureSettings());
}

// The expected hash is computed from the record at run time, so no digest is stored here that
// would need updating when a fixture changes.
TEST(AuthorityDigestsTest, BothDigestsAreTheOraclesHashOfTheirRecords) {
    for (const char* name : {"v1_active", "v2_active", "v3_active", "v1_invalidated"}) {
        const ClientPilotRuntimeBinding binding = readBindingFixture(name);
        const std::string directory = clientDirectoryAuthorityDigest(binding);
        const std::string navigation = rentalHistoryNavigationScopeDigest(binding);
        EXPECT_EQ(directory, testing::oracleCanonicalSha256(clientDirectoryAuthorityRecord(binding))) << name;
        EXPECT_EQ(navigation, testing::oracleCanonicalSha256(rentalHistoryNavigationScopeRecord(binding))) << name;
        // A SHA-256 is 32 bytes, written as two hexadecimal digits each.
        EXPECT_EQ(directory.size(), 64u) << name;
        // The records share most identity keys but differ in format, so equal digests would mean
        // that both functions hash the same record.
        EXPECT_NE(directory, navigation) << name;
    }
}

// The values come from different parts of the binding: user, employee and authorization epoch from
// the final bootstrap, the credential epoch and policy version from the grant, and the digests
// from the top level. The key lists alone would not notice a value taken from the wrong part.
TEST(AuthorityDigestsTest, TheRecordsHoldTheirKeysAndTheBindingsValues) {
    const ClientPilotRuntimeBinding binding = readBindingFixture("v1_active");
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    const Json directory = clientDirectoryAuthorityRecord(binding);
    EXPECT_EQ(scopesRecordKeys(directory),
              (std::vector<std::string>{
                  "format", "schema_version", "organization_id", "device_id", "user_id", "actor_employee_id",
                  "point_id", "role", "user_authorization_epoch", "device_credential_epoch",
                  "authorization_context_sha256", "permission_snapshot_sha256", "grant_id", "grant_metadata_sha256",
                  "device_owner_user_id", "device_scope_all", "installation_id", "device_key_sha256"}));
    EXPECT_EQ(directory["format"], "nurv.client_directory_authority.v1");
    EXPECT_EQ(directory["user_id"], fields.finalBootstrap.userId);
    // Dereferenced without a check, so v1_active must carry an employee id.
    EXPECT_EQ(directory["actor_employee_id"], *fields.finalBootstrap.actorEmployeeId);
    EXPECT_EQ(directory["user_authorization_epoch"], fields.finalBootstrap.userAuthorizationEpoch);
    EXPECT_EQ(directory["device_credential_epoch"], fields.grant.deviceCredentialEpoch);
    EXPECT_EQ(directory["grant_metadata_sha256"], fields.grantMetadataSha256);
    EXPECT_EQ(directory["device_key_sha256"], fields.deviceKeySha256);

    const Json navigation = rentalHistoryNavigationScopeRecord(binding);
    // Against the directory list this one adds point_ids, policy_version and
    // local_permission_snapshot_sha256, and it lacks authorization_context_sha256, grant_id and
    // grant_metadata_sha256.
    EXPECT_EQ(scopesRecordKeys(navigation),
              (std::vector<std::string>{"format", "schema_version", "organization_id", "device_id", "user_id",
                                        "actor_employee_id", "point_id", "role", "user_authorization_epoch",
                                        "device_credential_epoch", "point_ids", "policy_version",
                                        "permission_snapshot_sha256", "device_owner_user_id", "device_scope_all",
                                        "installation_id", "device_key_sha256", "local_permission_snapshot_sha256"}));
    EXPECT_EQ(navigation["format"], "nurv.rental_history_navigation_scope.v1");
    EXPECT_EQ(navigation["policy_version"], fields.grant.policyVersion);
    EXPECT_EQ(navigation["local_permission_snapshot_sha256"], fields.localPermissionSnapshotSha256);
}

TEST(AuthorityDigestsTest, PointsAreSortedSoTheirOrderDoesNotChangeTheDigest) {
    const ClientPilotRuntimeBinding binding = readBindingFixture("v1_active");
    // With fewer than two points the reversal would change nothing and the comparison of digests
    // would prove nothing.
    ASSERT_GE(binding.fields().grant.pointIds.size(), 2u);
    const ClientPilotRuntimeBinding reversed = scopesEditedBinding([](ClientPilotRuntimeBindingFields& fields) {
        std::reverse(fields.grant.pointIds.begin(), fields.grant.pointIds.end());
    });
    const Json points = rentalHistoryNavigationScopeRecord(reversed)["point_ids"];
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
    EXPECT_EQ(rentalHistoryNavigationScopeDigest(reversed), rentalHistoryNavigationScopeDigest(binding));
}

TEST(AuthorityDigestsTest, AnAbsentEmployeeIsNullInBothRecords) {
    const ClientPilotRuntimeBinding binding = scopesEditedBinding([](ClientPilotRuntimeBindingFields& fields) {
        // The records take the employee from the final bootstrap; the first one is cleared along
        // with it so that the two keep agreeing.
        fields.firstBootstrap.actorEmployeeId.reset();
        fields.finalBootstrap.actorEmployeeId.reset();
    });
    EXPECT_TRUE(clientDirectoryAuthorityRecord(binding)["actor_employee_id"].is_null());
    EXPECT_TRUE(rentalHistoryNavigationScopeRecord(binding)["actor_employee_id"].is_null());
    EXPECT_NE(clientDirectoryAuthorityDigest(binding), clientDirectoryAuthorityDigest(readBindingFixture("v1_active")));
}

// One edit and, for each digest, whether it must differ from that of the unedited fixture. Both
// answers are asserted, so a digest that moves without reason fails just like one that stays put.
struct DigestChangeCase {
    const char* what;
    std::function<void(ClientPilotRuntimeBindingFields&)> edit;
    bool directoryChanges;
    bool navigationChanges;
};

// Each row changes one thing of the valid fixture; a grant change also
// changes the grant metadata digest, which only the directory record holds.
TEST(AuthorityDigestsTest, EachDigestFollowsTheFactsOfItsRecord) {
    const ClientPilotRuntimeBinding base = readBindingFixture("v1_active");
    // The policy version has its own key in the navigation record but reaches the directory digest
    // only through the metadata digest. The expiry is a key of neither record, so it moves the
    // directory digest alone. The uptime mark enters neither record nor the metadata digest.
    const std::vector<DigestChangeCase> cases = {
        {"policy version", [](ClientPilotRuntimeBindingFields& f) { f.grant.policyVersion += 1; }, true, true},
        {"grant expiry (metadata digest only)",
         [](ClientPilotRuntimeBindingFields& f) { f.grant.expiresAt = f.grant.expiresAt + std::chrono::seconds(60); },
         true, false},
        {"device credential epoch", [](ClientPilotRuntimeBindingFields& f) { f.grant.deviceCredentialEpoch += 1; },
         true, true},
        {"device key", [](ClientPilotRuntimeBindingFields& f) { f.deviceKeySha256 = std::string(64, 'e'); }, true,
         true},
        {"scope all", [](ClientPilotRuntimeBindingFields& f) { f.deviceScopeAll = !f.deviceScopeAll; }, true, true},
        {"trusted time (neither)", [](ClientPilotRuntimeBindingFields& f) { f.monotonicUptimeHighWaterMs += 1000; },
         false, false},
    };
    for (const DigestChangeCase& row : cases) {
        const ClientPilotRuntimeBinding edited = scopesEditedBinding(row.edit);
        EXPECT_EQ(clientDirectoryAuthorityDigest(edited) != clientDirectoryAuthorityDigest(base), row.directoryChanges)
            << row.what;
        EXPECT_EQ(rentalHistoryNavigationScopeDigest(edited) != rentalHistoryNavigationScopeDigest(base),
                  row.navigationChanges)
            << row.what;
    }
    // Apart from the metadata digest, the directory record ignores the policy version.
    Json before = clientDirectoryAuthorityRecord(base);
    Json after = clientDirectoryAuthorityRecord(
        scopesEditedBinding([](ClientPilotRuntimeBindingFields& f) { f.grant.policyVersion += 1; }));
    // With this key gone from both records, the other 17 must be equal value for value.
    before.erase("grant_metadata_sha256");
    after.erase("grant_metadata_sha256");
    EXPECT_EQ(before, after);
}

// The refusal is thrown while the edited binding is being built, before a digest function is
// called. Points a and b become a, b, a, and the repeated id is enough.
TEST(AuthorityDigestsTest, AGrantListingAPointTwiceGivesNoBindingToDigest) {
    const std::string refusal = bindingRefusalOf([] {
        static_cast<void>(scopesEditedBinding([](ClientPilotRuntimeBindingFields& fields) {
            fields.grant.pointIds.push_back(fields.grant.pointIds.front());
        }));
    });
    EXPECT_EQ(refusal, "runtime_binding_array_not_unique");
}

}  // namespace
}  // namespace nurv
