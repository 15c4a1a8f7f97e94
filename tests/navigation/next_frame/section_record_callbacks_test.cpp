/*
 * Checks the text normalisation, the delete-access decisions and the point lookup behind section
 * records. Builder helpers fill the few record fields that a case needs, and tables pair inputs
 * with the expected decision or id. A loop runs a table and prints the case name when a row fails.
 * The tests share no state, so a row can be added without touching the others.
 */
#include "navigation/next_frame/section_record_callbacks.h"

#include "session/records/login_record.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

LoginRecord loginOf(std::string role, std::string permissions) {
    LoginRecord login;
    login.id = 3;
    login.login = "olga";
    login.role = std::move(role);
    login.permissions = std::move(permissions);
    return login;
}

// The defaults describe a repair that was never closed or reopened, so a case spells out just the
// field it is about.
RepairRecord repairOf(std::string status, std::optional<std::string> closedAt = std::nullopt,
                      std::int64_t reopenCount = 0) {
    RepairRecord repair;
    repair.status = std::move(status);
    repair.closed_at = std::move(closedAt);
    repair.reopen_count = reopenCount;
    return repair;
}

RentalRecord itemOf(std::string status, std::optional<std::string> reopenedAt = std::nullopt) {
    RentalRecord item;
    item.status = std::move(status);
    item.reopened_at = std::move(reopenedAt);
    return item;
}

TEST(SectionRecordCallbacks, NormalisedTexts) {
    // Case and outer spaces go, and the hyphen with its spaces becomes one underscore. The next
    // two lines add that "ё" folds to "е" and that inner runs of spaces shrink to one.
    EXPECT_EQ(normalizedRecordStatus("  In - Work "), "in_work");
    EXPECT_EQ(normalizedRecordStatus("Завершён"), "завершен");
    EXPECT_EQ(normalizedPointNameText("  Прокат   у  Ёлки "), "прокат у елки");
}

TEST(SectionRecordCallbacks, DeletionAccess) {
    const LoginRecord admin = loginOf("admin", "admin");
    const LoginRecord worker = loginOf("cashier", R"({"repair":{"access":true},"rental":{"access":true}})");
    const LoginRecord outsider = loginOf("partner", "");
    using D = AccessDecision;
    const D allow = D::allow();
    const D needAdmin = D::refuse(AccessDenialReason::administratorRequired);
    struct RepairCase {
        const char* name;
        const LoginRecord* login;
        RepairRecord repair;
        D expected;
    };
    // A closing time or a reopen count above zero demands an administrator whatever the status
    // says: "ready" passes with a blank closing time but not with a real one, and "new" fails once
    // reopened. A null login stands for nobody signed in.
    const RepairCase repairs[] = {
        {"nobody signed in", nullptr, repairOf("new"), D::refuse(AccessDenialReason::unauthenticated)},
        {"no repair right", &outsider, repairOf("new"), D::refuse(AccessDenialReason::sectionForbidden)},
        {"open repair", &worker, repairOf(" In Work "), allow},
        {"closed mark", &worker, repairOf("ready", "2026-03-01T10:00:00"), needAdmin},
        {"blank closed mark", &worker, repairOf("ready", "  "), allow},
        {"reopened", &worker, repairOf("new", std::nullopt, 1), needAdmin},
        {"finished status", &worker, repairOf("issued"), needAdmin},
        {"administrator", &admin, repairOf("issued"), allow},
    };
    for (const RepairCase& c : repairs) EXPECT_EQ(repairDeleteAccess(c.login, c.repair), c.expected) << c.name;

    struct RentalCase {
        const char* name;
        std::vector<RentalRecord> items;
        D expected;
    };
    // Finished items are tolerated only beside an open one. An empty list, an unknown status or a
    // reopened item refuses the worker, even if another item is active.
    const RentalCase rentals[] = {
        {"no items", {}, needAdmin},
        {"open and returned", {itemOf("active"), itemOf("returned")}, allow},
        {"all finished", {itemOf("closed"), itemOf("returned")}, needAdmin},
        {"an unknown status", {itemOf("active"), itemOf("lost")}, needAdmin},
        {"a reopened item", {itemOf("active"), itemOf("closed", "2026-03-02")}, needAdmin},
    };
    for (const RentalCase& c : rentals) EXPECT_EQ(decideRentalDeletionAccess(&worker, c.items), c.expected) << c.name;
    EXPECT_EQ(decideRentalDeletionAccess(&admin, {itemOf("closed")}), allow);
}

TEST(SectionRecordCallbacks, ObservedPointLookup) {
    // Points 2 and 3 both normalise to "юг", so that name alone is ambiguous, while id 2 with the
    // name settles it.
    const std::vector<RentalPoint> scope = {{1, "Север", "p1"}, {2, "Юг", "p2"}, {3, " юг ", "p3"}};
    struct Case {
        const char* name;
        std::optional<std::int64_t> id;
        std::string pointName;
        std::optional<std::int64_t> found;
    };
    const Case cases[] = {
        {"id alone", 1, "", 1},
        {"id and name both match", 2, "ЮГ", 2},
        {"id and a wrong name", 1, "Юг", std::nullopt},
        {"name shared by two points", std::nullopt, "юг", std::nullopt},
        {"name alone", std::nullopt, "  север ", 1},
        {"empty name finds nothing", std::nullopt, "", std::nullopt},
        {"unknown id", 9, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<RentalPoint> point = observedRecordPoint(scope, c.id, c.pointName);
        EXPECT_EQ(point ? std::optional<std::int64_t>(point->id) : std::nullopt, c.found) << c.name;
    }
    std::vector<RentalPoint> many;
    for (std::int64_t i = 1; i <= 257; ++i) many.push_back({i, "Точка " + std::to_string(i), std::nullopt});
    // With 257 points the lookup finds nothing, although id 5 is in the list; with 256 it works.
    EXPECT_FALSE(observedRecordPoint(many, 5, ""));
    many.pop_back();
    EXPECT_EQ(observedRecordPoint(many, 5, "")->id, 5);
}

}  // namespace
}  // namespace nurv
