// The sub-documents of a runtime binding, each read from the valid v1
// golden's own part and refused after one change.
#include "runtime_binding_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::bindingGoldenJson;
using testing::bindingRefusalOf;

// One change to a valid document and its outcome: "passed", or the refusal text that
// bindingRefusalOf makes of the failure.
struct BindingPartCase {
    std::string label;
    std::function<void(Json&)> edit;
    std::string expected;
};

// Runs the reader over the unchanged base first, so that a refusal in a case can be put down to
// its edit. If the base itself is refused, the assertion leaves this helper without running the
// cases; the calling test still goes on with its later checks.
void expectBindingPartCases(const Json& base, const std::function<void(const Json&)>& read,
                            const std::vector<BindingPartCase>& cases) {
    ASSERT_EQ(bindingRefusalOf([&] { read(base); }), "passed");
    for (const BindingPartCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy for each case keeps the edits from piling up.
        Json value = base;
        c.edit(value);
        EXPECT_EQ(bindingRefusalOf([&] { read(value); }), c.expected);
    }
}

// Returns the body by value. Callers that index into the result copy the part they need in the
// same statement, since a reference into the temporary would not outlive it.
Json bindingGoldenBody(const std::string& name) { return bindingGoldenJson(name).at("body"); }

// Each edit sits at the edge of a rule. The epoch must be a positive integer, so 0 and the text
// "7" fail with different messages and 1 passes. The employee may be null but its key may not be
// missing. Server time must be UTC, written as Z or +00:00, and a real calendar date: 30 February
// is refused.
TEST(BindingDocumentsTest, BootstrapReader) {
    const Json base = bindingGoldenBody("v1_active")["bootstrap"]["final"];
    expectBindingPartCases(
        base, [](const Json& v) { static_cast<void>(readClientPilotBootstrap(v)); },
        {
            {"epoch 0", [](Json& v) { v["user_authorization_epoch"] = 0; },
             "format: user_authorization_epoch must be positive"},
            {"epoch 1", [](Json& v) { v["user_authorization_epoch"] = 1; }, "passed"},
            {"epoch as text", [](Json& v) { v["user_authorization_epoch"] = "7"; },
             "format: user_authorization_epoch must be an integer"},
            {"upper-case UUID", [](Json& v) { v["point_id"] = "2BE09FCC-8352-5006-A200-20487FE4888E"; },
             "format: point_id must be a lowercase UUID"},
            {"UUID of version 6", [](Json& v) { v["device_id"] = "076f2918-d56b-62b7-b542-6d0a7a30921e"; },
             "format: device_id must be a lowercase UUID"},
            {"no employee", [](Json& v) { v["actor_employee_id"] = nullptr; }, "passed"},
            {"employee key missing", [](Json& v) { v.erase("actor_employee_id"); },
             "format: response keys do not match its contract"},
            {"role owner", [](Json& v) { v["role"] = "owner"; }, "format: role must be a canonical server role"},
            {"role Admin", [](Json& v) { v["role"] = "Admin"; }, "format: role must be a canonical server role"},
            {"+03:00", [](Json& v) { v["server_time"] = "2026-07-18T12:30:00+03:00"; },
             "format: server_time must be an ISO-8601 UTC timestamp"},
            {"30 February", [](Json& v) { v["server_time"] = "2026-02-30T09:30:00Z"; },
             "format: server_time must be an ISO-8601 UTC timestamp"},
            {"Z without fraction", [](Json& v) { v["server_time"] = "2026-07-18T09:30:00Z"; }, "passed"},
            {"six digits and +00:00", [](Json& v) { v["server_time"] = "2026-07-18T09:30:00.123456+00:00"; }, "passed"},
            {"format of version 1", [](Json& v) { v["format"] = "nurv.client_pilot_bootstrap.v1"; },
             "format: unsupported client pilot bootstrap format"},
        });
    // The reader accepts +00:00, but the encoder writes UTC as Z and keeps the six fraction
    // digits, so a document in this form does not come back letter for letter.
    Json fromOffset = base;
    fromOffset["server_time"] = "2026-07-18T09:30:00.123456+00:00";
    EXPECT_EQ(encodeClientPilotBootstrap(readClientPilotBootstrap(fromOffset))["server_time"],
              "2026-07-18T09:30:00.123456Z");
    // The round trip reproduces the golden exactly because its time is already in the form that
    // the encoder writes.
    EXPECT_EQ(encodeCanonicalJson(encodeClientPilotBootstrap(readClientPilotBootstrap(base))),
              encodeCanonicalJson(base));
}

// The grant's time window allows its edges to coincide but not expires_at to pass accept_until,
// even by a microsecond. A command kind may carry a close mode after a colon: partial_preserve is
// known, final is not. Duplicates are refused in both the kinds and the points, and a right given
// as the text "true" is not converted to a bool.
TEST(BindingDocumentsTest, OfflineGrantReader) {
    const Json base = bindingGoldenBody("v1_active")["grant"]["metadata"];
    expectBindingPartCases(
        base, [](const Json& v) { static_cast<void>(readOfflineActorGrant(v)); },
        {
            {"window edges equal",
             [](Json& v) {
                 // Both edges are copied from expires_at, so the case holds whatever times the
                 // golden carries.
                 v["not_before"] = v["expires_at"];
                 v["accept_until"] = v["expires_at"];
             },
             "passed"},
            {"expires 1 us after accept until", [](Json& v) { v["expires_at"] = "2026-07-21T09:30:00.000001Z"; },
             "format: offline grant time window is invalid"},
            {"close mode kind",
             [](Json& v) { v["allowed_command_kinds"].push_back("rental.close.v3:partial_preserve"); }, "passed"},
            {"unknown close mode", [](Json& v) { v["allowed_command_kinds"].push_back("rental.close.v3:final"); },
             "format: allowed_command_kinds has invalid contract syntax"},
            {"upper-case kind", [](Json& v) { v["allowed_command_kinds"].push_back("Rental.create.v3"); },
             "format: allowed_command_kinds has invalid contract syntax"},
            {"kind twice", [](Json& v) { v["allowed_command_kinds"].push_back("rental.create.v3"); },
             "format: allowed_command_kinds must be unique"},
            {"81-character role", [](Json& v) { v["role"] = std::string(81, 'r'); }, "format: role is invalid"},
            {"empty role", [](Json& v) { v["role"] = ""; }, "format: role is invalid"},
            {"point twice", [](Json& v) { v["point_ids"].push_back(v["point_id"]); },
             "format: point_ids must be unique"},
            {"rights as text", [](Json& v) { v["permissions"]["rental"]["edit"] = "true"; },
             "format: permissions must be a map of bool maps"},
            {"format", [](Json& v) { v["format"] = "nurv.offline_actor_grant.v2"; },
             "format: format must be nurv.offline_actor_grant.v1"},
            {"negative policy", [](Json& v) { v["policy_version"] = -1; },
             "format: policy_version must be in 0..9223372036854775807"},
            {"upper-case digest", [](Json& v) { v["authorization_context_sha256"] = std::string(64, 'A'); },
             "format: authorization_context_sha256 must be a lowercase SHA-256 hex digest"},
            {"twentieth key", [](Json& v) { v["scope"] = "all"; }, "format: object keys do not match its contract"},
            {"time with +03:00", [](Json& v) { v["issued_at"] = "2026-07-18T12:00:00+03:00"; },
             "format: issued_at must be an ISO-8601 UTC timestamp"},
        });
    // The metadata does not depend on the order of its lists.
    Json shuffled = base;
    // Reversing both lists must not change the encoded metadata, as the encoder brings them back
    // to the golden's order. The stored digest is taken over that encoding, so if the order leaked
    // through, the same grant would get a different digest.
    std::reverse(shuffled["point_ids"].begin(), shuffled["point_ids"].end());
    std::reverse(shuffled["allowed_command_kinds"].begin(), shuffled["allowed_command_kinds"].end());
    EXPECT_EQ(encodeCanonicalJson(encodeGrantMetadata(readOfflineActorGrant(shuffled))), encodeCanonicalJson(base));
    EXPECT_EQ(canonicalJsonSha256(encodeGrantMetadata(readOfflineActorGrant(shuffled))),
              bindingGoldenBody("v1_active")["grant"]["metadata_sha256"]);
}

// Covers the two levels of the rights check: grantAllowsCommand answers for one command with a
// bool, and checkGrantPermissions first refuses malformed permissions and then insufficient ones,
// with a separate code for each kind of fault.
TEST(BindingDocumentsTest, GrantRightsTable) {
    // Create and delete are off while access and edit are on. Closing a rental is still allowed,
    // with or without a mode suffix, so it does not depend on the create or delete right; creating
    // one is refused.
    const Json rental = {{"rental", {{"access", true}, {"create", false}, {"edit", true}, {"delete", false}}}};
    EXPECT_TRUE(grantAllowsCommand("rental.close.v3", rental));
    EXPECT_TRUE(grantAllowsCommand("rental.close.v3:partial_preserve", rental));
    EXPECT_FALSE(grantAllowsCommand("rental.create.v3", rental));
    Json noAccess = rental;
    // Access is needed in addition to the right itself: edit stays true here and closing is
    // refused all the same.
    noAccess["rental"]["access"] = false;
    EXPECT_FALSE(grantAllowsCommand("rental.close.v3", noAccess));
    // A section that the permissions do not mention grants nothing, so the client and booking
    // commands are refused without an error.
    EXPECT_FALSE(grantAllowsCommand("client.update.v3", rental));
    EXPECT_FALSE(grantAllowsCommand("booking.create.v3", rental));

    const std::vector<std::string> close = {"rental.close.v3"};
    struct Case {
        std::string label;
        Json permissions;
        std::string expected;
    };
    // A section must have exactly its four rights. An additional one is refused as a key fault
    // even though its value is a proper bool.
    Json fifth = rental;
    fifth["rental"]["export"] = true;
    Json textRight = rental;
    textRight["rental"]["edit"] = "true";
    Json badKey = {{"Rental", rental["rental"]}};
    // Empty permissions count as malformed, not as insufficient. The last row is well formed
    // throughout, so it gets as far as the rights comparison and yields the insufficient code.
    const std::vector<Case> cases = {
        {"granted", rental, "passed"},
        {"empty", Json::object(), "runtime_binding_permissions_invalid"},
        {"upper-case section", badKey, "runtime_binding_permissions_invalid"},
        {"entry a list", {{"rental", Json::array()}}, "runtime_binding_permission invalid"},
        {"fifth key", fifth, "runtime_binding_keys_invalid"},
        {"right as text", textRight, "runtime_binding_permissions_invalid"},
        {"no access", noAccess, "runtime_binding_permissions_insufficient"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(bindingRefusalOf([&] { checkGrantPermissions(c.permissions, close); }), c.expected);
    }
}

// Computes the digest from the text it is given, so a case that changes the text, id or version is
// not refused for a stale digest instead of the property it is meant to test.
Json bindingConsentDocument(const std::string& organizationId, const std::string& id, const std::string& version,
                            const std::string& text) {
    return {{"organization_id", organizationId},
            {"purpose", "client_profile"},
            {"document_id", id},
            {"version", version},
            {"text", text},
            {"text_sha256", sha256HexOfText(text)}};
}

TEST(BindingDocumentsTest, ProfileConsentCapabilityReader) {
    const Json base = bindingGoldenBody("v2_active")["profile_consent_capability"];
    // The reader compares a document's organization with the one passed in, so the expected value
    // comes from the bootstrap of the same golden.
    const std::string organization = bindingGoldenBody("v2_active")["bootstrap"]["final"]["organization_id"];
    const Json first = base["documents"][0];
    // Clones the first document under the versions v0, v1 and so on. Two documents with the same
    // id and version are refused, so without distinct versions the 128-document case would fail as
    // a duplicate and 129 would not test the count limit.
    auto documents = [&](std::size_t count) {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            Json document = first;
            document["version"] = "v" + std::to_string(i);
            list.push_back(document);
        }
        return list;
    };
    // Each character takes four UTF-8 bytes, so the accepted text is 65536 * 4 = 262144 bytes
    // long. A limit counted in bytes, or in UTF-16 units at two per character, would refuse it;
    // the limit is therefore on code points.
    std::string astral;
    for (int i = 0; i < 65536; ++i) astral += "\xF0\x9F\x98\x80";
    const std::string invalid = "format: invalid profile consent capabilities";
    expectBindingPartCases(
        base, [&](const Json& v) { static_cast<void>(readProfileConsentCapability(v, organization)); },
        {
            {"128 documents", [&](Json& v) { v["documents"] = documents(128); }, "passed"},
            {"129 documents", [&](Json& v) { v["documents"] = documents(129); }, invalid},
            {"no documents", [](Json& v) { v["documents"] = Json::array(); }, invalid},
            {"blank text",
             [&](Json& v) { v["documents"][0] = bindingConsentDocument(organization, "a", "1", " \n\t "); }, invalid},
            {"65536 astral characters",
             [&](Json& v) { v["documents"][0] = bindingConsentDocument(organization, "a", "1", astral); }, "passed"},
            {"65537 astral characters",
             [&](Json& v) {
                 // One character more, 65537, crosses the limit. The digest is computed over the
                 // longer text, so length is the sole fault.
                 v["documents"][0] = bindingConsentDocument(organization, "a", "1", astral + "\xF0\x9F\x98\x80");
             },
             invalid},
            {"same id and version twice", [&](Json& v) { v["documents"][1] = v["documents"][0]; }, invalid},
            {"id beginning with a digit",
             [&](Json& v) { v["documents"][0] = bindingConsentDocument(organization, "1karisto", "1", "x"); }, invalid},
            {"id beginning upper case",
             [&](Json& v) { v["documents"][0] = bindingConsentDocument(organization, "Karisto", "1", "x"); }, invalid},
            {"dotted id",
             [&](Json& v) { v["documents"][0] = bindingConsentDocument(organization, "a.b_c-d", "1", "x"); }, "passed"},
            {"65-character version",
             [&](Json& v) { v["documents"][0] = bindingConsentDocument(organization, "a", std::string(65, '1'), "x"); },
             invalid},
            {"digest over a trailing newline",
             [](Json& v) {
                 // The digest must cover the text exactly as it stands. Hashing it with one more
                 // newline gives a well-formed digest that does not match, so neither side may
                 // trim or normalize the text.
                 v["documents"][0]["text_sha256"] =
                     sha256HexOfText(v["documents"][0]["text"].get<std::string>() + "\n");
             },
             invalid},
            {"another organization",
             [&](Json& v) {
                 // Borrows the grant's id as a value from the golden that differs from the
                 // expected organization.
                 v["documents"][0]["organization_id"] = bindingGoldenBody("v2_active")["grant"]["metadata"]["grant_id"];
             },
             invalid},
            {"empty text", [&](Json& v) { v["documents"][0]["text"] = ""; }, "format: text cannot be empty"},
            {"contract v2", [](Json& v) { v["contract"] = "consent.record.v2"; }, invalid},
        });
    // The document reader alone keeps its wider limits.
    Json longVersion = {
        {"document_id", "a"}, {"version", std::string(65, '1')}, {"text", " "}, {"text_sha256", sha256HexOfText(" ")}};
    // The same 65-character version and a blank text are refused inside the capability, so those
    // tighter rules belong to the capability reader. A document read by itself is refused for its
    // version at 121 characters.
    EXPECT_EQ(readConsentDocument(longVersion).version.size(), 65u);
    longVersion["version"] = std::string(121, '1');
    EXPECT_EQ(bindingRefusalOf([&] { static_cast<void>(readConsentDocument(longVersion)); }),
              "format: version is invalid");

    const ProfileConsentCapability capability = readProfileConsentCapability(base, organization);
    // The round trip is checked twice: as canonical text against the golden, and as a value after
    // reading the encoded form again.
    EXPECT_EQ(encodeCanonicalJson(encodeProfileConsentCapability(capability)), encodeCanonicalJson(base));
    EXPECT_EQ(readProfileConsentCapability(encodeProfileConsentCapability(capability), organization), capability);
}

// The schema version decides which keys are legal, and the modes depend on the accepted contracts:
// taking rental.close.v3 out of accepted_contracts makes the remaining mode entry invalid. Numeric
// limits include their ends, so a batch of 100 and a ttl of 15 pass while 101 and 14 are refused.
TEST(BindingDocumentsTest, ContractCapabilitiesReader) {
    const Json base = bindingGoldenBody("v1_active")["capability"]["snapshot"];
    // Shared by the faults in the content of the modes: two modes, a second contract, an unknown
    // mode, or a close contract that is not accepted. A mode value that is not a list fails
    // earlier, with a message of its own.
    const std::string modes = "format: contract_modes must contain one supported rental.close.v3 mode";
    expectBindingPartCases(
        base, [](const Json& v) { static_cast<void>(readContractCapabilities(v)); },
        {
            {"schema 1 with modes", [](Json& v) { v["schema_version"] = 1; },
             "format: object keys do not match its contract"},
            {"schema 1 without modes",
             [](Json& v) {
                 // Schema 1 has no contract_modes key, so lowering the version and removing the
                 // key must go together; the version alone is refused in the case above.
                 v["schema_version"] = 1;
                 v.erase("contract_modes");
             },
             "passed"},
            {"schema 3",
             [](Json& v) {
                 // The key is removed here too, yet the message names the version, so an unknown
                 // schema is reported as such.
                 v["schema_version"] = 3;
                 v.erase("contract_modes");
             },
             "format: schema_version must be 1 or 2"},
            {"two modes",
             [](Json& v) {
                 // Both are close modes, but the list must hold exactly one, so together they are
                 // refused.
                 v["contract_modes"]["rental.close.v3"] =
                     Json::array({"partial_preserve", "final_preserve_no_deposit"});
             },
             modes},
            {"second contract",
             [](Json& v) { v["contract_modes"]["rental.create.v3"] = Json::array({"partial_preserve"}); }, modes},
            {"unknown mode", [](Json& v) { v["contract_modes"]["rental.close.v3"] = Json::array({"final"}); }, modes},
            {"close not accepted",
             [](Json& v) { std::erase(v["accepted_contracts"].get_ref<Json::array_t&>(), "rental.close.v3"); }, modes},
            {"max batch 0", [](Json& v) { v["max_batch"] = 0; }, "format: max_batch must be in 1..100"},
            {"max batch 101", [](Json& v) { v["max_batch"] = 101; }, "format: max_batch must be in 1..100"},
            {"max batch 100", [](Json& v) { v["max_batch"] = 100; }, "passed"},
            {"ttl 14", [](Json& v) { v["offline_grant_ttl_minutes"] = 14; },
             "format: offline_grant_ttl_minutes must be in 15..10080"},
            {"ttl 10081", [](Json& v) { v["offline_grant_ttl_minutes"] = 10081; },
             "format: offline_grant_ttl_minutes must be in 15..10080"},
            {"ttl 15", [](Json& v) { v["offline_grant_ttl_minutes"] = 15; }, "passed"},
            {"legacy transport", [](Json& v) { v["preferred_transport"] = "legacy_sync"; }, "passed"},
            {"other transport", [](Json& v) { v["preferred_transport"] = "sync"; },
             "format: preferred_transport is invalid"},
            {"selection first", [](Json& v) { v["selection_mode"] = "first"; },
             "format: selection_mode must be canary or all"},
            {"contract twice", [](Json& v) { v["accepted_contracts"].push_back("rental.create.v3"); },
             "format: accepted_contracts must be unique"},
            {"bad contract", [](Json& v) { v["accepted_contracts"].push_back("rental.create"); },
             "format: accepted_contracts has invalid contract syntax"},
            {"mode list a text", [](Json& v) { v["contract_modes"]["rental.close.v3"] = "partial_preserve"; },
             "format: contract_modes.rental.close.v3 must be an array"},
        });

    const ContractCapabilities capabilities = readContractCapabilities(base);
    // The close mode is read from the single entry of contract_modes, which the reader has already
    // limited to one supported value.
    EXPECT_EQ(capabilityCloseMode(capabilities), "final_preserve_cash_deposit_return");
    EXPECT_EQ(encodeCanonicalJson(encodeContractCapabilities(capabilities)), encodeCanonicalJson(base));
    // Order is treated differently by the two encoders. encodeContractCapabilities keeps the
    // contracts as they were received, while encodeCapabilitySnapshot gives the same digest for
    // both orders. Digests should therefore be taken from the snapshot form, or a mere reordering
    // would look like a change of capabilities.
    Json shuffled = base;
    std::reverse(shuffled["accepted_contracts"].begin(), shuffled["accepted_contracts"].end());
    const ContractCapabilities reordered = readContractCapabilities(shuffled);
    EXPECT_EQ(encodeContractCapabilities(reordered)["accepted_contracts"], shuffled["accepted_contracts"]);
    EXPECT_EQ(canonicalJsonSha256(encodeCapabilitySnapshot(reordered)),
              canonicalJsonSha256(encodeCapabilitySnapshot(capabilities)));
}

TEST(BindingDocumentsTest, CapabilityCompatibilityTests) {
    // These seven contracts go together as a set: the list is supported as it stands and refused
    // once its first entry is missing.
    const std::vector<std::string> client = {
        "client.create.v3",      "client.update.v3",        "club_card.issue.v2",       "consent.record.v2",
        "club_card.activate.v2", "client.blacklist.set.v1", "client.blacklist.clear.v1"};
    // An optional addition to the client set that is taken whole or not at all; leaving out its
    // last contract, stock.count.v3, makes the combined list unsupported.
    const std::vector<std::string> backOffice = {"cash_shift.open.v3",
                                                 "cash_shift.close.v3",
                                                 "cash_operation.record.v3",
                                                 "cash_operation.correct.v3",
                                                 "payroll_advance.record.v3",
                                                 "salary_payout.record.v3",
                                                 "shop_sale.create.v3",
                                                 "repair.create.v3",
                                                 "repair.update.v3",
                                                 "repair.issue.v3",
                                                 "stock.receive.v3",
                                                 "stock.write_off.v3",
                                                 "stock.count.v3"};
    // Takes the first list by value and appends to that copy, so client stays unchanged for the
    // following checks.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    EXPECT_TRUE(acceptedContractsSupported(client));
    EXPECT_TRUE(acceptedContractsSupported(with(client, backOffice)));
    EXPECT_FALSE(acceptedContractsSupported(with(client, {backOffice.begin(), backOffice.end() - 1})));
    EXPECT_FALSE(acceptedContractsSupported({client.begin() + 1, client.end()}));
    // One unexpected contract spoils an otherwise supported list, and so does a repeated one in
    // the next check; containing the needed contracts is not enough.
    EXPECT_FALSE(acceptedContractsSupported(with(client, {"booking.create.v3"})));
    EXPECT_FALSE(acceptedContractsSupported(with(client, {"client.create.v3"})));

    // Starts from default flags and turns on one per object, so a changed answer can be traced to
    // that flag. Version 3 of the consent record needs profileConsentCapability, while version 2
    // passes without it.
    AllowedKindFlags none;
    AllowedKindFlags profile;
    profile.profileConsentCapability = true;
    EXPECT_FALSE(allowedKindsCompatible({"consent.record.v3"}, none));
    EXPECT_TRUE(allowedKindsCompatible({"consent.record.v3"}, profile));
    EXPECT_TRUE(allowedKindsCompatible({"consent.record.v2"}, none));
    // An empty list is refused, and so is a repeated kind that would be compatible by itself.
    EXPECT_FALSE(allowedKindsCompatible({}, none));
    EXPECT_FALSE(allowedKindsCompatible({"consent.record.v2", "consent.record.v2"}, none));
    // The partial-preserve flag admits the plain close kind together with its partial_preserve
    // form. It does not extend to another close mode or to closing a cash shift.
    AllowedKindFlags partial;
    partial.closeModePartialPreserve = true;
    EXPECT_TRUE(allowedKindsCompatible({"rental.close.v3", "rental.close.v3:partial_preserve"}, partial));
    EXPECT_FALSE(allowedKindsCompatible({"rental.close.v3:final_preserve_no_deposit"}, partial));
    EXPECT_FALSE(allowedKindsCompatible({"cash_shift.close.v3"}, partial));
}

// The reader gives one message for every fault here, so the case label is what identifies a
// failure. The count must be a positive integer of at most 2147483647: the next value is refused,
// and so is 3.0, because a real number is not accepted even when it is whole.
TEST(BindingDocumentsTest, CashPayoutCheckpointReader) {
    const Json base = bindingGoldenBody("v3_active")["cash_payout_checkpoint"];
    const std::string invalid = "format: Invalid cash payout checkpoint.";
    expectBindingPartCases(
        base, [](const Json& v) { static_cast<void>(readCashPayoutCheckpoint(v)); },
        {
            {"count 0", [](Json& v) { v["count"] = 0; }, invalid},
            {"count 2147483647", [](Json& v) { v["count"] = 2147483647; }, "passed"},
            {"count 2147483648", [](Json& v) { v["count"] = 2147483648LL; }, invalid},
            {"count as real", [](Json& v) { v["count"] = 3.0; }, invalid},
            {"upper-case digest", [](Json& v) { v["sha256"] = std::string(64, 'A'); }, invalid},
            {"fourth key", [](Json& v) { v["intents"] = 3; }, invalid},
            {"other format", [](Json& v) { v["format"] = "nurv.cash_payout_checkpoint.v2"; }, invalid},
            {"digest a number", [](Json& v) { v["sha256"] = 1; }, invalid},
        });
    const CashPayoutCheckpoint checkpoint = readCashPayoutCheckpoint(base);
    EXPECT_EQ(encodeCanonicalJson(encodeCashPayoutCheckpoint(checkpoint)), encodeCanonicalJson(base));
    // Pins the order in which the keys are written. In alphabetical order count would come first,
    // so this fails if the encoder or the Json type starts sorting the keys.
    EXPECT_EQ(encodeCashPayoutCheckpoint(checkpoint).begin().key(), "format");
    // Equality takes an optional on the other side: a checkpoint differs from a missing one, and a
    // different count is enough to make two unequal even when they share a digest.
    EXPECT_TRUE(cashPayoutCheckpointEquals(checkpoint, checkpoint));
    EXPECT_FALSE(cashPayoutCheckpointEquals(checkpoint, std::nullopt));
    EXPECT_FALSE(cashPayoutCheckpointEquals(checkpoint, CashPayoutCheckpoint(4, checkpoint.sha256())));
}

}  // namespace
}  // namespace nurv
