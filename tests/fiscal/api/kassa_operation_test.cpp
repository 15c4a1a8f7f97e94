/*
 * Feeds hand-written JSON and exceptions to the kassa answer parser and to the functions that turn
 * failures into text. The parser is strict about the envelope and lenient inside it: without an
 * operation object it throws, while a field of the wrong type falls back to a default. On the
 * failure side, 4xx answers become a KassaApiRefusal with a code and a message, from which the
 * shown text and the refusal code are then taken. No server or clock is involved.
 */
#include "fiscal/api/kassa_operation.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

TEST(KassaOperationParse, ReadsFieldsAndFallsBackOnOtherTypes) {
    const KassaOperation full = parseKassaOperation(Json::parse(R"({"operation":{
        "operation_id":"0a0a0a0a-0000-4000-8000-000000000001","kind":"refund","state":"done",
        "amount_kopecks":12345,"problem":"  нет бумаги ","receipt":{"fd":1234},"card_status":"Completed",
        "receipt_status":"Pending","card_external":true,"cloud":true},"other":1})"));
    EXPECT_EQ(full.operationId, "0a0a0a0a-0000-4000-8000-000000000001");
    EXPECT_EQ(full.kind, "refund");
    EXPECT_EQ(full.state, "done");
    EXPECT_EQ(full.amountKopecks, 12345);
    // Padding around the problem text is trimmed; the receipt's fd becomes the fiscal document
    // number.
    EXPECT_EQ(full.problem, "нет бумаги");
    EXPECT_EQ(full.fiscalDocumentNumber, 1234);
    EXPECT_EQ(full.cardStatus, "Completed");
    EXPECT_EQ(full.receiptStatus, "Pending");
    EXPECT_TRUE(full.cardExternal);
    EXPECT_TRUE(full.cloud);

    // Nearly every field here is present with a wrong type or a useless value. Nothing is coerced:
    // 12.5 is not rounded to 12 or 13 but gives 0, the text "true" and the number 1 are not true,
    // and a receipt that is a string yields no document number.
    const KassaOperation loose = parseKassaOperation(Json::parse(R"({"operation":{
        "operation_id":5,"kind":"Refund","amount_kopecks":12.5,"problem":"   ","receipt":"1234",
        "card_status":"","receipt_status":3,"card_external":"true","cloud":1}})"));
    EXPECT_EQ(loose.operationId, "");
    // "Refund" with a capital letter does not match "refund", so the kind falls back to "sale".
    EXPECT_EQ(loose.kind, "sale");
    EXPECT_EQ(loose.state, "");
    EXPECT_EQ(loose.amountKopecks, 0);
    // Blank text turns into no value, so callers need only one check for a problem.
    EXPECT_EQ(loose.problem, std::nullopt);
    EXPECT_EQ(loose.fiscalDocumentNumber, std::nullopt);
    EXPECT_EQ(loose.cardStatus, std::nullopt);
    EXPECT_EQ(loose.receiptStatus, std::nullopt);
    EXPECT_FALSE(loose.cardExternal);
    EXPECT_FALSE(loose.cloud);
}

TEST(KassaOperationParse, AnAnswerWithoutAnOperationObjectIsIncomplete) {
    // The envelope fails in four ways: key missing, a string, an array at the top level, and null.
    // All must give the same sentence.
    for (const char* text : {R"({})", R"({"operation":"x"})", R"([])", R"({"operation":null})"}) {
        try {
            parseKassaOperation(Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Сервер вернул неполный ответ кассы.");
        }
    }
}

TEST(KassaServerErrorMapping, FourHundredsCarryTheDetailOrTheGenericRefusal) {
    struct Case {
        int status;
        std::string body;
        bool mapped;
        std::string code;
        std::string message;
    };
    // The detail is used only when its message is text; otherwise the status fills both parts, as
    // in 404 giving "http_404" and "Сервер отказал (404).". A message without a code keeps an
    // empty code, not "http_400". The neighbours 399 and 500 mark the range's edges: even a
    // well-formed detail on a 500 is not mapped.
    const std::vector<Case> cases = {
        {409, R"({"detail":{"code":"kassa_card_external","message":"Терминал вне кассы."}})", true,
         "kassa_card_external", "Терминал вне кассы."},
        {400, R"({"detail":{"message":"Касса занята."}})", true, "", "Касса занята."},
        {409, R"({"detail":"plain text"})", true, "http_409", "Сервер отказал (409)."},
        {422, "not json", true, "http_422", "Сервер отказал (422)."},
        {404, R"({"detail":{"message":7}})", true, "http_404", "Сервер отказал (404)."},
        {499, R"({})", true, "http_499", "Сервер отказал (499)."},
        {500, R"({"detail":{"message":"Упало."}})", false, "", ""},
        {399, R"({})", false, "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<KassaApiRefusal> refusal =
            mapServerError(std::make_exception_ptr(ApiHttpError(c.status, c.body)));
        // Stops before the dereferences below when a status is mapped that should not be, or the
        // reverse.
        ASSERT_EQ(refusal.has_value(), c.mapped) << c.status << " " << c.body;
        if (!refusal) continue;
        EXPECT_EQ(refusal->code(), c.code) << c.body;
        EXPECT_EQ(std::string(refusal->what()), c.message) << c.body;
    }
    EXPECT_FALSE(mapServerError(std::make_exception_ptr(FormatError("x"))));
    // A null exception pointer means that there was no failure and must be accepted without being
    // rethrown.
    EXPECT_FALSE(mapServerError(nullptr));
}

TEST(KassaServerErrorMapping, FlowsShowTheServerMessageElseNoConnection) {
    EXPECT_EQ(kassaFailureText(std::make_exception_ptr(KassaApiRefusal("c", "Касса занята."))), "Касса занята.");
    // An unmapped failure hides its status and body behind one fixed sentence; only a refusal's
    // own message reaches the user.
    EXPECT_EQ(kassaFailureText(std::make_exception_ptr(ApiHttpError(503, "x"))), "Нет связи с сервером NURV.");
    EXPECT_EQ(kassaRefusalCode(std::make_exception_ptr(KassaApiRefusal("kassa_card_terminal", "m"))),
              "kassa_card_terminal");
    EXPECT_EQ(kassaRefusalCode(std::make_exception_ptr(FormatError("x"))), "");
}

}  // namespace
}  // namespace nurv
