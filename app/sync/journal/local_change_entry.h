#pragma once
// One local change that still travels through a send queue (an outbox
// event, a legacy queue row or a client photo), as the local change list
// and its details show it.

#include "core/base/instant.h"

#include <optional>
#include <string>

namespace nurv {

// The queue a change comes from. A legacy queue row marked "Failed" is
// final (the server or the local check refused it); elsewhere a failed
// state waits for another attempt.
enum class LocalChangeSource { outboxEvent, legacyOperation, clientPhoto };

struct LocalChangeEntry {
    std::string actionKey;   // "client.upsert", "table.patch", "client.photo", ...
    std::string sectionKey;  // entity type or table: "clients", "cash_operations", ...
    std::string status;      // as stored: "Pending", "DeadLetter", "Failed", ...
    Instant time;            // the row's updated_at, else created_at
    std::string summary;     // what changed, in words
    std::string dataText;    // may be empty
    std::optional<std::string> errorText;
    std::optional<std::string> errorDetail;  // the server's answer
    LocalChangeSource source = LocalChangeSource::outboxEvent;
};

}  // namespace nurv
