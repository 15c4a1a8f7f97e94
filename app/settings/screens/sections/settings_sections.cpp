/*
 * Answers from fixed tables which settings sections exist, which of them a signed-in user sees in
 * an area, and where a typed search or a requested name leads. A section's enum value is its
 * position in two tables kept in the same order, one with the texts shown and one with area,
 * group, note and search words. A login becomes a set of flags, and flags plus an area give the
 * visible list. Search and the choice of the current section take that list as input, so they
 * return nothing outside it.
 */
#include "settings/screens/sections/settings_sections.h"

#include "core/base/text.h"
#include "navigation/workspace/section_rights.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

using S = SettingsSection;

// One row per section. Only the lookup by name reads the section field; the lookup by value goes
// by the row's position.
struct SectionFacts {
    SettingsSection section;
    std::string_view name;
    SettingsArea area;
    std::string_view group;
    std::string_view scopeNote;
    std::string_view searchWords;
};

constexpr std::string_view kForMe = "Для себя";
constexpr std::string_view kRules = "Правила работы";
constexpr std::string_view kService = "Обслуживание";
constexpr std::string_view kHelp = "Помощь";
// Shared by shifts and helpOptions, so an edit changes the note of both.
constexpr std::string_view kCommonRulesNote = "Общие правила организации. Применяются после подтверждённой публикации.";

// Rows must follow the order of SettingsSection, since factsOf uses the enum value as the index:
// shifts has the value 1, so its facts are the second row. A new section needs the size raised and
// an entry at the same place here, in the enum and in settingsSectionCatalogue. Too many rows do
// not compile, but a missing one would be filled with empty texts.
constexpr std::array<SectionFacts, 11> kFacts = {{
    {S::updates, "updates", SettingsArea::program, kService, "Обслуживание этого компьютера.",
     "версия обновить автозапуск компьютер"},
    {S::shifts, "shifts", SettingsArea::business, kRules, kCommonRulesNote,
     "смена касса открыть закрыть автоматически"},
    {S::helpOptions, "helpOptions", SettingsArea::help, kHelp, kCommonRulesNote,
     "подсказки справка android фоновые проверки"},
    {S::systemStatus, "systemStatus", SettingsArea::program, kService,
     "Состояние этого компьютера. Проверка не удаляет данные.",
     "сервер api связь фото состояние офлайн очередь ошибки синхронизация интернет"},
    {S::knowledge, "knowledge", SettingsArea::help, kHelp, "Справка: не изменяет настройки и данные.",
     "помощь инструкции зарплата ремонт прокат"},
    {S::interface, "interface", SettingsArea::program, kForMe,
     "Масштаб — для компьютера. Плотность — для твоего аккаунта на этом ПК.",
     "масштаб размер текст экран плотность компактные таблицы"},
    {S::quickActions, "quickActions", SettingsArea::program, kForMe,
     "Личные кнопки — для тебя на этом ПК. «Для всех» — отдельная серверная публикация.",
     "кнопки скрыть добавить вернуть меню"},
    {S::clientsAndForms, "clientsAndForms", SettingsArea::business, kRules,
     "Варианты формы — на этом ПК. Правила документов — общие, после публикации.",
     "клиент источник откуда узнали паспорт скан фото фотография сверка документы"},
    {S::financeCatalogs, "financeCatalogs", SettingsArea::business, kRules,
     "Общий справочник: изменения могут затронуть других сотрудников.", "расход категории финансы"},
    {S::catalogCategories, "catalogCategories", SettingsArea::business, kRules,
     "Общий справочник услуг и запчастей. Переименование меняет уже сохранённые записи.",
     "услуги запчасти категории справочник"},
    {S::workstation, "workstation", SettingsArea::program, kForMe,
     "Стартовый раздел и последняя точка — для твоего аккаунта на этом ПК.",
     "компьютер точка старт начало запоминать последняя"},
}};

// The index is not checked, so the value has to be one of the enumerators.
const SectionFacts& factsOf(SettingsSection section) { return kFacts[static_cast<std::size_t>(section)]; }

// Lower-cased with every "ё" as "е".
std::string foldedLower(std::string_view text) { return foldYo(toLowerText(text)); }

}  // namespace

// The role word and the super-administrator login are two separate tests that feed different
// rules: financeCatalogs asks for the first, shifts and helpOptions for the second.
SettingsVisibilityFacts settingsVisibilityFacts(const LoginRecord* login) {
    SettingsVisibilityFacts facts;
    facts.mayManageSettings = canManageSettings(login);
    // The role is read through the pointer, so the null test has to come first; without a login
    // the flag is false.
    facts.superAdminRoleWord = login != nullptr && isSuperAdminRoleWord(login->role);
    facts.superAdmin = isSuperAdminLogin(login);
    facts.settingsControlClient = facts.superAdmin;
    return facts;
}

std::string_view settingsSectionName(SettingsSection section) { return factsOf(section).name; }

// The comparison is exact and case-sensitive: "shifts" gives a section, "Shifts" gives none.
std::optional<SettingsSection> settingsSectionNamed(std::string_view name) {
    for (const SectionFacts& facts : kFacts)
        if (facts.name == name) return facts.section;
    return std::nullopt;
}

const std::vector<SettingsSectionDescriptor>& settingsSectionCatalogue() {
    using I = SettingsSectionIcon;
    // Built on the first call and kept until the program ends, so references to it and to its
    // descriptors stay valid. The order is that of SettingsSection, because
    // settingsSectionDescriptor picks an entry by its enum value.
    static const std::vector<SettingsSectionDescriptor> catalogue = {
        {S::updates, "Обновления и запуск", "Версия программы, обновление и автозапуск.", I::systemUpdate},
        {S::shifts, "Окна смены", "Автоматическое открытие окон смены.", I::pointOfSale},
        {S::helpOptions, "Подсказки и обучение", "Отображение справки для сотрудников.", I::help},
        {S::systemStatus, "Связь и синхронизация", "Сервер, фотографии и ожидающие отправки действия.",
         I::heartMonitor},
        {S::knowledge, "База знаний", "Пошаговые инструкции по всем основным функциям NURV.", I::openBook},
        {S::interface, "Внешний вид", "Масштаб, тема и внешний вид на этом компьютере.", I::displaySettings},
        {S::quickActions, "Кнопки и действия", "Добавление, удаление и возврат скрытых кнопок.", I::lightningBolt},
        {S::clientsAndForms, "Клиенты и документы", "Вопросы, скан паспорта и сверка фотографии.", I::personSearch},
        {S::financeCatalogs, "Категории расходов", "Категории расходов и правила их использования.", I::wallet},
        {S::catalogCategories, "Категории услуг и запчастей", "Добавление, переименование и удаление категорий.",
         I::categoryShapes},
        {S::workstation, "Начало работы", "Стартовый раздел и последняя выбранная точка.", I::computer},
    };
    return catalogue;
}

const SettingsSectionDescriptor& settingsSectionDescriptor(SettingsSection section) {
    return settingsSectionCatalogue()[static_cast<std::size_t>(section)];
}

SettingsArea settingsSectionArea(SettingsSection section) { return factsOf(section).area; }
std::string_view settingsSectionGroup(SettingsSection section) { return factsOf(section).group; }

const std::vector<std::string_view>& settingsSectionGroups() {
    // This order is set by hand and is not the order of first use in kFacts, where "Обслуживание"
    // comes first with updates. A new group name in kFacts has to be added here too.
    static const std::vector<std::string_view> groups = {kForMe, kRules, kService, kHelp};
    return groups;
}

std::string_view settingsScopeNote(SettingsSection section) { return factsOf(section).scopeNote; }
std::string_view settingsSearchWords(SettingsSection section) { return factsOf(section).searchWords; }

bool isSettingsSectionVisible(std::string_view name, const SettingsVisibilityFacts& facts) {
    // Facts made by settingsVisibilityFacts hold the same value in both flags, but facts filled in
    // by other code may differ, and then both must be true.
    if (name == "shifts") return facts.settingsControlClient && facts.superAdmin;
    if (name == "clientsAndForms" || name == "catalogCategories") return facts.mayManageSettings;
    // Stricter than the rule above: with mayManageSettings alone a user sees clientsAndForms and
    // catalogCategories but not this section.
    if (name == "financeCatalogs") return facts.mayManageSettings && facts.superAdminRoleWord;
    // Also the answer for sections without a condition, such as "updates", so false does not by
    // itself mean hidden; visibleSettingsSections adds those without asking.
    return false;
}

std::vector<SettingsSectionDescriptor> visibleSettingsSections(SettingsArea area,
                                                               const SettingsVisibilityFacts& facts) {
    // The list is first built over all areas in catalogue order and cut down to one area at the
    // end. With mayManageSettings as the only flag, business gives clientsAndForms and
    // catalogCategories; with no flag set it gives an empty list, while help still gives
    // knowledge.
    std::vector<SettingsSection> listed = {S::updates};
    if (isSettingsSectionVisible("shifts", facts)) listed.push_back(S::shifts);
    // The same condition as for shifts, written out here because isSettingsSectionVisible answers
    // false for the name of this section.
    if (facts.settingsControlClient && facts.superAdmin) listed.push_back(S::helpOptions);
    for (SettingsSection s : {S::systemStatus, S::knowledge, S::interface, S::quickActions}) listed.push_back(s);
    for (SettingsSection s : {S::clientsAndForms, S::financeCatalogs, S::catalogCategories})
        if (isSettingsSectionVisible(settingsSectionName(s), facts)) listed.push_back(s);
    listed.push_back(S::workstation);
    std::vector<SettingsSectionDescriptor> shown;
    for (SettingsSection s : listed)
        if (settingsSectionArea(s) == area) shown.push_back(settingsSectionDescriptor(s));
    return shown;
}

std::string normalizeSettingsSearch(std::string_view text) { return trimText(foldedLower(text)); }

bool matchesSettingsSearch(const SettingsSectionDescriptor& descriptor, std::string_view search) {
    const std::string normalized = normalizeSettingsSearch(search);
    // all_of is true for an empty list of words, so without this return a blank search would match
    // every section.
    if (normalized.empty()) return false;
    // The scope note is not searched. The spaces between the parts keep the end of one and the
    // start of the next from joining into a match. Folding here must stay the same as in
    // normalizeSettingsSearch, or words with capitals or "ё" would stop matching.
    const std::string haystack = foldedLower(std::string(descriptor.title) + " " + std::string(descriptor.subtitle) +
                                             " " + std::string(settingsSearchWords(descriptor.section)));
    const std::vector<std::string> words = splitAtWhiteSpace(normalized);
    // Words may stand in any order and in different parts: "ПАСПОРТ клиент" finds clientsAndForms
    // through its subtitle and its title. "паспорт касса" finds nothing, as no single section has
    // both.
    return std::all_of(words.begin(), words.end(),
                       [&haystack](const std::string& word) { return haystack.find(word) != std::string::npos; });
}

std::vector<SettingsSectionDescriptor> settingsSearchResults(const std::vector<SettingsSectionDescriptor>& visible,
                                                             std::string_view search) {
    std::vector<SettingsSectionDescriptor> found;
    for (const SettingsSectionDescriptor& d : visible)
        if (matchesSettingsSearch(d, search)) found.push_back(d);
    return found;
}

std::optional<SettingsSection> currentSettingsSection(const std::vector<SettingsSectionDescriptor>& visible,
                                                      SettingsSection chosen,
                                                      const std::optional<std::string>& requestedName) {
    // A requested name takes precedence, and `chosen` is then not looked at.
    if (requestedName) {
        for (const SettingsSectionDescriptor& d : visible)
            if (settingsSectionName(d.section) == *requestedName) return d.section;
        // No fallback here: a request for a hidden or unknown section must not silently open
        // another one.
        return std::nullopt;
    }
    for (const SettingsSectionDescriptor& d : visible)
        if (d.section == chosen) return chosen;
    if (visible.empty()) return std::nullopt;
    // Reached when the chosen section is not in this list, for example updates while the business
    // area is shown; if clientsAndForms and catalogCategories are visible there, the first of them
    // is taken.
    return visible.front().section;
}

const SettingsAreaTexts& settingsAreaTexts(SettingsArea area) {
    // Indexed by the value of SettingsArea, so the entries must stay in the order program,
    // business, help.
    static const std::array<SettingsAreaTexts, 3> texts = {{
        {"Настройки", "Параметры программы, рабочего компьютера и личного интерфейса.", "Поиск по настройкам",
         "Например: масштаб, кнопки, обновление", "Параметры приложения"},
        {"Управление организацией", "Общие правила, справочники и параметры работы организации.",
         "Поиск по управлению организацией", "Например: паспорт, касса, расходы", "Параметры организации"},
        {"Помощь", "База знаний, инструкции и обучение NURV. База знаний работает офлайн.", "Поиск по помощи",
         "Например: прокат, ремонт, зарплата", "Справка и обучение"},
    }};
    return texts[static_cast<std::size_t>(area)];
}

}  // namespace nurv
