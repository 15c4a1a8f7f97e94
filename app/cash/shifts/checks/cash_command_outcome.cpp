/*
 * Turns the state of a staged cash command into an outcome, and builds the short texts shown with
 * it. The functions share no state and work on their arguments alone.
 */
#include "cash/shifts/checks/cash_command_outcome.h"

#include "core/base/text.h"

#include <vector>

namespace nurv {

CashOperationOutcome classifyCashOperationOutcome(const std::string& status, const std::string& outboxStatus) {
    const std::string own = toLowerText(trimText(status));
    // The operation's own status wins: "rejected" gives refused even when the outbox says
    // "Applied". Its case is ignored, while outbox statuses must match exactly.
    if (own == "applied") return CashOperationOutcome::applied;
    if (own == "rejected") return CashOperationOutcome::refused;
    if (outboxStatus == "Applied") return CashOperationOutcome::applied;
    if (outboxStatus == "Rejected" || outboxStatus == "RejectedPendingReconcile" || outboxStatus == "DeadLetter" ||
        outboxStatus == "ReceiptIdentityMismatch" || outboxStatus == "Superseded") {
        return CashOperationOutcome::refused;
    }
    // Unknown and empty statuses end here, so they count as waiting, not as refused.
    return CashOperationOutcome::waiting;
}

std::string pendingOperationNotice(const std::string& text, const std::optional<std::string>& sendError, bool offline) {
    if (!sendError && !offline) return text;
    // A send error takes precedence over the offline text when both are given.
    return "Операция сохранена на этом компьютере и будет повторена с тем же номером. Сервер пока не подтвердил её: " +
           (sendError ? *sendError : std::string("нет связи"));
}

namespace {

// The first character of a UTF-8 word, whole.
std::string firstCharacterOf(const std::string& word) {
    if (word.empty()) return word;
    const unsigned char lead = static_cast<unsigned char>(word[0]);
    std::size_t length = 1;
    // The lead byte tells the length of the character: "П" starts with 0xD0 and takes two bytes,
    // so cutting after one would leave broken text.
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return word.substr(0, length);
}

}  // namespace

std::string shortEmployeeName(const std::string& name) {
    const std::string trimmed = trimText(name);
    const std::vector<std::string> words = splitAtWhiteSpace(trimmed);
    if (words.size() < 2 || words.size() > 3) return trimmed;
    bool alreadyShort = true;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // One later word without a final dot is enough to shorten all: "Иванов П. Сергеевич"
        // becomes "Иванов П. С.".
        if (!words[i].empty() && words[i].back() != '.') alreadyShort = false;
    }
    if (alreadyShort) return trimmed;
    std::string result = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) result += " " + firstCharacterOf(words[i]) + ".";
    return result;
}

std::string joinNonEmptyTexts(const std::vector<std::string>& parts, const std::string& separator) {
    std::vector<std::string> kept;
    for (const std::string& part : parts) {
        std::string trimmed = trimText(part);
        // Blank parts are dropped before joining, so "a", " ", "b" with ", " gives "a, b".
        if (!trimmed.empty()) kept.push_back(std::move(trimmed));
    }
    return joinTexts(kept, separator);
}

}  // namespace nurv
