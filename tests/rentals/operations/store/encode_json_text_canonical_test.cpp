/*
 * Checks the canonical text of JSON: keys sorted at every depth and numbers written as reals, so
 * documents equal in value give one string. Infinity is refused with FormatError.
 */
#include "rentals/operations/store/encode_json_text_canonical.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nurv {
namespace {

TEST(EncodeJsonTextCanonicalTest, SortsKeysAndWritesEveryNumberAsAReal) {
    struct Case {
        const char* input;
        const char* text;
    };
    // Integers pass through double, so beyond 2^53 digits are lost: -9007199254740993 becomes
    // -9007199254740992.0. Array order is kept.
    const Case cases[] = {
        {R"({"b":1,"a":[2]})", R"({"a":[2.0],"b":1.0})"},
        {R"({"z":{"y":-3,"x":2.5},"a":[{"d":0,"c":"5"}]})", R"({"a":[{"c":"5","d":0.0}],"z":{"x":2.5,"y":-3.0}})"},
        {R"([3,"3",true,null,1.25])", R"([3.0,"3",true,null,1.25])"},
        {R"({"big":18446744073709551615,"neg":-9007199254740993})",
         R"({"big":18446744073709552000.0,"neg":-9007199254740992.0})"},
        {R"("ё")", R"("ё")"},
        {R"({})", R"({})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(encodeJsonTextCanonical(Json::parse(c.input)), c.text);
    }
}

TEST(EncodeJsonTextCanonicalTest, IntegerAndRealFormsOfOneValueGiveOneText) {
    EXPECT_EQ(encodeJsonTextCanonical(Json::parse(R"({"qty":2,"price":100})")),
              encodeJsonTextCanonical(Json::parse(R"({"price":100.0,"qty":2.0})")));
    // The text "2" keeps its quotes, so it stays distinct from the number 2.
    EXPECT_NE(encodeJsonTextCanonical(Json::parse(R"({"qty":2})")),
              encodeJsonTextCanonical(Json::parse(R"({"qty":"2"})")));
}

TEST(EncodeJsonTextCanonicalTest, NonFiniteRealsAreRefused) {
    // JSON text has no way to write infinity, so the value is built in code.
    EXPECT_THROW(encodeJsonTextCanonical(Json::array({std::numeric_limits<double>::infinity()})), FormatError);
}

}  // namespace
}  // namespace nurv
