#pragma once
// A repair's status outside the repairs list, with the local queue: the
// words the work desk, the client card and the read-only repair card show.

#include "cache/records/repair_record.h"

#include <string>

namespace nurv {

// "в работе", "готов", "выдан", "закрыт", "отменен" by the status words,
// else the status trimmed and lower-cased ("-" when blank).
std::string repairQueueStatusLabel(const RepairRecord& repair);
// "очередь" (as the status settings name it) while the repair waits in the
// local queue, else the settings' label of the raw status with
// `repairQueueStatusLabel` as default.
std::string repairStatusLabel(const RepairRecord& repair);

}  // namespace nurv
