#pragma once
// Errors of the sync engine.

#include "core/errors.h"
#include "core/instant.h"

namespace nurv {

// A full pull that failed and is scheduled again; tells the user at what
// local time (hours and minutes) the next attempt runs.
class FullPullRetryNotice : public StateError {
public:
    explicit FullPullRetryNotice(Instant nextAttemptAt);
    Instant nextAttemptAt() const { return nextAttemptAt_; }

private:
    Instant nextAttemptAt_;
};

}  // namespace nurv
