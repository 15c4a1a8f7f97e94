#include "core/errors/person_error_text.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/errors/server_rejection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

struct PersonTextCase {
    std::string name;
    std::exception_ptr error;
    std::string expected;
};

TEST(PersonErrorTextTest, AFailureReadsAsTheServerMessageOrASentenceNeverTheRawAnswer) {
    const std::string notFound = httpStatusSentence(404);
    const std::vector<PersonTextCase> cases = {
        {"detail message",
         std::make_exception_ptr(ApiHttpError(409, R"({"detail":{"code":"x","message":"Клиент уже удалён"}})")),
         "Клиент уже удалён"},
        {"message trimmed", std::make_exception_ptr(ApiHttpError(400, R"({"detail":{"message":"  Нет места  "}})")),
         "Нет места"},
        {"detail as text", std::make_exception_ptr(ApiHttpError(404, R"({"detail":"Not Found"})")), notFound},
        {"blank message", std::make_exception_ptr(ApiHttpError(404, R"({"detail":{"message":" "}})")), notFound},
        {"message not text", std::make_exception_ptr(ApiHttpError(404, R"({"detail":{"message":7}})")), notFound},
        {"not JSON", std::make_exception_ptr(ApiHttpError(404, "<html>Not Found</html>")), notFound},
        {"empty body", std::make_exception_ptr(ApiHttpError(503, "")), httpStatusSentence(503)},
        {"update required", std::make_exception_ptr(ClientUpdateRequiredError("{}")), httpStatusSentence(426)},
        {"secret in message",
         std::make_exception_ptr(ApiHttpError(400, R"({"detail":{"message":"token=abc123 не принят"}})")),
         "token=<redacted> не принят"},
        {"time-out", std::make_exception_ptr(HttpTimeoutError("Request timed out", Duration{})),
         "Сервер не ответил вовремя. Повторите попытку."},
        {"no connection", std::make_exception_ptr(HttpSocketError("Connection refused")),
         "Нет связи с сервером. Проверьте подключение и повторите попытку."},
        {"Russian refusal", std::make_exception_ptr(StateError("Смена закрыта")), "Смена закрыта"},
        {"refusal passed on as text",
         std::make_exception_ptr(StateError("Не удалось удалить: API 404: {\"detail\":\"Not Found\"}")),
         "Не удалось удалить: " + notFound},
        {"plain prefix", std::make_exception_ptr(std::runtime_error("Bad state: API 500: {\"x\":1}")),
         httpStatusSentence(500)},
        {"blank", std::make_exception_ptr(std::runtime_error("  ")), "Операция не выполнена. Повторите попытку."},
        {"unknown", std::make_exception_ptr(42), "Операция не выполнена. Повторите попытку."},
        {"null", std::exception_ptr(), "Операция не выполнена. Повторите попытку."},
    };
    for (const PersonTextCase& c : cases) {
        const std::string text = personErrorText(c.error);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(text.find('{'), std::string::npos) << c.name;
        EXPECT_EQ(text.find("API "), std::string::npos) << c.name;
    }
}

TEST(PersonErrorTextTest, EveryStatusHasARussianSentenceWithoutNumbers) {
    for (int status : {400, 401, 403, 404, 408, 409, 410, 413, 418, 422, 426, 429, 500, 502, 503, 504, 599, 302}) {
        const std::string sentence = httpStatusSentence(status);
        EXPECT_FALSE(sentence.empty()) << status;
        EXPECT_EQ(sentence.find_first_of("0123456789"), std::string::npos) << status;
        EXPECT_NE(sentence.find("\xD0"), std::string::npos) << status;  // Cyrillic
    }
    EXPECT_NE(httpStatusSentence(403), httpStatusSentence(404));
    EXPECT_EQ(httpStatusSentence(502), httpStatusSentence(503));
}

TEST(PersonErrorTextTest, OnlyTheTextFormOfARefusalIsReplaced) {
    struct TextCase {
        std::string text;
        std::string expected;
    };
    const std::vector<TextCase> cases = {
        {"API 403: {\"detail\":{\"message\":\"Нет прав\"}}", "Нет прав"},
        {"API временно недоступен", "API временно недоступен"},
        {"API 4040: {} не прочитан", "API 4040: {} не прочитан"},
        {"XAPI 404: {} не прочитан", "XAPI 404: {} не прочитан"},
        {"API 40: x не прочитан", "API 40: x не прочитан"},
        {"Exception: password=hunter2 не принят", "password=<redacted> не принят"},
        // A refusal with an empty body, its text trimmed.
        {"API 422: ", httpStatusSentence(422)},
        {"", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(personErrorText(std::string_view(c.text)), c.expected) << c.text;
}

// No English reaches a person: the program's own English refusal, a code
// word or an English server message gives a Russian sentence; a Russian
// text stays as it is. The failure keeps its own text for the log.
TEST(PersonErrorTextTest, ATextWithoutARussianWordGivesARussianSentence) {
    const std::string english = personErrorText(std::string_view("Repair point is required."));
    EXPECT_NE(english.find("\xD0"), std::string::npos) << english;
    EXPECT_EQ(english.find("Repair"), std::string::npos) << english;
    const StateError refusal("Describe the warranty reason.");
    EXPECT_EQ(personErrorText(refusal), english);
    EXPECT_EQ(std::string(refusal.what()), "Describe the warranty reason.") << "the log keeps the text";
    EXPECT_EQ(personErrorText(std::string_view("rental_bike_unavailable")), english);
    EXPECT_EQ(personErrorText(std::string_view("Смена закрыта")), "Смена закрыта");
    EXPECT_EQ(personErrorText(std::string_view("Бронь b-1: Booking was not found")), "Бронь b-1: Booking was not found")
        << "a Russian text keeps its words";
    // An English server message is no text for a person: the status's sentence.
    EXPECT_EQ(personErrorText(ApiHttpError(409, R"({"detail":{"message":"Bike is busy"}})")), httpStatusSentence(409));
    EXPECT_EQ(personErrorText(std::string_view("API 409: {\"detail\":{\"message\":\"Bike is busy\"}}")),
              httpStatusSentence(409));
}

TEST(PersonErrorTextTest, AnUnmatchedRefusalShowsNoRawAnswer) {
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(ApiHttpError(418, R"({"detail":{"code":"teapot"}})"))),
              httpStatusSentence(418));
    EXPECT_EQ(describeServerRejection(Json("API 400: {\"detail\":{\"message\":\"Касса занята\"}}")), "Касса занята");
}

}  // namespace
}  // namespace nurv
