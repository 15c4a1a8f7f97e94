#pragma once
// Word tests of record states and tariffs that the payload readers, the
// record predicates and the reports share.

#include "core/base/json.h"

#include <string_view>

namespace nurv {

// For a trimmed, lower-cased word: "delete", "deleted", "removed" or
// "pending_delete", or one that contains "delete" or "удал".
bool isDeletionWord(std::string_view word);

// The text, trimmed and lower-cased, is "cancelled", "canceled", "delete",
// "deleted", "removed" or "pending_delete", or contains "отмен" or "удал"
// (not "delete" inside a longer word).
bool isCancelledOrDeletedWord(std::string_view text);

// A rental's `annulment` that is in effect: an object whose "status" is
// exactly "annulled". An annulled rental runs no more and counts in no
// figure: the records read it as cancelled, the analytics leave it out.
bool isAnnulmentInEffect(const Json& annulment);

// For a trimmed, lower-cased tariff word: "daily", "day" or "сутки".
bool isDailyTariffWord(std::string_view word);
// For a trimmed, lower-cased tariff word: "night", "ночь" or "ночной".
bool isNightTariffWord(std::string_view word);

}  // namespace nurv
