// Secret redaction and the classification of failures and answers.

#include "core/errors/errors_http.h"
#include "core/net/api_error_mapping.h"
#include "core/net/http_types.h"
#include "core/text/json_escapes.h"
#include "core/text/redaction.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/secret_spellings.h"

namespace nurv {
namespace {

TEST(RedactionTest, ValuesAfterSecretWordsAreReplaced) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {R"({"username":"anna","password":"hunter\"2"})", R"({"username":"anna","password":"<redacted>"})"},
        {R"({"refresh_token": "r-123", "code": "token_expired"})",
         R"({"refresh_token": "<redacted>", "code": "token_expired"})"},
        {"Authorization: Bearer abc.def", "Authorization: Bearer <redacted>"},
        {"authorization=Basic dXNlcjpw", "authorization=Basic <redacted>"},
        {"X-API-Key: k-77 rejected", "X-API-Key: <redacted> rejected"},
        {"device_key=dk1&device_id=7", "device_key=<redacted>&device_id=7"},
        {"accessToken='t1', new_password: p2", "accessToken='<redacted>', new_password: <redacted>"},
        {"bad bearer zzz here", "bad bearer <redacted> here"},
        {"Неверный пароль; token expired", "Неверный пароль; token expired"},
        {"api key = Q1", "api key = <redacted>"},
        // A secret word as the value of another is that word's pair: its value is replaced.
        {"api_key: token: t1 rest", "api_key: token: <redacted> rest"},
        {R"("api_key": password=p2)", R"("api_key": password=<redacted>)"},
        {"api_key: token:", "api_key: <redacted>"},
        {"Authorization: Bearer token: t3 rest", "Authorization: Bearer <redacted> <redacted> rest"},
    };
    for (const Case& c : cases) EXPECT_EQ(redactSecretText(c.input), c.expected) << c.input;
}

// Error bodies can be long: a long value, credential or run of letters is
// redacted (or left alone) like a short one, without exhausting the stack.
TEST(RedactionTest, LongTextsAreRedactedLikeShortOnes) {
    const std::string longRun(100000, 'a');
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {R"({"password": ")" + longRun + R"("})", R"({"password": "<redacted>"})"},
        {"password=" + longRun + " next", "password=<redacted> next"},
        {"token: '" + longRun + "'", "token: '<redacted>'"},
        {"Authorization: Bearer " + longRun, "Authorization: Bearer <redacted>"},
        {"see bearer " + longRun + ";", "see bearer <redacted>;"},
        {longRun, longRun},
        {longRun + "_password=p", longRun + "_password=<redacted>"},
        {"x" + longRun + "token=t", "x" + longRun + "token=<redacted>"},
    };
    for (const Case& c : cases) EXPECT_EQ(redactSecretText(c.input), c.expected) << c.input.substr(0, 40);
}

// A quoted value that never closes is no value (a single quote closes at the
// next one); a later quoted value still is.
TEST(RedactionTest, UnclosedQuotedValuesStayAndLaterValuesAreRedacted) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"password=\"a\\\n\" api_key=\"k\"", "password=\"a\\\n\" api_key=\"<redacted>\""},
        {"password=\"open", "password=\"open"},
        {"passwd='open token='t'", "passwd='<redacted>'t'"},
        {"token=\"x\\\"y\" passwd=\"q", "token=\"<redacted>\" passwd=\"q"},
        {"1-password=s x-password-password=t", "1-password=<redacted> x-password-password=<redacted>"},
        // A bare value's closing backslashes stay: they escape the quote
        // after it, so the open quote before it stays open.
        {"password=\"q token=b\\\" x", "password=\"q token=<redacted>\\\" x"},
        {"password=\"q bearer b\\\\\\\" x", "password=\"q bearer <redacted>\\\\\\\" x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactSecretText(c.input), c.expected) << c.input;
        EXPECT_EQ(redactSecretText(c.expected), c.expected) << "a second redaction changes nothing: " << c.expected;
    }
    // Each quote closes the value the one before it opened.
    std::string repeated;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        repeated += "password=\"password=\"";
        expected += "password=\"<redacted>\"";
    }
    EXPECT_EQ(redactSecretText(repeated), expected);
    EXPECT_EQ(redactSecretText(repeated + "password=\"open"), expected + "password=\"open");
}

TEST(RedactionTest, KnownValuesAreReplacedEverywhere) {
    EXPECT_EQ(redactSecretValues("a tok b tok", {"tok", ""}), "a <redacted> b <redacted>");
    const HttpHeaders extra{{"X-NURV-Offline-Grant-Secret", "s3"}, {"X-Other", "o1"}};
    EXPECT_EQ(redactSecretsInErrorBody("t1 dk s3 o1", " t1 ", extra, "dk "), "<redacted> <redacted> <redacted> o1");
    const HttpHeaders upper{{"X-SECRET-Value", "zz"}};
    EXPECT_EQ(redactSecretsInErrorBody("zz", "", upper, ""), "<redacted>");
}

TEST(RedactionTest, KnownValuesAreReplacedInEveryJsonSpelling) {
    struct Case {
        std::string secret;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Zq\"pw1\\Kv", R"({"input":"Zq\"pw1\\Kv"})", R"({"input":"<redacted>"})"},
        {"Zq\"pw1\\Kv", R"({"input":"Zq\u0022pw1\u005CKv"})", R"({"input":"<redacted>"})"},
        {"a/b", R"({"input":"a\/b","other":"a/b"})", R"({"input":"<redacted>","other":"<redacted>"})"},
        {"Пw", R"(["\u041fw","\u041Fw","Пw","\u041f\u0077"])",
         R"(["<redacted>","<redacted>","<redacted>","<redacted>"])"},
        {"k🚲", R"({"v":"k\ud83d\udeb2","w":"k\uD83D\uDEB2"})", R"({"v":"<redacted>","w":"<redacted>"})"},
        {"t\tn", R"({"v":"t\tn","w":"t\u0009n"})", R"({"v":"<redacted>","w":"<redacted>"})"},
        // A body quoted once more inside a string: each escape escaped again.
        {"q\"\\", R"({"detail":"{\"input\":\"q\\\"\\\\\"}"})", R"({"detail":"{\"input\":\"<redacted>\"}"})"},
        {"Пw", R"({"detail":"{\"input\":\"\\u041fw\"}"})", R"({"detail":"{\"input\":\"<redacted>\"}"})"},
        // Near misses stay: another character, a broken escape, a lone surrogate.
        {"Пw", R"(["\u041ew","\u041w","Пx"])", R"(["\u041ew","\u041w","Пx"])"},
        {"k🚲", R"(["k\ud83d","k\udeb2"])", R"(["k\ud83d","k\udeb2"])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactSecretValues(c.text, {c.secret}), c.expected) << c.text;
    }
    // A backslash is spelled raw or escaped; the longest spelling is taken.
    EXPECT_EQ(redactSecretValues(R"(x\\\\y a\b a\\b)", {"\\\\"}), "x<redacted>y a\\b a<redacted>b");
    // Malformed bytes of a secret match only themselves.
    EXPECT_EQ(redactSecretValues("a\xff"
                                 "b a\\u00ffb",
                                 {"a\xff"
                                  "b"}),
              "<redacted> a\\u00ffb");
    EXPECT_EQ(redactSecretsInErrorBody(R"({"detail":[{"input":"Zq\"pw1\\Kv"}]})", "", {}, "",
                                       Json{{"password", "Zq\"pw1\\Kv"}}),
              R"({"detail":[{"input":"<redacted>"}]})");
}

TEST(RedactionTest, KnownValuesAreReplacedUrlEncodedAndInBase64) {
    struct Case {
        std::string secret;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"p w+/П", "login=anna&password=p+w%2B%2F%D0%9F&x=1", "login=anna&password=<redacted>&x=1"},
        {"p w+/П", "password=p%20w%2b%2f%d0%9f", "password=<redacted>"},
        // URL encoding inside a JSON string, and a raw byte beside encoded ones.
        {"a\"b c", R"({"input":"a%22b+c","v":"a\"b%20c"})", R"({"input":"<redacted>","v":"<redacted>"})"},
        {"Secret-99", "U2VjcmV0LTk5", "<redacted>"},
        {"Secret-9", "token U2VjcmV0LTk= and U2VjcmV0LTk", "token <redacted> and <redacted>"},
        {"Пароль?>", "0J_QsNGA0L7Qu9GMPz4", "<redacted>"},
        // Inside a longer encoded text at each of the three byte offsets
        // ("user:Secret-99", "xuser:Secret-99", "xxuser:Secret-99"); a last
        // character that also carries the following bytes' bits stays.
        {"Secret-99", "dXNlcjpTZWNyZXQtOTk=", "dXNlcjp<redacted>k="},
        {"Secret-99", "eHVzZXI6U2VjcmV0LTk5", "eHVzZXI6<redacted>"},
        {"Secret-99", "eHh1c2VyOlNlY3JldC05OQ==", "eHh1c2VyOl<redacted>Q=="},
        // Near misses stay: another byte, a broken escape.
        {"p w", "p%21w p%2 w", "p%21w p%2 w"},
        // Hexadecimal bytes in either letter case, also escaped (a TURN
        // credential echoed by a signalling error); short secrets stay.
        {"Tu/rn+K9", "cred 54752f726e2b4b39, 54752F726E2B4B39", "cred <redacted>, <redacted>"},
        {"Tu/rn+K9", R"({"credential":"\u0054u\/rn+\u004B9","c":"54752f726e2b4b39"})",
         R"({"credential":"<redacted>","c":"<redacted>"})"},
        {"abc", "616263", "616263"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactSecretValues(c.text, {c.secret}), c.expected) << c.text;
    }
}

// Every spelling of a secret at two levels of nesting (and a third, a body
// quoted inside a string inside a string) is redacted where it stands,
// and the text around it stays.
TEST(RedactionTest, KnownValuesAreReplacedAtEveryLevelOfNesting) {
    using testing::jsonInside;
    using testing::spellingsAtTwoLevels;
    const std::vector<std::string> secrets = {"turn-pass/+9", "Zq\"pw1\\Kv", "Ключ/é🚲", "a b+c%20/\\u0041"};
    for (const std::string& secret : secrets) {
        for (const std::string& spelling : spellingsAtTwoLevels(secret)) {
            for (const std::string& echoed : {spelling, jsonInside(jsonInside(spelling, false), false)}) {
                const std::string text = "before " + echoed + " after";
                EXPECT_EQ(redactSecretValues(text, {secret}), "before <redacted> after")
                    << secret << " spelled " << echoed;
            }
        }
    }
    // A near miss at the second level stays: another character escaped twice.
    EXPECT_EQ(redactSecretValues(R"(a\u002Fb a\\/c)", {"a/b"}), R"(<redacted> a\\/c)");
    EXPECT_EQ(redactSecretValues(R"(a\u002Eb)", {"a/b"}), R"(a\u002Eb)");
}

// The encodings a server or a proxy may put an echoed secret through,
// composed two deep (each on the text or bytes the one before it gave):
// every composition, and each alone, is redacted where it stands.
TEST(RedactionTest, ComposedEncodingsAreReplacedTwoDeep) {
    using testing::allUnicodeEscapes;
    using testing::base64Of;
    using Encoding = std::function<std::string(const std::string&)>;
    const auto hex = [](bool upper) {
        return [upper](const std::string& bytes) {
            const QByteArray digits = QByteArray::fromStdString(bytes).toHex();
            return (upper ? digits.toUpper() : digits).toStdString();
        };
    };
    const auto utf16 = [](bool little) {
        return [little](const std::string& text) {
            std::string bytes;
            for (const QChar unit : QString::fromStdString(text)) {
                const char low = static_cast<char>(unit.unicode() & 0xFF);
                const char high = static_cast<char>(unit.unicode() >> 8);
                bytes += little ? std::string{low, high} : std::string{high, low};
            }
            return bytes;
        };
    };
    const std::vector<std::pair<std::string, Encoding>> spellings = {
        {"base64", [&](const std::string& b) { return base64Of(b); }},
        {"base64url",
         [&](const std::string& b) {
             return base64Of(b, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
         }},
        {"hex", hex(false)},
        {"HEX", hex(true)},
        {"\\u", [&](const std::string& t) { return allUnicodeEscapes(t); }},
    };
    std::vector<std::pair<std::string, Encoding>> inner = spellings;
    inner.emplace_back("utf16le", utf16(true));
    inner.emplace_back("utf16be", utf16(false));
    for (const std::string secret : {"turn-pass/+9", "Ключ/é-42"}) {
        for (const auto& [innerName, first] : inner) {
            for (const auto& [outerName, second] : spellings) {
                if (outerName == "\\u" && innerName.rfind("utf16", 0) == 0) continue;  // bytes, no text
                for (const std::string& spelled : {second(secret), second(first(secret))}) {
                    EXPECT_EQ(redactSecretValues("before " + spelled + " after", {secret}), "before <redacted> after")
                        << secret << ": " << outerName << " of " << innerName << ": " << spelled;
                }
            }
        }
    }
    // Another value's compositions stay.
    const std::string other = base64Of(base64Of("Turn-pass/+9"));
    EXPECT_EQ(redactSecretValues(other, {"turn-pass/+9"}), other);
}

// A secret cut short shows its beginning: six characters or more of it are
// redacted in every spelling; fewer, or a secret's middle, stay.
TEST(RedactionTest, ASecretsPrefixIsReplaced) {
    const std::string secret = "sk_live_Zq9Xw2Lm7Pq4";
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Ключ не подходит: sk_live_Zq9X…", "Ключ не подходит: <redacted>…"},
        {R"({"detail":"{\"plain\":\"sk_live_Zq9X...\"}"})", R"({"detail":"{\"plain\":\"<redacted>...\"}"})"},
        {R"(key \u0073k_liv cut)", R"(key <redacted> cut)"},
        {"key sk_li cut", "key sk_li cut"},
        {"key live_Zq9Xw2 cut", "key live_Zq9Xw2 cut"},
    };
    for (const Case& c : cases) EXPECT_EQ(redactSecretValues(c.text, {secret}), c.expected) << c.text;
}

// A server's message that quotes a JSON text reads without its escapes, at
// every level; a lone backslash and a broken escape stay.
TEST(RedactionTest, AServersMessageReadsWithoutItsJsonEscapes) {
    EXPECT_EQ(withoutJsonEscapes(R"(Ключ не подходит: "{\"plain\":\"a\\\"b\"}")"),
              R"(Ключ не подходит: "{"plain":"a"b"}")");
    EXPECT_EQ(withoutJsonEscapes(R"(\u041a\u043b\u044e\u0447 \/ a\tb\n)"), "Ключ / a b ");
    EXPECT_EQ(withoutJsonEscapes(R"(C:\ \q \u12 end)"), R"(C:\ \q \u12 end)");
}

TEST(ApiErrorMappingTest, FailuresAreSortedByKind) {
    struct Case {
        std::exception_ptr error;
        bool transient;
        bool offline;
    };
    auto e = [](auto error) { return std::make_exception_ptr(error); };
    const std::vector<Case> cases{
        {e(ApiOfflineError()), true, true},
        {e(HttpTimeoutError("HTTP request timed out", std::chrono::seconds(1))), true, false},
        {e(HttpSocketError("Connection refused: x")), true, true},
        {e(HttpSocketError("Connection closed by the server: x")), true, false},
        {e(HttpSocketError("Connection reset by peer")), true, false},
        {e(HttpSocketError("Failed host lookup: x")), true, true},
        {e(HttpTlsError("TLS handshake failed: certificate")), false, false},
        {e(HttpClientError("Protocol failure: response lost")), true, false},
        {e(HttpClientError("Proxy: connection refused")), true, true},
        {e(HttpClientError("Invalid TLS record")), false, false},
        {e(HttpClientError("something odd")), false, false},
        {e(ApiHttpError(503, "")), true, false},
        {e(ApiHttpError(500, "")), false, false},
        {e(ClientUpdateRequiredError("")), false, false},
        {e(FormatError("Bounded API response is too large.")), false, false},
        {e(StateError("x")), false, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(isTransientNetworkError(cases[i].error), cases[i].transient) << i;
        EXPECT_EQ(isOfflineClassError(cases[i].error), cases[i].offline) << i;
    }
}

TEST(ApiErrorMappingTest, AnswersDecodeOrBecomeTypedErrors) {
    EXPECT_EQ(decodeApiJsonObject("  \n"), Json::object());
    EXPECT_EQ(decodeApiJsonObject(R"([1,2])"), (Json{{"value", {1, 2}}}));
    EXPECT_EQ(decodeApiJsonObject(R"({"a":1})"), (Json{{"a", 1}}));
    EXPECT_THROW(decodeApiJsonObject("{nope"), FormatError);
    EXPECT_THROW(decodeApiJsonObject(R"({"total":1e400})"), FormatError);
    EXPECT_THROW(decodeApiResponseOrThrow(RawHttpResponse{200, {}, "[-2e308]"}), FormatError);

    RawHttpResponse update{426, {}, "too old"};
    try {
        decodeApiResponseOrThrow(update);
        FAIL();
    } catch (const ClientUpdateRequiredError& error) {
        EXPECT_STREQ(error.what(), "API 426: too old");
    }
    RawHttpResponse failed{401, {}, R"({"detail":"bad","password":"p1"})"};
    try {
        std::rethrow_exception(apiErrorFromResponse(failed));
    } catch (const ClientUpdateRequiredError&) {
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.body(), R"({"detail":"bad","password":"<redacted>"})");
    }
    RawHttpResponse broken{200, {}, std::string("\xff\xfe", 2)};
    EXPECT_THROW(decodeApiResponseOrThrow(broken), FormatError);
}

TEST(CredentialTransportTest, OnlyHttpsOrLoopbackMayCarryCredentials) {
    struct Case {
        const char* url;
        bool safe;
    };
    const std::vector<Case> cases{
        {"https://api.example.com/x", true}, {"http://127.0.0.1:8080/x", true}, {"http://127.4.5.6/x", true},
        {"http://localhost/x", true},        {"http://[::1]:9/x", true},        {"http://api.example.com/x", false},
        {"http://10.0.0.1/x", false},        {"ftp://127.0.0.1/x", false},      {"http://128.0.0.1/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isCredentialSafeAddress(QUrl(c.url)), c.safe) << c.url;

    EXPECT_TRUE(jsonBodyCarriesCredentials(Json{{"username", "a"}, {"password", "b"}}));
    EXPECT_TRUE(jsonBodyCarriesCredentials(Json{{"refresh_token", "r"}}));
    EXPECT_FALSE(jsonBodyCarriesCredentials(Json{{"tables", {"clients"}}}));
    EXPECT_TRUE(carriesCredentialHeaders({{"x-device-key", "k"}}));
    EXPECT_FALSE(carriesCredentialHeaders({{"X-Device-Id", "d"}}));
}

}  // namespace
}  // namespace nurv
