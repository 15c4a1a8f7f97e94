// The permissions a protected action asks for and the bounded fields of its
// request.

#include "rules/guard/protected_action_request_checks.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using Permissions = std::vector<std::string>;

// Checks the steps that turn a user's rights, role and raw text fields into a bounded request for
// the rules. One function lists the permissions that matter for an action, another maps the
// account's role to the rules' words, and the checked request builder applies that mapping along
// with trimming, lower-casing and size limits. Values that pass come out normalised, and a value
// out of bounds throws an ArgumentError whose text names the field. The tests need no shared state
// or order.
TEST(ProtectedActionRequestChecksTest, EachActionAsksForItsOwnRight) {
    const ProtectedSectionRights all{true, true, true, true};
    // The fields are positional: the first grants access and the third editing, as the expected
    // lists below show.
    const ProtectedSectionRights viewOnly{true, false, false, false};
    // A right the user lacks is left out of the list and is not an error: reopening with view
    // rights alone yields just "rental.access", and no rights at all yield an empty list.
    const struct {
        ProtectedAction action;
        ProtectedSectionRights rights;
        Permissions expected;
    } cases[] = {
        {ProtectedAction::rentalView, all, {"rental.access"}},
        {ProtectedAction::rentalCreate, all, {"rental.access", "rental.create"}},
        {ProtectedAction::rentalClose, all, {"rental.access", "rental.edit"}},
        {ProtectedAction::rentalReopen, viewOnly, {"rental.access"}},
        {ProtectedAction::rentalCancel, all, {"rental.access"}},
        {ProtectedAction::rentalDelete, all, {"rental.access", "rental.delete"}},
        {ProtectedAction::repairIssue, all, {"repair.access", "repair.edit"}},
        {ProtectedAction::repairStatusChange, ProtectedSectionRights{false, false, true, false}, {"repair.edit"}},
        {ProtectedAction::repairCreate, ProtectedSectionRights{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requestPermissionsFor(c.action, c.rights), c.expected) << protectedActionCode(c.action);
    }
}

TEST(ProtectedActionRequestChecksTest, FieldsAreNormalisedAndTheTimeTakenInUtc) {
    // The false makes this a local instant, so the UTC check below tests a conversion; the
    // microseconds must stay equal, since only the form of the time may change.
    const Instant local = Instant::fromMillisSinceEpoch(1'780'000'000'000, false);
    const ProtectedActionRequest request =
        checkedProtectedActionRequest(RuleDomain::rental, "rental.view", " Admin ", " Active ", local, " P-North ",
                                      {"rental.edit", " Rental.Access ", "", "rental.edit"});
    EXPECT_EQ(request.role, "admin");
    EXPECT_EQ(request.status, "active");
    EXPECT_EQ(request.point_id, "p-north");
    // Four entries become two: the blank one is dropped, the repeated "rental.edit" collapses, and
    // the result is sorted, so "rental.access" comes first although it was given later.
    EXPECT_EQ(request.permissions, (Permissions{"rental.access", "rental.edit"}));
    EXPECT_TRUE(request.time.isUtc());
    EXPECT_EQ(request.time.microsSinceEpoch(), local.microsSinceEpoch());
}

// The rules know "employee", "admin" and "super_admin": an account's
// employee words reach them as "employee".
TEST(ProtectedActionRequestChecksTest, TheAccountsRoleReachesTheRulesInTheirWords) {
    // Case folding has to reach Cyrillic too, as "Сотрудник" shows. A role outside the known
    // words, such as "partner", passes through unchanged and is not turned into "employee".
    const struct {
        const char* account;
        const char* rule;
    } cases[] = {{"user", "employee"},     {" User ", "employee"},   {"employee", "employee"},
                 {"STAFF", "employee"},    {"manager", "employee"},  {"Сотрудник", "employee"},
                 {"менеджер", "employee"}, {"admin", "admin"},       {" Super_Admin ", "super_admin"},
                 {"partner", "partner"},   {"director", "director"}, {"", ""}};
    const Instant now = Instant::fromMillisSinceEpoch(0);
    for (const auto& c : cases) {
        EXPECT_EQ(protectedRuleRoleOf(c.account), c.rule) << c.account;
        // The request builder must apply the same mapping itself, so a caller may hand it the
        // account's role as stored.
        EXPECT_EQ(checkedProtectedActionRequest(RuleDomain::rental, "rental.close", c.account, "active", now,
                                                std::nullopt, {})
                      .role,
                  c.rule)
            << c.account;
    }
}

TEST(ProtectedActionRequestChecksTest, AFieldOutOfBoundsIsRefusedWithItsLabel) {
    // One character over the limit of 256.
    const std::string longText(257, 'a');
    const Instant now = Instant::fromMillisSinceEpoch(0);
    // Each case breaks one field and keeps the others acceptable, so the label in the message can
    // come only from that field. Line breaks and the DEL character are refused as well as length.
    // The 129 permissions are identical, which shows that the count is checked before duplicates
    // are removed: afterwards a single one would remain.
    const struct {
        std::string action, role, status;
        std::optional<std::string> point;
        Permissions permissions;
        const char* message;
    } cases[] = {
        {longText, "", "", std::nullopt, {}, "context action exceeds its bounded safe scalar contract."},
        {"rental.view", longText, "", std::nullopt, {}, "context role exceeds its bounded safe scalar contract."},
        {"rental.view", "", "act\nive", std::nullopt, {}, "context status exceeds its bounded safe scalar contract."},
        {"rental.view", "", "", std::string("p\x7f"), {}, "context point ID exceeds its bounded safe scalar contract."},
        {"rental.view", "", "", std::nullopt, Permissions(129, "rental.access"),
         "Context permissions exceed the count limit."},
        {"rental.view",
         "",
         "",
         std::nullopt,
         {longText},
         "context permission exceeds its bounded safe scalar contract."},
    };
    for (const auto& c : cases) {
        try {
            checkedProtectedActionRequest(RuleDomain::rental, c.action, c.role, c.status, now, c.point, c.permissions);
            // Reached only if nothing was thrown; without it a field that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // 256 Cyrillic letters are 256 characters, not 512 bytes.
    std::string role;
    for (int i = 0; i < 256; ++i) role += "я";
    EXPECT_NO_THROW(checkedProtectedActionRequest(RuleDomain::rental, "rental.view", role, "", now, std::nullopt, {}));
}

}  // namespace
}  // namespace nurv::testing
