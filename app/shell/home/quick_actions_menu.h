#pragma once
// The quick actions of the workspace: the menu with its attention entries
// and badge, the dispatch of a chosen entry, and the saving of a user's set
// of at most six actions.

#include "core/database/main_database.h"
#include "session/access/quick_actions.h"
#include "session/records/login_record.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct QuickActionsMenuEntry {
    QString value;  // the action's stored code, or "withdrawals", "passports", "tasks", "journal", "knowledge"
    QString label;
    QString key;  // the control key a guide can point at, when it has one
    bool dividerBefore = false;
};

struct QuickActionsMenuModel {
    std::vector<QuickActionId> actions;
    int openTasks = 0;
    int payoutRequests = 0;
    int passportNotices = 0;
    int badge = 0;
    bool enabled = true;
    std::vector<QuickActionsMenuEntry> entries;
};

struct QuickActionsMenuInputs {
    const LoginRecord* login = nullptr;
    BackendKind backend = BackendKind::next;
    std::vector<QuickActionId> currentSet;
    int openTasks = 0;
    int payoutAlerts = 0;
    int passportNotices = 0;
    bool busy = false;
};

QuickActionsMenuModel buildQuickActionsMenu(const QuickActionsMenuInputs& inputs);
// What the menu shows as one text (its badge, whether it is enabled, each
// entry): two menus that show the same give the same text.
std::string quickActionsMenuShownText(const QuickActionsMenuModel& model);

// The wanted actions the user may be offered, in their order, without
// repeats, at most six.
std::vector<QuickActionId> pinnedQuickActionsAllowed(const std::vector<QuickActionId>& chosen, const LoginRecord* login,
                                                     BackendKind backend);

inline constexpr const char* kQuickActionRefusedNotice = "Быстрое действие недоступно для вашего профиля";

// The operations the actions start, as the shell provides them.
using QuickActionOperations = std::map<QuickActionId, std::function<void()>>;
// Refuses without a login or for an action the user may not run (the
// notice is returned); else runs the action's operation.
std::optional<std::string> runHomeQuickAction(const LoginRecord* login, BackendKind backend, QuickActionId id,
                                              const QuickActionOperations& operations);

struct QuickActionsMenuHandlers {
    QuickActionOperations actions;
    std::function<void()> openTasks;
    std::function<void()> openJournal;
    std::function<void()> openKnowledgeBase;
    std::function<void()> openFirstWithdrawal;
    std::function<void()> showPassportNotices;
    std::function<void(const std::string&)> notice;
};
void handleQuickActionsMenuChoice(const LoginRecord* login, BackendKind backend, const QString& value,
                                  const QuickActionsMenuHandlers& handlers);

// The signed-in user's set and its saving.
class QuickActionSetKeeper {
public:
    // Writes the stored codes of the set under the key (the row of the
    // store); throws when the write fails.
    using Writer = std::function<void(const std::string& key, const std::vector<std::string>& codes)>;
    explicit QuickActionSetKeeper(Writer writer) : writer_(std::move(writer)) {}

    const std::vector<QuickActionId>& currentSet() const { return set_; }
    void setCurrentSet(std::vector<QuickActionId> set) { set_ = std::move(set); }
    bool saving() const { return saving_; }

    struct Outcome {
        std::string notice;
        std::string transient;  // shown for 4 s; empty for none
    };
    // Nothing unless `login` is the signed-in one and no save runs. The
    // set changes only when the write succeeded for the same login and
    // login generation.
    std::optional<Outcome> saveQuickActionButtons(const std::vector<QuickActionId>& chosen, const LoginRecord& login,
                                                  const LoginRecord* signedIn, BackendKind backend,
                                                  const std::function<std::int64_t()>& loginGeneration);

private:
    Writer writer_;
    std::vector<QuickActionId> set_;
    bool saving_ = false;
};

}  // namespace nurv
