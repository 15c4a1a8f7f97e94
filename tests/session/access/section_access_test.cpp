/*
 * Checks the decisions built on a login's role and permissions text: which sections it sees, where
 * it is sent from a closed one, and why an action is refused. Seeing depends on the login alone,
 * while showing a section and choosing a place to go also take the backend into account. In these
 * cases the role is weighed first, and the text matters only for roles that neither shut
 * everything nor open it. The tests build plain records and need no database.
 */
#include "session/access/section_access.h"
#include "session/records/login_record.h"

#include <gtest/gtest.h>

#include <set>

namespace nurv {
namespace {

// With no permissions given the text is empty, which means the default rights and not an absence
// of rights.
LoginRecord sectionAccessLoginOf(std::string role, std::string permissions = "") {
    LoginRecord login;
    login.id = 5;
    login.login = "user";
    login.role = std::move(role);
    login.permissions = std::move(permissions);
    return login;
}

// Asks about every section in turn, so a test compares the whole outcome and also notices a
// section that is open by mistake. A null login is passed straight on.
std::set<AppSection> visible(const LoginRecord* login) {
    std::set<AppSection> sections;
    for (AppSection section : enumValues<AppSection>())
        if (canSeeSection(login, section)) sections.insert(section);
    return sections;
}

TEST(CanSeeSection, NobodyAndPartnersSeeNothing) {
    EXPECT_TRUE(visible(nullptr).empty());
    // The role is matched after trimming and lowercasing, and it outweighs the "admin" text.
    const LoginRecord partner = sectionAccessLoginOf(" PARTNER ", "admin");
    EXPECT_TRUE(visible(&partner).empty());
}

TEST(CanSeeSection, SuperAdministratorWords) {
    // This text lists no section and would close nearly everything to an employee; the owner role
    // overrides it. Partners is the one section still held back, as it opens for super_admin but
    // not for owner.
    const LoginRecord owner = sectionAccessLoginOf("owner", R"({"__complete":true})");
    const auto values = enumValues<AppSection>();
    std::set<AppSection> all(values.begin(), values.end());
    std::set<AppSection> withoutPartners = all;
    withoutPartners.erase(AppSection::partners);
    EXPECT_EQ(visible(&owner), withoutPartners);

    const LoginRecord superAdmin = sectionAccessLoginOf(" Super_Admin ");
    EXPECT_EQ(visible(&superAdmin), all);
    EXPECT_TRUE(canShowSection(&superAdmin, AppSection::partners, BackendKind::next));
    // The legacy backend takes away partners but leaves analytics, so the limit belongs to the
    // section and not to the role.
    EXPECT_FALSE(canShowSection(&superAdmin, AppSection::partners, BackendKind::legacy));
    EXPECT_TRUE(canShowSection(&superAdmin, AppSection::analytics, BackendKind::legacy));
}

TEST(CanSeeSection, EmployeesFollowTheirPermissions) {
    // A complete text closes what it leaves out, yet home, help and shop stay open. The
    // control_center entry has no effect here because the role is not an administrator word.
    const LoginRecord employee =
        sectionAccessLoginOf("employee", R"({"__complete":true,"rental":{"access":true},"reports":{"access":true},)"
                                         R"("control_center":{"access":true}})");
    EXPECT_EQ(visible(&employee), (std::set<AppSection>{AppSection::home, AppSection::help, AppSection::rental,
                                                        AppSection::shop, AppSection::reports}));

    const LoginRecord defaults = sectionAccessLoginOf("employee");
    // Built by exclusion, so a section added to the enum is expected to be open to employees by
    // default until it is named here.
    std::set<AppSection> expected;
    for (AppSection section : enumValues<AppSection>())
        if (section != AppSection::analytics && section != AppSection::partners &&
            section != AppSection::superAdminCenter)
            expected.insert(section);
    EXPECT_EQ(visible(&defaults), expected);
}

TEST(CanSeeSection, ControlCentreNeedsAdministratorWordAndAccess) {
    struct Case {
        const char* role;
        const char* permissions;
        bool sees;
    } const cases[] = {
        {"administrator", "", false},
        {"administrator", "admin", true},
        {"Администратор", R"({"control_center":{"access":true}})", true},
        {"employee", "admin", false},
        {"director", "", true},
    };
    for (const Case& c : cases) {
        const LoginRecord login = sectionAccessLoginOf(c.role, c.permissions);
        EXPECT_EQ(canSeeSection(&login, AppSection::superAdminCenter), c.sees) << c.role << " " << c.permissions;
    }
}

TEST(EnsureSectionAccessible, LeavesClosedSections) {
    const LoginRecord noCash =
        sectionAccessLoginOf("employee", R"({"cash":{"access":false},"rental":{"access":false}})");
    // The place to go depends on the section being left: a closed cash leads to reports, a closed
    // rental to home.
    EXPECT_EQ(ensureSectionAccessible(&noCash, AppSection::cash, BackendKind::next), AppSection::reports);
    EXPECT_EQ(ensureSectionAccessible(&noCash, AppSection::rental, BackendKind::next), AppSection::home);
    EXPECT_EQ(ensureSectionAccessible(&noCash, AppSection::clients, BackendKind::next), AppSection::clients);
    // Not tested again: without reports access the user is still sent there.
    const LoginRecord neither = sectionAccessLoginOf("employee", R"({"__complete":true})");
    EXPECT_EQ(ensureSectionAccessible(&neither, AppSection::cash, BackendKind::next), AppSection::reports);
    EXPECT_EQ(ensureSectionAccessible(nullptr, AppSection::clients, BackendKind::next), AppSection::home);
    const LoginRecord superAdmin = sectionAccessLoginOf("super_admin");
    // The role may see partners, but the legacy backend does not show it, so the user is moved all
    // the same.
    EXPECT_EQ(ensureSectionAccessible(&superAdmin, AppSection::partners, BackendKind::legacy), AppSection::home);
}

TEST(DecideSectionActionAccess, RefusalsInOrder) {
    const LoginRecord administrator = sectionAccessLoginOf("administrator");
    const LoginRecord admin = sectionAccessLoginOf("admin", R"({"rental":{"access":false}})");
    const LoginRecord owner = sectionAccessLoginOf("owner", R"({"__complete":true})");
    const LoginRecord partner = sectionAccessLoginOf("partner", "admin");
    const auto refused = [](AccessDenialReason why) { return AccessDecision::refuse(why); };
    struct Case {
        // Points at the records above, which must outlive the table; null means nobody is logged
        // in.
        const LoginRecord* login;
        bool open;
        const char* key;
        AccessDecision expected;
    } const cases[] = {
        {nullptr, true, "rental", refused(AccessDenialReason::unauthenticated)},
        {&partner, true, "rental", refused(AccessDenialReason::sectionForbidden)},
        {&admin, false, "rental", refused(AccessDenialReason::sectionForbidden)},
        {&admin, false, "repair", AccessDecision::allow()},
        {&administrator, false, "repair", refused(AccessDenialReason::administratorRequired)},
        {&administrator, true, "repair", AccessDecision::allow()},
        {&owner, false, "rental", refused(AccessDenialReason::administratorRequired)},
        {&owner, false, "no_such_key", refused(AccessDenialReason::administratorRequired)},
    };
    for (const Case& c : cases) {
        // The first row has no login, so its role must not be read.
        SCOPED_TRACE(std::string(c.login ? c.login->role : "nobody") + " " + c.key);
        EXPECT_EQ(decideSectionActionAccess(c.login, c.open, c.key), c.expected);
    }
}

}  // namespace
}  // namespace nurv
