/*
 * Ends or adjusts a layout editing session held in the shared WorkspaceState and keeps the
 * personal copy in the preference store in step with it. The actions check their preconditions and
 * any confirmation first, then change the state through inRebuild. Saving and resetting also write
 * the store, and both check that the view is still mounted around those steps. The two free
 * functions use only their arguments: one decides whether a published layout wins, the other
 * merges published navigation into an edited layout.
 */
#include "navigation/workspace/layout_publication.h"

#include "navigation/layout/ui_layout_json.h"
#include "navigation/sections/workspace_sections.h"
#include "navigation/workspace/user_workspace_preferences.h"

#include <set>

namespace nurv {

// With base revision 3, a published revision 5 wins if the fingerprints differ. With equal
// fingerprints the personal layout stays although the number rose.
bool publishedLayoutSupersedesPersonal(const std::string& publishedFingerprint, std::int64_t publishedRevision,
                                       bool personalPresent, const std::optional<std::string>& baseFingerprint,
                                       const std::optional<std::int64_t>& baseRevision) {
    return personalPresent && publishedRevision > 0 && publishedRevision > baseRevision.value_or(0) &&
           (!baseFingerprint || *baseFingerprint != publishedFingerprint);
}

// Store and state are held by reference and must outlive this object.
WorkspaceLayoutActions::WorkspaceLayoutActions(UiPreferenceStore& store, WorkspaceState& state, LayoutActionHooks hooks)
    : store_(store), state_(state), hooks_(std::move(hooks)) {}

// Callers pass lambdas that capture their locals by reference, so the rebuild hook has to run the
// change before it returns.
void WorkspaceLayoutActions::inRebuild(const std::function<void()>& change) const {
    if (hooks_.rebuild)
        hooks_.rebuild(change);
    else
        change();
}

void WorkspaceLayoutActions::closeCustomSectionMissingFrom(const UiLayoutProfile& layout) {
    if (!state_.openCustomSection) return;
    // A hidden section counts as missing too. Both fields change together, so the current section
    // falls back to home when the open custom one goes.
    if (!layout.isCustomSection(*state_.openCustomSection) ||
        layout.hiddenSections().contains(*state_.openCustomSection)) {
        state_.openCustomSection.reset();
        state_.currentSection = AppSection::home;
    }
}

void WorkspaceLayoutActions::saveLayoutForMe() {
    // A missing role hook refuses, like a user without the role. The busy flag may also have been
    // set from outside through setLayoutBusy.
    if (busy_ || !hooks_.isSuperAdmin || !hooks_.isSuperAdmin()) return;
    busy_ = true;
    try {
        // The delivery check compares with the delivered document's own
        // fingerprint, so that is the base stored here.
        const std::string fingerprint = layoutDocumentFingerprint(state_.publishedCommonLayout);
        const std::int64_t revision = state_.commonRevision.value_or(0);
        const UiLayoutProfile layout = state_.activeLayout;
        // The store is written before the state: if this throws, the state is untouched and
        // editing stays open with the same layout.
        savePersonalLayoutKeys(store_, layout, revision, fingerprint);
        // When the view has gone, the stored copy remains but neither state nor notices are
        // touched.
        if (mounted()) {
            inRebuild([&] {
                state_.personalLayout = layout;
                state_.personalBaseRevision = revision;
                state_.personalBaseFingerprint = fingerprint;
                state_.layoutAtEditorEntry.reset();
                state_.layoutEditing = false;
                if (hooks_.setStatusNotice) hooks_.setStatusNotice(kLayoutSavedForMeStatus);
            });
            if (hooks_.showTransientNotice) hooks_.showTransientNotice(kLayoutSavedForMeNotice);
        }
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
}

bool WorkspaceLayoutActions::cancelLayoutChanges() {
    // Without an entry snapshot there is nothing to go back to, so the active layout stays and
    // only editing ends.
    if (!state_.layoutAtEditorEntry) {
        inRebuild([&] { state_.layoutEditing = false; });
        return true;
    }
    if (uiLayoutProfileText(*state_.layoutAtEditorEntry) != uiLayoutProfileText(state_.activeLayout)) {
        // A missing confirmation hook counts as a refusal, so changed work is not dropped unasked.
        const bool confirmed =
            hooks_.confirmLayoutChange &&
            hooks_.confirmLayoutChange("Отменить изменения интерфейса?",
                                       "Все изменения, сделанные после входа в режим редактора, будут отменены.",
                                       "Отменить изменения");
        if (!confirmed) return false;
    }
    inRebuild([&] {
        state_.activeLayout = *state_.layoutAtEditorEntry;
        state_.layoutAtEditorEntry.reset();
        state_.layoutEditing = false;
        // Checked against the restored layout: a custom section created during this editing
        // session does not exist there and must not stay open.
        closeCustomSectionMissingFrom(state_.activeLayout);
    });
    return true;
}

bool WorkspaceLayoutActions::resetLayoutForMe() {
    if (busy_ || !hooks_.isSuperAdmin || !hooks_.isSuperAdmin()) return false;
    const bool confirmed =
        hooks_.confirmLayoutChange &&
        hooks_.confirmLayoutChange("Сбросить личный интерфейс?",
                                   "Личные размеры, порядок, названия и созданные разделы будут удалены. Приложение "
                                   "покажет текущий общий вид; рабочие данные не изменятся.",
                                   "Показать общий вид");
    // The view may have gone while the question was open: nothing changes then.
    if (!confirmed || !mounted()) return false;
    inRebuild([&] {
        state_.personalLayout.reset();
        state_.personalBaseRevision.reset();
        state_.personalBaseFingerprint.reset();
        state_.activeLayout = state_.commonLayoutWithMenu;
        state_.openCustomSection.reset();
        state_.currentSection = AppSection::home;
    });
    savePersonalLayoutKeys(store_, std::nullopt, std::nullopt, std::nullopt);
    // The reset is already done in state and store, so the answer is true even if the view went
    // meanwhile; only ending the editor is skipped.
    if (!mounted()) return true;
    inRebuild([&] {
        state_.layoutAtEditorEntry.reset();
        state_.layoutEditing = false;
        if (hooks_.setStatusNotice) hooks_.setStatusNotice(kPersonalLayoutResetStatus);
    });
    return true;
}

void WorkspaceLayoutActions::applyMenuEditorResult(const std::optional<UiLayoutProfile>& result) {
    // A result arriving after editing has ended is ignored, so it cannot replace a layout that was
    // already saved or restored.
    if (!result || !state_.layoutEditing || !mounted()) return;
    inRebuild([&] {
        state_.activeLayout = *result;
        closeCustomSectionMissingFrom(*result);
    });
}

UiLayoutProfile keepPublishedNavigation(const UiLayoutProfile& edited, const UiLayoutProfile& published) {
    std::set<std::string> known = catalogSectionKeys(NurvLayoutTarget::windows);
    // Custom sections come from the edited layout, so ids of custom sections that exist only in
    // the published one are filtered out below.
    for (const CustomSection& custom : edited.customSections()) known.insert(custom.id);
    std::vector<SectionFolder> folders;
    std::set<std::string> folderIds;
    for (const SectionFolder& folder : published.sectionFolders()) {
        SectionFolder kept{folder.id, folder.title, {}};
        for (const std::string& id : folder.sectionIds) {
            if (known.contains(id)) kept.sectionIds.push_back(id);
        }
        // A published folder of A, B and an unknown X keeps A and B. One of A and X would keep a
        // single section and is dropped; A then shows up only if the published order lists it
        // itself.
        if (kept.sectionIds.size() >= 2) {
            // The id is recorded before the move, which may leave kept.id empty.
            folderIds.insert(kept.id);
            folders.push_back(std::move(kept));
        }
    }
    std::set<std::string> inFolders;
    for (const SectionFolder& folder : folders) inFolders.insert(folder.sectionIds.begin(), folder.sectionIds.end());
    std::vector<std::string> order;
    for (const std::string& id : published.sectionOrder()) {
        // The order mixes section and folder ids. A section inside a kept folder is left out here
        // because its folder already places it.
        if ((known.contains(id) && !inFolders.contains(id)) || folderIds.contains(id)) order.push_back(id);
    }
    std::vector<std::string> hidden;
    for (const std::string& id : published.hiddenSections()) {
        if (known.contains(id)) hidden.push_back(id);
    }
    std::vector<std::pair<std::string, std::string>> titles;
    for (const auto& [id, title] : published.sectionTitles()) {
        if (known.contains(id)) titles.emplace_back(id, title);
    }
    UiLayoutProfileChanges changes;
    changes.sectionFolders = std::move(folders);
    changes.sectionOrder = std::move(order);
    changes.hiddenSections = std::move(hidden);
    changes.sectionTitles = std::move(titles);
    return copyUiLayoutProfile(edited, std::move(changes));
}

}  // namespace nurv
