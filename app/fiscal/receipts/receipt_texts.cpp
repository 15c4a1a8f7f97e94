#include "fiscal/receipts/receipt_texts.h"

#include "core/base/text.h"
#include "core/text/money.h"

namespace nurv {

namespace {

const char* const kReceiptBackHint =
    "На терминале нажимайте «Назад», пока не откроется экран ожидания команд. Если он уже открыт — перезагрузите "
    "терминал.";

std::string receiptWithPeriod(const std::string& text) {
    if (text.size() >= 1 && text.back() == '.') return text;
    return text + ".";
}

}  // namespace

bool isKassaReceiptSettled(const KassaOperation& operation) {
    return operation.state == "done" || operation.state == "receipt_failed" || operation.state == "receipt_dismissed";
}

bool isReceiptTerminalTimeout(const KassaOperation& operation) {
    return operation.state == "receipt_failed" && operation.receiptStatus == std::optional<std::string>("Timeout");
}

std::string receiptStatusText(const KassaOperation& operation) {
    const std::string w = operation.kind == "refund" ? "Чек возврата" : "Чек";
    if (operation.state == "done") {
        if (!operation.fiscalDocumentNumber) return w + " пробит.";
        return w + " пробит, ФД " + std::to_string(*operation.fiscalDocumentNumber) + ".";
    }
    if (isReceiptTerminalTimeout(operation)) {
        return w + " не пробит: терминал не взял команду. " + kReceiptBackHint + " Затем нажмите «Пробить ещё раз».";
    }
    if (operation.state == "receipt_failed") {
        return receiptWithPeriod(w + " не пробит: " + operation.problem.value_or("касса не напечатала чек"));
    }
    if (operation.state == "receipt_dismissed") return w + " закрыт без печати.";
    if (operation.cloud) return w + " ещё оформляется у провайдера кассы.";
    return w + " ещё печатается — проверьте кассу.";
}

std::optional<std::string> receiptStatusMessage(const std::optional<KassaOperation>& operation,
                                                const std::exception_ptr& failure, bool toldWaiting) {
    if (!operation) return "Чек не пробит: " + kassaFailureText(failure);
    if (toldWaiting && isReceiptTerminalTimeout(*operation)) return std::nullopt;
    return receiptStatusText(*operation);
}

std::string receiptTerminalLateText(bool afterCardRefund) {
    const std::string first = afterCardRefund ? "Деньги вернулись на карту, а чек возврата ждёт терминал: после "
                                                "возврата он уходит с экрана ожидания команд."
                                              : "Чек ждёт терминал: он не взял команду.";
    return first + " " + kReceiptBackHint +
           " Чек пробьётся сам, как только терминал его возьмёт. Если терминал не работает — пробейте чек на кассе "
           "вручную.";
}

std::string receiptCountText(std::int64_t count) {
    const std::int64_t lastTwo = count % 100;
    const std::int64_t last = count % 10;
    std::string word = "чеков";
    if (count == 1) {
        word = "чек";
    } else if (lastTwo >= 11 && lastTwo <= 14) {
        word = "чеков";
    } else if (last == 1) {
        word = "чек";
    } else if (last >= 2 && last <= 4) {
        word = "чека";
    }
    return std::to_string(count) + " " + word;
}

std::string receiptReprintText(const std::vector<KassaOperation>& missing, bool mayDismiss) {
    std::int64_t sum = 0;
    bool unknown = false;
    std::string list;
    for (const KassaOperation& operation : missing) {
        sum += operation.amountKopecks;
        unknown = unknown || operation.receiptStatus == std::optional<std::string>("Unknown");
        if (!list.empty()) list += ", ";
        list += (operation.kind == "refund" ? "возврат " : "оплата ") +
                formatRublesExact(Money::fromKopecks(operation.amountKopecks));
    }
    std::string text = "Касса не пробила " + receiptCountText(static_cast<std::int64_t>(missing.size())) + " на " +
                       formatRublesExact(Money::fromKopecks(sum)) + ": " + list + ". ";
    if (unknown) text += "Касса не ответила, пробит ли чек: сначала посмотрите на кассу — если чека нет, пробейте. ";
    text += kReceiptBackHint;
    if (mayDismiss) {
        text +=
            "\n\n«Чек не нужен» — если чек пробили на кассе вручную или он не нужен (тестовая оплата): NURV "
            "перестанет о нём напоминать.";
    }
    return text;
}

}  // namespace nurv
