/*
 * Turns the session's config and state into what the dialog shows: title, headline, details,
 * indicator and buttons. terminalRowFor picks one numbered row by testing conditions from the most
 * specific to the fallback, and buildTerminalPaymentDialog adds the indicator and the buttons from
 * the same state. Nothing here changes the state; the buttons merely name actions for the session.
 */
#include "fiscal/card/terminal_payment_view.h"

#include "core/base/text.h"
#include "core/text/money.h"

namespace nurv {

namespace {

const char* const kTerminalBackHint =
    "На терминале нажимайте «Назад», пока не откроется экран ожидания команд. Если он уже открыт — перезагрузите "
    "терминал.";

// The row number is more than a label: buildTerminalPaymentDialog compares it with 12 to decide
// whether taking by hand is offered.
struct TerminalRow {
    int row;
    std::string headline;
    std::string details;
};

// The first match wins, so the order is part of the logic. Starting comes before errors, errors
// before the operation's state, and among awaiting states the narrower ones (not taken, cancel on
// the device, cancelling) come before the plain wait. Moving row 11 up, for example, would hide
// rows 7 to 10.
TerminalRow terminalRowFor(const TerminalPaymentDialog& config, const TerminalPaymentDialogState& state,
                           const std::string& sum) {
    const bool payment = !config.isRefund();
    const auto pick = [payment](const std::string& forPayment, const std::string& forRefund) {
        return payment ? forPayment : forRefund;
    };
    const std::optional<KassaOperation>& operation = state.operation;
    const std::string opState = operation ? operation->state : std::string();
    const std::string card = operation ? operation->cardStatus.value_or("") : std::string();
    const std::string problem = operation ? operation->problem.value_or("") : std::string();
    const bool awaiting = operation && opState == "awaiting_payment";
    // The terminal has the command in hand and shows the sum, which decides between row 9 and row
    // 10 during a cancel.
    const bool engagedStatus = card == "Processing" || card == "Finishing" || card == "Completed";
    const bool externalIdle = state.externalMode && !state.starting && !state.errorText && !operation;
    const std::string money = pick("оплату", "возврат");

    // In external mode the start only records what the cashier has confirmed, so the text speaks
    // of recording and not of sending to a terminal.
    if (state.starting && state.externalMode) return {1, pick("Записываю оплату…", "Записываю возврат…"), ""};
    if (state.starting && !state.resending) {
        return {2, pick("Отправляю " + sum + " на терминал…", "Отправляю возврат " + sum + " на терминал…"), ""};
    }
    if (state.starting) {
        return {
            3, "Терминал был занят — отправляю ещё раз…",
            std::string("Терминал не взял команду вовремя: он был не на экране ожидания команд. ") + kTerminalBackHint};
    }
    // Waiting for the cashier rather than for the register: no request is running and no operation
    // exists yet.
    if (externalIdle) {
        return {4, pick("Проведите " + sum + " на банковском терминале", "Верните " + sum + " на банковском терминале"),
                pick("Касса чек пробьёт сама, а терминалом банка не управляет. Проведите карту клиента на терминале "
                     "и, когда он напечатает слип, нажмите «Оплата прошла».",
                     "Касса чек возврата пробьёт сама, а терминалом банка не управляет. Сделайте на терминале "
                     "«Возврат» на карту клиента и, когда он напечатает слип, нажмите «Деньги возвращены».")};
    }
    // Here the card has already been charged or refunded at the bank terminal, so the text must
    // not suggest that nothing happened; row 6 is for the case where the register's terminal was
    // to do it.
    if (state.errorText && state.externalMode) {
        return {5, pick("Оплата не записана", "Возврат не записан"),
                *state.errorText +
                    pick(" Оплата на терминале банка уже прошла: попробуйте снова или выберите «Принять вручную» и "
                         "пробейте чек сами.",
                         " Возврат на терминале банка уже сделан: попробуйте снова или выберите «Вернул вручную» и "
                         "пробейте чек возврата сами.")};
    }
    if (state.errorText) {
        return {6, pick("Касса недоступна", "Возврат через кассу недоступен"),
                *state.errorText + pick(" Можно принять оплату на терминале вручную, как раньше, или не оформлять.",
                                        " Можно сделать возврат на кассе вручную (меню «Возврат») — касса сама "
                                        "пробьёт чек возврата.")};
    }
    // "Pending" is trusted only while answers arrive: with the connection lost the last status may
    // be old, so the wait falls through to row 11 with its warning.
    const bool waitingForTake = awaiting && card == "Pending" && !state.cancelling && !state.connectionLost;
    if (waitingForTake && terminalNotTaken(config, state)) {
        return {
            7, "Терминал не взял " + money,
            std::string("Терминал не на экране ожидания команд. ") + kTerminalBackHint + " Команда ждёт до 2 минут."};
    }
    if (waitingForTake) return {8, "Жду, пока терминал возьмёт " + money + "…", "Отправил " + sum + " на терминал."};
    // A cancel sent from here cannot clear a sum the terminal already shows, so the cashier is
    // sent to the device. A payment that still goes through is kept, because a paid answer closes
    // the session as paid even while cancelling.
    if (awaiting && state.cancelling && engagedStatus && !state.connectionLost) {
        return {9, pick("Отмените оплату на самом терминале", "Отмените возврат на самом терминале"),
                "Терминал уже показывает " + sum +
                    ", и из NURV это не снять. Нажмите на терминале «Отмена». Пока сумма на его экране, другие оплаты "
                    "и чеки на этой кассе не пройдут. Окно закроется само, когда терминал отменит " +
                    money + "; если клиент всё же " + pick("оплатил — оплата", "получил деньги — возврат") +
                    " запишется."};
    }
    // A lost connection replaces the usual text in rows 10 and 11, as the printed slip is then the
    // cashier's only sign of the outcome.
    const std::string waitDetails =
        state.connectionLost
            ? pick("Нет связи с сервером, повторяю… Если терминал напечатал чек оплаты — оплата прошла.",
                   "Нет связи с сервером, повторяю… Если терминал напечатал слип возврата — деньги "
                   "вернулись на карту.")
            : pick("На терминале " + sum + ".", "Возврат на терминале: " + sum + ".");
    if (awaiting && state.cancelling) {
        return {10, pick("Отменяю оплату на терминале…", "Отменяю возврат на терминале…"), waitDetails};
    }
    if (awaiting) {
        return {11, pick("Оплата на терминале: карта или QR", "Приложите карту к терминалу для возврата"), waitDetails};
    }
    if (operation && isKassaPaidState(opState)) return {14, pick("Оплачено", "Возвращено на карту"), ""};
    if (opState == "payment_failed") {
        return {13, pick("Оплата не прошла", "Возврат не прошёл"),
                problem.empty() ? pick("Терминал отменил оплату.", "Терминал отменил возврат.") : problem};
    }
    // "payment_unknown", and every state word that does not say the money
    // was taken ("reversed", unknown words, no answer yet): the register has
    // not confirmed a payment, so the cashier looks at the terminal.
    return {12, "Касса не ответила",
            problem + pick(" Посмотрите на терминал: если на нём сумма — нажмите на терминале «Отмена». Если оплата "
                           "всё же прошла, выберите «Принять вручную» и пробейте чек на кассе.",
                           " Посмотрите на терминал: если на нём возврат — нажмите на терминале «Отмена». Если "
                           "возврат всё же прошёл, выберите «Вернул вручную» и пробейте чек возврата на кассе.")};
}

}  // namespace

// The first pending answer starts the clock, so n answers span n - 1 intervals. With 500 ms and a
// 10 s limit, 20 answers give 9.5 s and are not enough; the 21st gives 10 s and shows row 7.
bool terminalNotTaken(const TerminalPaymentDialog& config, const TerminalPaymentDialogState& state) {
    return state.pendingPolls > 1 && config.pollInterval * (state.pendingPolls - 1) >= config.notTakenAfter;
}

TerminalPaymentView buildTerminalPaymentDialog(const TerminalPaymentDialog& config,
                                               const TerminalPaymentDialogState& state) {
    const bool payment = !config.isRefund();
    const std::string sum = formatRublesExact(Money::fromKopecks(config.amountKopecks()));
    TerminalPaymentView view;
    view.title = config.title + " · " + sum;
    const TerminalRow row = terminalRowFor(config, state, sum);
    view.row = row.row;
    view.headline = row.headline;
    // The texts of row 12 begin with a space to follow the problem; trimming removes it when the
    // problem is empty, and blank details are left unset.
    const std::string details = trimText(row.details);
    if (!details.empty()) view.details = details;

    const bool awaiting = state.operation && state.operation->state == "awaiting_payment";
    const bool externalIdle = state.externalMode && !state.starting && !state.errorText && !state.operation;
    const std::string opState = state.operation ? state.operation->state : std::string();
    const bool unknownAnswer = view.row == 12;
    // A spinner means something is still under way; the card picture asks the cashier to act, and
    // the crossed card covers what remains.
    view.indicator = (state.starting || state.cancelling || awaiting) ? TerminalIndicator::spinner
                     : externalIdle                                   ? TerminalIndicator::card
                                                                      : TerminalIndicator::crossedCard;

    if (awaiting) {
        // The button stays visible but disabled after the first press, matching
        // cancelTerminalOperation, which ignores a second call.
        view.buttons.push_back({"kassa-card-cancel", payment ? "Отменить оплату" : "Отменить возврат",
                                TerminalButtonAction::cancelTerminalOperation, false, !state.cancelling});
    }
    // A payment can be given up while its start is still running, and the session then cancels
    // what the start creates. Neither a refund nor an external start gets this button.
    if (state.starting && payment && !state.externalMode) {
        view.buttons.push_back({"kassa-card-abandon", config.abandonLabel, TerminalButtonAction::abandon});
    }
    if (!state.starting && !awaiting) {
        view.buttons.push_back({"kassa-card-abandon", config.abandonLabel, TerminalButtonAction::abandon});
        if (externalIdle) {
            view.buttons.push_back({"kassa-card-external-confirm", payment ? "Оплата прошла" : "Деньги возвращены",
                                    TerminalButtonAction::confirmOutside, true});
        }
        // Taking by hand is offered where the register gave no usable answer, not after
        // "payment_failed", where the terminal has clearly refused.
        if (state.errorText || unknownAnswer) {
            view.buttons.push_back({"kassa-card-manual", payment ? "Принять вручную" : "Вернул вручную",
                                    TerminalButtonAction::takeByHand});
        }
        // Trying again needs a known end of the last attempt: either the request failed or the
        // payment did. In row 12 the money may have been taken, so a second charge is not offered.
        if (state.errorText || opState == "payment_failed") {
            view.buttons.push_back({"kassa-card-again", "Попробовать снова", TerminalButtonAction::again, true});
        }
    }
    return view;
}

}  // namespace nurv
