// Passport change notices: the notice read from the server's object, the
// texts a notice shows, and the two calls with the device's credentials.

#include "clients/notices/passport_change_notice.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// Walks the notice from JSON to display text. A numeric id 17 becomes "17", names and passport
// texts are trimmed, and 07:04 UTC is shown as 10:04. A missing actor reads as "Администратор", an
// unknown action reads like "changed", and a time that is absent or cannot be parsed drops the " ·
// " part of the line. For "cleared" the new line ignores new_text.
TEST(PassportChangeNoticeParse, FieldsAndTexts) {
    const struct {
        const char* what;
        Json object;
        std::string id, client, action, after;
    } cases[] = {
        {"changed",
         Json{{"id", 17},
              {"client_name", " Петров Иван "},
              {"actor_name", "Мария"},
              {"action", "changed"},
              {"previous_text", " 4510 123456 "},
              {"new_text", " 4511 654321 "},
              {"occurred_at", "2026-03-05T07:04:00Z"}},
         "17", "Петров Иван", "Мария изменил паспорт · 05.03.2026 10:04", "Стало: 4511 654321"},
        {"empty actor, no time", Json{{"id", "a b"}, {"action", "whatever"}, {"new_text", nullptr}}, "a b", "",
         "Администратор изменил паспорт", "Стало: "},
        {"cleared whatever new_text says", Json{{"action", "cleared"}, {"new_text", "4511"}, {"occurred_at", "вчера"}},
         "", "", "Администратор стёр паспорт", "Стало: паспорт стёрт"},
    };
    for (const auto& c : cases) {
        const PassportChangeNotice notice = parsePassportChangeNotice(c.object);
        EXPECT_EQ(notice.id, c.id) << c.what;
        EXPECT_EQ(notice.clientName, c.client) << c.what;
        EXPECT_EQ(passportNoticeActionLine(notice), c.action) << c.what;
        EXPECT_EQ(passportNoticeNewLine(notice), c.after) << c.what;
    }
    EXPECT_EQ(parsePassportChangeNotice(cases[0].object).previousText, "4510 123456");
    // A JSON null is read as no value, not as the text "null"; the new line then ends right after
    // "Стало: ".
    EXPECT_FALSE(parsePassportChangeNotice(cases[1].object).newText);
    EXPECT_EQ(passportNoticesTitle(3), "Изменения паспортов · 3");
    // Zero leaves out the separator and the number.
    EXPECT_EQ(passportNoticesTitle(0), "Изменения паспортов");
}

// The order of the fields matters: the server is built on the clock, and the client needs both the
// clock and the server's address.
class PassportNoticeCallsTest : public ::testing::Test {
protected:
    testing::FakeClock clock;
    FakeHttpServer server{&clock};
    ApiClient api{testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock};
};

TEST_F(PassportNoticeCallsTest, TheListTakesItsObjectsWithTheDeviceHeaders) {
    // The bare 5 stands between two objects to show that an entry of another type is skipped
    // without failing the list, so n-2 moves up to index 1.
    server.route("GET", "/api/client-passport-changes",
                 FakeResponse::json(
                     200, Json{{"items", Json::array({Json{{"id", "n-1"}}, 5, Json{{"id", "n-2"}}})}, {"unread", 2}}));
    const std::vector<Json> items = testing::runTask(fetchPassportChangeNotices(api, " dev-1 ", " key-1 "));
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[1].at("id"), "n-2");
    const auto& request = server.requests().back();
    // The route was registered without a query; the call itself adds unread=true.
    EXPECT_EQ(request.target, "/api/client-passport-changes?unread=true");
    EXPECT_EQ(request.header("x-device-id"), "dev-1");
    EXPECT_EQ(request.header("x-device-key"), "key-1");
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_FALSE(request.hasHeader("authorization"));

    server.route("GET", "/api/client-passport-changes", FakeResponse::json(200, Json{{"items", "none"}}));
    // A try block rather than EXPECT_THROW, because the message is checked too. Another exception
    // type would not be caught here and would still fail the test.
    try {
        testing::runTask(fetchPassportChangeNotices(api, "dev-1", "key-1"));
        FAIL() << "a missing list passed";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "API не вернул уведомления о паспортах");
    }
}

TEST_F(PassportNoticeCallsTest, TheReadMarkEncodesTheId) {
    // The fallback answers without a registered path, so the target can be read exactly as the
    // client sent it.
    server.setFallback([](const testing::RecordedRequest&) { return FakeResponse::json(200, Json::object()); });
    testing::runTask(markPassportChangeNoticeRead(api, "a/b c", "dev-1", "key-1"));
    const auto& request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    // Without the encoding, the slash in "a/b c" would split the id into two path segments and
    // address something else.
    EXPECT_EQ(request.target, "/api/client-passport-changes/a%2Fb%20c/read");
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(request.header("x-device-key"), "key-1");

    server.setFallback([](const testing::RecordedRequest&) { return FakeResponse::json(404, Json{{"detail", "x"}}); });
    // A 404 is an error for the read mark, whatever JSON comes with it.
    EXPECT_THROW(testing::runTask(markPassportChangeNoticeRead(api, "n-1", "dev-1", "key-1")), ApiHttpError);
}

}  // namespace
}  // namespace nurv
