#include "settings/screens/personal/personal_workspace_preferences.h"

#include "navigation/workspace/personal_settings_save.h"

namespace nurv {

PersonalSettingsPage::PersonalSettingsPage(UiPreferenceStore& store, PersonalSettingsMode mode) : store_(store) {
    state_.mode = mode;
}

void PersonalSettingsPage::update(const std::function<void(PersonalSettingsPageState&)>& change) {
    if (!shown_) return;
    change(state_);
    if (changed) changed();
}

QCoro::Task<void> loadPersonalWorkspacePreferences(PersonalSettingsHandle page) {
    page->update([](PersonalSettingsPageState& s) { s.busy = true; });
    try {
        UiPreferenceStore& store = page->store();
        store.loadUserViewPreferences({"workspace.start", "workspace.remember_point", "workspace.compact"});
        const std::string start = store.readUserViewPreference("workspace.start").value_or("home");
        const bool remember =
            store.readUserViewPreference("workspace.remember_point") != std::optional<std::string>("false");
        const bool compact = store.readUserViewPreference("workspace.compact") != std::optional<std::string>("false");
        page->update([&](PersonalSettingsPageState& s) {
            s.startSection = start == "clients" || start == "rental" || start == "repair" ? start : "home";
            s.rememberPoint = remember;
            s.compact = compact;
        });
    } catch (const std::exception&) {
        page->update([](PersonalSettingsPageState& s) { s.status = "Не удалось прочитать личные настройки."; });
    }
    page->update([](PersonalSettingsPageState& s) { s.busy = false; });
    co_return;
}

QCoro::Task<void> savePersonalWorkspacePreferences(PersonalSettingsHandle page) {
    page->update([](PersonalSettingsPageState& s) { s.busy = true; });
    const PersonalSettingsPageState& state = page->state();
    const bool appearance = state.mode == PersonalSettingsMode::appearance;
    std::map<std::string, std::string> values;
    if (appearance) {
        values["workspace.compact"] = state.compact ? "true" : "false";
    } else {
        values["workspace.start"] = state.startSection;
        values["workspace.remember_point"] = state.rememberPoint ? "true" : "false";
    }
    try {
        const bool sameAccount = writeUserPreferences(page->store(), values);
        if (sameAccount) {
            const bool compact = state.compact;
            page->update([appearance](PersonalSettingsPageState& s) {
                s.dirty = false;
                s.status = personalSettingsSavedNotice(
                    appearance ? PersonalSettingsPanel::appearance : PersonalSettingsPanel::startAndPoint, true);
            });
            if (appearance && page->shown() && page->applyCompact) page->applyCompact(compact);
        }
    } catch (const std::exception&) {
        page->update([](PersonalSettingsPageState& s) { s.status = kPersonalSettingsSaveFailedNotice; });
    }
    page->update([](PersonalSettingsPageState& s) { s.busy = false; });
    co_return;
}

QCoro::Task<bool> confirmLeavePersonalPreferences(PersonalSettingsHandle page) {
    if (!page->state().dirty) co_return true;
    if (page->state().busy || !page->shown() || !page->leaveDialog) co_return false;
    const bool save = co_await page->leaveDialog();
    if (!save || !page->shown()) co_return false;
    co_await savePersonalWorkspacePreferences(page);
    co_return page->shown() && !page->state().dirty;
}

QCoro::Task<void> startPersonalWorkspaceSettings(PersonalSettingsHandle page, LeaveGuardRegistry* guards,
                                                 const void* owner) {
    if (guards != nullptr) guards->add(owner, [page] { return confirmLeavePersonalPreferences(page); });
    co_await loadPersonalWorkspacePreferences(page);
}

}  // namespace nurv
