#pragma once
// The readable lines of one entry of a partner's change journal, derived from
// the state after the change and the state before it.

#include "core/base/json.h"

#include <string>
#include <vector>

namespace nurv {

// "Партнёр создан", "Данные изменены", "Изменён владелец велосипеда", else
// the action itself.
std::string partnerHistoryActionLabel(const std::string& action);
// Basis points as the journal writes them: 5000 gives "50.0%", 1250
// "12.5%", 3333 "33.33%".
std::string partnerHistoryShareText(const Json& shareBps);
// The change lines of the entry for the partner `partnerId`; FormatError
// "Некорректный ответ сервера" when its result is not a JSON object.
std::vector<std::string> partnerHistoryChangeLines(const Json& entry, const std::string& partnerId);

}  // namespace nurv
