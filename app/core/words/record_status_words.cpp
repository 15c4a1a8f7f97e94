/*
 * Classifies states and tariffs by exact words and, for deletion and cancellation, by word stems
 * too. Only isCancelledOrDeletedWord normalises its text; the other word tests compare it as
 * given.
 */
#include "core/words/record_status_words.h"

#include "core/base/text.h"

#include <initializer_list>
#include <string>

namespace nurv {

namespace {

bool isOneOfWords(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view candidate : words) {
        if (word == candidate) return true;
    }
    return false;
}

bool containsWord(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// The substring test already covers the listed words except "removed", which matches only as a
// whole word.
bool isDeletionWord(std::string_view word) {
    return isOneOfWords(word, {"delete", "deleted", "removed", "pending_delete"}) || containsWord(word, "delete") ||
           containsWord(word, "удал");
}

bool isCancelledOrDeletedWord(std::string_view text) {
    const std::string word = toLowerText(trimText(text));
    // The stem "отмен" catches inflected forms such as "отменена"; "undeleted" does not match
    // here, though isDeletionWord accepts it.
    return isOneOfWords(word, {"cancelled", "canceled", "delete", "deleted", "removed", "pending_delete"}) ||
           containsWord(word, "отмен") || containsWord(word, "удал");
}

bool isAnnulmentInEffect(const Json& annulment) {
    // Members are looked up only on an object, and the string check must precede get_ref, which
    // requires that type.
    const Json* status = annulment.is_object() ? findMember(annulment, "status") : nullptr;
    return status != nullptr && status->is_string() && status->get_ref<const std::string&>() == "annulled";
}

bool isDailyTariffWord(std::string_view word) { return isOneOfWords(word, {"daily", "day", "сутки"}); }

bool isNightTariffWord(std::string_view word) { return isOneOfWords(word, {"night", "ночь", "ночной"}); }

}  // namespace nurv
