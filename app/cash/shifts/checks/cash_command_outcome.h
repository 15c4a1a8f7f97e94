#pragma once
// How a staged cash command stands (waiting, applied, refused) and the texts
// the user reads about a staged command.

#include "core/enums/enums_business.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The business operation's own status first (applied, rejected), else the
// status of its outbox event.
CashOperationOutcome classifyCashOperationOutcome(const std::string& status, const std::string& outboxStatus);

// The text itself while online without a send error; else the notice that
// the operation is kept and will be repeated, with the error's text or
// "нет связи".
std::string pendingOperationNotice(const std::string& text, const std::optional<std::string>& sendError, bool offline);

// "Иванов Пётр Сергеевич" -> "Иванов П. С."; names of one word, of four or
// more, and names whose later words already end with "." stay as they are.
std::string shortEmployeeName(const std::string& name);

// The parts that are not blank, trimmed, joined by the separator: a missing
// name or time leaves no dangling separator.
std::string joinNonEmptyTexts(const std::vector<std::string>& parts, const std::string& separator);

}  // namespace nurv
