#pragma once
// The one formatter of the outbox's time columns. The lease and due checks
// compare these texts in SQL, so every text has the same length: UTC,
// milliseconds, "Z" ("2026-01-01T00:00:00.000Z").

#include "core/base/instant.h"

#include <string>

namespace nurv {

std::string outboxTimeText(const Instant& instant);

}  // namespace nurv
