#pragma once
// The state the organisation settings editor of a super-administrator keeps
// for one settings profile: the edited and the published settings, the heads
// they rest on, the server's drafts, the reason and validity of the change,
// and the flags and status text the screen shows. Each transition below is
// one update of the screen; the readers of the settings control's answers
// and the texts of its failures live here too.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "navigation/publication/local_settings_draft.h"
#include "navigation/publication/settings_control_head.h"
#include "navigation/settings/settings_profile_document.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

enum class SettingsDraftState { awaitingReview, approved, stale };

struct SettingsControlDraft {
    std::string id;
    std::string requestSha256;
    std::string reason;
    bool createdByMe = false;
    bool canReview = false;
    bool canPublish = false;
    SettingsDraftState state = SettingsDraftState::awaitingReview;
    SettingsProfileDocument settings;
    Instant expiresAt;
};

// Both none, or the same revision and digest.
bool sameSettingsControlHead(const std::optional<SettingsControlHead>& a, const std::optional<SettingsControlHead>& b);
// A lower-case UUID version 4 text, else FormatError "Invalid NURV UUID".
std::string requireSettingsDraftUuid(const Json& value);
// One draft of the heads answer for the profile; FormatError "Invalid NURV
// workflow" for a breach (the id and digest checkers raise their own texts).
SettingsControlDraft parseSettingsControlDraft(const Json& value, SettingsProfile profile);
// Null gives the profile's defaults; otherwise {profile, settings} of the
// profile, else FormatError "Invalid current profile".
SettingsProfileDocument parseCurrentSettingsProfile(const Json& value, SettingsProfile profile);

inline constexpr const char* kSettingsConnectingText = "Подключаемся к серверу настроек…";

// What the editor holds as last switched to, loaded, opened or saved: an
// edit that brings the reason, the validity and the settings back to it is
// no unsaved change.
struct SettingsControlStoredForm {
    std::string reason;
    int validityDays = 90;
    // encodeSettingsProfileForTarget of the editor's settings.
    Json settings = encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::common),
                                                   SettingsProfile::common);
    bool localDraft = false;
};

struct SettingsControlState {
    SettingsProfile profile = SettingsProfile::common;
    std::string reason;
    SettingsProfileDocument editorSettings = defaultSettingsProfileDocument(SettingsProfile::common);
    SettingsProfileDocument publishedSettings = defaultSettingsProfileDocument(SettingsProfile::common);
    std::optional<SettingsControlHead> publishedHead;
    std::optional<SettingsControlHead> baseHead;
    std::vector<SettingsControlDraft> drafts;
    std::optional<std::vector<Json>> history;
    int validityDays = 90;
    bool busy = false;
    bool loaded = false;
    bool localDraftOpen = false;
    bool unsavedChanges = false;
    SettingsControlStoredForm stored;
    std::string status = kSettingsConnectingText;
};

// The editor's reason, validity and settings (with whether a local draft is
// open) become the stored form; nothing is unsaved.
void markSettingsControlStored(SettingsControlState& state);
// After a change of the reason, the validity or the settings: unsaved while
// any differs from the stored form; the local draft stays open only while
// none does.
void applySettingsControlEdit(SettingsControlState& state);

// A local draft is open, the state is loaded and the draft rests on another
// head than the published one.
bool settingsControlConflict(const SettingsControlState& state);

// 1: the profile's defaults, nothing loaded, "Проверяем сохранённые данные и связь…".
void switchSettingsControlProfile(SettingsControlState& state, SettingsProfile profile);
// 2: the local draft's settings, reason, validity and base head.
void openLocalSettingsDraft(SettingsControlState& state, const LocalSettingsDraft& draft);
// 4: the heads answer read; a wrong profile or no drafts list is the
// FormatError "NURV workspace mismatch" and nothing changes.
void applySettingsControlLoaded(SettingsControlState& state, const Json& answer);
// 5: not loaded, the failure's text.
void applySettingsControlLoadFailed(SettingsControlState& state, std::exception_ptr failure);
// 6: the edited settings, unsaved.
void applySettingsEditorChanged(SettingsControlState& state, SettingsProfileDocument settings);
// The local draft the editor is saved as: based on the base head, else the
// published head.
LocalSettingsDraft localDraftOfEditor(const SettingsControlState& state, const std::string& reason, Instant now);
// 7: the local draft saved.
void applyLocalSettingsDraftSaved(SettingsControlState& state, const LocalSettingsDraft& saved);

// The trimmed reason: at least 3 characters unless short ones are allowed,
// at most 500; ArgumentError "reason" otherwise.
std::string requireSettingsReason(const std::string& text, bool allowShort);
// The Russian text of a failure of the settings control.
std::string settingsControlErrorText(std::exception_ptr failure, bool draftEditable);

}  // namespace nurv
