/*
 * Decides which home screen actions a user is offered and keeps the user's own choice of them in
 * the database. One constant table drives everything: codes, sections and administrator flags are
 * looked up in it, and isQuickActionAllowed combines a row with the role and section rights.
 * Saving writes the given codes unfiltered. Loading does the reduction, so a right lost after the
 * save takes its action away at the next load.
 */
#include "session/access/quick_actions.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "session/access/section_access.h"
#include "session/access/section_permissions.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

// Row order is the order of offer. The code column is also what is stored, so changing a code
// makes stored choices that hold the old one drop out on load. A row without a section is decided
// by role alone.
constexpr std::array<QuickActionDefinition, kQuickActionCount> kTable = {{
    {QuickActionId::eveningReport, "evening_report", "Вечерний отчёт", false, AppSection::reports},
    {QuickActionId::newRental, "new_rental", "Новый прокат", false, AppSection::rental},
    {QuickActionId::newRepair, "new_repair", "Новый ремонт", false, AppSection::repair},
    {QuickActionId::sellPart, "sell_part", "Продажи", false, AppSection::shop},
    {QuickActionId::takeAdvance, "take_advance", "Взять аванс", false, AppSection::payroll},
    {QuickActionId::encashment, "encashment", "Инкассация", false, AppSection::cash},
    {QuickActionId::refreshLocal, "refresh_local", "Обновить экран", false, std::nullopt},
    {QuickActionId::checkApi, "check_api", "Проверить API", false, std::nullopt},
    {QuickActionId::checkUpdates, "check_updates", "Обновить приложение", true, std::nullopt},
    {QuickActionId::loadData, "load_data", "Загрузить базу", true, std::nullopt},
}};

// Chosen codes when nothing usable is stored.
std::vector<std::string> defaultCodes() {
    std::vector<std::string> codes;
    for (QuickActionId id : defaultQuickActions()) codes.emplace_back(quickActionKey(id));
    return codes;
}

}  // namespace

const std::array<QuickActionDefinition, kQuickActionCount>& quickActionTable() { return kTable; }

const QuickActionDefinition& quickActionRow(QuickActionId id) {
    for (const QuickActionDefinition& row : kTable)
        if (row.id == id) return row;
    return kTable.front();  // unreachable: every value has a row
}

std::string_view quickActionKey(QuickActionId id) { return quickActionRow(id).code; }

std::optional<QuickActionId> parseQuickActionKey(std::string_view code) {
    const std::string key = normalizedKey(code);
    for (const QuickActionDefinition& row : kTable)
        if (row.code == key) return row.id;
    return std::nullopt;
}

std::optional<AppSection> quickActionSection(QuickActionId id) { return quickActionRow(id).section; }

// Built once and shared by reference. These are still filtered by the user's rights on load, so a
// user without the cash section does not get encashment from them.
const std::vector<QuickActionId>& defaultQuickActions() {
    static const std::vector<QuickActionId> defaults = {QuickActionId::eveningReport, QuickActionId::newRental,
                                                        QuickActionId::newRepair,     QuickActionId::sellPart,
                                                        QuickActionId::takeAdvance,   QuickActionId::encashment};
    return defaults;
}

// Each test can only refuse until the last two returns. The null test must come first, since the
// role is read right after it. An advance needs both the right to pay from the cash and a visible
// payroll section.
bool isQuickActionAllowed(const LoginRecord* login, QuickActionId id, BackendKind backend) {
    if (login == nullptr || isPartnerRole(login->role)) return false;
    const QuickActionDefinition& row = quickActionRow(id);
    const bool administrator = isAdministratorRole(login->role);
    if (row.administratorOnly && !administrator) return false;
    // An advance is paid from the cash: offered only to who may pay one.
    if (id == QuickActionId::takeAdvance && !canPaySalaryFromCash(login)) return false;
    if (const std::optional<AppSection> section = quickActionSection(id))
        return canShowSection(login, *section, backend);
    // Only rows without a section get here. checkApi has no administrator flag in the table, yet
    // this line still keeps it to administrators; refreshLocal is the one such action open to
    // other users.
    return id == QuickActionId::refreshLocal || administrator;
}

std::vector<QuickActionId> quickActionsForUser(const LoginRecord* login, BackendKind backend) {
    std::vector<QuickActionId> offered;
    for (const QuickActionDefinition& row : kTable)
        if (isQuickActionAllowed(login, row.id, backend)) offered.push_back(row.id);
    return offered;
}

std::string quickActionStorageKey(const LoginRecord& login) { return "quick_actions_" + std::to_string(login.id); }

// The codes are stored as given, with no limit, rights or duplicate test. An empty list is written
// as "[]", which the load answers with the default set.
void QuickActionButtonStore::saveQuickActionButtonsRow(const std::string& key, const std::vector<std::string>& codes) {
    Json array = Json::array();
    for (const std::string& code : codes) array.push_back(code);
    writeAppMetaValue(database_, key, array.dump());
}

// The login is taken by value, so the coroutine owns its copy and does not depend on the caller's
// record. The body has no co_await, so it never suspends between the read and the result.
QCoro::Task<std::vector<QuickActionId>> QuickActionButtonStore::loadQuickActionsForUser(LoginRecord login,
                                                                                        BackendKind backend) {
    std::set<std::string> allowed;
    for (QuickActionId id : quickActionsForUser(&login, backend)) allowed.emplace(quickActionKey(id));

    // The defaults stand until a non-empty array has been decoded, so blank text, broken JSON or a
    // JSON value of another type leaves them in place. An array whose codes are all refused gives
    // an empty result, not the defaults.
    std::vector<std::string> chosen = defaultCodes();
    // Nothing is pending before the read: the store is ready once it exists.
    const std::optional<std::string> stored = readAppMetaValue(database_, quickActionStorageKey(login));
    if (stored && !isBlank(*stored)) {
        const std::optional<Json> decoded = tryParseJson(*stored);
        // An empty array is a choice of nothing, which the default set stands for.
        if (decoded && decoded->is_array() && !decoded->empty()) {
            chosen.clear();
            for (const Json& element : *decoded) chosen.push_back(jsonTextForm(element));
        }
    }

    std::vector<QuickActionId> result;
    std::set<std::string> seen;
    std::size_t kept = 0;
    for (const std::string& code : chosen) {
        // The limit counts kept codes, not read ones: with 8 distinct stored codes of which 2 are
        // not allowed, the other 6 are all returned.
        if (kept == kQuickActionChoiceLimit) break;
        const std::string key = normalizedKey(code);
        // The rights test runs before the insert, so `seen` holds only offered keys. The stored
        // order is kept, and of a repeated code the first place counts.
        if (allowed.count(key) == 0 || !seen.insert(key).second) continue;
        ++kept;
        if (const auto id = parseQuickActionKey(key)) result.push_back(*id);
    }
    co_return result;
}

}  // namespace nurv
