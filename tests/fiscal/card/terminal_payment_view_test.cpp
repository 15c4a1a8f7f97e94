#include "fiscal/card/terminal_payment_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

TerminalPaymentDialog terminalViewConfig(bool refund) {
    TerminalPaymentDialog config;
    if (refund) {
        KassaRefundRequest back;
        back.amountKopecks = 150050;
        config.refund = back;
    } else {
        KassaPaymentRequest pay;
        pay.amountKopecks = 150050;
        config.payment = pay;
    }
    config.title = refund ? "Возврат на карту" : "Оплата проката картой";
    return config;
}

KassaOperation terminalViewOperation(std::string state, std::optional<std::string> card = std::nullopt,
                                     std::optional<std::string> problem = std::nullopt) {
    KassaOperation operation;
    operation.state = std::move(state);
    operation.cardStatus = std::move(card);
    operation.problem = std::move(problem);
    return operation;
}

std::vector<std::string> terminalButtonKeys(const TerminalPaymentView& view) {
    std::vector<std::string> keys;
    for (const TerminalPaymentButton& button : view.buttons) keys.push_back(button.key);
    return keys;
}

const std::string kSum = "1\u00A0500,50\u00A0₽";

struct TerminalViewCase {
    const char* name;
    bool refund;
    TerminalPaymentDialogState state;
    int row;
    std::string headline;
    std::optional<std::string> details;
    std::vector<std::string> buttons;
};

TerminalPaymentDialogState terminalState(std::function<void(TerminalPaymentDialogState&)> edit) {
    TerminalPaymentDialogState state;
    edit(state);
    return state;
}

TEST(TerminalPaymentView, EveryRowWithItsTextsAndButtons) {
    const std::string back =
        "На терминале нажимайте «Назад», пока не откроется экран ожидания команд. Если он уже открыт — перезагрузите "
        "терминал.";
    const std::vector<TerminalViewCase> cases = {
        {"1 starting external",
         false,
         terminalState([](auto& s) { s.externalMode = true; }),
         1,
         "Записываю оплату…",
         std::nullopt,
         {}},
        {"1 refund",
         true,
         terminalState([](auto& s) { s.externalMode = true; }),
         1,
         "Записываю возврат…",
         std::nullopt,
         {}},
        {"2 starting",
         false,
         terminalState([](auto&) {}),
         2,
         "Отправляю " + kSum + " на терминал…",
         std::nullopt,
         {"kassa-card-abandon"}},
        {"2 refund starting shows no button",
         true,
         terminalState([](auto&) {}),
         2,
         "Отправляю возврат " + kSum + " на терминал…",
         std::nullopt,
         {}},
        {"3 resending",
         false,
         terminalState([](auto& s) { s.resending = true; }),
         3,
         "Терминал был занят — отправляю ещё раз…",
         "Терминал не взял команду вовремя: он был не на экране ожидания команд. " + back,
         {"kassa-card-abandon"}},
        {"4 external idle",
         false,
         terminalState([](auto& s) {
             s.externalMode = true;
             s.starting = false;
         }),
         4,
         "Проведите " + kSum + " на банковском терминале",
         "Касса чек пробьёт сама, а терминалом банка не управляет. Проведите карту клиента на терминале и, когда он "
         "напечатает слип, нажмите «Оплата прошла».",
         {"kassa-card-abandon", "kassa-card-external-confirm"}},
        {"5 error external",
         false,
         terminalState([](auto& s) {
             s.externalMode = true;
             s.starting = false;
             s.errorText = "Касса занята.";
         }),
         5,
         "Оплата не записана",
         "Касса занята. Оплата на терминале банка уже прошла: попробуйте снова или выберите «Принять вручную» и "
         "пробейте чек сами.",
         {"kassa-card-abandon", "kassa-card-manual", "kassa-card-again"}},
        {"6 error",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.errorText = "Нет связи с сервером NURV.";
         }),
         6,
         "Касса недоступна",
         "Нет связи с сервером NURV. Можно принять оплату на терминале вручную, как раньше, или не оформлять.",
         {"kassa-card-abandon", "kassa-card-manual", "kassa-card-again"}},
        {"7 not taken at the 21st pending",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("awaiting_payment", "Pending");
             s.pendingPolls = 21;
         }),
         7,
         "Терминал не взял оплату",
         "Терминал не на экране ожидания команд. " + back + " Команда ждёт до 2 минут.",
         {"kassa-card-cancel"}},
        {"8 the 20th pending",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("awaiting_payment", "Pending");
             s.pendingPolls = 20;
         }),
         8,
         "Жду, пока терминал возьмёт оплату…",
         "Отправил " + kSum + " на терминал.",
         {"kassa-card-cancel"}},
        {"9 cancel after the terminal showed the sum",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.cancelling = true;
             s.operation = terminalViewOperation("awaiting_payment", "Processing");
         }),
         9,
         "Отмените оплату на самом терминале",
         "Терминал уже показывает " + kSum +
             ", и из NURV это не снять. Нажмите на терминале «Отмена». Пока сумма на его экране, другие оплаты и "
             "чеки на этой кассе не пройдут. Окно закроется само, когда терминал отменит оплату; если клиент всё же "
             "оплатил — оплата запишется.",
         {"kassa-card-cancel"}},
        {"10 cancelling",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.cancelling = true;
             s.operation = terminalViewOperation("awaiting_payment", "Pending");
         }),
         10,
         "Отменяю оплату на терминале…",
         "На терминале " + kSum + ".",
         {"kassa-card-cancel"}},
        {"11 connection lost",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.connectionLost = true;
             s.operation = terminalViewOperation("awaiting_payment", "Pending");
         }),
         11,
         "Оплата на терминале: карта или QR",
         "Нет связи с сервером, повторяю… Если терминал напечатал чек оплаты — оплата прошла.",
         {"kassa-card-cancel"}},
        {"11 refund",
         true,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("awaiting_payment", "Processing");
         }),
         11,
         "Приложите карту к терминалу для возврата",
         "Возврат на терминале: " + kSum + ".",
         {"kassa-card-cancel"}},
        {"12 unknown without a problem is trimmed",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("payment_unknown");
         }),
         12,
         "Касса не ответила",
         "Посмотрите на терминал: если на нём сумма — нажмите на терминале «Отмена». Если оплата всё же прошла, "
         "выберите «Принять вручную» и пробейте чек на кассе.",
         {"kassa-card-abandon", "kassa-card-manual"}},
        {"12 reversed never reads paid",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("reversed", std::nullopt, "Отменено");
         }),
         12,
         "Касса не ответила",
         "Отменено Посмотрите на терминал: если на нём сумма — нажмите на терминале «Отмена». Если оплата всё же "
         "прошла, выберите «Принять вручную» и пробейте чек на кассе.",
         {"kassa-card-abandon", "kassa-card-manual"}},
        {"12 an unknown word",
         true,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("strange");
         }),
         12,
         "Касса не ответила",
         "Посмотрите на терминал: если на нём возврат — нажмите на терминале «Отмена». Если возврат всё же прошёл, "
         "выберите «Вернул вручную» и пробейте чек возврата на кассе.",
         {"kassa-card-abandon", "kassa-card-manual"}},
        {"13 failed",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("payment_failed");
         }),
         13,
         "Оплата не прошла",
         "Терминал отменил оплату.",
         {"kassa-card-abandon", "kassa-card-again"}},
        {"13 failed with a problem",
         true,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("payment_failed", std::nullopt, "Отказ банка");
         }),
         13,
         "Возврат не прошёл",
         "Отказ банка",
         {"kassa-card-abandon", "kassa-card-again"}},
        {"14 paid",
         false,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("printing");
         }),
         14,
         "Оплачено",
         std::nullopt,
         {"kassa-card-abandon"}},
        {"14 refund done",
         true,
         terminalState([](auto& s) {
             s.starting = false;
             s.operation = terminalViewOperation("done");
         }),
         14,
         "Возвращено на карту",
         std::nullopt,
         {"kassa-card-abandon"}},
    };
    for (const TerminalViewCase& c : cases) {
        const TerminalPaymentView view = buildTerminalPaymentDialog(terminalViewConfig(c.refund), c.state);
        EXPECT_EQ(view.row, c.row) << c.name;
        EXPECT_EQ(view.headline, c.headline) << c.name;
        EXPECT_EQ(view.details, c.details) << c.name;
        EXPECT_EQ(terminalButtonKeys(view), c.buttons) << c.name;
    }
}

TEST(TerminalPaymentView, TitleIndicatorAndTheDisabledCancel) {
    TerminalPaymentDialogState state;
    state.starting = false;
    state.cancelling = true;
    state.operation = terminalViewOperation("awaiting_payment", "Processing");
    const TerminalPaymentView view = buildTerminalPaymentDialog(terminalViewConfig(false), state);
    EXPECT_EQ(view.title, "Оплата проката картой · " + kSum);
    EXPECT_EQ(view.indicator, TerminalIndicator::spinner);
    ASSERT_EQ(view.buttons.size(), 1U);
    EXPECT_EQ(view.buttons[0].label, "Отменить оплату");
    EXPECT_FALSE(view.buttons[0].enabled);

    TerminalPaymentDialogState idle;
    idle.starting = false;
    idle.externalMode = true;
    EXPECT_EQ(buildTerminalPaymentDialog(terminalViewConfig(false), idle).indicator, TerminalIndicator::card);
    idle.errorText = "x";
    EXPECT_EQ(buildTerminalPaymentDialog(terminalViewConfig(false), idle).indicator, TerminalIndicator::crossedCard);
}

}  // namespace
}  // namespace nurv
