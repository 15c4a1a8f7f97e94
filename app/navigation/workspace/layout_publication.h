#pragma once
// The actions that end layout editing for the signed-in super-administrator
// (save for me, cancel, reset for me, the menu editor's result) and the rule
// by which a delivered common layout keeps, re-bases or discards a personal
// layout. Publication for everyone goes through the settings control and
// reaches these actions as its own step.

#include "core/database/ui_preference_store.h"
#include "navigation/workspace/signed_workspace_settings.h"
#include "navigation/workspace/workspace_state.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kLayoutSavedForMeStatus = "Интерфейс сохранён лично для вас на этом компьютере";
inline constexpr const char* kLayoutSavedForMeNotice = "Личная компоновка сохранена и будет работать без интернета.";
inline constexpr const char* kPersonalLayoutResetStatus = "Личная компоновка удалена; показан общий вид";

// True when a personal layout is present, the published revision is above 0
// and above its base revision (none as 0), and its base fingerprint is none
// or differs from the published one.
bool publishedLayoutSupersedesPersonal(const std::string& publishedFingerprint, std::int64_t publishedRevision,
                                       bool personalPresent, const std::optional<std::string>& baseFingerprint,
                                       const std::optional<std::int64_t>& baseRevision);

// What the actions need from the shell.
struct LayoutActionHooks {
    std::function<bool()> isMounted;
    // Runs the change inside one rebuild (or at once when absent).
    std::function<void(const std::function<void()>&)> rebuild;
    std::function<void(const std::string&)> setStatusNotice;
    // The 4-second notice at the bottom of the window.
    std::function<void(const std::string&)> showTransientNotice;
    // Title, text, confirm label; true only when confirmed.
    std::function<bool(const std::string&, const std::string&, const std::string&)> confirmLayoutChange;
    // Signed-in user's role code is super_admin.
    std::function<bool()> isSuperAdmin;
};

class WorkspaceLayoutActions {
public:
    WorkspaceLayoutActions(UiPreferenceStore& store, WorkspaceState& state, LayoutActionHooks hooks);

    bool layoutBusy() const { return busy_; }
    // Publication for everyone holds the same flag while it runs.
    void setLayoutBusy(bool busy) { busy_ = busy; }
    const LayoutActionHooks& hooks() const { return hooks_; }
    // Runs the change inside one rebuild (or at once without the hook).
    void inRebuild(const std::function<void()>& change) const;

    // Stores the active layout with the common revision and the fingerprint
    // of the published Windows document (without the menu catalogue, as the
    // delivery check compares), then ends editing. Failures propagate after
    // the busy flag is cleared.
    void saveLayoutForMe();
    // Back to the layout at editor entry, after a confirmation when it
    // changed; false when the user kept editing.
    bool cancelLayoutChanges();
    // The personal layout dropped after a confirmation; the common layout
    // with the menu is shown.
    bool resetLayoutForMe();
    // The menu editor's result (none: nothing) becomes the active layout;
    // a custom section it hides or removes is closed.
    void applyMenuEditorResult(const std::optional<UiLayoutProfile>& result);

private:
    bool mounted() const { return hooks_.isMounted && hooks_.isMounted(); }
    void closeCustomSectionMissingFrom(const UiLayoutProfile& layout);

    UiPreferenceStore& store_;
    WorkspaceState& state_;
    LayoutActionHooks hooks_;
    bool busy_ = false;
};

// The edited layout with the navigation (folders, order, hidden sections,
// titles) of the published one, restricted to the Windows catalogue keys and
// the edited layout's custom sections; folders left with fewer than two
// sections are dropped. Custom sections, panel sizes and sidebar width stay.
UiLayoutProfile keepPublishedNavigation(const UiLayoutProfile& edited, const UiLayoutProfile& published);

}  // namespace nurv
