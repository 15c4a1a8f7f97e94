// The readers of refused answers (the bike owner change, the rental contract
// preparation and the account deletion) take any body the server may send:
// one nested far too deep leaves them with the status alone, a list or an
// object where a text belongs is never printed, and a transport failure is
// told in Russian.

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/net/api_error_mapping.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "rentals/operations/contracts/rental_contract_client.h"
#include "staff/accounts/user_account_save.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace nurv::testing {
namespace {

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

// The error the request layer raises for this answer.
std::exception_ptr refusal(int status, const std::string& body) {
    RawHttpResponse response;
    response.status = status;
    response.body = body;
    return apiErrorFromResponse(response);
}

std::optional<std::string> contractCode(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return apiErrorDetailCode(error);
    }
}

TEST(RefusedAnswerReadersTest, DeepBodiesLeaveTheStatusAndNothingIsPrinted) {
    const std::string deep = nested(100000);
    struct Case {
        int status;
        std::string body;
        std::string ownerCode;
        std::optional<std::string> contractCode;
        std::string deleteText;
    } cases[] = {
        {409, deep, "", std::nullopt, "Сервер отклонил изменение пользователя (код 409)."},
        {409, R"({"detail":)" + deep + "}", "", std::nullopt, "Сервер отклонил изменение пользователя (код 409)."},
        {422, R"({"detail":{"code":"partner_bike_in_use","message":)" + deep + "}}", "", std::nullopt,
         "Сервер отклонил изменение пользователя (код 422)."},
        {403, R"({"code":)" + deep + "}", "", std::nullopt, "Недостаточно прав для изменения пользователя."},
        // Within the bound the same shapes read as before; a list or an
        // object where a code or a text belongs is no code and no text.
        {409, R"({"detail":{"code":"partner_bike_in_use"}})", "partner_bike_in_use", "partner_bike_in_use",
         "Сервер отклонил изменение пользователя (код 409)."},
        {409, R"({"detail":{"code":)" + nested(200) + "}}", "", std::nullopt,
         "Сервер отклонил изменение пользователя (код 409)."},
        {404, R"({"detail":{"message":"User not found","extra":)" + nested(100) + "}}", "", std::nullopt,
         "Пользователь уже удалён или не найден."},
        {400, R"({"detail":[{"loc":["body"],"msg":"x"}]})", "", std::nullopt,
         "Сервер отклонил изменение пользователя (код 400)."},
        {400, R"({"detail":{"code":12}})", "", "12", "Сервер отклонил изменение пользователя (код 400)."},
    };
    for (const Case& c : cases) {
        const std::exception_ptr failure = refusal(c.status, c.body);
        EXPECT_EQ(serverErrorCode(failure), c.ownerCode) << c.body.substr(0, 80);
        EXPECT_EQ(contractCode(failure), c.contractCode) << c.body.substr(0, 80);
        EXPECT_EQ(userDeleteErrorText(failure), c.deleteText) << c.body.substr(0, 80);
        EXPECT_FALSE(ownerChangeErrorText(failure).empty());
    }
}

TEST(RefusedAnswerReadersTest, TransportFailuresOfADeletionAreToldInRussian) {
    using namespace std::chrono_literals;
    EXPECT_EQ(userDeleteErrorText(std::make_exception_ptr(HttpSocketError("Connection refused: 127.0.0.1"))),
              "Нет связи с сервером. Проверьте подключение и повторите попытку.");
    EXPECT_EQ(userDeleteErrorText(std::make_exception_ptr(HttpTimeoutError("HTTP request timed out", 25s))),
              "Сервер не ответил вовремя. Повторите попытку.");
    EXPECT_EQ(userDeleteErrorText(std::make_exception_ptr(ResponseTooLargeError())),
              "Ответ сервера слишком велик; операция не выполнена.");
}

}  // namespace
}  // namespace nurv::testing
