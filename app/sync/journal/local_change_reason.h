#pragma once
// Why the server has not taken a local change, in words a person can act
// on: known refusals get a fixed explanation, other server texts are
// shortened, and the rejection message of the whole application follows.

#include "sync/journal/local_change_entry.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Line breaks (runs of CR and LF) become one blank and the text is
// trimmed; a text that starts with "{" or "[" becomes "Сервер не принял
// операцию. Подробности сохранены для диагностики."
std::string simplifyServerErrorText(std::string_view text);

// The plain reason of a local change: known codes and time-outs in the
// error and detail (trimmed, joined by a blank, lower-cased) give their
// explanations; else the simplified error text; else the simplified
// "message", "error" or "reason" of a detail that is a JSON object; else
// the empty text.
std::string localChangeReasonText(const std::optional<std::string>& errorText,
                                  const std::optional<std::string>& errorDetail);

// The rejection message for the entry's reason (describeServerRejection,
// with the error detail as its detail); empty when there is no reason.
std::string localChangeRejectionText(const LocalChangeEntry& entry);

}  // namespace nurv
