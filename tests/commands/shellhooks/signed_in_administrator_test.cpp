/*
 * Checks how a registered callback supplies the role word of the signed-in user and how
 * isSignedInAdministrator turns that word into yes or no. The registration is shared state outside
 * the tests, so each test clears what it registered, using the number it got back.
 */
#include "commands/shellhooks/signed_in_administrator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

TEST(SignedInAdministratorTest, AnAdministratorRoleWordOfTheSignedInUser) {
    std::optional<std::string> role;
    // The callback captures role by reference, so one registration serves every row. It must be
    // cleared before role goes out of scope.
    const std::uint64_t registration = registerSignedInAdministratorHook([&role] { return role; });
    struct Row {
        std::optional<std::string> role;
        bool administrator;
    };
    // The padded, capitalised " Super Admin " still counts, while no role and an empty role both
    // give false.
    const std::vector<Row> rows = {
        {std::nullopt, false},
        {std::string("admin"), true},
        {std::string(" Super Admin "), true},
        {std::string("Администратор"), true},
        {std::string("cashier"), false},
        {std::string("partner"), false},
        {std::string(""), false},
    };
    for (const Row& row : rows) {
        role = row.role;
        EXPECT_EQ(isSignedInAdministrator(), row.administrator) << row.role.value_or("<signed out>");
    }
    clearSignedInAdministratorHook(registration);
}

TEST(SignedInAdministratorTest, WithoutARegistrationNobodyIsAnAdministrator) {
    const std::uint64_t first = registerSignedInAdministratorHook([] { return std::optional<std::string>("admin"); });
    ASSERT_TRUE(isSignedInAdministrator());
    clearSignedInAdministratorHook(first);
    EXPECT_FALSE(isSignedInAdministrator());

    // A shell disposed after its successor registered leaves the successor's.
    const std::uint64_t older = registerSignedInAdministratorHook([] { return std::optional<std::string>("admin"); });
    const std::uint64_t newer = registerSignedInAdministratorHook([] { return std::optional<std::string>("owner"); });
    // The older number no longer names the current registration, so clearing it must change
    // nothing. The "owner" callback still answers.
    clearSignedInAdministratorHook(older);
    EXPECT_TRUE(isSignedInAdministrator());
    clearSignedInAdministratorHook(newer);
    EXPECT_FALSE(isSignedInAdministrator());
}

}  // namespace
}  // namespace nurv
