/*
 * Exercises the canonical JSON writer under three rule sets: key order, escapes, number forms, and
 * the error type and wording of refusals. Most tests build a value in an unsorted order and
 * compare the written text byte for byte with a literal. Refusals go through expectError, which
 * compares the full message, or through outcome, which turns a text or an error into one
 * comparable string. The largest test runs every sample down two routes, the direct writer and a
 * sorted copy that is then written, and demands the same result from both. The last test covers
 * reading stored text back.
 */
#include "core/json/canonical_json.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace nurv {
namespace {

// Passes only if fn throws something the handler for Error takes and its message matches exactly.
// The handler also takes classes derived from Error, so the exact type is not proved here; tests
// that care about it use their own handlers. An exception of an unrelated type leaves this
// function and fails the running test.
template <typename Error, typename Fn>
void expectError(Fn&& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "expected an error: " << message;
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Binary is a value kind that can be built in memory but has no JSON text form, which makes it the
// sample for "unsupported value" refusals.
Json binaryValue() { return Json::binary({1, 2, 3}); }

// The loops over rule sets read this array, so a rule set that is not listed here goes unchecked
// by them.
constexpr CanonicalJsonRules kAllRules[] = {CanonicalJsonRules::sortedKeys, CanonicalJsonRules::contract,
                                            CanonicalJsonRules::signedDocument};

TEST(CanonicalJsonTest, SortsKeysByUtf16CodeUnitsAtEveryLevel) {
    // U+1F600 is a surrogate pair (D83D DE00) and so sorts before U+FB01 in
    // UTF-16, though it comes after it in code point (and UTF-8 byte) order.
    const std::string ligature = "\uFB01";
    const std::string emoji = "\U0001F600";
    Json value = Json::object();
    // The ligature goes in before the emoji, the reverse of the expected order, so a writer that
    // merely kept insertion order would fail.
    value[ligature] = 1;
    value[emoji] = 2;
    // In code unit order B (0x42) and Z (0x5A) come before the underscore (0x5F), and z (0x7A)
    // comes last. An order that ignored case would give another result.
    value["a"] = Json::object({{"z", 1}, {"_", 2}, {"Z", 3}, {"B", 4}});
    // Array elements must keep their places: 3, 1, 2 stays as it is, while the object inside the
    // array still has its keys sorted.
    value["list"] = Json::array({Json::object({{"y", 1}, {"x", 2}}), 3, 1, 2});
    const std::string expected =
        R"({"a":{"B":4,"Z":3,"_":2,"z":1},"list":[{"x":2,"y":1},3,1,2],")" + emoji + R"(":2,")" + ligature + R"(":1})";
    for (CanonicalJsonRules rules : kAllRules) EXPECT_EQ(canonicalJsonText(value, rules), expected);
    EXPECT_EQ(encodeCanonicalJson(Json::parse(R"({"b":1,"a":[3,1,2]})")), R"({"a":[3,1,2],"b":1})");
}

TEST(CanonicalJsonTest, InsertionOrderDoesNotChangeTheText) {
    const Json first = Json::parse(R"({"b":{"d":[1,{"f":1,"e":2}],"c":null},"a":true})");
    const Json second = Json::parse(R"({"a":true,"b":{"c":null,"d":[1,{"e":2,"f":1}]}})");
    // Shows that the two values really differ in member order. Without this check the equalities
    // below could hold for a sorter that does nothing.
    EXPECT_NE(first.dump(), second.dump());
    EXPECT_EQ(encodeCanonicalJson(first), encodeCanonicalJson(second));
    EXPECT_EQ(sortJsonKeysDeep(first).dump(), sortJsonKeysDeep(second).dump());
    EXPECT_EQ(sortJsonKeysDeep(Json::parse(R"({"b":1,"a":2,"A":3})")).dump(), R"({"A":3,"a":2,"b":1})");
}

TEST(CanonicalJsonTest, EscapesOnlyWhatTheTextFormEscapes) {
    // Pairs a raw string with its quoted JSON form; the same expected text serves for the string
    // as a value and as a key.
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00", 1), R"("\u0000")"},
        {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
        {"a/b\x7f", "\"a/b\x7f\""},
        {"é ё \U0001F600", "\"é ё \U0001F600\""},
        {"\xED\xA0\x80", R"("\ud800")"},                 // lone high surrogate
        {"x\xED\xBF\xBFy", R"("x\udfffy")"},             // lone low surrogate
        {"\xED\xA0\xBD\xED\xB8\x80", "\"\U0001F600\""},  // a pair written in halves is one character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canonicalJsonText(Json(c.input), CanonicalJsonRules::sortedKeys), c.expected) << c.expected;
        // Keys must take the same escapes as values; the member value 0 is there only to complete
        // the object.
        EXPECT_EQ(encodeCanonicalJson(Json::object({{c.input, 0}})), "{" + c.expected + ":0}");
    }
    // Neither input is readable UTF-8: 0xFF can start no sequence, and 0xD0 needs a second byte
    // that never comes. Such text is refused, unlike the three-byte surrogates above, which are
    // accepted and escaped.
    EXPECT_THROW(writeCompactJson(Json("bad \xff byte")), FormatError);
    EXPECT_THROW(writeCompactJson(Json("cut \xD0")), FormatError);
}

TEST(CanonicalJsonTest, WritesNumbersInShortestForm) {
    struct Case {
        Json value;
        std::string expected;
    };
    // A real with no fraction gains ".0", so 1.0 stays apart from the integer 1. The table also
    // brackets the switch to exponents: 1e20 is written out in full and 1e21 is not, while
    // 0.000001 stays plain and 1.5e-7 does not. The two 64-bit limits show that integers do not
    // pass through a double, which could not hold 18446744073709551615 exactly.
    const Case cases[] = {
        {Json(1), "1"},
        {Json(-42), "-42"},
        {Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Json(1.0), "1.0"},
        {Json(0.0), "0.0"},
        {Json(-0.0), "-0.0"},
        {Json(0.1), "0.1"},
        {Json(-2.5), "-2.5"},
        {Json(123.456), "123.456"},
        {Json(1e20), "100000000000000000000.0"},
        {Json(1e21), "1e+21"},
        {Json(1.5e300), "1.5e+300"},
        {Json(0.000001), "0.000001"},
        {Json(1.5e-7), "1.5e-7"},
        {Json(5e-324), "5e-324"},
        {Json(1.7976931348623157e308), "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        const std::string text = writeCompactJson(c.value);
        EXPECT_EQ(text, c.expected);
        // The text reads back to the same value and kind.
        const Json back = Json::parse(text);
        // Kind matters as well as value: had 1.0 been written as "1", it would read back as an
        // integer.
        EXPECT_EQ(back.is_number_float(), c.value.is_number_float()) << text;
        // The comparison treats -0.0 and 0.0 as equal, so the sign of zero is proved by the text
        // check above, not by this one.
        if (c.value.is_number_float()) {
            EXPECT_EQ(back.get<double>(), c.value.get<double>()) << text;
        }
    }
    EXPECT_NE(writeCompactJson(Json(1.0)), writeCompactJson(Json(1)));
}

TEST(CanonicalJsonTest, WriterRefusesNonFiniteNumbers) {
    // The signedDocument rules are left out because they refuse the same numbers with a different
    // message, checked in the next test.
    for (double number : {std::nan(""), kInfinity, -kInfinity}) {
        for (CanonicalJsonRules rules : {CanonicalJsonRules::sortedKeys, CanonicalJsonRules::contract}) {
            expectError<FormatError>([&] { canonicalJsonText(Json::array({number}), rules); },
                                     "JSON cannot encode a non-finite number.");
        }
    }
}

TEST(CanonicalJsonTest, SignedDocumentRulesRefuseNegativeZeroAndNonFinite) {
    for (double number : {-0.0, std::nan(""), kInfinity, -kInfinity}) {
        expectError<FormatError>(
            [&] {
                // The number sits inside an object, so the refusal has to come from a nested
                // member and not only from a top-level value.
                canonicalJsonText(Json::object({{"n", number}}), CanonicalJsonRules::signedDocument);
            },
            "Canonical JSON rejects non-finite and negative-zero numbers.");
    }
    // 0.0 == -0.0 holds in C++, so a refusal based on comparison alone would reject positive zero
    // too. This line keeps 0.0 acceptable.
    EXPECT_EQ(canonicalJsonText(Json::array({0.0, 2.0}), CanonicalJsonRules::signedDocument), "[0.0,2.0]");
    // The other rule sets write negative zero as it reads back.
    EXPECT_EQ(encodeCanonicalJson(Json::array({-0.0})), "[-0.0]");
}

TEST(CanonicalJsonTest, UnsupportedValuesAreRefusedByEachRuleSetInItsOwnWords) {
    // The unsupported value is one level down, so the rule sets must look inside containers to
    // find it.
    const Json value = Json::object({{"bin", binaryValue()}});
    expectError<ContractFormatError>([&] { encodeCanonicalJson(value); },
                                     "canonical JSON contains an unsupported value");
    expectError<ContractFormatError>([&] { canonicalizeJsonValue(Json::array({binaryValue()})); },
                                     "canonical JSON contains an unsupported value");
    expectError<FormatError>([&] { canonicalJsonText(value, CanonicalJsonRules::signedDocument); },
                             "Unsupported canonical JSON value: binary.");
    // Sorting alone never fails; only writing what JSON cannot hold does.
    EXPECT_TRUE(sortJsonKeysDeep(value)["bin"].is_binary());
    EXPECT_THROW(canonicalJsonText(value, CanonicalJsonRules::sortedKeys), FormatError);
    // EXPECT_THROW also accepts types derived from FormatError, so the call is repeated with the
    // ContractFormatError handler first. With the handlers the other way round, a derived contract
    // error would be taken as a plain one and go unnoticed.
    try {
        canonicalJsonText(value, CanonicalJsonRules::sortedKeys);
    } catch (const ContractFormatError&) {
        ADD_FAILURE() << "the writer's refusal is no contract error";
    } catch (const FormatError&) {
    }
}

TEST(CanonicalJsonTest, SignedDocumentReportsTheFirstFailingMemberInSortedOrder) {
    // Member b is added first with NaN, then a with a binary value. Checking in sorted order meets
    // a first and complains about binary; checking in insertion order would complain about the
    // number instead.
    Json value = Json::object();
    value["b"] = std::nan("");
    value["a"] = binaryValue();
    expectError<FormatError>([&] { canonicalJsonText(value, CanonicalJsonRules::signedDocument); },
                             "Unsupported canonical JSON value: binary.");
}

// The text, or the refusal's kind and words, of writing a value one way.
std::string outcome(const std::function<std::string()>& write) {
    // The prefixes keep a written text from ever equalling an error message and keep the two error
    // types apart when their words agree. The contract handler must stay first for the same reason
    // as in the test above.
    try {
        return "text " + write();
    } catch (const ContractFormatError& error) {
        return std::string("contract error ") + error.what();
    } catch (const FormatError& error) {
        return std::string("format error ") + error.what();
    }
}

TEST(CanonicalJsonTest, DirectWriterMatchesWritingTheSortedCopy) {
    Json deep = Json::object();
    // Walks down while building: after the loop there are twelve nested levels, the innermost
    // holding a "next" member that is still null.
    Json* level = &deep;
    for (int depth = 0; depth < 12; ++depth) {
        (*level)["z"] = depth;
        (*level)["list"] = Json::array({Json::object({{"b", depth}, {"a", Json::array()}}), Json::object()});
        // Stepping down comes last, after this level's other members exist, so no later insertion
        // at this level can move the member the pointer refers to.
        level = &(*level)["next"];
    }
    Json wide = Json::object();
    // 7919 shares no factor with 100, so the products modulo 100 give 100 different keys in
    // scattered order: i = 99 gives "key 81" and i = 98 gives "key 62". Sorted as text, "key 10"
    // comes before "key 2". Member v goes in before u so that the inner objects need sorting too.
    for (int i = 99; i >= 0; --i) wide["key " + std::to_string(i * 7919 % 100)] = Json::object({{"v", i}, {"u", -i}});
    const Json cases[] = {
        Json(),
        Json(true),
        Json("plain"),
        Json(-7),
        Json(0.1),
        Json::object(),
        Json::array(),
        Json::array({Json::object(), Json::array(), Json::object({{"", nullptr}})}),
        Json::parse(R"({"b":{"d":[1,{"f":1.5,"e":[]}],"c":null},"a":true,"":{"":{}}})"),
        Json::object({{"\uFB01", 1}, {"\U0001F600", 2}, {"ё", 3}, {"е", 4}, {"Ё", 5}, {"z", 6}}),
        // Keys that look alike: case, trailing space, a control character,
        // precomposed and combining forms, a pair in halves and whole.
        Json::object({{"a", 1}, {"A", 2}, {"a ", 3}, {std::string("a\0", 2), 4}, {"a\t", 5}}),
        Json::object(
            {{"\u00E9", 1}, {"e\u0301", 2}, {"\xED\xA0\xBD\xED\xB8\x80", 3}, {"\U0001F600x", 4}, {"\U0001F600", 5}}),
        Json::object({{"q\"uote", "\"\\\b\f\n\r\t"}, {"\x01", "\x1f\x7f/"}, {"\xED\xA0\x80", "\xED\xBF\xBF"}}),
        Json::array({1.0, -0.0, 1e21, 1.5e-7, 5e-324, std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::uint64_t>::max(), 123.456}),
        deep,
        wide,
        // Refusals, alone and against one another in sorted order.
        Json::object({{"n", std::nan("")}}),
        Json::object({{"z", -0.0}, {"a", kInfinity}}),
        Json::object({{"bin", binaryValue()}}),
        Json::object({{"b", std::nan("")}, {"a", binaryValue()}}),
        Json::object({{"a", std::nan("")}, {"b", binaryValue()}}),
        Json::object({{"a", "bad \xff byte"}, {"b", binaryValue()}}),
        Json::object({{"a", "bad \xff byte"}, {"b", -0.0}}),
        Json::object({{"bad \xd0", 1}, {"c", Json::array({binaryValue()})}}),
        Json::array({Json::object({{"x", "cut \xD0"}}), kInfinity}),
        Json::array({binaryValue(), "bad \xff"}),
    };
    for (const Json& value : cases) {
        for (CanonicalJsonRules rules : kAllRules) {
            const std::string direct = outcome([&] { return canonicalJsonText(value, rules); });
            // Here canonicalJsonValue finishes before writing starts, so any refusal it raises
            // wins over a fault only the writer would notice, such as bad UTF-8, even one under an
            // earlier key. The direct writer must pick the same winner, which is what the samples
            // with two faults test.
            const std::string plain = outcome([&] { return writeCompactJson(canonicalJsonValue(value, rules)); });
            // The failure note escapes non-ASCII and replaces malformed bytes, since a strict dump
            // would itself throw on the samples with broken UTF-8 and hide the mismatch.
            EXPECT_EQ(direct, plain) << static_cast<int>(rules) << " "
                                     << value.dump(-1, ' ', true, Json::error_handler_t::replace);
        }
    }
}

TEST(CanonicalJsonTest, DecodesStoredObjectsOnly) {
    const Json decoded = decodeStoredCanonicalJsonObject(R"({"b":1,"a":{"c":[1.0]}})");
    // Decoding keeps the stored member order, b before a, and leaves 1.0 a real; it does not sort
    // again.
    EXPECT_EQ(decoded.dump(), R"({"b":1,"a":{"c":[1.0]}})");
    expectError<FormatError>([] { decodeStoredCanonicalJsonObject("[1,2]"); },
                             "Stored canonical JSON is not an object.");
    expectError<FormatError>([] { decodeStoredCanonicalJsonObject("\"text\""); },
                             "Stored canonical JSON is not an object.");
    // The decoder's own wording is not fixed here. What matters is that broken text raises a plain
    // FormatError and is not reported as a well-formed value of the wrong kind.
    try {
        decodeStoredCanonicalJsonObject("{broken");
        ADD_FAILURE() << "broken JSON was decoded";
    } catch (const ContractFormatError&) {
        ADD_FAILURE() << "a decoder error is a plain format error";
    } catch (const FormatError& error) {
        EXPECT_NE(std::string(error.what()), "Stored canonical JSON is not an object.");
    }
    // A number beyond the range of a double is no JSON value we can hold.
    for (const char* text : {R"({"a":1e400})", R"({"a":[-1e999]})"}) {
        EXPECT_THROW(decodeStoredCanonicalJsonObject(text), FormatError) << text;
    }
}

}  // namespace
}  // namespace nurv
