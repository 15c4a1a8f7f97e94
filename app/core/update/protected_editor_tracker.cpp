/*
 * Holds back update checks while at least one protected editor is open and hands out one of them
 * when the last closes.
 */
#include "core/update/protected_editor_tracker.h"

#include "core/base/errors.h"

namespace nurv {

bool ProtectedEditorTracker::deferManualCheck() {
    if (activeEditors_ < 1) return false;
    manualCheckDeferred_ = true;
    return true;
}

bool ProtectedEditorTracker::deferMandatoryCheck() {
    if (activeEditors_ < 1) return false;
    mandatoryCheckDeferred_ = true;
    return true;
}

void registerProtectedEditor(ProtectedEditorTracker& tracker) { tracker.acquire(); }

DeferredUpdateCheck ProtectedEditorTracker::releaseProtectedEditorSlot() {
    if (activeEditors_ <= 0) throw StateError("No protected editor is active");
    --activeEditors_;
    if (activeEditors_ > 0) return DeferredUpdateCheck::none;
    // The manual check wins and clears both flags: with both deferred and 2 editors open, the
    // first release gives none and the second manual, with no mandatory check left over.
    if (manualCheckDeferred_) {
        manualCheckDeferred_ = false;
        mandatoryCheckDeferred_ = false;
        return DeferredUpdateCheck::manual;
    }
    if (mandatoryCheckDeferred_) {
        mandatoryCheckDeferred_ = false;
        return DeferredUpdateCheck::mandatory;
    }
    return DeferredUpdateCheck::none;
}

}  // namespace nurv
