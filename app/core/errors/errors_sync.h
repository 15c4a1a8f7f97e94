#pragma once
// Errors of the sync engine.

#include "core/base/errors.h"
#include "core/base/instant.h"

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
