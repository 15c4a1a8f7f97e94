// Who is offered what in the parts list: the supplier import by role and
// parts rights on the next backend only, and on the legacy backend no
// receipt, move or import, neither in the toolbar nor in a row's menu.

#include "session/records/login_record.h"
#include "stock/screens/import/galeon_import_flow.h"
#include "stock/screens/list/parts_section_screen.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The parts argument is spliced in as raw JSON, so it must be a whole valid value such as
// {"access":false}; a malformed one would spoil the permissions of the entire login.
LoginRecord loginAs(std::string role, std::string parts) {
    LoginRecord login;
    login.id = 7;
    login.role = std::move(role);
    login.permissions = R"({"__complete":true,"parts":)" + parts + "}";
    return login;
}

constexpr const char* kAll = R"({"access":true,"create":true,"edit":true,"delete":true})";
// The create and delete keys are absent here, and the tables below expect this set to fall short
// of the full one: an admin with it may receive but not import.
constexpr const char* kEditOnly = R"({"access":true,"edit":true})";
constexpr const char* kNone = R"({"access":false})";

TEST(PartsListRights, TheImportByRoleAndPartsRights) {
    struct Case {
        const char* role;
        const char* parts;
        BackendKind backend;
        bool imports;
    };
    // Import needs the next backend, then either the super_admin role, which passes even with
    // access false, or the admin role with more than the edit right. The role is matched after
    // trimming and without regard to case, as the padded upper-case row shows.
    const Case cases[] = {
        {"super_admin", kNone, BackendKind::next, true}, {" SUPER_ADMIN ", kNone, BackendKind::next, true},
        {"admin", kAll, BackendKind::next, true},        {"admin", kEditOnly, BackendKind::next, false},
        {"admin", kNone, BackendKind::next, false},      {"manager", kAll, BackendKind::next, false},
        {"employee", kAll, BackendKind::next, false},    {"super_admin", kAll, BackendKind::legacy, false},
        {"admin", kAll, BackendKind::legacy, false},
    };
    for (const Case& c : cases) {
        const LoginRecord login = loginAs(c.role, c.parts);
        EXPECT_EQ(canManageStockOnNext(&login, c.backend), c.imports) << c.role << " " << c.parts;
        // The rule and the flag handed to the screen are both checked, so that one cannot change
        // without the other.
        EXPECT_EQ(partsListRightsOf(&login, c.backend).canImport, c.imports) << c.role;
    }
    EXPECT_FALSE(canManageStockOnNext(nullptr, BackendKind::next));
}

// A receipt needs the parts edit right on the next backend; a move between
// points also an administrator's role.
TEST(PartsListRights, TheReceiptByThePartsEditRightTheMoveByAnAdministratorToo) {
    struct Case {
        const char* role;
        const char* parts;
        BackendKind backend;
        bool receives;
        bool moves;
    };
    // The two kEditOnly rows on the next backend differ only in role, which isolates the
    // administrator's condition for a move; the kNone rows show that the role alone gives neither
    // right.
    const Case cases[] = {
        {"admin", kEditOnly, BackendKind::next, true, true},
        {"employee", kEditOnly, BackendKind::next, true, false},
        {"employee", kNone, BackendKind::next, false, false},
        {"admin", kNone, BackendKind::next, false, false},
        {"admin", kEditOnly, BackendKind::legacy, false, false},
    };
    for (const Case& c : cases) {
        const LoginRecord login = loginAs(c.role, c.parts);
        const PartsListRights rights = partsListRightsOf(&login, c.backend);
        EXPECT_EQ(rights.canReceive, c.receives) << c.role << " " << c.parts;
        EXPECT_EQ(rights.canTransfer, c.moves) << c.role << " " << c.parts;
    }
    const PartsListRights nobody = partsListRightsOf(nullptr, BackendKind::next);
    EXPECT_FALSE(nobody.canReceive || nobody.canTransfer);
}

TEST(PartsListRights, TheLegacyBackendOffersNoReceiptMoveOrImport) {
    const LoginRecord admin = loginAs("admin", kAll);
    const PartsListRights next = partsListRightsOf(&admin, BackendKind::next);
    EXPECT_TRUE(next.canReceive && next.canTransfer && next.canImport);
    const PartsListRights legacy = partsListRightsOf(&admin, BackendKind::legacy);
    EXPECT_FALSE(legacy.canReceive || legacy.canTransfer || legacy.canImport);
    // The same login keeps these rights on the legacy backend, so the limit is not a general
    // read-only mode.
    EXPECT_TRUE(legacy.canCreate && legacy.canWriteOff && legacy.canDelete && legacy.canOpenFromRow);

    PartsListScreen screen;
    screen.canCreate = legacy.canCreate;
    screen.canWriteOff = legacy.canWriteOff;
    screen.canReceive = legacy.canReceive;
    screen.canTransfer = legacy.canTransfer;
    screen.canDelete = legacy.canDelete;
    PartStockRecord part;
    // With no stock left the write_off entry is still listed, so its place in the menu follows the
    // right and not the quantity.
    part.quantity = 0;
    std::vector<std::string> ids;
    for (const PartRowActionEntry& action : partRowActions(screen, part)) ids.push_back(action.id);
    // An action without its right is left out altogether rather than shown disabled, and the order
    // of the entries is part of the check.
    EXPECT_EQ(ids, (std::vector<std::string>{"new", "open", "write_off", "delete", "refresh"}));

    // The flags are set by hand, without a login, to get the full menu. While the screen is busy,
    // write_off, receive, transfer and delete stay listed but disabled, and new, open and refresh
    // remain usable.
    screen.canReceive = true;
    screen.canTransfer = true;
    screen.busy = true;
    std::vector<std::pair<std::string, bool>> enabled;
    for (const PartRowActionEntry& action : partRowActions(screen, part))
        enabled.emplace_back(action.id, action.enabled);
    EXPECT_EQ(enabled, (std::vector<std::pair<std::string, bool>>{{"new", true},
                                                                  {"open", true},
                                                                  {"write_off", false},
                                                                  {"receive", false},
                                                                  {"transfer", false},
                                                                  {"delete", false},
                                                                  {"refresh", true}}));
}

}  // namespace
}  // namespace nurv
