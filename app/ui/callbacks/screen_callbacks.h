#pragma once
// Decisions that screens' handlers take themselves: the readable problem of
// an operations journal entry and the keys under which a shop product's
// picture is looked up.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The journal's own message for a reason code or a server text.
using JournalReasonMessage = std::function<std::string(std::string_view)>;

// The known problems first (by words in the lower-cased code and details),
// else the reason message of the code, else of the details' JSON "message",
// "error" or "reason"; else nothing.
std::string journalProblemText(std::string_view reasonCode, std::string_view details,
                               const JournalReasonMessage& reasonMessage);

// One journal line as the copy action writes it; the labels are the
// journal's own.
struct JournalLineParts {
    std::string actionLabel;
    std::string entityKindLabel;
    std::string details;
    std::string extra;
    std::string reason;
    std::string stateLabel;
    std::string time;
};

// "action · kind", the details and the extra text when not empty,
// "Причина: …" when there is a reason, "Состояние: …", "Время: …"; one a
// line.
std::string journalLineCopyText(const JournalLineParts& line);

// Puts the line on the clipboard and shows "Строка истории скопирована".
void copyJournalLine(const JournalLineParts& line, const std::function<void(const std::string&)>& showNotice);

// The code; the 5-to-8-digit numbers and article-like tokens of the code,
// the name and the description; the name. Trimmed, empty ones and repeats
// left out.
std::vector<std::string> productImageLookupKeys(std::string_view code, std::string_view name,
                                                std::string_view description);

}  // namespace nurv
