/*
 * Follows a cash shift command with the matching request to the point's fiscal register.
 * syncKassaShift looks up the register, waits for the command to be applied, sends the request,
 * logs the answer and shows a notice. It runs as a coroutine on raw pointers to the lookup, shell
 * and clock, which must stay valid until it ends. Since the shell may be unmounted during a wait,
 * that is asked again after each one.
 */
#include "cash/shifts/register/kassa_shift_sync.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <exception>
#include <utility>

namespace nurv {

// For example, " AB12-CD " becomes "pt_ab12cd".
std::string kassaConnectionKey(const std::string& pointServerId) {
    std::string key = "pt_";
    for (char c : toLowerText(trimText(pointServerId))) {
        if (c != '-') key += c;
    }
    return key;
}

QCoro::Task<bool> waitForCashCommandApplied(Clock* clock, CashOutcomeReader readOutcome, bool countMatches) {
    if (!countMatches) co_return false;
    const Instant deadline = clock->now() + kRegisterShiftWait;
    while (true) {
        // The outcome is read before the deadline is tested, so a command applied during the last
        // sleep still counts.
        const CashOperationOutcome outcome = readOutcome();
        if (outcome == CashOperationOutcome::applied) co_return true;
        if (outcome == CashOperationOutcome::refused) co_return false;
        if (!(clock->now() < deadline)) co_return false;
        co_await sleepFor(clock, std::chrono::seconds(1));
    }
}

QCoro::Task<void> syncKassaShift(RegisterShiftSync sync, RentalPoint point, bool countMatches,
                                 CashOutcomeReader readOutcome, std::string operationId, bool open,
                                 Money drawerAmount) {
    const std::string action = open ? "open" : "close";
    try {
        // Looked up first, so a point without a register neither waits nor writes the skipped
        // line.
        const std::optional<KassaRegisterBinding> binding = sync.lookup->findKassaBindingForPoint(point);
        if (!binding) co_return;
        const bool applied = co_await waitForCashCommandApplied(sync.clock, readOutcome, countMatches);
        if (!applied) {
            sync.shell->appendDebugLog("kassa_shift:" + action + " skipped command=" + operationId +
                                       " matches=" + (countMatches ? "true" : "false"));
            co_return;
        }
        if (!sync.shell->isMounted()) co_return;
        std::optional<KassaShiftAnswer> answer;
        std::exception_ptr failure;
        // The inner try keeps a failed request as a value, so the log line and the notice still
        // follow. A missing client takes the same path. The outer catch only logs.
        try {
            if (!sync.request) throw StateError("register client unavailable");
            answer = co_await sync.request(binding->connectionKey, action);
        } catch (...) {
            failure = std::current_exception();
        }
        sync.shell->appendDebugLog(
            "kassa_shift:" + action + " state=" + (answer ? answer->state : std::string("failed")) +
            " changed=" + (answer && answer->changed ? "true" : "false") +
            " cash=" + (answer && answer->cashInBox ? moneyNumberText(*answer->cashInBox) : std::string("null")) +
            " drawer=" + moneyNumberText(drawerAmount) + " own=" + (answer && answer->own ? "true" : "false"));
        // A successful answer marked as own is logged but not shown; a failure is always shown
        // while the shell is mounted.
        if (!sync.shell->isMounted() || (!failure && answer && answer->own)) co_return;
        RegisterShiftNotice notice;
        notice.text = kassaShiftResultMessage(failure, open, answer);
        if (const std::optional<std::string> hint = terminalCashDifferenceMessage(open, answer, drawerAmount)) {
            notice.text += "\n" + *hint;
            notice.withHint = true;
        }
        // Done means the register is in the requested state, whether or not this request changed
        // it. Other outcomes stay on screen longer, because the cashier may have to act.
        const bool done = !failure && answer && answer->state == (open ? "open" : "closed");
        if (done) {
            notice.duration = std::chrono::seconds(5);
        } else if (!failure && answer && answer->notTaken) {
            notice.duration = std::chrono::seconds(8);
        } else {
            notice.duration = std::chrono::seconds(20);
        }
        sync.shell->showSnackBar(notice);
    } catch (const std::exception& error) {
        sync.shell->appendDebugLog("kassa_shift:" + action + " error=" + error.what());
    }
}

void launchRegisterShiftSync(RegisterShiftSync sync, RentalPoint point, bool countMatches,
                             CashOutcomeReader readOutcome, std::string operationId, bool open, Money drawerAmount) {
    // A QCoro task starts running at the call and goes on after its handle is dropped. The
    // arguments are taken by value, so they live in the coroutine and not in the caller.
    static_cast<void>(syncKassaShift(std::move(sync), std::move(point), countMatches, std::move(readOutcome),
                                     std::move(operationId), open, drawerAmount));
}

}  // namespace nurv
