#pragma once
// Whether the authoritative snapshot is due, from the two app_meta keys the
// snapshot writes.

#include "core/base/clock.h"

namespace nurv {

class MainDatabase;

// Due unless the stored version is "9" and the last snapshot, a parsable
// time, is less than 6 hours ago (a time in the future is not due).
bool isAuthoritativeSnapshotDue(MainDatabase& database, const Clock& clock);

}  // namespace nurv
