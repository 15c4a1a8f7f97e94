#pragma once
// Telling the user at once which queued business changes the server has just
// refused: one debug log line and one error message after a push phase.

#include "core/base/clock.h"
#include "core/base/errors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

class MainDatabase;
struct OutboxEventRecord;

// What the report uses of the other services.
struct RejectedOperationsReportServices {
    // The debug log's appendDebugLog.
    std::function<void(const std::string& line)> appendDebugLog;
    // The shell's error report: a title and the error whose message it shows.
    std::function<void(const std::string& title, const AppError& error)> showOperationError;
    // The server user id of whoever is signed in now: an event queued under
    // another account (before this sign-in on this computer) is named as
    // that earlier change. Empty: no event is named so.
    std::string signedInUserId;
};

// The Russian label of an event's kind (its payload's "kind", trimmed,
// matched exactly); the entity type as stored for any other kind.
std::string rejectedOperationLabel(const OutboxEventRecord& event);
// "• " + the label, named as an earlier account's change when its author is
// not `signedInUserId` (neither empty), then ": " + the server's reason when
// the event has one.
std::string rejectedOperationLine(const OutboxEventRecord& event, std::string_view signedInUserId);
// "Сервер отклонил 3 операции. Эти изменения НЕ сохранены на сервере."
std::string rejectedOperationsHeading(std::int64_t count);

// `rejectedCount` is the push phase's rejected count (none without a push
// result); nothing happens unless it is above 0. `sourceTag` is
// "background", "manual" or "business_auto_confirmation". Lists the events
// refused in the last 300 seconds among the 200 most recent (at most 5 and
// at most the rejected count), writes the log line and, when a line was
// found, shows the message. Each line carries the event's rejection
// message (describeServerRejection of its last error with its server
// answer as the detail); an event whose author ("_offline_actor_user_id")
// is not the signed-in user says it was an earlier change of another
// account. A failure of the event read reaches the caller
// before anything is logged.
void reportRejectedQueuedOperations(MainDatabase& database, const Clock& clock,
                                    const RejectedOperationsReportServices& services,
                                    std::optional<std::int64_t> rejectedCount, std::string_view sourceTag);

}  // namespace nurv
