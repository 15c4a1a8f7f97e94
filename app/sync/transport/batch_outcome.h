#pragma once
// What one submitted batch did to its events.

namespace nurv {

struct BatchOutcome {
    int applied = 0;
    int failed = 0;
    int rebased = 0;
    // Some event was left for a later push: failed, released or unmarked.
    bool unresolved = false;

    bool operator==(const BatchOutcome&) const = default;
};

}  // namespace nurv
