#include "core/base/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {
namespace {

TEST(JsonTest, KeepsInsertionOrderAndIntegerRealDistinction) {
    Json value = Json::parse(R"({"b":1,"a":1.0,"c":"x"})");
    std::vector<std::string> keys;
    for (auto& [key, member] : value.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(value["b"].is_number_integer());
    EXPECT_TRUE(value["a"].is_number_float());
    EXPECT_EQ(value.dump(), R"({"b":1,"a":1.0,"c":"x"})");
}

TEST(JsonTest, MemberReadersReturnNothingForOtherTypes) {
    const Json value = Json::parse(R"({"s":"t","i":5,"r":2.5,"b":true,"n":null,"big":18446744073709551615})");
    EXPECT_EQ(memberString(value, "s"), "t");
    EXPECT_EQ(memberString(value, "i"), std::nullopt);
    EXPECT_EQ(memberInteger(value, "i"), 5);
    EXPECT_EQ(memberInteger(value, "r"), std::nullopt);
    EXPECT_EQ(memberInteger(value, "big"), std::nullopt);
    EXPECT_EQ(memberBool(value, "b"), true);
    EXPECT_EQ(memberBool(value, "n"), std::nullopt);
    EXPECT_EQ(findMember(value, "missing"), nullptr);
    EXPECT_EQ(findMember(Json::array({1}), "s"), nullptr);
}

TEST(JsonTest, MemberTextGivesTheTextFormOfAnyValue) {
    const Json value = Json::parse(R"({"s":" t ","i":12,"r":12.0,"b":false,"n":null,"o":{"a":[1]}})");
    EXPECT_EQ(memberText(value, "s"), " t ");
    EXPECT_EQ(memberText(value, "i"), "12");
    EXPECT_EQ(memberText(value, "r"), "12.0");
    EXPECT_EQ(memberText(value, "b"), "false");
    EXPECT_EQ(memberText(value, "o"), R"({"a":[1]})");
    EXPECT_EQ(memberText(value, "n"), std::nullopt);
    EXPECT_EQ(memberText(value, "missing"), std::nullopt);
}

TEST(JsonTest, TryParseRefusesBrokenText) {
    EXPECT_TRUE(tryParseJson(R"({"a":[1,2]})").has_value());
    EXPECT_FALSE(tryParseJson("{broken").has_value());
    EXPECT_FALSE(tryParseJson("").has_value());
}

// The same value and the same number types as the library's own parse, or
// no value where the library rejects the text.
void expectSameAsLibrary(const std::string& text) {
    SCOPED_TRACE(text);
    const Json library = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    const std::optional<Json> ours = tryParseJson(text);
    ASSERT_EQ(ours.has_value(), !library.is_discarded());
    if (!ours) return;
    EXPECT_EQ(ours->dump(), library.dump());
    const std::function<void(const Json&, const Json&)> sameTypes = [&](const Json& a, const Json& b) {
        ASSERT_EQ(a.type(), b.type());
        if (a.is_object()) {
            ASSERT_EQ(a.size(), b.size());
            for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
                EXPECT_EQ(x.key(), y.key());
                sameTypes(*x, *y);
            }
        } else if (a.is_array()) {
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) sameTypes(a[i], b[i]);
        }
    };
    sameTypes(*ours, library);
}

TEST(JsonTest, ParsesEveryTextAsTheLibraryDoes) {
    const std::vector<std::string> texts = {
        R"({"id":"cl-1","name":"Клиентов Клиент","price":250,"total":-12,"rate":2.5,"card":true,"n":null})",
        R"(  {"a" : [ 1 , 2.0 , -0 , 0 , -0.0 , 1e2 , 1E-2 , 5e+1 ] , "b" : { } , "c" : [ ] }  )",
        "\t\r\n[true,false,null,\"x\"]\n",
        R"("just text")",
        "12",
        "-7",
        "0",
        "3.25",
        "true",
        "null",
        R"({"big":18446744073709551615,"over":18446744073709551616,"low":-9223372036854775808,"under":-9223372036854775809})",
        R"({"huge":1e400,"tiny":1e-400,"exact":0.1,"many":123456789012345678901234567890.5})",
        R"({"a":1,"a":2})",
        // Objects inside objects, siblings at one depth, and a nested object
        // given up on halfway before a text read afterwards.
        R"({"a":{"x":1,"y":{"z":[{"k":1},{"k":2,"j":{}}]},"w":2},"b":{"x":3},"c":4})",
        R"({"o":{"p":1,"q":{"r":1,"r":2}},"s":1})",
        R"({"o":{"p":1,"q":{"r":1,"t":2}},"s":1})",
        R"({"esc":"line\nnext","quote":"\"","u":"\u0416\ud83d\ude00"})",
        // Every escape, in keys too, at the start, the middle and the end of
        // a text, and the escapes the library refuses.
        R"({"all":"\"\\\/\b\f\n\r\t","k\u00e9y":1,"\tlead":"\u0041bc","trail":"abc\u00E9"})",
        R"({"ru":"\u041a\u043b\u0438\u0435\u043d\u0442 \"Ромашка\"","pair":"x\uD83D\uDE00y","zero":"a\u0000b"})",
        R"({"a":1,"\u0061":2})",
        R"({"path":"C:\\Users\\ivan","url":"https:\/\/example.org\/a"})",
        R"({"lone":"\ud83d"})",
        R"({"lone":"\ud83dx"})",
        R"({"lone":"\ud83d\u0041"})",
        R"({"low":"\ude00"})",
        R"({"bad":"\x41"})",
        R"({"bad":"\u12G4"})",
        R"({"cut":"\u12"})",
        R"({"cut":"abc\)",
        "{\"ctl\":\"\\n\x01\"}",
        "{\"utf\":\"\\n\xD0\x96\xC0\xAF\"}",
        "\xEF\xBB\xBF{\"bom\":1}",
        "{\"bad\":\"\xC0\xAF\"}",
        "{\"bad\":\"\xED\xA0\x80\"}",
        "{\"bad\":\"\xF4\x90\x80\x80\"}",
        "{\"ok\":\"\xF0\x9F\x98\x80\xE2\x82\xAC\xC2\xA9\"}",
        "{\"cut\":\"\xD0\"}",
        "{\"ctl\":\"a\x01\"}",
        "{\"nul\":\"a\0b\"}",
        "",
        " ",
        "{",
        "}",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\"1}",
        "{a:1}",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "+1",
        "-a",
        "tru",
        "nul",
        "[1 2]",
        "{} {}",
        "[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]",
        "\"open",
        "NaN",
        "Infinity",
        "[-1e-7,1.7976931348623157e308,4.9e-324,2.2250738585072014e-308]",
    };
    for (const std::string& text : texts) expectSameAsLibrary(text);
    expectSameAsLibrary(std::string(300, '[') + std::string(300, ']'));
    expectSameAsLibrary(std::string("{\"nul\":\"a") + '\0' + "b\"}");
}

const std::string kRealisticPayload =
    R"({"id":"rn-17","client_id":"cl-3","status":"active","deposit":3000,"total_amount":812.5,)"
    R"("items":[{"bike_id":"b1","price":-250,"note":"Велосипед \"Stels\"\n\u0416"}],"flag":false,"gone":null,"e":1e3})";

// Every single-byte change of the payload to a byte from a set that the
// grammar cares about, and every cut of it.
void forEachChangeOf(const std::string& payload, const std::function<void(const std::string&)>& check) {
    const std::string alphabet = std::string("{}[]:,\"\\ -+.e0t\x01\xD0\xE0\xED\xF4\x80") + '\0';
    for (std::size_t i = 0; i < payload.size(); ++i) {
        for (const char c : alphabet) {
            std::string text = payload;
            text[i] = c;
            check(text);
        }
        check(payload.substr(0, i));
    }
}

TEST(JsonTest, ParsesMutatedPayloadsAsTheLibraryDoes) {
    // Every change of a realistic payload keeps both parsers in agreement.
    forEachChangeOf(kRealisticPayload, expectSameAsLibrary);
}

// The listed members of an object's text as tryParseJson gives them: the
// same values and number types, nothing for a member the text lacks; false
// only where the text is no object (or one the plain reader leaves to the
// library). The places are reused from text to text, as a rebuild reuses them.
TEST(JsonTest, ListedMembersReadAsTheWholeTextParses) {
    const std::vector<std::string_view> keys = {"id", "status", "deposit", "total_amount", "items", "flag", "gone",
                                                "e",  "note",   "a",       "kéy"};
    std::vector<Json> values(keys.size());
    std::vector<char> present(keys.size());
    int read = 0;
    const auto expectAsParsed = [&](const std::string& text) {
        SCOPED_TRACE(text);
        const bool listed = readJsonObjectMembers(text, keys, values, present);
        const std::optional<Json> whole = tryParseJson(text);
        if (!listed) {
            // Given up on: the text is no object, or one with a repeated key
            // (which the library alone reads).
            EXPECT_TRUE(!whole || !whole->is_object() || text.find("\"a\":1,\"a\"") != std::string::npos ||
                        text.find("\"\\u0061\"") != std::string::npos)
                << "refused";
            return;
        }
        ++read;
        ASSERT_TRUE(whole.has_value());
        ASSERT_TRUE(whole->is_object());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Json* member = findMember(*whole, keys[i]);
            ASSERT_EQ(present[i] != 0, member != nullptr) << keys[i];
            if (member == nullptr) continue;
            EXPECT_EQ(values[i].dump(), member->dump()) << keys[i];
            EXPECT_EQ(values[i].type(), member->type()) << keys[i];
        }
    };
    const std::string& payload = kRealisticPayload;
    for (const std::string& text :
         {payload, std::string(R"({"status":"closed with a long text beyond the short room","id":12})"),
          std::string(R"({"status":"x"})"), std::string(R"({"id":"a\nb","k\u00e9y":[1,{"a":2}],"a":{"a":1}})"),
          std::string(R"({})"), std::string(R"( { "id" : -0.0 , "e" : "" } )"), std::string(R"([{"id":1}])"),
          std::string(R"({"a":1,"a":2})"), std::string(R"({"a":1,"\u0061":2})"), std::string(R"({"id":1} x)"),
          std::string(R"("id")")}) {
        expectAsParsed(text);
    }
    forEachChangeOf(payload, expectAsParsed);
    EXPECT_GT(read, 100);
}

}  // namespace
}  // namespace nurv
