#include "ui/records/repair_status_label.h"

#include "core/base/text.h"
#include "ui/status_labels.h"

#include <algorithm>

namespace nurv {

std::string repairQueueStatusLabel(const RepairRecord& repair) {
    const std::string s = toLowerText(trimText(repair.status));
    const auto among = [&s](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&s](const char* word) { return s == word; });
    };
    if (among({"pending", "new", "accepted", "created", "received", "in_progress", "in_work", "in-work", "in work",
               "active", "work", "repair"}))
        return "в работе";
    if (among({"ready", "repair_ready"})) return "готов";
    if (among({"issued"})) return "выдан";
    if (among({"closed", "completed", "done"})) return "закрыт";
    if (among({"cancelled", "canceled"})) return "отменен";
    return s.empty() ? "-" : s;
}

std::string repairStatusLabel(const RepairRecord& repair) {
    if (!trimText(repair.local_state).empty()) return statusLabel("common", "queued", "очередь");
    return statusLabelInDomain("repair", repair.status, repairQueueStatusLabel(repair));
}

}  // namespace nurv
