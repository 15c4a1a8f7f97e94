#pragma once
// Each user's own view of the workspace on this workstation: which user id
// the preferences are kept under, what sign-in reads and applies (start
// section, compact mode, remembered point, date ranges, the personal layout
// with its base data), the theme choice, and what sign-out resets.

#include "core/base/clock.h"
#include "core/base/value_notifier.h"
#include "core/database/ui_preference_store.h"
#include "core/enums/enums_core.h"
#include "navigation/workspace/signed_workspace_settings.h"
#include "navigation/workspace/workspace_state.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kPersonalLayoutKey = "ui.layout.windows.v1";
inline constexpr const char* kPersonalLayoutBaseRevisionKey = "ui.layout.windows.base_revision.v1";
inline constexpr const char* kPersonalLayoutBaseFingerprintKey = "ui.layout.windows.base_global_fingerprint.v1";

// The preference user id of a next-backend server user id:
// h = (31 h + c) mod 2^31 over the UTF-16 code units, a final 0 becoming 1.
inline std::int64_t integerUserIdFromServerId(std::string_view serverId) { return positiveStringHash(serverId); }

// Trims the id (empty meaning nobody); another user forgets the in-memory
// per-user values.
void bindPreferenceUser(UiPreferenceStore& store, const std::optional<std::string>& userId);

// What the sign-in load needs from the shell.
struct UserWorkspacePreferenceHooks {
    BackendKind backend = BackendKind::next;
    SignedWorkspaceSettings* signedSettings = nullptr;
    // Whether the delivered common layout replaces the personal one.
    std::function<bool(const WorkspaceState&, const SignedCommonSettingsDelivery&, const std::string& fingerprint)>
        publishedLayoutSupersedesPersonal;
    // Moves the shell off a section the user may not open.
    std::function<void()> ensureCurrentSectionAccessible;
    std::function<bool()> isMounted;
    // Takes the shell's part of the common settings (whether any are in
    // force, the rule shadow values, the tariff shadow comparison) right
    // after the workspace part.
    std::function<void(const std::optional<SignedCommonSettingsDelivery>&)> applySettingsValues;
};

// After sign-in, with the preference user bound. `store` and `state` must
// outlive the task; nothing is applied once the shell is no longer mounted.
QCoro::Task<void> loadUserWorkspacePreferences(UiPreferenceStore* store, WorkspaceState* state, const Clock* clock,
                                               UserWorkspacePreferenceHooks hooks);

// Stores the personal layout keys in one transaction; `layout` none (or an
// empty text) clears them all.
bool savePersonalLayoutKeys(UiPreferenceStore& store, const std::optional<UiLayoutProfile>& layout,
                            const std::optional<std::int64_t>& baseRevision,
                            const std::optional<std::string>& baseFingerprint);

// The published common layout, the common layout with the menu and the
// common revision from a delivery (or their factory values without one);
// the active layout follows when no personal layout is held and the editor
// is closed.
void applySignedCommonSettings(WorkspaceState& state, const std::optional<SignedCommonSettingsDelivery>& delivery,
                               const std::function<void()>& ensureCurrentSectionAccessible);

// "workspace.theme" of the bound user, else the fallback: "dark" or "true"
// dark, "system" system, other text light; nothing without either. The
// choice is taken at once and "app.theme" written with its value name.
void applyUserThemePreference(UiPreferenceStore& store, ValueNotifier<AppThemeChoice>& themeChoice,
                              const std::optional<std::string>& fallback);

// "nurv3.shell.dark." followed by the server user id: the settings key the
// theme fallback is read from after a login.
std::string shellDarkFallbackKey(const std::string& serverUserId);

// After a login: reads the fallback under that key, then applies the user's
// theme only when the same user is still signed in. The stores and the
// notifier must outlive the task.
QCoro::Task<void> applyUserThemeAfterLogin(
    UiPreferenceStore* store, ValueNotifier<AppThemeChoice>* themeChoice, std::string serverUserId,
    std::function<QCoro::Task<std::optional<std::string>>(std::string key)> readSetting,
    std::function<std::optional<std::string>()> signedInServerUserId);

// The workspace part of sign-out: home, no remembered point or selected
// booking, editor closed, the data generation advanced, compact mode on
// again.
void resetWorkspaceOnSignOut(WorkspaceState& state);
// The layout, catalogue and workflow part of sign-out: factory layouts,
// catalogue holdings cleared, default workflow settings at revision 0, the
// personal layout dropped from memory (not from storage), nobody bound.
void resetLayoutStateAfterSignOut(WorkspaceState& state, UiPreferenceStore& store);

}  // namespace nurv
