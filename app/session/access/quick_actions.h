#pragma once
// The quick actions of the home screen: the fixed table, the stored codes,
// which actions the signed-in user may be offered, and the user's stored
// choice of at most six.

#include "core/database/main_database.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"

#include <QCoroTask>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct LoginRecord;

struct QuickActionDefinition {
    QuickActionId id;
    std::string_view code;
    std::string_view label;
    bool administratorOnly;
    std::optional<AppSection> section;
};

inline constexpr std::size_t kQuickActionCount = 10;
inline constexpr std::size_t kQuickActionChoiceLimit = 6;

// The table in the order the home screen offers it.
const std::array<QuickActionDefinition, kQuickActionCount>& quickActionTable();
const QuickActionDefinition& quickActionRow(QuickActionId id);

std::string_view quickActionKey(QuickActionId id);
// Matched after trimming and lower-casing; none for an unknown code.
std::optional<QuickActionId> parseQuickActionKey(std::string_view code);
std::optional<AppSection> quickActionSection(QuickActionId id);

// eveningReport, newRental, newRepair, sellPart, takeAdvance, encashment.
const std::vector<QuickActionId>& defaultQuickActions();

// None for a partner; an administrator's action for administrators; an
// action of a section where the section is shown, the advance only to who
// may pay one from the cash; the others to administrators, the refresh to
// everyone.
bool isQuickActionAllowed(const LoginRecord* login, QuickActionId id, BackendKind backend);
// The table rows the user may be offered, in table order.
std::vector<QuickActionId> quickActionsForUser(const LoginRecord* login, BackendKind backend);

// The settings key of a user's choice: "quick_actions_" + the login id.
std::string quickActionStorageKey(const LoginRecord& login);

// Reads and writes the stored quick-action choice of a user. The writes
// run on the UI thread and complete before the call returns, so two saves
// are written in the order they were started and a load never reads a
// value older than a save started before it.
class QuickActionButtonStore {
public:
    explicit QuickActionButtonStore(MainDatabase& database) : database_(database) {}

    // The stored codes as a JSON array under `key`; a failing write is passed
    // on and leaves the next write free to run.
    void saveQuickActionButtonsRow(const std::string& key, const std::vector<std::string>& codes);

    // The stored choice (or the defaults when none is stored or it is no
    // JSON), reduced to the offered actions without repeats, at most six.
    // A failing database read is passed on.
    QCoro::Task<std::vector<QuickActionId>> loadQuickActionsForUser(LoginRecord login, BackendKind backend);

private:
    MainDatabase& database_;
};

}  // namespace nurv
