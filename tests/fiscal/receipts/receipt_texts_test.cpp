#include "fiscal/receipts/receipt_texts.h"

#include "fiscal/receipts/kassa_subject_payments.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

KassaOperation receiptOperation(std::string kind, std::string state,
                                std::optional<std::string> receipt = std::nullopt) {
    KassaOperation operation;
    operation.kind = std::move(kind);
    operation.state = std::move(state);
    operation.receiptStatus = std::move(receipt);
    return operation;
}

TEST(ReceiptTexts, EachOutcomeForPaymentsAndRefunds) {
    const std::string back =
        "На терминале нажимайте «Назад», пока не откроется экран ожидания команд. Если он уже открыт — перезагрузите "
        "терминал.";
    KassaOperation numbered = receiptOperation("sale", "done");
    numbered.fiscalDocumentNumber = 1234;
    KassaOperation numberedRefund = numbered;
    numberedRefund.kind = "refund";
    KassaOperation withProblem = receiptOperation("sale", "receipt_failed");
    withProblem.problem = "Нет бумаги";
    KassaOperation withPeriod = receiptOperation("refund", "receipt_failed");
    withPeriod.problem = "Нет бумаги.";
    KassaOperation cloud = receiptOperation("sale", "printing", "Pending");
    cloud.cloud = true;
    const std::vector<std::pair<KassaOperation, std::string>> cases = {
        {receiptOperation("sale", "done"), "Чек пробит."},
        {numbered, "Чек пробит, ФД 1234."},
        {numberedRefund, "Чек возврата пробит, ФД 1234."},
        {receiptOperation("sale", "receipt_failed", "Timeout"),
         "Чек не пробит: терминал не взял команду. " + back + " Затем нажмите «Пробить ещё раз»."},
        {withProblem, "Чек не пробит: Нет бумаги."},
        {withPeriod, "Чек возврата не пробит: Нет бумаги."},
        {receiptOperation("sale", "receipt_failed"), "Чек не пробит: касса не напечатала чек."},
        {receiptOperation("refund", "receipt_dismissed"), "Чек возврата закрыт без печати."},
        {cloud, "Чек ещё оформляется у провайдера кассы."},
        {receiptOperation("sale", "printing", "Pending"), "Чек ещё печатается — проверьте кассу."},
    };
    for (const auto& [operation, text] : cases) EXPECT_EQ(receiptStatusText(operation), text) << operation.state;
}

TEST(ReceiptTexts, MessagesForFailuresAndAnAlreadyToldTerminal) {
    EXPECT_EQ(
        receiptStatusMessage(std::nullopt, std::make_exception_ptr(KassaApiRefusal("x", "Касса выключена.")), false),
        "Чек не пробит: Касса выключена.");
    EXPECT_EQ(receiptStatusMessage(std::nullopt, std::make_exception_ptr(FormatError("x")), false),
              "Чек не пробит: Нет связи с сервером NURV.");
    const KassaOperation timeout = receiptOperation("sale", "receipt_failed", "Timeout");
    EXPECT_EQ(receiptStatusMessage(timeout, nullptr, true), std::nullopt);
    EXPECT_EQ(receiptStatusMessage(timeout, nullptr, false), receiptStatusText(timeout));
    EXPECT_EQ(receiptStatusMessage(receiptOperation("sale", "done"), nullptr, true), "Чек пробит.");
}

TEST(ReceiptTexts, CountsInRussian) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "1 чек"},     {2, "2 чека"},  {4, "4 чека"},   {5, "5 чеков"},     {11, "11 чеков"},
        {14, "14 чеков"}, {21, "21 чек"}, {22, "22 чека"}, {111, "111 чеков"}, {101, "101 чек"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(receiptCountText(n), text);
}

TEST(ReceiptTexts, TheReprintQuestion) {
    KassaOperation sale = receiptOperation("sale", "paid");
    sale.amountKopecks = 10000;
    const std::vector<KassaOperation> three = {sale, sale, sale};
    const std::string text = receiptReprintText(three, false);
    EXPECT_EQ(
        text.rfind(
            "Касса не пробила 3 чека на 300\u00A0₽: оплата 100\u00A0₽, оплата "
            "100\u00A0₽, "
            "оплата "
            "100\u00A0₽. На терминале",
            0),
        0U)
        << text;
    EXPECT_EQ(text.find("Чек не нужен"), std::string::npos);
    KassaOperation refund = receiptOperation("refund", "receipt_failed", "Unknown");
    refund.amountKopecks = 5050;
    const std::string asked = receiptReprintText({refund}, true);
    const std::string expected =
        std::string("Касса не пробила 1 чек на 50,50\u00A0₽: возврат 50,50\u00A0₽. ") +
        "Касса не ответила, пробит ли чек: сначала посмотрите на кассу — если чека нет, " +
        "пробейте. На терминале нажимайте «Назад», пока не откроется экран ожидания " +
        "команд. Если он уже открыт — перезагрузите терминал.\n\n«Чек не нужен» — если " +
        "чек пробили на кассе вручную или он не нужен (тестовая оплата): NURV перестанет " + "о нём напоминать.";
    EXPECT_EQ(asked, expected);
}

TEST(KassaSubjectPaymentsRead, PaymentsRefundsAndWhatIsMissing) {
    const Json answer = Json::parse(R"({"payments":[
        {"operation_id":"p1","purpose":"rental","method":"card","refundable_kopecks":500,"kind":"sale","state":"paid",
         "amount_kopecks":500,"refunds":[{"operation_id":"r1","kind":"refund","state":"receipt_failed"},
                                         {"operation_id":"r2","kind":"refund","state":"done"},
                                         {"operation_id":"r3","kind":"sale","state":"paid"}]},
        "skipped",
        {"operation_id":"p2","purpose":"deposit","kind":"sale","state":"paid",
         "refunds":[{"operation_id":"r4","kind":"refund","state":"paid"}]},
        {"operation_id":"p3","purpose":"goods","refundable_kopecks":1.5,
         "refunds":[{"operation_id":"r5","kind":"refund","state":"paid"}]}]})");
    const std::vector<KassaSubjectPayments> payments = readKassaSubjectPayments(answer);
    ASSERT_EQ(payments.size(), 3U);
    EXPECT_EQ(payments[0].method, "card");
    EXPECT_EQ(payments[0].refundableKopecks, 500);
    ASSERT_TRUE(payments[0].operation.has_value());
    EXPECT_EQ(payments[2].method, "");
    EXPECT_EQ(payments[2].refundableKopecks, 0);
    EXPECT_FALSE(payments[2].operation.has_value());

    std::vector<std::string> ids;
    for (const KassaOperation& op : missingReceiptOperations(payments)) ids.push_back(op.operationId);
    EXPECT_EQ(ids, (std::vector<std::string>{"p1", "r1", "r5"}));
    ids.clear();
    for (const KassaOperation& op : refundableTerminalPayments(payments)) ids.push_back(op.operationId);
    EXPECT_EQ(ids, (std::vector<std::string>{"r1", "r5"}));

    try {
        readKassaSubjectPayments(Json::object());
        ADD_FAILURE();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Сервер вернул неполный список оплат.");
    }
}

}  // namespace
}  // namespace nurv
