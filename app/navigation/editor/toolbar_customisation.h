#pragma once
// "Кнопки в разделах": a super-administrator picks a section whose toolbar
// buttons to arrange, and the workspace opens it in the interface editor;
// and the shell's reactions while the account's quick-action set is saved.

#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

struct SectionToolbarRow {
    AppSection section;
    std::string title;
    std::string icon;
    std::vector<std::string> ids;  // toolbars and block groups the section shows
};

// Every section in the picker's order.
const std::vector<SectionToolbarRow>& sectionToolbarTable();
// A section is offered when one of its ids contains "toolbar".
bool sectionOffersToolbar(const SectionToolbarRow& row);
// The rows offered to the signed-in user (none without one).
std::vector<SectionToolbarRow> toolbarPickerRows(const LoginRecord* login, BackendKind backend);

// The modal picker "Кнопки в разделах"; the chosen section or none.
std::optional<AppSection> pickToolbarSection(QWidget* parent, const std::vector<SectionToolbarRow>& rows);

// What the flow reads and does in the shell.
struct ButtonsInSectionsShell {
    std::function<const LoginRecord*()> login;
    BackendKind backend = BackendKind::legacy;
    std::function<bool()> layoutBusy;
    std::function<std::int64_t()> loginGeneration;
    std::function<bool()> mounted;
    // Enters the interface editor (the shell snapshots the working layout).
    std::function<void()> enterLayoutEditingMode;
    std::function<void()> closeCustomSection;
    std::function<void(AppSection)> selectSection;
    std::function<std::optional<AppSection>(const std::vector<SectionToolbarRow>&)> pick;
};

// Nothing unless a super-administrator and no layout save runs; the choice
// is acted on only while the shell is mounted, the login generation is the
// same, the user still a super-administrator and the section open to them.
void manageSectionButtons(const ButtonsInSectionsShell& shell);

inline constexpr const char* kQuickActionsSavedNotice = "Кнопки сохранены для этого аккаунта на этом компьютере";
inline constexpr const char* kQuickActionsFailedNotice = "Не удалось сохранить кнопки. Повтори попытку.";
inline constexpr const char* kQuickActionsFailedMessage = "Кнопки не сохранены. Предыдущий набор не изменён.";

// The shell's reactions around saving the quick-action set.
class QuickActionSetSaving {
public:
    struct Hooks {
        std::function<void(bool)> setSaving;
        std::function<void(const std::vector<QuickActionId>&)> keepQuickActions;
        // Sets the status text and moves its change counter.
        std::function<void(const std::string&)> notice;
        std::function<void(const std::string&)> transientMessage;  // 4 seconds
        // Login generation and user id now.
        std::function<std::pair<std::int64_t, std::int64_t>()> identity;
    };
    explicit QuickActionSetSaving(Hooks hooks) : hooks_(std::move(hooks)) {}

    bool saving() const { return saving_; }
    // False (and nothing changes) while a save runs.
    bool start();
    void saved(const std::vector<QuickActionId>& set);
    void failed();
    void end();

private:
    bool sameIdentity() const;

    Hooks hooks_;
    bool saving_ = false;
    std::pair<std::int64_t, std::int64_t> startedAs_{0, 0};
};

}  // namespace nurv
