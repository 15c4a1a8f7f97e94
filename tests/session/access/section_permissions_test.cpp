/*
 * Checks how a role and a permissions text become rights for each section, and how login records
 * carry both. A text is parsed into a map under one of two rules: an incomplete object grants what
 * it does not deny, while one marked "__complete" grants only what it lists. Role words are tested
 * first by sectionPermissionFor, so the text counts only for roles that are neither super nor
 * partner. Rows and session users are turned into the same kind of text, and the last tests cover
 * the JSON form of a login and its numeric id.
 */
#include "session/access/section_permissions.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// A missing key fails the test here but does not stop it. The check is needed because the
// fallback, none, is also a valid expected value and would hide the gap.
SectionPermission rights(const SectionPermissionMap& map, std::string_view key) {
    const auto found = map.find(key);
    EXPECT_TRUE(found.has_value()) << key;
    return found.value_or(SectionPermission::none());
}

// The order is access, create, edit, delete. Delete is the one right that is not given unless
// asked for.
constexpr SectionPermission kDefault{true, true, true, false};

TEST(RoleWords, TestsNormaliseAsEachTestSays) {
    struct Case {
        const char* role;
        bool administratorName, superWord, administratorCode, superCode, partner;
    };
    // The name and word tests treat spaces, tabs and hyphens as a separator and turn a run of them
    // into one underscore, so "super \t- admin" matches. Underscores already there are not merged,
    // so "super__admin" matches nothing. The two code tests accept only admin and super_admin, in
    // any case: "Super-Admin" is a super word but has no code.
    const Case cases[] = {
        {"admin", true, false, true, false, false},          {" Administrator ", true, false, false, false, false},
        {"Super-Admin", true, true, false, false, false},    {"super \t- admin", true, true, false, false, false},
        {"super_admin", true, true, true, true, false},      {"SUPER_ADMIN", true, true, true, true, false},
        {"owner", true, true, false, false, false},          {"Sys Admin", true, false, false, false, false},
        {"ВЛАДЕЛЕЦ", true, true, false, false, false},       {"Супер-Админ", true, true, false, false, false},
        {"Администратор", true, false, false, false, false}, {" Partner ", false, false, false, false, true},
        {"employee", false, false, false, false, false},     {"", false, false, false, false, false},
        {"super__admin", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(isAdministratorRoleName(c.role), c.administratorName);
        EXPECT_EQ(isSuperAdminRoleWord(c.role), c.superWord);
        EXPECT_EQ(isAdministratorRole(c.role), c.administratorCode);
        EXPECT_EQ(isSuperAdminRole(c.role), c.superCode);
        EXPECT_EQ(isPartnerRole(c.role), c.partner);
    }
}

TEST(SectionPermissions, MissingAndUnreadableTexts) {
    const SectionPermissionMap defaults = parseSectionPermissions("");
    // Blank text and an empty object both count as nothing said, which gives the defaults.
    for (const char* text : {"   ", "{}", " {} "}) EXPECT_EQ(parseSectionPermissions(text), defaults) << text;
    for (const PermissionSection& section : permissionSections()) {
        SCOPED_TRACE(section.key);
        // Control sections start closed, so they need an explicit grant.
        EXPECT_EQ(rights(defaults, section.key), section.control ? SectionPermission::none() : kDefault);
    }
    // A text that is there but cannot be read grants nothing, shop included.
    for (const char* text : {"not json", "[1,2]", "\"admin\"", "42", "{\"rental\":"})
        EXPECT_EQ(parseSectionPermissions(text), SectionPermissionMap{}) << text;
}

TEST(SectionPermissions, AdminText) {
    const SectionPermissionMap admin = parseSectionPermissions(" admin ");
    for (const PermissionSection& section : permissionSections()) {
        SCOPED_TRACE(section.key);
        // Even the "admin" text gives control sections access alone, without create, edit or
        // delete.
        EXPECT_EQ(rights(admin, section.key),
                  (section.control ? SectionPermission{true, false, false, false} : SectionPermission::all()));
    }
}

TEST(SectionPermissions, IncompleteObjectGrantsWhatItDoesNotDeny) {
    const SectionPermissionMap map = parseSectionPermissions(
        R"({"rental":{"access":false},"repair":{"can_delete":true},"cash":{"delete":"true"},)"
        R"("parts":"no","control_users":{"access":true},"shop":{"access":false,"create":false,"edit":false}})");
    // Only the denied right changes; create and edit keep their default of true.
    EXPECT_EQ(rights(map, "rental"), (SectionPermission{false, true, true, false}));
    // The "can_" spelling of a right is read as well, and delete joins the three default rights.
    EXPECT_EQ(rights(map, "repair"), SectionPermission::all());
    // The string "true" is not a boolean, so delete stays at its default. In the same way "parts",
    // whose value is no object, is treated as if it were absent.
    EXPECT_EQ(rights(map, "cash"), kDefault);
    EXPECT_EQ(rights(map, "parts"), kDefault);
    EXPECT_EQ(rights(map, "clients"), kDefault);
    // Once a control section has an entry, its unstated rights follow the ordinary defaults, so
    // access alone also brings create and edit. Without an entry, as for control_center, it stays
    // closed.
    EXPECT_EQ(rights(map, "control_users"), (SectionPermission{true, true, true, false}));
    EXPECT_EQ(rights(map, "control_center"), SectionPermission::none());
    // Shop keeps access and create whatever the text says; only edit can be denied.
    EXPECT_EQ(rights(map, "shop"), (SectionPermission{true, true, false, false}));
}

TEST(SectionPermissions, CompleteObjectGrantsOnlyWhatItLists) {
    const SectionPermissionMap map =
        parseSectionPermissions(R"({"__complete":true,"rental":{"access":true,"edit":1},"settings":{}})");
    for (const PermissionSection& section : permissionSections()) {
        SCOPED_TRACE(section.key);
        // Everything unlisted is closed, and so is "settings" with its empty object. For rental
        // the number 1 does not count as true, so edit stays off. Shop keeps its two fixed rights
        // here too.
        SectionPermission expected = SectionPermission::none();
        if (section.key == "rental") expected.access = true;
        if (section.key == "shop") expected = {true, true, false, false};
        EXPECT_EQ(rights(map, section.key), expected);
    }
    // "__complete" must be the boolean true.
    EXPECT_EQ(rights(parseSectionPermissions(R"({"__complete":"true"})"), "clients"), kDefault);
}

TEST(SectionPermissions, MapJsonKeepsCatalogOrder) {
    const Json json = parseSectionPermissions("admin").toJson();
    // Must hold before the next lines, since stepping back from the end of an empty object is not
    // valid.
    ASSERT_EQ(json.size(), kPermissionSectionCount);
    EXPECT_EQ(json.begin().key(), "clients");
    EXPECT_EQ(std::prev(json.end()).key(), "control_diagnostics");
    EXPECT_EQ(json["repair"], (Json{{"access", true}, {"create", true}, {"edit", true}, {"delete", true}}));
}

TEST(PermissionsTextFromRows, BuildsTextReadWithIncompleteRules) {
    // The third row names rental again once trimmed and replaces the first row whole: its missing
    // can_create falls back to true and the earlier can_delete is lost. "x" and "true" are not
    // booleans, so they give the defaults. The row with a blank section is skipped.
    const std::vector<Json> rows = {
        {{"section", "rental"}, {"can_access", true}, {"can_create", false}, {"can_delete", true}},
        {{"section", "  "}, {"can_access", false}},
        {{"section", " rental "}, {"can_access", false}, {"can_edit", "x"}},
        {{"section", "cash"}, {"can_delete", "true"}},
    };
    const std::string text = permissionsTextFromRows("employee", rows);
    // Rental keeps the place of its first row. The text has no "__complete", so sections without a
    // row keep their defaults when it is parsed.
    EXPECT_EQ(text, R"({"rental":{"access":false,"create":true,"edit":true,"delete":false},)"
                    R"("cash":{"access":true,"create":true,"edit":true,"delete":false}})");
    // No rows means default rights, not none, because "{}" parses to the defaults.
    EXPECT_EQ(permissionsTextFromRows("employee", {}), "{}");
    // A super role gets the "admin" text and its rows are ignored.
    EXPECT_EQ(permissionsTextFromRows("Владелец", rows), "admin");
}

TEST(SectionPermissionKey, MapsWorkspaceSections) {
    // The permission key is not always the enum name: here it is singular.
    EXPECT_EQ(sectionPermissionKey(AppSection::bookings), "booking");
    EXPECT_EQ(sectionPermissionKey(AppSection::export_), "export");
    int withKey = 0;
    for (AppSection section : enumValues<AppSection>()) {
        const auto key = sectionPermissionKey(section);
        if (!key) continue;
        ++withKey;
        // Each key has to exist in the catalogue and must not be a control one, otherwise a
        // workspace section would follow the closed-by-default rule.
        const auto index = permissionSectionIndex(*key);
        ASSERT_TRUE(index.has_value()) << *key;
        EXPECT_FALSE(permissionSections()[*index].control);
    }
    // Changes when a section with a key is added or removed; the sections listed below have none.
    EXPECT_EQ(withKey, 19);
    for (AppSection section : {AppSection::home, AppSection::help, AppSection::analytics, AppSection::partners,
                               AppSection::superAdminCenter})
        EXPECT_FALSE(sectionPermissionKey(section).has_value()) << section;
}

TEST(NormalizePermissionMapForRole, KeepsOnlyKnownSectionsAndBooleanTrue) {
    // Stricter than parsing a text: a right that is absent or not a boolean is false, not default.
    // Section names are still trimmed and lowercased, so " Rental " is found.
    const Json input = {{" Rental ", {{"access", true}, {"create", "true"}, {"delete", true}}},
                        {"clients", {{"access", true}}},
                        {"bogus", {{"access", true}}},
                        {"cash", true}};
    const Json map = normalizePermissionMapForRole(input, "employee");
    ASSERT_EQ(map.size(), kPermissionSectionCount);
    EXPECT_EQ(map.begin().key(), "clients");
    EXPECT_FALSE(map.contains("bogus"));
    EXPECT_EQ(map["rental"], (Json{{"access", true}, {"create", false}, {"edit", false}, {"delete", true}}));
    // Clients gains edit from access alone, which rental above does not.
    EXPECT_EQ(map["clients"], (Json{{"access", true}, {"create", false}, {"edit", true}, {"delete", false}}));
    EXPECT_EQ(map["cash"], (Json{{"access", false}, {"create", false}, {"edit", false}, {"delete", false}}));
    // Shop is absent from the input and still gets access and create.
    EXPECT_EQ(map["shop"], (Json{{"access", true}, {"create", true}, {"edit", false}, {"delete", false}}));

    // Here a super role gets all four rights in control sections too, more than the "admin" text
    // gives when parsed.
    const Json super = normalizePermissionMapForRole(Json::object(), " Super-User ");
    for (const auto& [key, value] : super.items())
        EXPECT_EQ(value, (Json{{"access", true}, {"create", true}, {"edit", true}, {"delete", true}})) << key;
    // This normalisation knows only the Latin words.
    EXPECT_EQ(normalizePermissionMapForRole(Json::object(), "владелец")["rental"]["access"], false);
}

TEST(SectionPermissionFor, RolesComeBeforeThePermissionsText) {
    LoginRecord login;
    // The same text serves the first two roles, so the change in rights comes from the role alone.
    login.permissions = R"({"__complete":true,"rental":{"access":true}})";
    login.role = "employee";
    EXPECT_EQ(sectionPermissionFor(&login, "rental"), (SectionPermission{true, false, false, false}));
    // The key is looked up as it stands; a leading space makes it unknown, and unknown means no
    // rights.
    EXPECT_EQ(sectionPermissionFor(&login, " rental"), SectionPermission::none());
    EXPECT_FALSE(canViewSection(&login, "cash"));
    login.role = "Owner";
    EXPECT_EQ(sectionPermissionFor(&login, "cash"), SectionPermission::all());
    login.role = "partner";
    login.permissions = "admin";
    EXPECT_EQ(sectionPermissionFor(&login, "rental"), SectionPermission::none());
    EXPECT_FALSE(canViewSection(nullptr, "rental"));
}

TEST(LoginRecord, FromSessionUser) {
    SessionUser user;
    // The record needs a number, so the text id is hashed: 97 * 31 + 98 = 3105.
    user.id = "ab";
    user.login = "Ivan";
    user.fullName = "Иван";
    user.role = "Super-admin";
    user.employeeNumber = 12;
    user.partnerId = "p-1";
    user.permissions = R"({"__complete":true})";
    LoginRecord record = loginRecordFromSessionUser(user);
    EXPECT_EQ(record.id, 97 * 31 + 98);
    EXPECT_EQ(record.login, "Ivan");
    EXPECT_EQ(record.role, "Super-admin");
    EXPECT_EQ(record.employeeId, 12);
    EXPECT_EQ(record.partnerId, "p-1");
    // The super role replaces the session's own text, which would have closed nearly everything.
    EXPECT_EQ(record.permissions, "admin");

    user.role = "partner";
    // An empty text would parse to the default rights, so what keeps partners out is their role
    // and not this text.
    EXPECT_EQ(loginRecordFromSessionUser(user).permissions, "");
    user.role = "admin";
    EXPECT_EQ(loginRecordFromSessionUser(user).permissions, user.permissions);
}

TEST(LoginRecord, PositiveStringHashRunsOverUtf16Units) {
    // Empty text gives 1, so the id is positive even then.
    EXPECT_EQ(positiveStringHash(""), 1);
    EXPECT_EQ(positiveStringHash("a"), 97);
    // One UTF-16 unit, though two bytes in UTF-8; hashing the bytes would give another id.
    EXPECT_EQ(positiveStringHash("я"), 0x44F);
    // One character outside the basic plane counts as its two surrogates: 55357 * 31 + 56832 =
    // 1772899, which the mask leaves unchanged.
    EXPECT_EQ(positiveStringHash("\xF0\x9F\x98\x80"), (0xD83D * 31 + 0xDE00) & 0x7FFFFFFF);
    // Long texts stay within 31 bits.
    const std::int64_t h = positiveStringHash("4f9c2d1e-7a3b-4c5d-8e9f-0a1b2c3d4e5f");
    EXPECT_GT(h, 0);
    EXPECT_LE(h, 0x7FFFFFFF);
}

TEST(LoginRecord, JsonFormRoundTripsAndReadsLeniently) {
    LoginRecord record;
    record.id = 17;
    record.login = "anna";
    record.fullName = "Анна";
    record.role = "admin";
    record.permissions = "admin";
    const Json json = loginRecordToJson(record);
    // The exact text fixes the key names and their order. The login is written as "username", and
    // absent ids are written as null, which reads back as no value.
    EXPECT_EQ(json.dump(), R"({"id":17,"username":"anna","fullname":"Анна","role":"admin",)"
                           R"("employee_id":null,"partner_id":null,"permissions":"admin"})");
    const LoginRecord back = readLoginRecord(json);
    EXPECT_EQ(back.id, 17);
    EXPECT_FALSE(back.employeeId.has_value());
    EXPECT_FALSE(back.partnerId.has_value());
    EXPECT_EQ(back.fullName, "Анна");

    // Numbers and strings are converted into each other where possible. A fraction is not accepted
    // as an employee id and gives 0, which is a value and so differs from the empty result for
    // null.
    const LoginRecord loose = readLoginRecord(Json{{"id", "23"}, {"employee_id", 4.5}, {"partner_id", 7}});
    EXPECT_EQ(loose.id, 23);
    EXPECT_EQ(loose.employeeId, 0);
    EXPECT_EQ(loose.partnerId, "7");
    EXPECT_EQ(loose.login, "");
    EXPECT_EQ(readLoginRecord(Json{{"employee_id", " 8 "}}).employeeId, 8);
}

}  // namespace
}  // namespace nurv
