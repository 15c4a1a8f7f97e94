// The seed's accounts have the rights of their roles: the cashier the
// work-shift set of the rights matrix (his own work in full, the team and
// the reports to look at, nothing of the administration), the administrator
// the administrator's set (every right of the work, deletions among them,
// and the control centre to look at), the super-administrator his, the
// partner no section of the desk.
// Read as the desk reads them: the session user through the login record
// into the section decisions, and the users list's rights rows into the
// permissions text.

#include "standin_seeded_state.h"

#include "core/base/enum_text.h"
#include "session/access/section_access.h"
#include "session/access/section_permissions.h"
#include "session/records/auth_session.h"
#include "session/records/login_record.h"

#include <functional>
#include <set>

namespace nurv::testing {
namespace {

using Sections = std::set<AppSection>;

const Sections kWorkspace = {AppSection::clients,  AppSection::rental,    AppSection::bookings,   AppSection::inventory,
                             AppSection::workshop, AppSection::repair,    AppSection::services,   AppSection::parts,
                             AppSection::shop,     AppSection::employees, AppSection::payroll,    AppSection::schedule,
                             AppSection::cash,     AppSection::reports,   AppSection::settings,   AppSection::users,
                             AppSection::points,   AppSection::export_,   AppSection::diagnostics};

Sections with(Sections sections, std::initializer_list<AppSection> more) {
    sections.insert(more);
    return sections;
}

std::string listed(const Sections& sections) {
    std::string text;
    for (const AppSection section : sections) text += enumText(section) + " ";
    return text;
}

LoginRecord loginOf(const Json& account) { return loginRecordFromSessionUser(readSessionUser(account.at("user"))); }

class StandinSeedRightsTest : public StandinSeededTest {};

TEST_F(StandinSeedRightsTest, EachLoginOpensTheSectionsOfItsRole) {
    const struct {
        const char* login;
        Sections sections;
    } cases[] = {
        {"kassir",
         {AppSection::home, AppSection::help, AppSection::clients, AppSection::rental, AppSection::bookings,
          AppSection::inventory, AppSection::workshop, AppSection::repair, AppSection::services, AppSection::parts,
          AppSection::shop, AppSection::cash, AppSection::employees, AppSection::payroll, AppSection::schedule,
          AppSection::reports}},
        {"admin", with(kWorkspace, {AppSection::home, AppSection::help, AppSection::superAdminCenter})},
        {"super", with(kWorkspace, {AppSection::home, AppSection::help, AppSection::analytics,
                                    AppSection::superAdminCenter, AppSection::partners})},
        {"partner", {}},
    };
    for (const auto& c : cases) {
        const std::optional<Json> account = state->accountByLogin(c.login);
        ASSERT_TRUE(account) << c.login;
        const LoginRecord login = loginOf(*account);
        Sections opened;
        for (const AppSection section : enumValues<AppSection>())
            if (userCanAccessSection(&login, section, BackendKind::next)) opened.insert(section);
        EXPECT_EQ(listed(opened), listed(c.sections)) << c.login;
    }
}

// The rights by section key of the cashier (the matrix's «Рабочая смена»)
// and of the administrator (the administrator's set: all four rights of
// every section of the work, the control centre's sections to look at); the
// users list's rows say the same as the session.
TEST_F(StandinSeedRightsTest, TheCashierAndTheAdministratorHaveTheirSetsInTheSessionAndTheRows) {
    const std::set<std::string> ownWork = {"clients", "rental",   "booking", "inventory", "workshop",
                                           "repair",  "services", "parts",   "shop",      "cash"};
    const std::set<std::string> toLookAt = {"employees", "payroll", "schedule", "reports"};
    const std::set<std::string> administration = {"settings", "users", "points", "export", "diagnostics"};
    const struct {
        const char* login;
        std::function<SectionPermission(const std::string&)> expected;
    } cases[] = {
        {"kassir",
         [&](const std::string& key) {
             if (ownWork.contains(key)) return SectionPermission{true, true, true, false};
             if (toLookAt.contains(key)) return SectionPermission{true, false, false, false};
             return SectionPermission::none();
         }},
        {"admin",
         [&](const std::string& key) {
             if (ownWork.contains(key) || toLookAt.contains(key) || administration.contains(key))
                 return SectionPermission{true, true, true, true};
             return SectionPermission{true, false, false, false};
         }},
    };
    for (const auto& c : cases) {
        const Json account = state->accountByLogin(c.login).value();
        const SectionPermissionMap session = parseSectionPermissions(loginOf(account).permissions);
        std::vector<Json> rows;
        for (const Json& row : account.value("permission_rows", Json::array())) rows.push_back(row);
        const std::string role = account.at("user").value("role", std::string());
        const SectionPermissionMap listed = parseSectionPermissions(permissionsTextFromRows(role, rows));
        EXPECT_EQ(rows.size(), permissionSections().size()) << c.login;
        for (const PermissionSection& section : permissionSections()) {
            const std::string key(section.key);
            const SectionPermission expected = c.expected(key);
            for (const SectionPermissionMap* map : {&session, &listed}) {
                const SectionPermission got = map->find(key).value_or(SectionPermission::all());
                EXPECT_EQ(got.access, expected.access) << c.login << " " << key;
                EXPECT_EQ(got.create, expected.create) << c.login << " " << key;
                EXPECT_EQ(got.edit, expected.edit) << c.login << " " << key;
                EXPECT_EQ(got.delete_, expected.delete_) << c.login << " " << key;
            }
        }
    }
}

}  // namespace
}  // namespace nurv::testing
