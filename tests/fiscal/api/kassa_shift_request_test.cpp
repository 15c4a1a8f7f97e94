/*
 * Tests the call that opens or closes a register's shift, from the posted body to the sentence
 * shown to the cashier. The scripted kassa gives one answer per case; requestKassaShift turns it
 * into a KassaShiftAnswer or throws, and kassaShiftResultMessage makes text of either outcome. A
 * refusal from the server keeps its own words, while a server fault or an answer without a shift
 * stays an ordinary error. Arguments that cannot be valid are stopped before a request is made.
 */
#include "fiscal/api/kassa_shift_request.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal_fixture.h"

namespace nurv {
namespace {

using testing::FakeResponse;

class KassaShiftRequestTest : public testing::FiscalFixture {};

TEST_F(KassaShiftRequestTest, PostsTheKeyAndActionAndReadsTheShift) {
    // All the fields are filled so that each can be checked; the blank problem is the exception
    // and must be read as no problem.
    kassa.setShift(Json{{"shift",
                         {{"state", "closed"},
                          {"own", true},
                          {"changed", true},
                          {"number", 12},
                          {"cash_in_box_kopecks", 150050},
                          {"problem", "  "}}}});
    const KassaShiftAnswer answer = run(requestKassaShift(client.get(), "pt_point1", "close"));
    ASSERT_EQ(kassa.kinds(), std::vector<std::string>{"shift"});
    // The whole body is compared, so an extra key would fail here as well as a missing one.
    EXPECT_EQ(kassa.calls()[0].body, (Json{{"point_id", "pt_point1"}, {"action", "close"}}));
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer token-kassa");
    EXPECT_EQ(answer.state, "closed");
    EXPECT_TRUE(answer.own);
    EXPECT_TRUE(answer.changed);
    EXPECT_EQ(answer.number, std::optional<std::int64_t>(12));
    EXPECT_EQ(answer.cashInBox, std::optional<Money>(Money::fromKopecks(150050)));
    EXPECT_EQ(answer.problem, std::nullopt);
    // The message takes the failure, whether the shift was being opened, and the answer. With no
    // failure and false for closing, shift number 12 ends up in the text as №12.
    EXPECT_EQ(kassaShiftResultMessage(nullptr, false, answer), "Смена на кассе закрыта, Z-отчёт снят (№12).");
}

// A refusal carries the server's words into the cashier's message; a server
// fault and an answer without a shift are no refusals.
TEST_F(KassaShiftRequestTest, RefusalsFaultsAndIncompleteAnswers) {
    kassa.failNext("shift",
                   FakeResponse::json(
                       409, Json{{"detail", {{"code", "kassa_busy"}, {"message", "Касса занята другой операцией."}}}}));
    // The exception is kept as a pointer because the same failure goes into two functions: one
    // takes the code, the other the sentence.
    std::exception_ptr failure;
    try {
        run(requestKassaShift(client.get(), "pt_point1", "open"));
    } catch (...) {
        failure = std::current_exception();
    }
    // If the call had succeeded, the pointer would be null and the checks below would say nothing
    // about a refusal.
    ASSERT_TRUE(failure);
    EXPECT_EQ(kassaRefusalCode(failure), "kassa_busy");
    EXPECT_EQ(kassaShiftResultMessage(failure, true, std::nullopt),
              "Смена на кассе не открыта: Касса занята другой операцией. Откройте её на кассе: без открытой смены "
              "касса не примет оплату.");

    // A 503 is no decision by the server about the shift, so it must not arrive as a refusal.
    kassa.failNext("shift", FakeResponse::json(503, Json::object()));
    EXPECT_THROW(run(requestKassaShift(client.get(), "pt_point1", "open")), ApiHttpError);
    // The answer is valid JSON with a success status but has no "shift" key; the error names the
    // shift so that it differs from the one for operations.
    kassa.setShift(Json{{"answer", Json::object()}});
    try {
        run(requestKassaShift(client.get(), "pt_point1", "open"));
        ADD_FAILURE() << "an answer without a shift was read";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Сервер вернул неполный ответ о смене кассы.");
    }
}

TEST_F(KassaShiftRequestTest, ABlankKeyOrAnotherActionIsRefusedBeforeSending) {
    // The key is blank once trimmed, and actions are matched exactly: "OPEN" is refused just like
    // an unknown or an empty one.
    for (const auto& [key, action] : std::vector<std::pair<std::string, std::string>>{
             {" ", "open"}, {"pt_point1", "reopen"}, {"pt_point1", "OPEN"}, {"pt_point1", ""}}) {
        EXPECT_THROW(run(requestKassaShift(client.get(), key, action)), ArgumentError) << key << "/" << action;
    }
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace nurv
