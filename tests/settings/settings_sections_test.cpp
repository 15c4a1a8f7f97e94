// The settings screen's section catalogue: who sees which section in which
// area, the search over titles, subtitles and search words (capital letters,
// "ё", several words, another area), the current section's fallback, and
// the texts of each section.
#include "settings/screens/sections/settings_sections.h"

#include "session/records/login_record.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using S = SettingsSection;

// Id and login name are the same for every record, so two records built here can differ only in
// role and permissions, and any difference in visible sections comes from those two.
LoginRecord loginOf(std::string role, std::string permissions) {
    LoginRecord login;
    login.id = 7;
    login.login = "user";
    login.role = std::move(role);
    login.permissions = std::move(permissions);
    return login;
}

// Grants access and creation under "rental" and has no "users" entry; the cashier holding it is
// expected to see an empty business area.
const char* const kCashierRights = R"({"__complete": true, "rental": {"access": true, "create": true}})";
// Paired with the same "cashier" role as the rights above. Access to "users" is what opens
// clientsAndForms and catalogCategories in the business area, while shifts and financeCatalogs
// stay hidden.
const char* const kUsersRights = R"({"__complete": true, "users": {"access": true}})";

// Keeps the order of the list, so comparing the result with an expected vector checks the order of
// sections as well as which ones are present.
std::vector<S> sectionsOf(const std::vector<SettingsSectionDescriptor>& list) {
    std::vector<S> out;
    for (const SettingsSectionDescriptor& d : list) out.push_back(d.section);
    return out;
}

// An empty optional becomes a null pointer, which stands for nobody signed in. Otherwise the
// pointer refers to the caller's own record, which outlives the call.
SettingsVisibilityFacts factsOf(const std::optional<LoginRecord>& login) {
    return settingsVisibilityFacts(login ? &*login : nullptr);
}

// Each row gives the full expected list for all three areas, so a section that appears where it
// should not fails the test just as a missing one does. The super-administrator row names eleven
// sections, the size of the whole catalogue.
TEST(SettingsSectionsTest, SectionsOfEachAreaByRole) {
    const struct {
        const char* who;
        std::optional<LoginRecord> login;
        std::vector<S> program;
        std::vector<S> business;
        std::vector<S> help;
    } cases[] = {
        {"nobody",
         std::nullopt,
         {S::updates, S::systemStatus, S::interface, S::quickActions, S::workstation},
         {},
         {S::knowledge}},
        {"cashier",
         loginOf("cashier", kCashierRights),
         {S::updates, S::systemStatus, S::interface, S::quickActions, S::workstation},
         {},
         {S::knowledge}},
        {"cashier with the users section",
         loginOf("cashier", kUsersRights),
         {S::updates, S::systemStatus, S::interface, S::quickActions, S::workstation},
         {S::clientsAndForms, S::catalogCategories},
         {S::knowledge}},
        {"administrator",
         loginOf("admin", ""),
         {S::updates, S::systemStatus, S::interface, S::quickActions, S::workstation},
         {S::clientsAndForms, S::catalogCategories},
         {S::knowledge}},
        {"super-administrator",
         loginOf("super_admin", ""),
         {S::updates, S::systemStatus, S::interface, S::quickActions, S::workstation},
         {S::shifts, S::clientsAndForms, S::financeCatalogs, S::catalogCategories},
         {S::helpOptions, S::knowledge}},
    };
    for (const auto& c : cases) {
        const SettingsVisibilityFacts facts = factsOf(c.login);
        EXPECT_EQ(sectionsOf(visibleSettingsSections(SettingsArea::program, facts)), c.program) << c.who;
        EXPECT_EQ(sectionsOf(visibleSettingsSections(SettingsArea::business, facts)), c.business) << c.who;
        EXPECT_EQ(sectionsOf(visibleSettingsSections(SettingsArea::help, facts)), c.help) << c.who;
    }
}

// Facts are set by hand rather than derived from a login, so each step shows which flags a
// section's rule needs.
TEST(SettingsSectionsTest, VisibilityByNameFollowsEachRule) {
    SettingsVisibilityFacts manager;
    manager.mayManageSettings = true;
    EXPECT_TRUE(isSettingsSectionVisible("clientsAndForms", manager));
    EXPECT_TRUE(isSettingsSectionVisible("catalogCategories", manager));
    EXPECT_FALSE(isSettingsSectionVisible("financeCatalogs", manager));
    EXPECT_FALSE(isSettingsSectionVisible("shifts", manager));
    // A super-administrator word without the settings control client.
    SettingsVisibilityFacts word = manager;
    // Both super-administrator flags go up together, while settingsControlClient keeps its earlier
    // value. That is enough for financeCatalogs but not for shifts.
    word.superAdminRoleWord = true;
    word.superAdmin = true;
    EXPECT_TRUE(isSettingsSectionVisible("financeCatalogs", word));
    EXPECT_FALSE(isSettingsSectionVisible("shifts", word));
    // The only change between the two checks of shifts, so this flag alone accounts for the
    // section appearing.
    word.settingsControlClient = true;
    EXPECT_TRUE(isSettingsSectionVisible("shifts", word));
    // Sections without a rule of their own, and unknown names.
    for (const char* name : {"updates", "interface", "knowledge", "businessConstructor", "", "FinanceCatalogs"})
        EXPECT_FALSE(isSettingsSectionVisible(name, word)) << name;
}

// All four facts are set, so an empty result comes from the area or the search text and not from
// missing rights.
TEST(SettingsSectionsTest, SearchFindsByWordsOfTheAreaOnly) {
    SettingsVisibilityFacts super;
    super.mayManageSettings = true;
    super.superAdminRoleWord = true;
    super.superAdmin = true;
    super.settingsControlClient = true;
    const struct {
        SettingsArea area;
        const char* search;
        std::vector<S> found;
    } cases[] = {
        {SettingsArea::program, "Кнопки", {S::quickActions}},
        {SettingsArea::program, "  кнопки  ", {S::quickActions}},
        {SettingsArea::program, "сервер фото", {S::systemStatus}},
        {SettingsArea::program, "сервер расход", {}},
        {SettingsArea::program, "расход", {}},
        {SettingsArea::business, "расход", {S::financeCatalogs}},
        {SettingsArea::business, "ПАСПОРТ", {S::clientsAndForms}},
        {SettingsArea::program, "начало", {S::workstation}},
        {SettingsArea::help, "зарплата", {S::knowledge}},
        // The group name is not searched.
        {SettingsArea::program, "обслуживание", {}},
        {SettingsArea::program, "   ", {}},
    };
    // Visibility is applied first and the search runs over what is left: "расход" finds
    // financeCatalogs in business and nothing in program. Every word has to match, so "сервер
    // фото" finds systemStatus but "сервер расход" finds nothing. A search of spaces gives an
    // empty list, not the whole area.
    for (const auto& c : cases)
        EXPECT_EQ(sectionsOf(settingsSearchResults(visibleSettingsSections(c.area, super), c.search)), c.found)
            << c.search;
    // A hand-made descriptor puts a capital "Ё" in the title, so the section's own text must be
    // folded too, not just the typed words: "емкость" has to match "Ёмкость".
    SettingsSectionDescriptor yo{S::updates, "Ёмкость", "", SettingsSectionIcon::computer};
    EXPECT_TRUE(matchesSettingsSearch(yo, "емкость"));
    EXPECT_TRUE(matchesSettingsSearch(yo, "ЁМКОСТЬ"));
    // A typed "ё" is matched as "е".
    EXPECT_TRUE(matchesSettingsSearch(settingsSectionDescriptor(S::interface), "тёма"));
    // The capital "Ё" inside the word needs both steps, lower case and then "е", to become
    // "обновление".
    EXPECT_TRUE(matchesSettingsSearch(settingsSectionDescriptor(S::updates), "обновлЁние"));
    EXPECT_TRUE(matchesSettingsSearch(settingsSectionDescriptor(S::workstation), "запоминать ПОСЛЕДНЯЯ"));
}

// With mayManageSettings alone, business holds clientsAndForms and catalogCategories, and
// financeCatalogs is a real section this user cannot see.
TEST(SettingsSectionsTest, CurrentSectionFallsBackAndRefusesUnknownNames) {
    SettingsVisibilityFacts admin;
    admin.mayManageSettings = true;
    const std::vector<SettingsSectionDescriptor> program = visibleSettingsSections(SettingsArea::program, admin);
    EXPECT_EQ(currentSettingsSection(program, S::interface, std::nullopt), S::interface);
    EXPECT_EQ(currentSettingsSection(program, S::quickActions, std::nullopt), S::quickActions);
    // The chosen section is not shown here (another user signed in, or the
    // help area): the first visible one.
    EXPECT_EQ(currentSettingsSection(program, S::financeCatalogs, std::nullopt), S::updates);
    // Help shows this user only knowledge, so the first visible section is also the last one.
    EXPECT_EQ(currentSettingsSection(visibleSettingsSections(SettingsArea::help, admin), S::interface, std::nullopt),
              S::knowledge);
    const std::vector<SettingsSectionDescriptor> business = visibleSettingsSections(SettingsArea::business, admin);
    // A section asked for by name wins over the chosen one, which is not in this area at all.
    EXPECT_EQ(currentSettingsSection(business, S::interface, std::string("clientsAndForms")), S::clientsAndForms);
    // A name that exists but is hidden gives no section. It does not fall back to clientsAndForms,
    // the first visible one, as an unavailable chosen section would.
    EXPECT_EQ(currentSettingsSection(business, S::interface, std::string("financeCatalogs")), std::nullopt);
    EXPECT_EQ(currentSettingsSection(business, S::interface, std::string("nothing")), std::nullopt);
    EXPECT_EQ(currentSettingsSection({}, S::interface, std::string("shifts")), std::nullopt);
}

TEST(SettingsSectionsTest, TextsOfSectionsAndAreas) {
    const auto& catalogue = settingsSectionCatalogue();
    // An assertion, not an expectation: the loop and the lookups below are skipped if the size
    // differs. Adding or removing a section means changing this number.
    ASSERT_EQ(catalogue.size(), 11u);
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        // Each enum value equals its index in the catalogue, so a new section must take the same
        // place in both.
        EXPECT_EQ(static_cast<std::size_t>(catalogue[i].section), i);
        // Name and section convert both ways without loss, which also means no two sections can
        // share a name.
        EXPECT_EQ(settingsSectionNamed(settingsSectionName(catalogue[i].section)), catalogue[i].section);
        EXPECT_FALSE(settingsScopeNote(catalogue[i].section).empty());
    }
    EXPECT_EQ(settingsSectionGroup(S::interface), "Для себя");
    EXPECT_EQ(settingsSectionGroup(S::shifts), "Правила работы");
    EXPECT_EQ(settingsSectionGroup(S::systemStatus), "Обслуживание");
    EXPECT_EQ(settingsSectionGroup(S::updates), "Обслуживание");
    EXPECT_EQ(settingsSectionGroup(S::helpOptions), "Помощь");
    // The two notes are compared with each other and not with a literal, so their wording may
    // change as long as it stays the same for both.
    EXPECT_EQ(settingsScopeNote(S::helpOptions), settingsScopeNote(S::shifts));
    EXPECT_EQ(settingsSectionDescriptor(S::quickActions).title, "Кнопки и действия");
    EXPECT_EQ(settingsAreaTexts(SettingsArea::business).heading, "Управление организацией");
    EXPECT_EQ(settingsAreaTexts(SettingsArea::help).cardTitle, "Справка и обучение");
    EXPECT_EQ(settingsAreaTexts(SettingsArea::program).searchExample, "Например: масштаб, кнопки, обновление");
}

}  // namespace
}  // namespace nurv
