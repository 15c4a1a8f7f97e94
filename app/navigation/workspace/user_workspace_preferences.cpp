/*
 * Carries a user's stored view of the workspace into the shared WorkspaceState at sign-in and
 * takes it out again at sign-out. The sign-in load first reads the local preferences, then lets
 * signed settings adopt or displace the personal layout, and only then chooses the active layout
 * and restores the stored date ranges. The theme follows its own path, with a fallback read
 * asynchronously after login. Both coroutines recheck their conditions after suspending, because
 * the shell or the signed-in user may have changed meanwhile.
 */
#include "navigation/workspace/user_workspace_preferences.h"

#include "core/base/text.h"
#include "core/enums/enums_navigation.h"
#include "navigation/layout/with_menu_catalog.h"
#include "navigation/workspace/catalog_update.h"
#include "navigation/workspace/period_preference_date.h"
#include "ui/theme/app_theme.h"

#include <QDateTime>
#include <QtGlobal>

#include <charconv>

namespace nurv {
namespace {

// Fetched in one call at sign-in; each name the sign-in load reads through its `read` helper is
// listed here.
const std::vector<std::string> kSignInNames = {"workspace.start",
                                               "workspace.remember_point",
                                               "workspace.compact",
                                               "workspace.point.external_id",
                                               kPersonalLayoutKey,
                                               kPersonalLayoutBaseRevisionKey,
                                               kPersonalLayoutBaseFingerprintKey};

// The whole trimmed text must be one integer that fits 64 bits: " 42 " gives 42, while "42a",
// blank text and an overflowing number give none.
std::optional<std::int64_t> decimalInteger(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string trimmed = trimText(*text);
    std::int64_t value = 0;
    const char* end = trimmed.data() + trimmed.size();
    auto [ptr, error] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Blank text counts as no layout, which is how savePersonalLayoutKeys clears one. Broken JSON, a
// wrong shape or a layout for another target also give none, so a bad stored value cannot stop the
// sign-in.
std::optional<UiLayoutProfile> readPersonalLayout(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    const Json value = Json::parse(*text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    try {
        UiLayoutProfile layout = readUiLayoutProfile(value);
        if (layout.target() != NurvLayoutTarget::windows) return std::nullopt;
        return layout;
    } catch (const LayoutProfileShapeError&) {
        return std::nullopt;
    }
}

bool mounted(const UserWorkspacePreferenceHooks& hooks) { return !hooks.isMounted || hooks.isMounted(); }

}  // namespace

void bindPreferenceUser(UiPreferenceStore& store, const std::optional<std::string>& userId) {
    store.bindPreferenceUser(userId);
}

bool savePersonalLayoutKeys(UiPreferenceStore& store, const std::optional<UiLayoutProfile>& layout,
                            const std::optional<std::int64_t>& baseRevision,
                            const std::optional<std::string>& baseFingerprint) {
    std::map<std::string, std::string> values;
    values[kPersonalLayoutKey] = layout ? uiLayoutProfileText(*layout) : std::string();
    // Base revision and fingerprint describe the layout they were stored with, so without a layout
    // both are written empty even if the caller passed them.
    values[kPersonalLayoutBaseRevisionKey] = layout && baseRevision ? std::to_string(*baseRevision) : std::string();
    values[kPersonalLayoutBaseFingerprintKey] = layout && baseFingerprint ? *baseFingerprint : std::string();
    return store.saveUserViewPreferences(values);
}

void applySignedCommonSettings(WorkspaceState& state, const std::optional<SignedCommonSettingsDelivery>& delivery,
                               const std::function<void()>& ensureCurrentSectionAccessible) {
    // Without a delivery the state keeps the common layout and revision it already has.
    if (!delivery) return;
    state.publishedCommonLayout = pickPublishedLayoutDocument(delivery->layoutBundle);
    state.commonLayoutWithMenu = applyMenuCatalogToLayout(state.publishedCommonLayout, state.menuCatalog);
    state.commonRevision = delivery->revision;
    // A personal layout or an open editor keeps the active layout; the common fields above are
    // updated regardless, ready for when neither applies.
    if (!state.personalLayout && !state.layoutEditing) {
        state.activeLayout = state.commonLayoutWithMenu;
        // The new layout may not hold the custom section that was open.
        state.openCustomSection.reset();
        if (ensureCurrentSectionAccessible) ensureCurrentSectionAccessible();
    }
}

QCoro::Task<void> loadUserWorkspacePreferences(UiPreferenceStore* store, WorkspaceState* state, const Clock* clock,
                                               UserWorkspacePreferenceHooks hooks) {
    store->loadUserViewPreferences(kSignInNames);
    auto read = [store](const std::string& name) { return store->readUserViewPreference(name); };

    const auto start = read("workspace.start");
    // Home stands when no start section is stored or its text names no section.
    state->currentSection = AppSection::home;
    if (start) {
        // Only value names: "super_admin_center" is not one.
        if (auto section = parseEnumValueName<AppSection>(*start)) state->currentSection = *section;
    }
    // Compact mode is on unless the stored text is exactly "false"; a missing value therefore
    // turns it on.
    workspaceCompactMode().set(read("workspace.compact") != std::optional<std::string>("false"));

    // Today in the workstation's local time is the starting value of all four dates; stored filter
    // values may replace it at the end of the load.
    const QDate today = clock->now().toLocal().toQDateTime().date();
    state->reportsDateFrom = today;
    state->reportsDateTo = today;
    state->analyticsDateFrom = today;
    state->analyticsDateTo = today;

    if (read("workspace.remember_point") == std::optional<std::string>("false")) {
        // Only the copy in memory is emptied; the stored point id is left as it is.
        state->rememberedPointText.clear();
    } else {
        state->rememberedPointText = trimText(read("workspace.point.external_id").value_or(std::string()));
    }

    state->personalBaseRevision = decimalInteger(read(kPersonalLayoutBaseRevisionKey));
    state->personalBaseFingerprint.reset();
    if (auto fingerprint = read(kPersonalLayoutBaseFingerprintKey)) {
        std::string trimmed = trimText(*fingerprint);
        if (!trimmed.empty()) state->personalBaseFingerprint = std::move(trimmed);
    }
    // An unreadable personal layout is ignored, not deleted.
    state->personalLayout = readPersonalLayout(read(kPersonalLayoutKey));

    // With another backend or no settings interface, this block is skipped and the common layout
    // already in the state is used below.
    if (hooks.backend == BackendKind::next && hooks.signedSettings) {
        SignedWorkspaceSettings* settings = hooks.signedSettings;
        const std::optional<SignedCommonSettingsDelivery> common = co_await settings->loadCommonSettings(false);
        const std::optional<SignedWorkflowSettingsDelivery> workflow =
            co_await settings->loadWindowsWorkflowSettings(false);
        // Checked after both awaits and before the first write that follows them. Returning here
        // also skips the active layout and the stored date ranges, so `state` is not touched for a
        // shell that is gone.
        if (!mounted(hooks)) co_return;
        if (common) {
            const std::string fingerprint =
                layoutDocumentFingerprint(pickPublishedLayoutDocument(common->layoutBundle));
            // A personal layout lacking either base value is treated as based on the layout
            // delivered now. For example, a layout with revision 5 stored but no fingerprint gets
            // both values from this delivery, replacing the 5.
            if (state->personalLayout && (!state->personalBaseRevision || !state->personalBaseFingerprint)) {
                // Both base values in one write, so a failure leaves neither;
                // without them the next sign-in adopts again.
                try {
                    // The state takes the base only after the store reports success, so memory
                    // does not claim a base that was not saved.
                    if (savePersonalLayoutKeys(*store, state->personalLayout, common->revision, fingerprint)) {
                        state->personalBaseRevision = common->revision;
                        state->personalBaseFingerprint = fingerprint;
                    }
                } catch (const std::exception& error) {
                    qWarning("workspace: personal layout base not stored: %s", error.what());
                }
            }
            // Asked after the adoption above, so the hook sees the adopted base values in the
            // state rather than missing ones.
            if (state->personalLayout && hooks.publishedLayoutSupersedesPersonal &&
                hooks.publishedLayoutSupersedesPersonal(*state, *common, fingerprint)) {
                // The three keys are cleared in one write; the published layout
                // is in force for this sign-in either way.
                try {
                    savePersonalLayoutKeys(*store, std::nullopt, std::nullopt, std::nullopt);
                } catch (const std::exception& error) {
                    qWarning("workspace: personal layout not cleared: %s", error.what());
                }
                // Done even when clearing the stored keys failed. It must precede
                // applySignedCommonSettings, which leaves the active layout alone while a personal
                // one is held.
                state->personalLayout.reset();
                state->personalBaseRevision.reset();
                state->personalBaseFingerprint.reset();
            }
        }
        applySignedCommonSettings(*state, common, hooks.ensureCurrentSectionAccessible);
        if (hooks.applySettingsValues) hooks.applySettingsValues(common);
        // Without a workflow delivery the switches and their revision stay as they were; the two
        // are replaced together.
        if (workflow) {
            state->workflowSettings = workflow->settings;
            state->workflowRevision = workflow->revision;
        }
    }

    // Sets the active layout whatever happened above, including the cases
    // applySignedCommonSettings passes over: no delivery, a personal layout, or an editor still
    // marked open. The editor state is then reset to match.
    state->activeLayout = state->personalLayout ? *state->personalLayout : state->commonLayoutWithMenu;
    state->layoutEditing = false;
    state->layoutAtEditorEntry.reset();
    state->openCustomSection.reset();

    auto replaceDate = [&](std::optional<QDate>& date, const char* name) {
        // Without a stored value the date keeps the default of today set earlier.
        if (const std::optional<std::string> text = store->readListFilterValue(name)) date = parseStoredDate(*text);
    };
    replaceDate(state->reportsDateFrom, "reports.date.from");
    replaceDate(state->reportsDateTo, "reports.date.to");
    replaceDate(state->analyticsDateFrom, "analytics.date.from");
    replaceDate(state->analyticsDateTo, "analytics.date.to");
}

void applyUserThemePreference(UiPreferenceStore& store, ValueNotifier<AppThemeChoice>& themeChoice,
                              const std::optional<std::string>& fallback) {
    store.loadUserViewPreferences({"workspace.theme"});
    std::optional<std::string> value = store.readUserViewPreference("workspace.theme");
    // The user's own stored theme wins; the fallback counts only when nothing is stored. With
    // neither, the current theme and "app.theme" stay untouched.
    if (!value) value = fallback;
    if (!value) return;
    AppThemeChoice choice = AppThemeChoice::light;
    if (*value == "dark" || *value == "true")
        choice = AppThemeChoice::dark;
    else if (*value == "system")
        choice = AppThemeChoice::system;
    themeChoice.set(choice);
    // Writes the name of the choice, not the text read, so a stored "true" ends up as the name of
    // the dark choice.
    store.setUiPreferenceValue("app.theme", std::string(enumValueName(choice)));
}

std::string shellDarkFallbackKey(const std::string& serverUserId) { return "nurv3.shell.dark." + serverUserId; }

// The id and the callbacks are taken by value so that the coroutine owns them across the
// suspension; references could dangle by the time it resumes.
QCoro::Task<void> applyUserThemeAfterLogin(
    UiPreferenceStore* store, ValueNotifier<AppThemeChoice>* themeChoice, std::string serverUserId,
    std::function<QCoro::Task<std::optional<std::string>>(std::string key)> readSetting,
    std::function<std::optional<std::string>()> signedInServerUserId) {
    std::optional<std::string> fallback;
    if (readSetting) fallback = co_await readSetting(shellDarkFallbackKey(serverUserId));
    // Another sign-in may have happened while the read ran.
    if (!signedInServerUserId || signedInServerUserId() != std::optional<std::string>(serverUserId)) co_return;
    applyUserThemePreference(*store, *themeChoice, fallback);
}

void resetWorkspaceOnSignOut(WorkspaceState& state) {
    state.currentSection = AppSection::home;
    state.rememberedPointText.clear();
    state.selectedBookingId.reset();
    ++state.dataGeneration;
    state.layoutEditing = false;
    state.layoutAtEditorEntry.reset();
    state.openCustomSection.reset();
    workspaceCompactMode().set(true);
}

void resetLayoutStateAfterSignOut(WorkspaceState& state, UiPreferenceStore& store) {
    state.publishedCommonLayout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    state.commonLayoutWithMenu = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    state.activeLayout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    state.commonRevision.reset();
    state.personalLayout.reset();
    state.personalBaseRevision.reset();
    state.personalBaseFingerprint.reset();
    clearCatalogHoldings(state);
    state.workflowSettings = WindowsWorkflowSettings{};
    state.workflowRevision = 0;
    // Nothing of the user's preferences is saved in this reset; the store is only told that nobody
    // is bound, so the stored personal layout is there for the next sign-in.
    store.bindPreferenceUser(std::nullopt);
}

}  // namespace nurv
