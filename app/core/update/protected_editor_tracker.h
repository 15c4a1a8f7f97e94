#pragma once
// Counts the open editors that hold unsaved rental or repair work, and keeps
// the update prompts that must wait until the last of them closes.

#include "core/enums/enums_core.h"

namespace nurv {

class ProtectedEditorTracker {
public:
    int activeEditors() const { return activeEditors_; }
    bool manualCheckDeferred() const { return manualCheckDeferred_; }
    bool mandatoryCheckDeferred() const { return mandatoryCheckDeferred_; }

    void acquire() { ++activeEditors_; }
    // With an editor open: remembers the prompt and returns true.
    bool deferManualCheck();
    bool deferMandatoryCheck();
    // One editor closed; the prompt to run now that the last one has (a
    // manual check covers a mandatory one). StateError "No protected editor
    // is active" when none is open.
    DeferredUpdateCheck releaseProtectedEditorSlot();

private:
    int activeEditors_ = 0;
    bool manualCheckDeferred_ = false;
    bool mandatoryCheckDeferred_ = false;
};

// An editor with unsaved work opens: one more protected editor, no check and
// no upper bound. Each call is matched by one release on every way out of the
// editor's flow.
void registerProtectedEditor(ProtectedEditorTracker& tracker);

}  // namespace nurv
