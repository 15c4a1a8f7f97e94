/*
 * Feeds failures of many types through the functions that word them for a person and compares the
 * result with the expected text. personErrorText and httpStatusSentence are called directly,
 * stateRefusalForPerson and describeServerRejection for English and coded refusals, and
 * personRefusalShown together with the line it logs. The expected text of many rows comes from
 * httpStatusSentence or stateRefusalForPerson, so such a row checks which sentence is chosen, not
 * how it is worded. No state passes between the tests; each log is a local vector filled by a
 * lambda.
 */
#include "core/errors/person_error_text.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/errors/errors_http.h"
#include "core/errors/errors_operations.h"
#include "core/errors/errors_pilot.h"
#include "core/errors/server_rejection.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

// An exception_ptr lets one table hold HTTP errors, a StateError, a thrown int and a null pointer.
// The name only tells which row failed.
struct PersonTextCase {
    std::string name;
    std::exception_ptr error;
    std::string expected;
};

TEST(PersonErrorTextTest, AFailureReadsAsTheServerMessageOrASentenceNeverTheRawAnswer) {
    // Taken from httpStatusSentence itself, so rewording the 404 sentence does not break the rows
    // that fall back to it.
    const std::string notFound = httpStatusSentence(404);
    // A server message counts only as a non-blank string in detail.message. "  Нет места  " is
    // trimmed and shown, while " " trims to nothing, 7 is not text and "Not Found" is not inside
    // an object, so these three give the 404 sentence. When the answer is embedded in a longer
    // text, the Russian lead before "API 404:" stays but "Bad state:" goes.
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
        // Checked on every row beside the exact text: a brace would mean that the JSON body came
        // through, "API " that the text form of the HTTP error did. A new row whose expected text
        // holds either one fails here.
        EXPECT_EQ(text.find('{'), std::string::npos) << c.name;
        EXPECT_EQ(text.find("API "), std::string::npos) << c.name;
    }
}

TEST(PersonErrorTextTest, EveryStatusHasARussianSentenceWithoutNumbers) {
    // Unusual codes and the redirect 302 stand beside the common ones, so a status outside the 4xx
    // and 5xx ranges must get a usable sentence too.
    for (int status : {400, 401, 403, 404, 408, 409, 410, 413, 418, 422, 426, 429, 500, 502, 503, 504, 599, 302}) {
        const std::string sentence = httpStatusSentence(status);
        EXPECT_FALSE(sentence.empty()) << status;
        EXPECT_EQ(sentence.find_first_of("0123456789"), std::string::npos) << status;
        // The search is by byte: in UTF-8, 0xD0 leads the Russian capitals and the small letters
        // from а to п, and text in Latin letters has no such byte.
        EXPECT_NE(sentence.find("\xD0"), std::string::npos) << status;  // Cyrillic
    }
    // A person must be able to tell a refused right from a thing not found, while 502 and 503
    // share one sentence on purpose of this check: giving either its own wording fails the next
    // line.
    EXPECT_NE(httpStatusSentence(403), httpStatusSentence(404));
    EXPECT_EQ(httpStatusSentence(502), httpStatusSentence(503));
}

TEST(PersonErrorTextTest, OnlyTheTextFormOfARefusalIsReplaced) {
    struct TextCase {
        std::string text;
        std::string expected;
    };
    // The text form is "API ", exactly three digits and a colon, not glued to a word before it. So
    // "API 4040: {}" (four digits), "API 40: x" (two) and "XAPI 404: {}" come back unchanged, and
    // "API 403: ..." is replaced by the message inside its body.
    const std::vector<TextCase> cases = {
        {"API 403: {\"detail\":{\"message\":\"Нет прав\"}}", "Нет прав"},
        {"API временно недоступен", "API временно недоступен"},
        {"API 4040: {}", "API 4040: {}"},
        {"XAPI 404: {}", "XAPI 404: {}"},
        {"API 40: x", "API 40: x"},
        {"Exception: password=hunter2", "password=<redacted>"},
        // A refusal with an empty body, its text trimmed.
        {"API 422: ", httpStatusSentence(422)},
        {"", ""},
    };
    // The string_view picks the text overload, which has no exception type to go by and must
    // recognise a refusal from its words alone.
    for (const TextCase& c : cases) EXPECT_EQ(personErrorText(std::string_view(c.text)), c.expected) << c.text;
}

// No English refusal of the program reaches the shell's status line or
// error dialogs: a StateError's text with no Russian word (its own English,
// a code word) reads as a Russian sentence; a Russian refusal reads as
// written, a rule's words stay, and the failure keeps its text for the log.
TEST(PersonErrorTextTest, AnEnglishStateErrorReadsAsARussianSentence) {
    const StateError english("Describe the warranty reason.");
    // Kept as the reference for the rest of the test: what one English refusal reads as is
    // compared with the others.
    const std::string shown = describeServerRejection(std::make_exception_ptr(english));
    EXPECT_NE(shown.find("\xD0"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Describe"), std::string::npos) << shown;
    EXPECT_EQ(std::string(english.what()), "Describe the warranty reason.") << "the log keeps the text";
    // A different English text gives the identical sentence, so nothing of the raised text takes
    // part in the wording.
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(StateError("Repair point is required."))), shown);
    EXPECT_EQ(stateRefusalForPerson(english, "Describe the warranty reason."), shown);
    // A Russian refusal, with an English part too, reads as written.
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(StateError("Смена закрыта"))), "Смена закрыта");
    // The second argument supplies the words. The error object holds an English text, yet the
    // Russian text handed in comes back whole, with "b-1" and "Booking" in it.
    EXPECT_EQ(stateRefusalForPerson(english, "Бронь b-1 не найдена (Booking)"), "Бронь b-1 не найдена (Booking)");
    // A refusal the rules know keeps its rule's words.
    EXPECT_NE(describeServerRejection(std::make_exception_ptr(StateError("Bad state: rental_not_active"))), shown);
    // Other failures keep their own texts.
    EXPECT_EQ(stateRefusalForPerson(std::runtime_error("refused"), "refused"), "refused");
}

// The JSON reader's own failure, as a read of a non-object raises it.
nlohmann::json::exception jsonReaderError() {
    try {
        // "[1]" is valid JSON, so parse succeeds; at() with a string key needs an object and
        // throws on the array. The cast drops the unused result.
        static_cast<void>(Json::parse("[1]").at("missing"));
    } catch (const nlohmann::json::exception& error) {
        // Returns a copy cut down to the base exception class. It keeps the message, which starts
        // with "[json.exception.", the part the log check looks for.
        return error;
    }
    // Reached only if the read above stops throwing. The test then fails by this exception instead
    // of going on with no error to return.
    throw std::logic_error("the read did not fail");
}

TEST(PersonErrorTextTest, AShownFailureReadsInRussianAndLogsItsOwnText) {
    struct ShownCase {
        std::string name;
        std::exception_ptr error;
        std::string shown;
        std::string loggedPart;  // blank: nothing logged
        std::string secret;      // never in the log
    };
    // An English refusal of one letter gives the general sentence, so the rows can name it without
    // fixing its wording.
    const std::string programFault = stateRefusalForPerson(StateError("x"), "x");
    // The photo limit of 26214400 bytes is 25 × 1048576. One byte more is about 25.000001 МБ and
    // reads as 25,1: the size is rounded up to a tenth, as rounding to the nearest would print 25
    // against a limit of 25.
    const std::vector<ShownCase> cases = {
        {"english refusal", std::make_exception_ptr(StateError("Repair point is required.")), programFault,
         "Repair point is required.", ""},
        {"russian refusal", std::make_exception_ptr(StateError("Смена закрыта")), "Смена закрыта", "Смена закрыта", ""},
        {"server refusal",
         std::make_exception_ptr(ApiHttpError(409, R"({"detail":{"message":"Клиент уже удалён"},"token":"t-991"})")),
         "Клиент уже удалён", "API 409", "t-991"},
        {"secret in an english refusal", std::make_exception_ptr(StateError("Refused: password=hunter2")), programFault,
         "Refused: password", "hunter2"},
        // The program's other English faults read the same: a protocol or
        // data form fault, a value refused, a worker's end, a broken rule,
        // the JSON reader's error; a system fault of an unknown code.
        {"english format fault", std::make_exception_ptr(FormatError("signal poll returned too many messages")),
         programFault, "signal poll returned too many messages", ""},
        {"english argument fault", std::make_exception_ptr(ArgumentError("repairId: Expected UUID (repair-7)")),
         programFault, "repairId: Expected UUID", ""},
        {"english application fault", std::make_exception_ptr(AppError("The response body could not be stored.")),
         programFault, "The response body could not be stored.", ""},
        {"logic error", std::make_exception_ptr(std::invalid_argument("operationId: Expected UUID v4")), programFault,
         "operationId: Expected UUID v4", ""},
        {"json reader", std::make_exception_ptr(jsonReaderError()), programFault, "json.exception", ""},
        {"system fault of an unknown code",
         std::make_exception_ptr(OperatingSystemError("CryptProtectData failed", 87)), programFault,
         "CryptProtectData failed", ""},
        {"russian format fault", std::make_exception_ptr(FormatError("Фото пустое")), "Фото пустое", "Фото пустое", ""},
        {"photo too large", std::make_exception_ptr(PayloadTooLargeError(26214401, 26214400)),
         "Фото слишком большое: 25,1 МБ, можно не больше 25 МБ.", "Photo is too large: 26214401 bytes", ""},
        {"document too large", std::make_exception_ptr(GaleonDocumentTooLargeError(20971521, 20971520)),
         "Документ слишком большой. Максимальный размер документа — 20 МБ.",
         "Galeon document is too large: 20971521 bytes", ""},
        // A coded problem's Russian message reads without its code; the code
        // goes to the log.
        {"coded problem in russian",
         std::make_exception_ptr(RentalSelectionError("rental_bike_unavailable", "Велосипед уже выдан.")),
         "Велосипед уже выдан.", "rental_bike_unavailable: Велосипед уже выдан.", ""},
        {"typed coded problem in russian",
         std::make_exception_ptr(NurvV3PilotSyncException("point_day_closed", "Точка закрыта до утра.")),
         "Точка закрыта до утра.", "NurvV3PilotSyncException(point_day_closed)", ""},
        {"coded problem with a one-word code",
         std::make_exception_ptr(RentalSelectionError("taken", "Велосипед уже выдан.")), "Велосипед уже выдан.",
         "taken: Велосипед уже выдан.", ""},
        {"coded problem in english",
         std::make_exception_ptr(RentalSelectionError("rental_bike_unavailable", "Bike is taken.")), programFault,
         "rental_bike_unavailable: Bike is taken.", ""},
        {"a library's own failure", std::make_exception_ptr(std::runtime_error("нет бумаги")), "нет бумаги",
         "нет бумаги", ""},
        {"unknown exception", std::make_exception_ptr(42), personErrorText(std::make_exception_ptr(42)), "", ""},
        {"no failure", nullptr, personErrorText(std::exception_ptr()), "", ""},
    };
    for (const ShownCase& item : cases) {
        // A fresh log for each row, so that the count below belongs to one failure only.
        std::vector<std::string> log;
        const std::string shown =
            personRefusalShown(item.error, "history:more", [&log](const std::string& line) { log.push_back(line); });
        EXPECT_EQ(shown, item.shown) << item.name;
        // The thrown int and the null pointer have no text of their own and must log nothing. The
        // early continue also keeps log[0] from being read on an empty vector.
        if (item.loggedPart.empty()) {
            EXPECT_TRUE(log.empty()) << item.name;
            continue;
        }
        // ASSERT leaves the test on a wrong count, since the lines below read log[0].
        ASSERT_EQ(log.size(), 1u) << item.name;
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the given origin and a space.
        EXPECT_EQ(log[0].rfind("history:more ", 0), 0u) << log[0];
        EXPECT_NE(log[0].find(item.loggedPart), std::string::npos) << log[0];
        // An empty string is found at position 0 in any text, so a row without a secret would fail
        // if it were searched for. In the server refusal the token stands in the body beside the
        // detail: the log names "API 409" but must not carry "t-991".
        if (!item.secret.empty()) {
            EXPECT_EQ(log[0].find(item.secret), std::string::npos) << log[0];
        }
    }
    // Without a log the text is the same.
    EXPECT_EQ(personRefusalShown(StateError("Repair point is required."), "x", nullptr), programFault);
}

TEST(PersonErrorTextTest, AServersCodeWordBeforeARussianMessageIsNotShown) {
    struct CodeWordCase {
        std::string text;
        std::string shown;
    };
    // In the rows that lose their code it is lower case with an underscore, may hold a dot, and
    // stands alone or in brackets after a type name. One capital (Point_day) or a space (point
    // day_closed) keeps the whole text, so that ordinary words before a colon are not cut off.
    // Only the front is removed: a second line stays.
    const std::vector<CodeWordCase> cases = {
        // A server's coded refusal as a queued event keeps it: code, ": "
        // and message.
        {"point_day_closed: Точка закрыта до утра.", "Точка закрыта до утра."},
        {"pilot.sync_refused: Точка закрыта до утра.", "Точка закрыта до утра."},
        {"NurvV3PilotSyncException(point_day_closed): Точка закрыта до утра.", "Точка закрыта до утра."},
        {"point_day_closed: Точка закрыта до утра.\nОткройте смену завтра.",
         "Точка закрыта до утра.\nОткройте смену завтра."},
        // No code word: a plain word, a capital, a space, nothing behind.
        {"Смена: закрыта", "Смена: закрыта"},
        {"NURV: сервер недоступен", "NURV: сервер недоступен"},
        {"Point_day: Точка закрыта", "Point_day: Точка закрыта"},
        {"point day_closed: Точка закрыта", "point day_closed: Точка закрыта"},
        {"Type(Code): Точка закрыта", "Type(Code): Точка закрыта"},
    };
    for (const CodeWordCase& item : cases) {
        // The same refusal may arrive as plain text, as a JSON string or as a StateError. All
        // three roads must agree, or one refusal would read differently from place to place.
        EXPECT_EQ(personErrorText(std::string_view(item.text)), item.shown) << item.text;
        EXPECT_EQ(describeServerRejection(Json(item.text)), item.shown) << item.text;
        EXPECT_EQ(describeServerRejection(StateError(item.text)), item.shown) << item.text;
    }
}

TEST(PersonErrorTextTest, AnUnmatchedRefusalShowsNoRawAnswer) {
    // The body has a code that no rule knows and no message, so the status alone supplies the
    // sentence.
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(ApiHttpError(418, R"({"detail":{"code":"teapot"}})"))),
              httpStatusSentence(418));
    // Here the failure is only a string, yet the message is still read out of the JSON behind "API
    // 400:".
    EXPECT_EQ(describeServerRejection(Json("API 400: {\"detail\":{\"message\":\"Касса занята\"}}")), "Касса занята");
}

}  // namespace
}  // namespace nurv
