#include "core/text/diagnostic_redaction.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

TEST(DiagnosticRedactionTest, RedactSensitiveTextReplacesEachKindOfSecret) {
    const std::string forty(40, 'a');
    const std::string thirtyNine(39, 'b');
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"sync failed: BEARER abc.def,rest", "sync failed: Bearer [redacted],rest"},
        {"Authorization: bearer   xyz", "Authorization: Bearer [redacted]"},
        {"api_key : 12345 next", "api_key=[redacted] next"},
        {"Password=hunter2;x", "Password=[redacted];x"},
        {"device-key: abc", "device-key=[redacted]"},
        {"GET /x?a=1&token=zzz&b=2", "GET /x?a=1&token=[redacted]&b=2"},
        {"https://user:pa55@host.ru/path", "https://[redacted]@host.ru/path"},
        {"token t.AbcdefghijKLMNOPqrst_-12 end", "token [redacted-token] end"},
        {"t.short12", "t.short12"},
        {"jwt eyJhbGciOiJIUzI1.eyJzdWIiOiIx.sig_1 ok", "jwt [redacted-token] ok"},
        {"C:\\Users\\Ivanov\\AppData\\x.db", "C:\\Users\\[redacted]\\AppData\\x.db"},
        {"/home/ivan/.local/share/x.db", "/home/[redacted]/.local/share/x.db"},
        {"mail Ivan.Petrov@Example.COM now", "mail [redacted-email] now"},
        {"id " + forty + " end", "id [redacted-value] end"},
        {"id " + thirtyNine + " end", "id " + thirtyNine + " end"},
        {"line one\nline\ttwo\x01 three  ", "line one line two three"},
        {"Ошибка: нет связи", "Ошибка: нет связи"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactSensitiveText(c.text, 500), c.expected) << c.text;
}

TEST(DiagnosticRedactionTest, LimitsCountCharactersAndCutTheInputFirst) {
    EXPECT_EQ(truncateToLength("Привет", 3), "При");
    EXPECT_EQ(truncateToLength("abc", -1), "");
    EXPECT_EQ(truncateToLength("abc", 5), "abc");
    EXPECT_EQ(normalizeDiagnosticText("  a \r\n b  ", 64), "a b");
    EXPECT_EQ(redactSensitiveText("password=secretvalue", 12), "password=[re");
    // Cut at twice the limit before the patterns run: the secret's value is
    // no longer whole there, but what is left of it is still replaced.
    EXPECT_EQ(redactSensitiveText("xx password=abcdefghij", 8), "xx passw");
}

TEST(DiagnosticRedactionTest, RedactDiagnosticErrorDropsDumpsAndQuotedSecrets) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"  causing statement: INSERT INTO x VALUES (?)", "[SQL statement and parameters omitted]"},
        {"insert failed sql: INSERT INTO clients", "insert failed"},
        {"bad request body={\"a\":1}", "bad request"},
        {"failed args [1, 2]", "failed"},
        {"{\"password\": \"x y z\", \"n\": 1}", "{\"password\": [redacted], \"n\": 1}"},
        {"plain failure", "plain failure"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactDiagnosticError(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace nurv
